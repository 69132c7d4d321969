/*
 * Builds a Project from the bytes of an Aseprite file, leaving out damaged parts with a message
 * where it can and failing only when nothing useful is left. _Reader checks the header, then walks
 * frames and their chunks in file order, keeping the layers, tilesets, tags and palettes that
 * later chunks refer to by index or by position. When the walk ends, _finish fills the gaps in the
 * cel lists, turns the cels of tilemap layers into tilemap cels, nests layers in their groups and
 * sets names and palettes. The static helpers decode strings and property values, paint tiles and
 * translate blend modes, and AsepriteFileReader hands the outcome to the caller as a ReadResult.
 */
#include "Classes/SoftwareParsers/AsepriteParser.h"

#include <QCoreApplication>
#include <QDebug>
#include <QFileInfo>
#include <QMap>
#include <QSet>
#include <QTransform>
#include <climits>
#include <cstring>

#include "Classes/AnimationTag.h"
#include "Classes/Cels/CelTileMap.h"
#include "Classes/Cels/BaseCel.h"
#include "Classes/Cels/PixelCel.h"
#include "Classes/Frame.h"
#include "Classes/ImageExtended.h"
#include "Classes/Layers/GroupLayer.h"
#include "Classes/Layers/LayerTileMap.h"
#include "Classes/Layers/PixelLayer.h"
#include "Classes/TileSetCustom.h"
#include "Classes/Palette.h"
#include "Classes/Palettes.h"
#include "Classes/Project.h"
#include "Platform/BinaryReader.h"
#include "Platform/ImageOps.h"
#include "Platform/MappedFile.h"
#include "Platform/Zlib.h"

namespace {

// Longest side accepted for the canvas, a cel or a tile. A tilemap cel may span twice this, since
// it can stick out of the canvas.
constexpr int kMaxSide = 16384;
// Name of a temporary property on each layer that carries its nesting level from the layer chunk
// to organize_layer_child_levels, which clears it again.
const char* const kLevelMark = "layer_child_level";

QString _tr(const char* text) { return QCoreApplication::translate("AsepriteParser", text); }

// A decoded tile or cel picture: RGBA8888, or Grayscale8 holding the project's index codes.
struct Picture {
  QImage pixels;
};

// Holds the state of reading one file and is meant for a single run(): the members build up from
// chunk to chunk and are not reset.
class _Reader {
 public:
  _Reader(const QByteArray& bytes, const QString& path) : _file(bytes), _path(path) {}

  // A header failure returns before a project exists, so the caller sees the error alone. Later
  // damage keeps the frames read so far. If the header promised frames and none could be read, the
  // project is dropped as well, because callers tell failure by its absence.
  AsepriteParser::Result run() {
    if (!_read_header()) return _result;
    for (int f = 0; f < _frame_count && _file.ok() && !_file.at_end(); ++f) _read_frame(f);
    if (_frame_count > 0 && _frames.isEmpty()) {
      _result.error = _tr("The file holds no readable frame.");
      _result.project.reset();
      return _result;
    }
    _finish();
    return _result;
  }

 private:
  // Keyed by layer index because a frame stores cels only for some layers. _finish turns the map
  // into a full list with one cel per layer.
  struct FrameCels {
    std::shared_ptr<Frame> frame;
    QMap<int, std::shared_ptr<BaseCel>> cels;  // by layer index
  };

  // For damage that reading survives: the message is logged and kept in the result, and the caller
  // goes on. Fatal problems are put in _result.error instead.
  void _note(const QString& message) {
    qWarning().noquote() << QStringLiteral("Aseprite file %1:").arg(QFileInfo(_path).fileName()) << message;
    _result.messages.append(message);
  }

  // The header check admits only the depths 32 (RGBA), 16 (grey and alpha) and 8 (index), so the
  // last branch stands for 8.
  int _bytes_per_pixel() const { return _depth == 32 ? 4 : _depth == 16 ? 2 : 1; }
  bool _indexed() const { return _depth == 8; }

  bool _read_header() {
    // The header has a fixed size of 128 bytes. Taking it as a sub-reader leaves the main reader
    // at the first frame, however few fields are read here.
    BinaryReader h = _file.read_sub_reader(128);
    // The file size stated in the header is passed over; bounds are checked against the bytes
    // really present.
    h.u32();
    const quint16 magic = h.u16();
    _frame_count = h.u16();
    const int width = h.u16(), height = h.u16();
    _depth = h.u16();
    _flags = h.u32();
    h.skip(2 + 8);
    _transparent_index = h.u8();
    if (!h.ok() || !_file.ok()) {
      _result.error = _tr("The file is too short for an Aseprite header.");
      return false;
    }
    if (magic != 0xA5E0) {
      _result.error = _tr("Not an Aseprite file (bad magic number).");
      return false;
    }
    if (width < 1 || height < 1 || width > kMaxSide || height > kMaxSide) {
      _result.error = _tr("Unsupported canvas size %1x%2.").arg(width).arg(height);
      return false;
    }
    if (_depth != 32 && _depth != 16 && _depth != 8) {
      _result.error = _tr("Unsupported colour depth %1.").arg(_depth);
      return false;
    }
    // Counted as four bytes a pixel whatever the file's depth, because cels are held as RGBA: a
    // 1000x500 canvas counts as 2,000,000 bytes. The 64-bit product keeps large sides and frame
    // counts from overflowing.
    _canvas_bytes = qint64(width) * height * 4;
    if (qint64(qMax(_frame_count, 1)) * _canvas_bytes > Project::max_document_image_bytes) {
      _result.error = _tr("The document is too large to open.");
      return false;
    }
    // Created only after all header checks have passed, so the error returns above leave the
    // result without a project.
    _project = std::make_shared<Project>(QList<std::shared_ptr<Frame>>{}, QFileInfo(_path).completeBaseName(),
                                         QSize(width, height));
    _result.project = _project;
    _project->set_fps(1.0);
    _project->clear_author_data();
    if (_indexed()) _project->set_color_mode(Project::INDEXED_MODE);
    // One blank canvas for all empty cels. QImage shares its pixels until one copy is written to,
    // so a sparse file with many frames stays small in memory.
    _blank = ImageOps::create(width, height);
    if (_indexed()) _blank_indices = ImageOps::create(width, height, QImage::Format_Grayscale8);
    return true;
  }

  void _read_frame(int number) {
    const qint64 start = _file.position();
    // The length includes the 16-byte frame header: a frame at position 128 with length 500 ends
    // at 628. A value below 16 cannot be right.
    const qint64 frame_bytes = _file.u32();
    const quint16 magic = _file.u16();
    const int old_count = _file.u16();
    const int duration_ms = _file.u16();
    _file.skip(2);
    const quint32 new_count = _file.u32();
    if (!_file.ok()) {
      _note(_tr("The file ends inside the header of frame %1.").arg(number));
      return;
    }
    // A frame never reaches past the file; a damaged length is cut to what is there.
    const qint64 end =
        frame_bytes >= 16 && frame_bytes <= _file.size() - start ? start + frame_bytes : _file.size();
    if (magic != 0xF1FA) {
      _note(_tr("Error in frame %1").arg(number));
      // Passed over by its stated length; without a usable one nothing after it can be found.
      if (frame_bytes >= 16 && frame_bytes <= _file.size() - start)
        _file.seek(end);
      else
        _file.seek(_file.size());
      return;
    }
    // The layer count is taken as at least one because the first frame comes here before its layer
    // chunks are read. _read_layer_chunk makes the matching check whenever a layer is added.
    // Moving to the end of the file also ends the loop in run().
    if (qint64(_frames.size() + 1) * qMax<qint64>(_layers().size(), 1) * _canvas_bytes >
        Project::max_document_image_bytes) {
      _note(_tr("Frame %1 and the ones after it are left out: the document would be too large.").arg(number));
      _file.seek(_file.size());
      return;
    }
    FrameCels current;
    current.frame = std::make_shared<Frame>();
    current.frame->set_duration_in_seconds(duration_ms * 0.001, _project->fps());
    _frames.append(current);
    // User data belongs to a chunk of its own frame, so the link to the previous chunk is cut
    // here, and tag counting starts again with it.
    _last_chunk = 0;
    _tag_counter = -1;
    // The newer 32-bit count replaces the old 16-bit one unless it is zero.
    const qint64 chunks = new_count != 0 ? qint64(new_count) : qint64(old_count);
    for (qint64 c = 0; c < chunks; ++c) {
      const qint64 chunk_start = _file.position();
      // Six bytes are the least a chunk can take: four of size and two of type.
      if (end - chunk_start < 6) {
        if (c < chunks) _note(_tr("Frame %1 ends before its chunk %2.").arg(number).arg(c));
        break;
      }
      const qint64 size = _file.u32();
      const int type = _file.u16();
      // The size includes those six bytes. A smaller one would give the body a negative length and
      // could keep the reader from moving forward, and a larger one than the frame has left would
      // reach into the next frame.
      if (size < 6 || size > end - chunk_start) {
        _note(_tr("Chunk %1 of frame %2 is cut off.").arg(c).arg(number));
        break;
      }
      // The handler gets a reader limited to this chunk's body. Whether it reads too little or
      // runs into the end, the seek below goes to the next chunk by the stated size, so an error
      // stays inside its chunk.
      BinaryReader body = _file.sub_reader(chunk_start + 6, size - 6);
      _read_chunk(type, body, number);
      _file.seek(chunk_start + size);
    }
    _file.seek(end);
  }

  void _read_chunk(int type, BinaryReader& body, int frame) {
    switch (type) {
      case AsepriteParser::OLD_PALETTE_1:
      case AsepriteParser::OLD_PALETTE_2:
        _read_old_palette_chunk(body);
        break;
      case AsepriteParser::LAYER:
        _read_layer_chunk(body);
        break;
      case AsepriteParser::CEL:
        _read_cel_chunk(body, frame);
        break;
      case AsepriteParser::TAGS:
        _read_tags_chunk(body);
        break;
      case AsepriteParser::PALETTE:
        _read_palette_chunk(body);
        break;
      case AsepriteParser::USER_DATA:
        _read_user_data_chunk(body);
        return;  // not a chunk that owns user data
      case AsepriteParser::TILESET:
        _read_tileset_chunk(body);
        break;
      // Read and dropped: each is inside its own sub-reader, so its fields need no walk here.
      case AsepriteParser::CEL_EXTRA:
      case AsepriteParser::COLOR_PROFILE:
      case AsepriteParser::EXTERNAL_FILES:
      case AsepriteParser::MASK:
      case AsepriteParser::PATH:
      case AsepriteParser::SLICE:
        break;
      default:
        _note(_tr("Unsupported chunk type."));
        break;
    }
    // Not reached for user data, so a run of user data chunks after one TAGS chunk still sees TAGS
    // as its owner and can be dealt out tag by tag.
    _last_chunk = type;
  }

  // Nothing is read, but the chunk still counts as the last one, so user data following it goes to
  // the project.
  void _read_old_palette_chunk(BinaryReader&) {
    // The colours of a file come from its palette chunk.
  }

  // Usable only once the header has created the project. Until _finish nests the layers, a
  // position in this list is the layer index that cel chunks use.
  QList<std::shared_ptr<BaseLayer>>& _layers() { return _project->layers; }

  void _read_layer_chunk(BinaryReader& body) {
    const int flags = body.u16();
    const int type = body.u16();
    const int level = body.u16();
    body.skip(4);
    const int blend = body.u16();
    const int opacity = body.u8();
    body.skip(3);
    const QString name = AsepriteParser::parse_aseprite_string(body);
    // Only tilemap layers have this extra field. It is stored under the index that the layer is
    // about to take.
    if (type == 2) _result.tileset_of_layer[int(_layers().size())] = int(body.u32());
    if (!body.ok()) {
      _note(_tr("A layer chunk is cut off; the layer is left out."));
      return;
    }
    // Reckoned for all frames the header announces, since in the end each frame has a cel on this
    // layer too.
    if (qint64(_frame_count) * (_layers().size() + 1) * _canvas_bytes > Project::max_document_image_bytes) {
      _note(_tr("Layer \"%1\" is left out: the document would be too large.").arg(name));
      // The next layer accepted takes this index and must not inherit the tileset.
      _result.tileset_of_layer.remove(int(_layers().size()));
      return;
    }
    std::shared_ptr<BaseLayer> layer;
    if (type == 1) {
      auto group = std::make_shared<GroupLayer>(_project.get(), name);
      group->expanded = (flags & 32) == 0;
      layer = group;
    } else {
      // A tilemap layer gets its tileset when the file is read whole.
      auto pixel = type == 2 ? std::make_shared<LayerTileMap>(_project.get(), nullptr, name)
                             : std::make_shared<PixelLayer>(_project.get(), name);
      pixel->blend_mode = AsepriteParser::match_blend_modes(blend);
      // Bit 1 of the file header says whether layer opacities are meaningful; without it the
      // stored byte is ignored and the layer is opaque.
      pixel->opacity = (_flags & 1) ? opacity / 255.0 : 1.0;
      layer = pixel;
      if (type != 0 && type != 2) {
        _note(_tr("Layer \"%1\" has the unknown type %2 and opens empty.").arg(name).arg(type));
        // Remembered so that _read_cel_chunk gives this layer empty cels instead of trying to read
        // their content.
        _unknown_layers.insert(int(_layers().size()));
      }
    }
    layer->set_name(name);
    layer->set_visible(flags & 1);
    // The file's bit means "editable", the opposite of locked.
    layer->set_locked((flags & 2) == 0);
    layer->new_cels_linked = (flags & 16) != 0;
    layer->index = int(_layers().size());
    // Nesting cannot be done yet: moving layers now would change the indices that the coming cel
    // chunks refer to.
    layer->setProperty(kLevelMark, level);
    _layers().append(layer);
    _last_layer = layer;
  }

  // bytes of w x h pixels of the file's depth as a picture (RGBA or index codes).
  Picture _picture(const QByteArray& bytes, int w, int h) {
    // The caller must pass at least w * h * _bytes_per_pixel() bytes; the length is not checked
    // here.
    Picture out;
    if (_indexed()) {
      out.pixels = ImageOps::create(w, h, QImage::Format_Grayscale8);
      for (int y = 0; y < h; ++y) {
        // Source rows are packed tightly while QImage pads its rows to multiples of four bytes, so
        // both sides are addressed row by row.
        const uchar* src = reinterpret_cast<const uchar*>(bytes.constData()) + qsizetype(y) * w;
        uchar* dst = out.pixels.scanLine(y);
        for (int x = 0; x < w; ++x) {
          const int v = src[x];
          // Code 0 means transparent in the project, so colours move up by one. With transparent
          // index 3, the file's 0 becomes 1, 4 becomes 5 and 3 becomes 0. Index 255 also becomes
          // 0, as 256 does not fit in a byte.
          dst[x] = uchar(v == _transparent_index || v == 255 ? 0 : v + 1);
        }
      }
      return out;
    }
    out.pixels = ImageOps::create(w, h);
    for (int y = 0; y < h; ++y) {
      uchar* dst = out.pixels.scanLine(y);
      if (_depth == 32) {
        std::memcpy(dst, bytes.constData() + qsizetype(y) * w * 4, size_t(w) * 4);
        continue;
      }
      const uchar* src = reinterpret_cast<const uchar*>(bytes.constData()) + qsizetype(y) * w * 2;
      for (int x = 0; x < w; ++x) {
        // A grey pixel is a pair of value and alpha: (200, 128) becomes (200, 200, 200, 128).
        dst[x * 4] = dst[x * 4 + 1] = dst[x * 4 + 2] = src[x * 2];
        dst[x * 4 + 3] = src[x * 2 + 1];
      }
    }
    return out;
  }

  // Pixel and tilemap layers: their cels are read as pixels (tilemap cels become such at the end).
  static bool _holds_pixels(const BaseLayer& layer) {
    return layer.get_layer_type() == 0 || layer.get_layer_type() == 3;
  }

  // A tilemap layer also gets a plain PixelCel here, which _build_tilemaps replaces later. Layers
  // that hold no pixels make their own kind of cel, and that may be null.
  std::shared_ptr<BaseCel> _empty_cel(int layer_index) {
    BaseLayer* layer = _layers()[layer_index].get();
    if (!_holds_pixels(*layer)) {
      auto cel = layer->new_empty_cel();
      if (cel) cel->project = _project.get();
      return cel;
    }
    // Empty cels share one blank image until something draws into them.
    auto image = std::make_shared<ImageExtended>(_blank);
    if (_indexed()) {
      image->is_indexed = true;
      image->indices_image = _blank_indices;
    }
    auto cel = std::make_shared<PixelCel>(image);
    cel->project = _project.get();
    return cel;
  }

  // A cel whose image is its own (not the shared blank), ready to draw into.
  std::shared_ptr<PixelCel> _drawable_cel() {
    auto image = std::make_shared<ImageExtended>(ImageOps::create(_blank.width(), _blank.height()));
    if (_indexed()) {
      image->is_indexed = true;
      image->indices_image = ImageOps::create(_blank.width(), _blank.height(), QImage::Format_Grayscale8);
    }
    auto cel = std::make_shared<PixelCel>(image);
    cel->project = _project.get();
    return cel;
  }

  // In an indexed file only the index codes are drawn; _finish makes the colours from them once
  // the palette is known. The cel must come from _drawable_cel, so that it has an image of its
  // own.
  void _place(PixelCel& cel, const QImage& picture, QPoint at) {
    const auto image = cel.image();
    if (_indexed()) {
      ImageOps::blit_rect(image->indices_image, picture, picture.rect(), at);
    } else {
      ImageOps::blit_rect(image->image, picture, picture.rect(), at);
    }
    image->mark_changed();
  }

  void _read_cel_chunk(BinaryReader& body, int frame) {
    const int layer_index = body.u16();
    const int x = body.i16(), y = body.i16();
    const int opacity = body.u8();
    const int cel_type = body.u16();
    const int z_index = body.i16();
    body.skip(5);
    if (!body.ok()) {
      _note(_tr("A cel chunk of frame %1 is cut off; the cel is left out.").arg(frame));
      return;
    }
    FrameCels& here = _frames.last();
    // Layers must be read before the cels that name them, so an index past the current list counts
    // as missing.
    if (layer_index >= _layers().size()) {
      _note(_tr("A cel of frame %1 names the missing layer %2 and is dropped.").arg(frame).arg(layer_index));
      return;
    }
    if (here.cels.contains(layer_index))
      _note(_tr("Frame %1 has two cels on layer %2; the later one is kept.").arg(frame).arg(layer_index));
    BaseLayer* layer = _layers()[layer_index].get();
    std::shared_ptr<BaseCel> cel;
    if (!_holds_pixels(*layer) || _unknown_layers.contains(layer_index)) {
      // Groups hold empty group cels; an unknown layer type opens empty.
      cel = _empty_cel(layer_index);
    } else if (cel_type == 0 || cel_type == 2) {
      cel = _image_cel(body, cel_type == 2, QPoint(x, y), frame);
    } else if (cel_type == 1) {
      cel = _linked_cel(body, layer_index, frame);
    } else if (cel_type == 3) {
      cel = _tilemap_cel(body, layer_index, QPoint(x, y), frame);
    } else {
      _note(_tr("A cel of frame %1 has the unknown type %2 and opens empty.").arg(frame).arg(cel_type));
    }
    // The helpers return null after noting what went wrong. The empty cel put in instead still
    // receives the opacity, z-index and any user data that follows.
    if (!cel) cel = _empty_cel(layer_index);
    cel->opacity = opacity / 255.0;
    cel->set_z_index(z_index);
    here.cels[layer_index] = cel;
    // A user data chunk coming next is applied to this cel.
    _last_cel = cel;
  }

  std::shared_ptr<BaseCel> _image_cel(BinaryReader& body, bool compressed, QPoint at, int frame) {
    const int w = body.u16(), h = body.u16();
    if (!body.ok() || w < 1 || h < 1 || w > kMaxSide || h > kMaxSide) {
      _note(_tr("A cel of frame %1 has a bad size and is dropped.").arg(frame));
      return nullptr;
    }
    // For example, a 100x50 cel in a 16-bit file needs 10,000 bytes. The product is 64-bit because
    // two sides of 16384 at four bytes a pixel reach 2^30.
    const qint64 needed = qint64(w) * h * _bytes_per_pixel();
    const QByteArray data = body.read_bytes(body.remaining());
    QByteArray pixels;
    if (compressed) {
      QString why;
      const auto inflated = Zlib::inflate_exact(data, needed, &why);
      if (!inflated) {
        _note(_tr("The pixels of a cel of frame %1 cannot be read (%2); the cel is dropped.")
                  .arg(frame)
                  .arg(why));
        return nullptr;
      }
      pixels = *inflated;
    } else {
      // Surplus raw bytes are accepted, as _picture reads just the rows it needs; too few would
      // make it read past the buffer.
      if (data.size() < needed) {
        _note(_tr("The pixels of a cel of frame %1 are cut off; the cel is dropped.").arg(frame));
        return nullptr;
      }
      pixels = data;
    }
    auto cel = _drawable_cel();
    _place(*cel, _picture(pixels, w, h).pixels, at);
    return cel;
  }

  std::shared_ptr<BaseCel> _linked_cel(BinaryReader& body, int layer_index, int frame) {
    const int target_frame = body.u16();
    // The current frame is the last in _frames, so only those before it qualify: while the third
    // frame is read, targets 0 and 1 are allowed and 2 is not.
    if (!body.ok() || target_frame >= _frames.size() - 1) {
      _note(_tr("A linked cel of frame %1 points at its own or a later frame and opens empty.").arg(frame));
      return nullptr;
    }
    FrameCels& target_frame_cels = _frames[target_frame];
    auto target = target_frame_cels.cels.value(layer_index);
    BaseLayer* layer = _layers()[layer_index].get();
    if (!target) {
      // The earlier frame had nothing on this layer: link to the empty cel it gets.
      target = _empty_cel(layer_index);
      // Stored in the earlier frame, so that _finish finds this very cel there and does not make
      // another one outside the link.
      target_frame_cels.cels[layer_index] = target;
    }
    // The first link to a target creates the set. Further cels linked to the same target find it
    // and join.
    if (!target->link_set) layer->link_cel(target.get(), std::make_shared<CelLinkSet>());
    auto cel = _empty_cel(layer_index);
    layer->link_cel(cel.get(), target->link_set);
    // Passes on the target's content, so linked cels have one image in common. _build_tilemaps
    // recognises linked cels by that.
    cel->set_content(target->get_content(), target->image_texture);
    return cel;
  }

  std::shared_ptr<BaseCel> _tilemap_cel(BinaryReader& body, int layer_index, QPoint at, int frame) {
    const int columns = body.u16(), rows = body.u16();
    const int bits = body.u16();
    const quint32 id_mask = body.u32();
    // Passes over the three flip masks and the reserved bytes; the flips are taken from fixed bits
    // below.
    body.skip(12 + 10);
    if (!body.ok() || (bits != 8 && bits != 16 && bits != 32) || columns < 1 || rows < 1) {
      _note(_tr("A tilemap cel of frame %1 has a bad header and opens empty.").arg(frame));
      return nullptr;
    }
    // The default of -1 covers a layer without a recorded tileset and fails the range check that
    // follows.
    const int tileset_index = _result.tileset_of_layer.value(layer_index, -1);
    if (tileset_index < 0 || tileset_index >= _tilesets().size()) {
      _note(_tr("A tilemap cel of frame %1 names the missing tileset %2 and opens empty.")
                .arg(frame)
                .arg(tileset_index));
      return nullptr;
    }
    const AsepriteParser::TilesetRecord& tileset = _tilesets()[tileset_index];
    if (qint64(columns) * tileset.tile_size.width() > 2 * kMaxSide ||
        qint64(rows) * tileset.tile_size.height() > 2 * kMaxSide) {
      _note(_tr("A tilemap cel of frame %1 is larger than any canvas and opens empty.").arg(frame));
      return nullptr;
    }
    // The cells are kept beside the painted pixels: all of them together within one image budget.
    const qint64 cell_bytes = qint64(columns) * rows * qint64(sizeof(AsepriteParser::TileCell));
    // The sum runs over the whole file, because many small compressed cels could each unpack to a
    // large grid. It is checked before anything is unpacked or reserved.
    if (_tile_cell_bytes + cell_bytes > Project::max_document_image_bytes) {
      _note(_tr("A tilemap cel of frame %1 is left empty: the document holds too many tiles.").arg(frame));
      return nullptr;
    }
    _tile_cell_bytes += cell_bytes;
    const int entry_bytes = bits / 8;
    const QByteArray packed = body.read_bytes(body.remaining());
    QString why;
    const auto entries = Zlib::inflate_exact(packed, qint64(columns) * rows * entry_bytes, &why);
    if (!entries) {
      _note(_tr("The tiles of a cel of frame %1 cannot be read (%2); the cel opens empty.")
                .arg(frame)
                .arg(why));
      return nullptr;
    }
    AsepriteParser::TilemapCelRecord record;
    record.frame = frame;
    record.layer = layer_index;
    record.tileset = tileset_index;
    record.offset = at;
    record.columns = columns;
    record.rows = rows;
    record.cells.reserve(qsizetype(columns) * rows);
    const auto* e = reinterpret_cast<const uchar*>(entries->constData());
    for (qsizetype k = 0; k < qsizetype(columns) * rows; ++k) {
      const uchar* p = e + k * entry_bytes;
      quint32 value = 0;
      // Entries are little-endian, so the bytes are joined from the last to the first: 05 01 00 00
      // gives 0x105, which is 261.
      for (int b = entry_bytes - 1; b >= 0; --b) value = (value << 8) | p[b];
      AsepriteParser::TileCell cell;
      // The mask removes the flip bits. Capping at INT_MAX keeps the index from turning negative
      // when a mask lets all 32 bits through.
      cell.index = int(qMin<quint32>(value & id_mask, quint32(INT_MAX)));
      // Flips are read only from 32-bit entries, out of the three highest bits. A top byte of 160
      // is 128 + 32: flipped horizontally and transposed.
      if (entry_bytes == 4) {
        const int top = p[3];
        cell.flip_h = top & 128;
        cell.flip_v = top & 64;
        cell.transpose = top & 32;
      }
      record.cells.append(cell);
    }
    auto cel = _drawable_cel();
    const auto image = cel->image();
    // Painting at once means the picture is complete without the tile grid. The record keeps the
    // cells for _build_tilemaps, which needs all tilesets and frames first.
    AsepriteParser::paint_tilemap_cel(_indexed() ? image->indices_image : image->image, tileset, record);
    image->mark_changed();
    _result.tilemap_cels.append(record);
    return cel;
  }

  void _read_tags_chunk(BinaryReader& body) {
    const int count = body.u16();
    body.skip(8);
    // Marks where this chunk's tags begin in the common list, so that the user data after it can
    // be matched by position.
    _tags_before_chunk = int(_tags.size());
    for (int i = 0; i < count && body.ok(); ++i) {
      const int from = body.u16(), to = body.u16();
      // Passes over direction, repeat count, reserved bytes and the old colour field. The tag
      // starts out white and gets its colour from the user data chunk that belongs to it.
      body.skip(1 + 2 + 6 + 3 + 1);
      const QString name = AsepriteParser::parse_aseprite_string(body);
      if (!body.ok()) {
        _note(_tr("The tags chunk is cut off after %1 tags.").arg(i));
        break;
      }
      // The file counts frames from 0 and AnimationTag is given them from 1: 0 to 3 becomes 1 to
      // 4.
      _tags.append(std::make_shared<AnimationTag>(name, Color(1, 1, 1, 1), from + 1, to + 1));
    }
  }

  void _read_palette_chunk(BinaryReader& body) {
    body.u32();
    // Both ends are included, so equal values mean one colour. They are held in 64 bits so that
    // the count cannot wrap when last is the largest 32-bit number.
    const qint64 first = body.u32(), last = body.u32();
    body.skip(8);
    // Each entry takes at least six bytes; a larger count is a lie of the file.
    if (!body.ok() || first > last || (last - first + 1) * 6 > body.remaining()) {
      _note(_tr("A palette chunk has a bad range and is left out."));
      return;
    }
    QList<Color> colors;
    for (qint64 i = first; i <= last; ++i) {
      const int flags = body.u16();
      const int r = body.u8(), g = body.u8(), b = body.u8(), a = body.u8();
      // A named entry is longer; its name is read only to reach the next entry.
      if (flags & 1) AsepriteParser::parse_aseprite_string(body);
      if (!body.ok()) {
        _note(_tr("A palette chunk is cut off; its colours are left out."));
        return;
      }
      colors.append(Color::from_rgba8(r, g, b, a));
    }
    // Numbered by the palettes already taken in, then passed through get_valid_name, and the map
    // below is keyed by the name the palette really has.
    const QString wanted = QStringLiteral("Imported Palette %1").arg(_palettes.size());
    const QString name = Palettes::instance().get_valid_name(wanted, _project.get());
    auto palette = Palettes::fill_imported_palette_with_colors(name, colors);
    if (!palette) return;
    palette->set_is_project_palette(true);
    _palettes.insert(palette->name, palette);
    // The last palette read becomes the project's current one and supplies the colours of indexed
    // images.
    _last_palette = palette;
  }

  void _read_user_data_chunk(BinaryReader& body) {
    const quint32 flags = body.u32();
    QString text;
    // Left unset when the chunk has no colour, so that the owner keeps the one it has.
    std::optional<Color> color;
    if (flags & 1) text = AsepriteParser::parse_aseprite_string(body);
    if (flags & 2) {
      const int r = body.u8(), g = body.u8(), b = body.u8(), a = body.u8();
      color = Color::from_rgba8(r, g, b, a);
    }
    if (flags & 4) _read_properties(body);
    if (!body.ok()) _note(_tr("A user data chunk is cut off."));
    switch (_last_chunk) {
      case AsepriteParser::TAGS: {
        ++_tag_counter;
        // The counter starts at -1, so the first user data chunk gets the first tag of the chunk.
        // With two earlier tags, the third one lands on index 4.
        const int at = _tags_before_chunk + _tag_counter;
        if (at >= _tags.size()) {
          _note(_tr("User data past the last tag is dropped."));
          return;
        }
        if (flags & 1) _tags[at]->user_data = text;
        if (color) _tags[at]->color = *color;
        break;
      }
      case AsepriteParser::OLD_PALETTE_1:
      case AsepriteParser::OLD_PALETTE_2:
      case AsepriteParser::PALETTE:
        // Text that follows a palette chunk describes the whole document, so it is kept on the
        // project.
        if (flags & 1) _project->user_data = text;
        break;
      case AsepriteParser::CEL:
        if (!_last_cel) return;
        if (flags & 1) _last_cel->user_data = text;
        if (color) _last_cel->set_ui_color(*color);
        break;
      case AsepriteParser::LAYER:
        if (!_last_layer) return;
        if (flags & 1) _last_layer->user_data = text;
        if (color) _last_layer->set_ui_color(*color);
        break;
      default:
        break;
    }
  }

  void _read_properties(BinaryReader& body) {
    body.u32();
    const qint64 maps = body.u32();
    // A map takes at least eight bytes, a property at least four.
    if (maps * 8 > body.remaining()) {
      // Skipping one byte more than there is puts the reader into its failed state, which the
      // caller notices through body.ok(). The same trick is used in parse_aseprite_variant.
      body.skip(body.remaining() + 1);
      return;
    }
    for (qint64 m = 0; m < maps && body.ok(); ++m) {
      body.u32();
      const qint64 count = body.u32();
      if (count * 4 > body.remaining()) {
        body.skip(body.remaining() + 1);
        return;
      }
      for (qint64 i = 0; i < count && body.ok(); ++i) {
        AsepriteParser::parse_aseprite_string(body);
        const int type = body.u16();
        // The values are not kept. They have to be decoded all the same, because their length
        // depends on the type and the next property starts right after.
        AsepriteParser::parse_aseprite_variant(body, type);
      }
    }
  }

  void _read_tileset_chunk(BinaryReader& body) {
    body.u32();
    const quint32 flags = body.u32();
    const qint64 count = body.u32();
    const int tw = body.u16(), th = body.u16();
    body.skip(2 + 14);
    const QString name = AsepriteParser::parse_aseprite_string(body);
    // Bit 1 announces a link to an external file: two 32-bit numbers that come before the tile
    // data.
    if (flags & 1) body.skip(8);
    // Its position in the list is the index that layers name, so a bad one still takes a place.
    AsepriteParser::TilesetRecord tileset;
    tileset.name = name;
    tileset.tile_size = QSize(tw, th);
    if (!body.ok() || tw < 1 || th < 1 || tw > kMaxSide || th > kMaxSide) {
      _note(_tr("Tileset \"%1\" has a bad header and is left empty.").arg(name));
      _tilesets().append(tileset);
      return;
    }
    if (!(flags & 2)) {
      _note(_tr("Tileset \"%1\" keeps its tiles in an external file and is left empty.").arg(name));
      _tilesets().append(tileset);
      return;
    }
    const qint64 packed_length = body.u32();
    const qint64 tile_bytes = qint64(tw) * th * _bytes_per_pixel();
    // The tests run from left to right: the count is limited to 2^20 before it is multiplied. A
    // tile has at most 2^30 bytes, so the product stays within 2^50 and cannot overflow.
    if (!body.ok() || packed_length > body.remaining() || count > 1 << 20 ||
        count * tile_bytes > Project::max_document_image_bytes) {
      _note(_tr("Tileset \"%1\" is cut off or too large and is left empty.").arg(name));
      _tilesets().append(tileset);
      return;
    }
    const QByteArray packed = body.read_bytes(packed_length);
    QString why;
    const auto pixels = Zlib::inflate_exact(packed, count * tile_bytes, &why);
    if (!pixels) {
      _note(_tr("The tiles of tileset \"%1\" cannot be read (%2); it is left empty.").arg(name, why));
      _tilesets().append(tileset);
      return;
    }
    // The tiles lie one after another in a single block: with 8x8 RGBA tiles of 256 bytes, tile 3
    // starts at byte 768.
    for (qint64 k = 0; k < count; ++k)
      tileset.tiles.append(
          _picture(pixels->mid(qsizetype(k * tile_bytes), qsizetype(tile_bytes)), tw, th).pixels);
    _tilesets().append(tileset);
  }

  // The tilesets in file order (tile 0 the file's empty tile), then every cel of a tilemap layer
  // as a tilemap cel over the pixels painted in, its cells from the file's records.
  void _build_tilemaps() {
    Project& project = *_project;
    QList<std::shared_ptr<TileSetCustom>> sets;
    for (const AsepriteParser::TilesetRecord& record : _tilesets()) {
      auto set = std::make_shared<TileSetCustom>(record.tile_size.isValid() ? record.tile_size : QSize(1, 1),
                                                 record.name, TileSetCustom::SQUARE, false);
      for (const QImage& tile : record.tiles) {
        if (_indexed()) {
          // Index codes: an indexed image makes their colours from the file's palette.
          auto colours = ImageExtended::create_custom(tile.width(), tile.height(), false, QImage::Format_RGBA8888, true);
          // Codes first, then palette, then conversion: the conversion fills colours->image, which
          // is the picture added to the set.
          colours->indices_image = tile;
          if (_last_palette) {
            colours->current_palette = _last_palette;
            colours->update_palette();
            colours->convert_indexed_to_rgb();
          }
          set->add_tile(colours->image, nullptr, 0);
        } else {
          set->add_tile(tile.convertToFormat(QImage::Format_RGBA8888), nullptr, 0);
        }
      }
      // A tileset left empty by a bad chunk still gets a tile and a place in the list, so sets[t]
      // keeps matching the file's numbering.
      if (set->tile_count() == 0) set->reserve_tiles(1);
      project.add_tileset(set);
      sets.append(set);
    }
    QHash<QPair<int, int>, const AsepriteParser::TilemapCelRecord*> records;
    // The pointers stay valid because no more records are added once the frames have been read.
    for (const auto& record : _result.tilemap_cels) records.insert({record.frame, record.layer}, &record);
    for (int l = 0; l < _layers().size(); ++l) {
      auto* layer = qobject_cast<LayerTileMap*>(_layers()[l].get());
      if (!layer) continue;
      const int t = _result.tileset_of_layer.value(l, -1);
      // Must happen before the cels are made, as each CelTileMap is built with the layer's
      // tileset.
      if (t >= 0 && t < sets.size()) layer->set_tileset(sets[t]);
      if (!layer->tileset) {
        // A layer whose tileset is missing keeps an empty one of its own.
        layer->set_tileset(std::make_shared<TileSetCustom>(QSize(16, 16)));
        project.add_tileset(layer->tileset);
      }
      // Finds cels with a common image. The first one takes its cells from the file's record and
      // the others take over its content, so linked frames share one grid. Empty cels have an
      // ImageExtended each and are treated separately, even though their blank pixels are shared.
      QHash<const ImageExtended*, std::shared_ptr<CelTileMap>> of_image;
      for (int f = 0; f < _frames.size(); ++f) {
        QList<std::shared_ptr<BaseCel>>& cels = _frames[f].frame->cels;
        auto pixel = std::dynamic_pointer_cast<PixelCel>(cels.value(l));
        if (!pixel) continue;
        const auto image = pixel->image();
        auto cel = std::make_shared<CelTileMap>(layer->tileset, image);
        cel->project = &project;
        _copy_cel_fields(*pixel, *cel);
        if (const auto first = of_image.value(image.get())) {
          cel->set_content(first->get_content(), first->image_texture);
        } else {
          of_image.insert(image.get(), cel);
          if (const auto* record = records.value({f, l})) _set_cells(*cel, *record);
        }
        // The link set lists its cels as raw pointers. The old pixel cel's entry has to be
        // exchanged for the new cel, or it would dangle once the pixel cel is destroyed.
        if (const auto set = pixel->link_set) {
          cel->link_set = set;
          for (auto& member : set->cels)
            if (member == pixel.get()) member = cel.get();
        }
        cels[l] = cel;
      }
    }
  }

  // Copies what belongs to the cel itself. Image and link set are dealt with by _build_tilemaps,
  // which treats shared images specially.
  static void _copy_cel_fields(const PixelCel& from, CelTileMap& to) {
    to.opacity = from.opacity;
    to.set_z_index(from.z_index());
    to.user_data = from.user_data;
    to.set_ui_color(from.ui_color());
  }

  // The file's indices out of the tileset are skipped (the cell stays empty); the pixels painted
  // in already show every cell.
  void _set_cells(CelTileMap& cel, const AsepriteParser::TilemapCelRecord& record) {
    const QSize size = cel.get_tile_size();
    // Brings the offset into one tile's span, also for negative values, where % alone stays
    // negative: with width 8, -3 gives -3, then 5, then 5. The grid lines then fall where the
    // tiles were painted.
    cel.change_offset(QPoint(((record.offset.x() % size.width()) + size.width()) % size.width(),
                             ((record.offset.y() % size.height()) + size.height()) % size.height()));
    const QPoint first = cel.get_cell_position(record.offset);
    for (int ty = 0; ty < record.rows; ++ty) {
      for (int tx = 0; tx < record.columns; ++tx) {
        const qsizetype k = qsizetype(ty) * record.columns + tx;
        if (k >= record.cells.size()) return;
        const AsepriteParser::TileCell& file_cell = record.cells[k];
        // Tile 0 is the empty tile, so it needs no cell.
        if (file_cell.index <= 0 || file_cell.index >= cel.tileset->tile_count()) continue;
        TileMapCelInterface::Cell& cell = cel.get_cell_at(first + QPoint(tx, ty));
        cell.index = file_cell.index;
        cell.flip_h = file_cell.flip_h;
        cell.flip_v = file_cell.flip_v;
        cell.transpose = file_cell.transpose;
        // Counts the placed cells of each tile. Linked cels that take over another's content do
        // not pass through here, so a shared grid is counted once.
        cel.tileset->tile(file_cell.index).times_used += 1;
      }
    }
  }

  // The order matters. _build_tilemaps needs complete cel lists and looks up tilesets and records
  // by the file's layer indices, so it has to run before organize_layer_child_levels moves layers
  // about.
  void _finish() {
    Project& project = *_project;
    for (FrameCels& f : _frames) {
      QList<std::shared_ptr<BaseCel>> cels;
      for (int l = 0; l < _layers().size(); ++l) {
        auto cel = f.cels.value(l);
        // Gaps are filled here, after all layers are known, because a layer chunk may come later
        // than a frame's cels.
        cels.append(cel ? cel : _empty_cel(l));
      }
      f.frame->cels = cels;
      project.frames.append(f.frame);
    }
    _build_tilemaps();
    project.set_animation_tags(_tags);
    AsepriteParser::organize_layer_child_levels(project);
    project.order_layers();
    QString save = _path;
    const QString suffix = QFileInfo(_path).suffix();
    // Removes the suffix and its dot, so "art/cat.aseprite" is to be saved as "art/cat.kvl".
    if (!suffix.isEmpty()) save.chop(suffix.size() + 1);
    project.save_path = save + QStringLiteral(".kvl");
    project.file_name = project.name();
    project.palettes = _palettes;
    project.project_current_palette_name = _last_palette ? _last_palette->name : QString();
    if (_indexed() && _last_palette) {
      // The file's own colours, until the project is shown and its palette selected.
      for (const auto& cel : project.get_all_pixel_cels()) {
        const auto image = cel->image();
        // Linked cels have the same image, so it can come up several times; having the palette
        // already shows that it was done.
        if (!image || !image->is_indexed || image->current_palette == _last_palette) continue;
        image->current_palette = _last_palette;
        image->update_palette();
        // Blank cels keep sharing their one image.
        if (image->indices_image.constBits() != _blank_indices.constBits()) image->convert_indexed_to_rgb();
      }
    }
  }

  BinaryReader _file;
  QString _path;
  AsepriteParser::Result _result;
  std::shared_ptr<Project> _project;
  int _frame_count = 0;
  int _depth = 32;
  quint32 _flags = 0;
  // Used only for indexed files, where _picture turns this index into code 0.
  int _transparent_index = 0;
  // RGBA size of one full canvas, the unit in which the document size limits are reckoned.
  qint64 _canvas_bytes = 0;
  QImage _blank, _blank_indices;
  QList<FrameCels> _frames;
  // The records live in the result, so they are still there for the caller after the reader is
  // gone.
  QList<AsepriteParser::TilesetRecord>& _tilesets() { return _result.tilesets; }
  qint64 _tile_cell_bytes = 0;
  QSet<int> _unknown_layers;
  QList<std::shared_ptr<AnimationTag>> _tags;
  int _tags_before_chunk = 0;
  QMap<QString, std::shared_ptr<Palette>> _palettes;
  std::shared_ptr<Palette> _last_palette;
  // Type of the latest chunk other than user data; it decides who owns the user data that follows.
  int _last_chunk = 0;
  int _tag_counter = -1;
  std::shared_ptr<BaseLayer> _last_layer;
  std::shared_ptr<BaseCel> _last_cel;
};

}  // namespace

AsepriteParser::Result AsepriteParser::parse(const QByteArray& bytes, const QString& path) {
  return _Reader(bytes, path).run();
}

AsepriteParser::Result AsepriteParser::open_aseprite_file(const QString& path) {
  // This object stays in scope until parse has returned, which keeps the mapping open while its
  // bytes are read.
  const MappedFile file(path);
  if (!file.is_open()) {
    Result result;
    result.error = _tr("The file cannot be opened.");
    return result;
  }
  return parse(file.bytes(), path);
}

// The 2 is the width in bytes of the length that precedes the text.
QString AsepriteParser::parse_aseprite_string(BinaryReader& file) { return file.read_prefixed_string(2); }

// Returns an invalid QVariant for an unknown type or a failed container. Depth grows by one for
// each nested vector or map, so a crafted chain of containers cannot exhaust the stack.
QVariant AsepriteParser::parse_aseprite_variant(BinaryReader& file, int type, int depth) {
  if (depth > MAX_VARIANT_DEPTH) {
    file.skip(file.remaining() + 1);  // fails the reader: nothing after it can be trusted
    return {};
  }
  switch (type) {
    // The cases are grouped by how many bytes a value takes. That width must be right even where
    // the value is not used, since the next item is found by it.
    case 1:
    case 2:
    case 3:
      return file.u8();
    case 4:
    case 5:
      return file.u16();
    case 6:
    case 7:
      return file.u32();
    case 8:
    case 9:
      return file.u64();
    case 10:
    case 11:
      return file.f32();
    case 12:
      return file.f64();
    case 13:
      return parse_aseprite_string(file);
    case 14:
    case 15: {
      const qint64 a = file.u32(), b = file.u32();
      return QVariantList{a, b};
    }
    case 16: {
      QVariantList out;
      for (int i = 0; i < 4; ++i) out.append(qint64(file.u32()));
      return out;
    }
    case 17: {
      const qint64 count = file.u32();
      const int element_type = file.u16();
      // Every element takes at least a byte: a larger count is a lie of the file.
      if (!file.ok() || count > file.remaining()) {
        file.skip(file.remaining() + 1);
        return {};
      }
      QVariantList out;
      for (qint64 i = 0; i < count && file.ok(); ++i) {
        // An element type of 0 means a mixed vector in which each element is preceded by its own
        // type.
        const int t = element_type == 0 ? file.u16() : element_type;
        const QVariant v = parse_aseprite_variant(file, t, depth + 1);
        // The length of an unknown type cannot be known, so the rest of the vector cannot be found
        // and the reader is failed.
        if (!v.isValid()) {
          file.skip(file.remaining() + 1);
          return {};
        }
        out.append(v);
      }
      return out;
    }
    case 18: {
      const qint64 count = file.u32();
      // A map entry takes at least four bytes: two for the length of its name and two for its
      // type.
      if (!file.ok() || count * 4 > file.remaining()) {
        file.skip(file.remaining() + 1);
        return {};
      }
      QVariantMap out;
      for (qint64 i = 0; i < count && file.ok(); ++i) {
        const QString name = parse_aseprite_string(file);
        const int t = file.u16();
        const QVariant v = parse_aseprite_variant(file, t, depth + 1);
        if (!v.isValid()) {
          file.skip(file.remaining() + 1);
          return {};
        }
        out.insert(name, v);
      }
      return out;
    }
    case 19:
      return file.read_bytes(16);
    default:
      return {};
  }
}

// Transposing comes before flipping, and the result depends on that order. The matrix swaps x and
// y, so in an 8x8 tile pixel (2, 0) moves to (0, 2), and a horizontal flip then takes it to (7,
// 2). Together they make a clockwise quarter turn.
QImage AsepriteParser::transform_tile(const QImage& tile, const TileCell& cell) {
  QImage out = tile;
  if (cell.transpose) out = out.transformed(QTransform(0, 1, 1, 0, 0, 0));
  if (cell.flip_h || cell.flip_v) out = out.mirrored(cell.flip_h, cell.flip_v);
  return out;
}

void AsepriteParser::paint_tilemap_cel(QImage& image, const TilesetRecord& tileset,
                                       const TilemapCelRecord& cel) {
  const QSize size = tileset.tile_size;
  for (int ty = 0; ty < cel.rows; ++ty) {
    for (int tx = 0; tx < cel.columns; ++tx) {
      const qsizetype k = qsizetype(ty) * cel.columns + tx;
      if (k >= cel.cells.size()) return;
      const TileCell& cell = cel.cells[k];
      // Indices outside the tileset leave their area as it was. Unlike in _set_cells, tile 0 is
      // drawn if the tileset has it.
      if (cell.index < 0 || cell.index >= tileset.tiles.size()) continue;
      const QImage tile = transform_tile(tileset.tiles[cell.index], cell);
      // With 16x16 tiles and offset (4, 0), the cell in column 2, row 1 is painted at (36, 16).
      // The image must have the same kind of pixels as the tiles: index codes or RGBA.
      ImageOps::blit_rect(image, tile, tile.rect(),
                          cel.offset + QPoint(tx * size.width(), ty * size.height()));
    }
  }
}

// Translates the file's blend numbers into the layer's own enum, whose values need not agree.
// Normal and unknown numbers both end in the default.
int AsepriteParser::match_blend_modes(int mode) {
  switch (mode) {
    case MULTIPLY:
      return BaseLayer::MULTIPLY;
    case SCREEN:
      return BaseLayer::SCREEN;
    case OVERLAY:
      return BaseLayer::OVERLAY;
    case DARKEN:
      return BaseLayer::DARKEN;
    case LIGHTEN:
      return BaseLayer::LIGHTEN;
    case COLOR_DODGE:
      return BaseLayer::COLOR_DODGE;
    case COLOR_BURN:
      return BaseLayer::COLOR_BURN;
    case HARD_LIGHT:
      return BaseLayer::HARD_LIGHT;
    case SOFT_LIGHT:
      return BaseLayer::SOFT_LIGHT;
    case DIFFERENCE:
      return BaseLayer::DIFFERENCE;
    case EXCLUSION:
      return BaseLayer::EXCLUSION;
    case HUE:
      return BaseLayer::HUE;
    case SATURATION:
      return BaseLayer::SATURATION;
    case COLOR:
      return BaseLayer::COLOR;
    case LUMINOSITY:
      return BaseLayer::LUMINOSITY;
    case ADD:
      return BaseLayer::ADD;
    case SUBTRACT:
      return BaseLayer::SUBTRACT;
    case DIVIDE:
      return BaseLayer::DIVIDE;
    default:
      return BaseLayer::NORMAL;
  }
}

// The file lists a group before its children and gives only nesting levels. The parent is
// therefore the nearest earlier group that is one level up: a layer at level 2 looks downwards for
// a group at level 1.
void AsepriteParser::organize_layer_child_levels(Project& project) {
  for (int i = 0; i < project.layers.size(); ++i) {
    const int level = project.layers[i]->property(kLevelMark).toInt();
    if (level <= 0) continue;
    // The search stops at the bottom: a layer without its group stays where it is, at the top level.
    for (int j = i - 1; j >= 0; --j) {
      BaseLayer* candidate = project.layers[j].get();
      if (!qobject_cast<GroupLayer*>(candidate) || candidate->property(kLevelMark).toInt() != level - 1)
        continue;
      project.move_layers({i}, {j}, {candidate});
      break;
    }
  }
  // Nothing shows the project yet: no view is to replay these moves.
  project.take_structure_changes();
  // Done only after the loop above, since the search reads the marks of groups already passed. The
  // moves have changed positions, so the indices are assigned anew.
  for (int i = 0; i < project.layers.size(); ++i) {
    project.layers[i]->setProperty(kLevelMark, QVariant());
    project.layers[i]->index = i;
  }
}

ReadResult AsepriteFileReader::read(const ReadRequest& request) {
  const AsepriteParser::Result result = AsepriteParser::open_aseprite_file(request.path);
  // The project alone decides success, so a partly damaged file still opens. The messages about
  // left-out parts are not passed on here; _note has already logged them.
  if (!result.project) {
    qWarning().noquote() << "Aseprite file" << request.path << "not opened:" << result.error;
    return ReadResult::failed_to_load(request.path, result.error);
  }
  return ReadResult::of(result.project);
}
