/*
 * Decodes a Photoshop file, with RGB or greyscale pixels of 8 or 16 bits, into a plain document
 * structure, which is then turned into a project. _Reader walks the file front to back, and each
 * section reader must leave the shared cursor where the next section begins. Layer records come
 * first, the channel data they describe follows, and pixels are decoded after all offsets are
 * known. Damage of limited reach adds a message and reading goes on, while an error that makes the
 * rest unusable sets the document's error and ends it. The descriptor parsers at the end serve the
 * animation data found in resources and layer blocks, and they signal broken input by putting
 * their reader into its failed state.
 */
#include "Classes/SoftwareParsers/PhotoshopParser.h"

#include <QCoreApplication>
#include <QDebug>
#include <QFileInfo>
#include <QtEndian>
#include <algorithm>
#include <cstring>
#include <memory>
#include <optional>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "Classes/Project.h"
#include "Platform/BinaryReader.h"
#include "Platform/ImageOps.h"
#include "Platform/MappedFile.h"
#include "Platform/Zlib.h"

namespace {

// Free functions and _Reader have no tr() of their own, so the translation context is named here.
QString _tr(const char* text) { return QCoreApplication::translate("PhotoshopParser", text); }

// Blocks with these keys carry an 8-byte length in version 2 files. With a key missing here, the
// upper half of its length would be read as the whole length and every later block of that record
// would be misplaced.
const QStringList kEightByteKeys = {"LMsk", "Lr16", "Lr32", "Layr", "Mt16", "Mt32", "Mtrn",
                                    "Alph", "FMsk", "lnk2", "FEid", "FXid", "PxSD"};

// PackBits expands at most 64 times (two bytes give 128); a claim beyond is a lie of the file.
constexpr qint64 kMaxPackBitsRatio = 64;

// A short read shows in the reader's ok(), not in the returned text, so callers test ok() before
// they rely on the key.
QString _key(BinaryReader& r) {
  const QByteArray bytes = r.read_bytes(4);
  return QString::fromLatin1(bytes);
}

// Holds the state of one pass over one file. The cursor moves on and the document fills up, so
// run() is meant to be called once per object.
class _Reader {
 public:
  _Reader(const QByteArray& bytes, const QString& path) : _file(bytes, BinaryReader::Endian::BIG) {
    // Set before anything is read because _note takes the file name from it.
    _doc.psd.path = path;
  }

  // The sections have no table of offsets, so the order of these calls is the order in the file.
  // The document is returned in each case, with its error set when reading had to stop.
  PhotoshopParser::Document run() {
    if (!_read_header() || !_read_color_mode_data() || !_read_image_resources()) return _doc;
    const bool has_records = _read_layer_and_mask_info();
    // The layer section can set an error and still return true, so the return value alone does not
    // tell success.
    if (!_doc.ok()) return _doc;
    if (!has_records) _read_merged_image();
    return _doc;
  }

 private:
  // For damage that reading survives: the message goes to the console with the file name and to
  // the caller's list without it.
  void _note(const QString& message) {
    qWarning().noquote() << QStringLiteral("Photoshop file %1:").arg(QFileInfo(_doc.psd.path).fileName())
                         << message;
    _doc.messages.append(message);
  }
  // Returns false so that a section reader can set the error and leave in one statement.
  bool _fail(const QString& why) {
    _doc.error = why;
    return false;
  }
  int _sample_bytes() const { return _depth / 8; }
  // Section and channel lengths take 8 bytes in version 2 files and 4 bytes in version 1, so _psb
  // must be set before the first call.
  qint64 _long(BinaryReader& r) const { return _psb ? qint64(r.u64()) : qint64(r.u32()); }

  bool _read_header() {
    if (_file.read_bytes(4) != "8BPS") return _fail(_tr("Not a Photoshop document (bad signature)."));
    const int version = _file.u16();
    _file.skip(6);
    _channels = _file.u16();
    // Height comes before width in the file. Both are held in 64 bits so that the product in the
    // size check below does not overflow.
    const qint64 height = _file.u32(), width = _file.u32();
    _depth = _file.u16();
    _mode = _file.u16();
    // One test covers all the reads above, since a failed read leaves the reader not ok. It comes
    // before the values are judged, so a short file is not reported as a wrong version.
    if (!_file.ok()) return _fail(_tr("The file is too short for a Photoshop header."));
    if (version != 1 && version != 2) return _fail(_tr("Unsupported Photoshop version %1.").arg(version));
    _psb = version == 2;
    if (width < 1 || height < 1 || width > PhotoshopParser::MAX_SIDE || height > PhotoshopParser::MAX_SIDE)
      return _fail(_tr("Unsupported document size %1x%2.").arg(width).arg(height));
    // One canvas must fit before any plane of it is decoded.
    if (width * height * 4 > Project::max_document_image_bytes)
      return _fail(_tr("The document is too large to open."));
    // Later code relies on one or two bytes per sample: _depth / 8 gives the sample size and 16
    // selects the reduction to 8 bits.
    if (_depth != 8 && _depth != 16) return _fail(_tr("Unsupported bit depth %1.").arg(_depth));
    // Mode 3 is RGB and mode 1 is greyscale, where one channel feeds red, green and blue.
    if (_mode != 3 && _mode != 1) return _fail(_tr("Unsupported colour mode %1.").arg(_mode));
    _doc.psd.size = QSize(int(width), int(height));
    return true;
  }

  // The content is not needed for RGB or greyscale; it is skipped by its length to reach the image
  // resources.
  bool _read_color_mode_data() {
    const qint64 length = _file.u32();
    if (!_file.skip(length)) return _fail(_tr("The colour mode data runs past the end of the file."));
    return true;
  }

  bool _read_image_resources() {
    const qint64 length = _file.u32();
    if (!_file.ok() || length > _file.remaining())
      return _fail(_tr("The image resources run past the end of the file."));
    // The loop works on a reader of its own, so _file already stands behind the section however
    // early the loop ends.
    BinaryReader section = _file.read_sub_reader(length);
    while (section.remaining() > 0) {
      if (section.read_bytes(4) != "8BIM") return _fail(_tr("An image resource has a bad signature."));
      const int id = section.u16();
      const int name_length = section.u8();
      section.skip(name_length);
      // The length byte and the name together are padded to an even size: an empty name takes 1 +
      // 0 bytes and gets one more, a name of 3 takes 4 and gets none.
      if ((name_length + 1) % 2 == 1) section.skip(1);
      const qint64 size = section.u32();
      // Without a reliable size the next resource cannot be found, so the loop ends, but what was
      // read so far is kept.
      if (!section.ok() || size > section.remaining()) {
        _note(_tr("Image resource %1 is cut off; the resources after it are left out.").arg(id));
        break;
      }
      BinaryReader data = section.read_sub_reader(size);
      // Data of odd size has a padding byte that the size does not count: 7 bytes occupy 8. The
      // last resource may lack it.
      if (size % 2 == 1 && section.remaining() > 0) section.skip(1);
      // 1032 holds the guides and 4000 holds plug-in data; other resources are passed over by
      // their size.
      if (id == 1032) _read_guides(data);
      if (id == 4000) _read_plugin_data(data);
    }
    return true;
  }

  void _read_guides(BinaryReader& data) {
    data.skip(12);
    const qint64 count = data.i32();
    // A guide takes 5 bytes, a 4-byte position and a 1-byte direction. Checking the whole count
    // here lets the loop read without further tests.
    if (!data.ok() || count < 0 || count * 5 > data.remaining()) {
      _note(_tr("The guide resource is damaged; its guides are left out."));
      return;
    }
    for (qint64 i = 0; i < count; ++i) {
      // Positions are stored in 32nds of a pixel, so 3200 means 100.0.
      const double location = data.i32() / 32.0;
      const int direction = data.u8();
      _doc.psd.guides.append(QVariantMap{{"position", location}, {"direction", direction}});
    }
  }

  void _read_plugin_data(BinaryReader& data) {
    data.skip(12);
    const QString signature = _key(data), key = _key(data);
    // Plug-in data of another kind is normal, so it is left without a message.
    if (!data.ok() || signature != "8BIM" || key != "AnDs") return;
    data.skip(8);
    const QVariantMap descriptor = PhotoshopParser::parse_descriptor(data, 0, &_doc.messages);
    // Image resources come before the layers in the file, so the frames are already in place when
    // the layer blocks below read their states against them.
    PhotoshopParser::read_animation_frames(descriptor, _doc.psd.frames);
  }

  // False when the document has no layer records.
  bool _read_layer_and_mask_info() {
    const qint64 length = _long(_file);
    if (!_file.ok() || length == 0) return false;
    // A length beyond the end is cut to what is left, so the layers that are present can still
    // open. _file moves behind the section, where the merged image starts.
    BinaryReader section = _file.read_sub_reader(qMin(length, _file.remaining()));
    if (length > section.size()) _note(_tr("The layer section runs past the end of the file."));
    const qint64 info_length = _long(section);
    if (!section.ok() || info_length == 0) return false;
    // Kept as a member because channel offsets are positions in this reader and _decode_layer goes
    // back to them later.
    _info = section.read_sub_reader(qMin(info_length, section.remaining()));
    // The count may be stored negative, and its absolute value is the number of layers: -3 means
    // three records.
    int count = qAbs(int(_info.i16()));
    // A record takes at least 34 bytes.
    if (!_info.ok() || qint64(count) * 34 > _info.remaining()) {
      _note(_tr("The layer count %1 does not fit the layer section.").arg(count));
      // The 34 bytes are the rectangle (16), channel count (2), signature and blend mode (8), four
      // single bytes and the extra length (4). With 100 bytes left, at most 2 records are tried.
      count = int(qMin<qint64>(count, _info.remaining() / 34));
    }
    if (count == 0) return false;
    // The nesting depth runs on from record to record, so the records must be read in file order.
    int level = 0;
    for (int i = 0; i < count; ++i) {
      PhotoshopLayer layer;
      layer.index = i;
      if (!_read_layer_record(layer, level)) {
        // A set error means a bad signature, which ends the whole document; otherwise the record
        // was just cut off and the earlier layers stay.
        if (!_doc.ok()) return true;
        _note(_tr("Layer record %1 is cut off; it and the records after it are left out.").arg(i));
        break;
      }
      _doc.psd.layers.append(layer);
    }
    // Channel data follows the records, in their order.
    for (PhotoshopLayer& layer : _doc.psd.layers) {
      // Group markers and unused masks are walked too, because their data also takes up room in
      // the sequence.
      for (PhotoshopChannel& channel : layer.channels) {
        // The records give only lengths, so offsets come from adding them up: starting at 500 with
        // lengths 100 and 40, the channels lie at 500 and 600 and the next layer starts at 640.
        channel.data_offset = _info.position();
        if (channel.length > _info.remaining()) {
          _note(_tr("A channel of layer \"%1\" runs past the layer section.").arg(layer.name));
          // The length is cut to the data that exists, so the later sub-reader stays within _info.
          // Channels after this one get length 0 unless they were empty anyway.
          channel.length = _info.remaining();
        }
        _info.skip(channel.length);
      }
    }
    for (PhotoshopLayer& layer : _doc.psd.layers) {
      // Group start and end markers carry no picture of their own.
      if (layer.group_type != QLatin1String("layer")) continue;
      layer.image = _decode_layer(layer);
    }
    return !_doc.psd.layers.isEmpty();
  }

  // Returns false when the record is cut off, and also after _fail; the caller tells the two apart
  // by the document's error.
  bool _read_layer_record(PhotoshopLayer& layer, int& level) {
    BinaryReader& r = _info;
    layer.top = r.i32();
    layer.left = r.i32();
    layer.bottom = r.i32();
    layer.right = r.i32();
    const int channel_count = r.u16();
    // An entry is a 2-byte id and a length of 4 or 8 bytes, which makes 6 or 10. The test keeps a
    // false count from building a long list.
    if (!r.ok() || qint64(channel_count) * (_psb ? 10 : 6) > r.remaining()) return false;
    for (int c = 0; c < channel_count; ++c) {
      PhotoshopChannel channel;
      channel.id = r.i16();
      channel.length = _long(r);
      layer.channels.append(channel);
    }
    if (r.read_bytes(4) != "8BIM") {
      // A wrong signature in data that is there means the cursor is out of step with the records,
      // so nothing after it can be believed. If the read itself failed, the record is merely cut
      // off.
      if (r.ok()) _fail(_tr("Layer record %1 has a bad blend-mode signature.").arg(layer.index));
      return false;
    }
    layer.blend_mode = _key(r);
    layer.opacity = r.u8();
    layer.clipping = r.u8() != 0;
    const int flags = r.u8();
    // Bit 1 set means hidden: flags 8 give a visible layer, flags 10 a hidden one.
    layer.visible = (flags & 2) == 0;
    r.skip(1);
    const qint64 extra_length = r.u32();
    if (!r.ok() || extra_length > r.remaining()) return false;
    // The extra data gets its own reader, so _info stands at the next record even if something
    // inside is damaged.
    BinaryReader extra = r.read_sub_reader(extra_length);
    // Differences are in 64 bits: a rectangle from outside may span the whole 32-bit range.
    const qint64 w = qint64(layer.right) - layer.left, h = qint64(layer.bottom) - layer.top;
    // Layers may be larger than the canvas, hence twice the side limit.
    if (w < 0 || h < 0 || w > 2 * PhotoshopParser::MAX_SIDE || h > 2 * PhotoshopParser::MAX_SIDE) {
      _note(
          _tr("Layer record %1 has the bad rectangle %2x%3 and opens empty.").arg(layer.index).arg(w).arg(h));
      // The record stays in the list with no area: _decode_layer then returns no image, while the
      // channel lengths still count for the offsets of later layers.
      layer.width = layer.height = 0;
    } else {
      layer.width = int(w);
      layer.height = int(h);
    }
    extra.skip(extra.u32());  // layer mask data
    extra.skip(extra.u32());  // blending ranges
    const int name_length = extra.u8();
    // The length byte and the name are padded together to a multiple of 4. For a name of 5 this
    // reads 9 / 4 * 4 - 1 = 7 bytes, so 8 with the length byte.
    const QByteArray name = extra.read_bytes((name_length + 4) / 4 * 4 - 1);
    // Drops the padding and anything from the first zero byte on. A "luni" block further down
    // replaces this name.
    layer.name = QString::fromUtf8(name.left(name_length).split('\0').first());
    if (!extra.ok()) _note(_tr("The extra data of layer record %1 is cut off.").arg(layer.index));
    // A block needs at least 12 bytes: signature, key and a 4-byte length. Fewer bytes at the end
    // are padding or a remnant.
    while (extra.ok() && extra.remaining() >= 12) {
      // The block signature is passed over without a check.
      extra.skip(4);
      const QString key = _key(extra);
      const qint64 length = _psb && kEightByteKeys.contains(key) ? qint64(extra.u64()) : qint64(extra.u32());
      if (!extra.ok() || length > extra.remaining()) {
        _note(_tr("Block \"%1\" of layer record %2 is cut off.").arg(key).arg(layer.index));
        // The start of the next block is unknown now; the layer keeps what the earlier blocks gave
        // it.
        break;
      }
      BinaryReader content = extra.read_sub_reader(length);
      if (length % 2 == 1 && extra.remaining() > 0) extra.skip(1);
      _read_additional_info(key, content, length, layer, level);
    }
    // Taken after the record's own marker has changed the level. Groups are stored from their end
    // marker to their start: end, layer, start get the levels 1, 1, 0 when they begin at 0.
    layer.layer_child_level = level;
    return true;
  }

  // Each block has a bounded reader, so damage in one does not reach the next. Keys without a
  // branch here are ignored.
  void _read_additional_info(const QString& key, BinaryReader& content, qint64 length, PhotoshopLayer& layer,
                             int& level) {
    if (key == QLatin1String("lsct")) {
      const quint32 type = content.u32();
      if (!content.ok()) return;
      // 1 is an open group and 2 a closed one. Its end marker came earlier in the file and raised
      // the level, so the start lowers it again.
      if (type == 1 || type == 2) {
        layer.group_type = type == 1 ? QStringLiteral("start") : QStringLiteral("start_closed");
        --level;
      } else if (type == 3) {
        layer.group_type = QStringLiteral("end");
        ++level;
      } else {
        layer.group_type = QStringLiteral("layer");
      }
      // The longer form adds a signature and the blend mode of the group, which takes the place of
      // the one in the record. The length is the block's full size, as content has already moved
      // on by 4.
      if (length >= 12) {
        content.skip(4);
        const QString blend = _key(content);
        if (content.ok()) layer.blend_mode = blend;
      }
    } else if (key == QLatin1String("luni")) {
      const QString name = PhotoshopParser::parse_unicode_string(content);
      // The short name from the record stays when this block is damaged.
      if (content.ok()) layer.name = name;
    } else if (key == QLatin1String("lclr")) {
      const QByteArray bytes = content.read_bytes(8);
      if (content.ok()) layer.color = PhotoshopParser::parse_lclr_block(bytes);
    } else if (key == QLatin1String("shmd")) {
      const qint64 count = content.u32();
      // An item takes at least 16 bytes: signature, key, 4 bytes that are skipped, and the data
      // length.
      if (!content.ok() || count * 16 > content.remaining()) return;
      for (qint64 i = 0; i < count && content.ok(); ++i) {
        content.skip(4);
        const QString item_key = _key(content);
        content.skip(4);
        const qint64 data_length = content.u32();
        if (!content.ok() || data_length > content.remaining()) break;
        BinaryReader data = content.read_sub_reader(data_length);
        if (data_length % 2 == 1 && content.remaining() > 0) content.skip(1);
        // Tested after the data and its padding were taken from content, so skipping an item
        // leaves the cursor at the next one.
        if (item_key != QLatin1String("mlst")) continue;
        // A 4-byte version stands in front of the descriptor.
        data.skip(4);
        const QVariantMap descriptor = PhotoshopParser::parse_descriptor(data, 0, &_doc.messages);
        PhotoshopParser::read_layer_states(descriptor, layer, _doc.psd.frames);
      }
    }
  }

  // Samples of one channel, 8 bits each; nothing when the channel cannot be used. *unsupported is
  // set for a compression this reader does not know.
  std::optional<QByteArray> _decode_channel(BinaryReader data, int width, int height, bool* unsupported,
                                            const QString& what) {
    // Decodes a whole plane, as the raw and run-length forms of the merged image need it. Layers
    // go through _ChannelRows directly to avoid holding planes.
    _ChannelRows rows(data, width, height, _depth, _psb);
    if (!_usable(rows, what, unsupported)) return std::nullopt;
    QByteArray out(qsizetype(qint64(width) * height), Qt::Uninitialized);
    for (int y = 0; y < height; ++y)
      std::memcpy(out.data() + qsizetype(y) * width, rows.next(), size_t(width));
    _note_damage(rows, what);
    return out;
  }

  // One channel's rows decoded one at a time into a buffer of its own, so that the channels of a
  // layer are read side by side and no plane is ever held whole.
  class _ChannelRows {
   public:
    // With a status other than OK the constructor stopped early and the buffers may be unset, so
    // next() must not be called; _usable makes that test.
    enum Status { OK, MISSING, UNSUPPORTED, TOO_SHORT, COUNTS_CUT };

    // Keeps plain pointers into the bytes behind data, so those bytes must stay alive as long as
    // this object.
    _ChannelRows(BinaryReader data, int width, int height, int depth, bool psb)
        : _width(width), _depth(depth), _psb(psb) {
      // 0 is raw, 1 is PackBits, 2 is zlib, and 3 is zlib over samples stored as differences.
      compression = data.u16();
      if (!data.ok()) {
        status = MISSING;
        return;
      }
      _row_bytes = qint64(width) * (depth / 8);
      const qint64 needed = _row_bytes * height;
      if (compression > 3) {
        status = UNSUPPORTED;
        return;
      }
      const bool zip = compression >= 2;
      // Judged before any buffer is made for the rectangle. A 100x100 plane of 8 bits needs 10000
      // bytes: 140 packed bytes allow (140 + 16) * 64 = 9984 and are refused, 141 allow 10048 and
      // pass.
      if (zip ? !Zlib::is_plausible(data.remaining(), needed)
              : needed > (data.remaining() + 16) * kMaxPackBitsRatio) {
        status = TOO_SHORT;
        return;
      }
      if (compression == 1) {
        // A table with the packed size of each row comes before the rows, with entries of 2 bytes,
        // or 4 in version 2 files.
        _counts = reinterpret_cast<const uchar*>(data.read_view(qint64(height) * (psb ? 4 : 2)));
        if (!_counts) {
          status = COUNTS_CUT;
          return;
        }
      }
      // Measured after the table was taken off, so _at counts from the first row's data.
      _size = data.remaining();
      _bytes = data.read_view(_size);
      // Stays null for raw and PackBits data, which _note_damage uses to tell them apart.
      if (zip) stream = std::make_unique<Zlib::Stream>(_bytes, _size);
      _buffer = QByteArray(qsizetype(_row_bytes + kRowSlack), Qt::Uninitialized);
      if (depth == 16) _reduced = QByteArray(qsizetype(width), Qt::Uninitialized);
    }

    // The next row's samples, reduced to 8 bits; valid until the next call.
    const uchar* next() {
      auto* line = reinterpret_cast<uchar*>(_buffer.data());
      if (compression == 0) {
        // A raw plane may end early: with rows of 100 bytes and 30 left, 30 are copied and 70
        // become 0. Rows after that are all 0.
        const qint64 available = qBound<qint64>(0, _size - _at, _row_bytes);
        if (available < _row_bytes) {
          std::memset(line + available, 0, size_t(_row_bytes - available));
          short_data = true;
        }
        // Raw 8-bit rows are handed out from the file as they are.
        if (_depth == 8 && available == _row_bytes) {
          const auto* in_place = reinterpret_cast<const uchar*>(_bytes + _at);
          _at += available;
          ++_y;
          return in_place;
        }
        std::memcpy(line, _bytes + _at, size_t(available));
        _at += available;
      } else if (compression == 1) {
        const qint64 count = _psb ? qint64(qFromBigEndian<quint32>(_counts + qint64(_y) * 4))
                                  : qFromBigEndian<quint16>(_counts + _y * 2);
        // The stored size is cut to the data that is left, so unpacking stays inside the block.
        const qint64 available = qMin(count, _size - _at);
        short_data |= available < count;
        if (_unpack_row(_bytes + _at, available, reinterpret_cast<char*>(line), _row_bytes))
          short_data = true;
        // Moves on by the row's stored size, not by the bytes the unpacking used, so a damaged row
        // does not shift the rows after it.
        _at += available;
      } else if (damaged_row >= 0 || !stream->read(line, _row_bytes)) {
        // The samples from the damaged row on are unknown.
        if (damaged_row < 0) damaged_row = _y;
        // Also clears what a failed read may have left in the row. Once damaged_row is set, the
        // stream is not read again.
        std::memset(line, 0, size_t(_row_bytes));
      } else if (compression == 3) {
        // Must come before the reduction to 8 bits, because the differences were taken between
        // full samples.
        _undo_prediction(line);
      }
      ++_y;
      if (_depth == 8) return line;
      // High byte first; rounded to the nearest 8-bit value.
      auto* r8 = reinterpret_cast<uchar*>(_reduced.data());
      // Dividing by 257 maps 65535 to 255, and adding 128 rounds: 400 gives 528 / 257 = 2, where
      // plain division would give 1.
      for (int x = 0; x < _width; ++x) r8[x] = uchar((((line[x * 2] << 8) | line[x * 2 + 1]) + 128) / 257);
      return r8;
    }

    Status status = OK;
    int compression = 0;
    std::unique_ptr<Zlib::Stream> stream;
    // Counted from 0; -1 means that no row failed to decompress.
    int damaged_row = -1;
    // Once set it stays set, so one message after the last row covers all short rows.
    bool short_data = false;

   private:
    // Each sample was stored as its difference to the one before it in the row.
    void _undo_prediction(uchar* line) const {
      if (_depth == 8) {
        // Sums wrap at 256: stored 10, 5, 250 become 10, 15, 9.
        for (int x = 1; x < _width; ++x) line[x] = uchar(line[x] + line[x - 1]);
        return;
      }
      // 16-bit samples, high byte first, wrap around as 16-bit numbers.
      quint16 previous = 0;
      for (int x = 0; x < _width; ++x) {
        // The sum is cut to 16 bits: a stored 0x0200 after the value 0xFF00 gives 0x0100.
        const quint16 value = quint16(((line[x * 2] << 8) | line[x * 2 + 1]) + previous);
        line[x * 2] = uchar(value >> 8);
        line[x * 2 + 1] = uchar(value);
        previous = value;
      }
    }

    int _width, _depth;
    bool _psb;
    // _at is the position in _bytes for raw and PackBits data; the zlib stream keeps its own.
    qint64 _row_bytes = 0, _size = 0, _at = 0;
    const char* _bytes = nullptr;
    const uchar* _counts = nullptr;
    int _y = 0;
    QByteArray _buffer, _reduced;
  };

  // Turns a failed status into a message and tells whether next() may be called.
  bool _usable(const _ChannelRows& rows, const QString& what, bool* unsupported) {
    switch (rows.status) {
      case _ChannelRows::OK:
        return true;
      case _ChannelRows::MISSING:
        _note(_tr("The channel data of %1 is missing.").arg(what));
        break;
      case _ChannelRows::UNSUPPORTED:
        qWarning().noquote() << QStringLiteral("Unsupported compression: %1").arg(rows.compression);
        _doc.messages.append(QStringLiteral("Unsupported compression: %1").arg(rows.compression));
        *unsupported = true;
        break;
      case _ChannelRows::TOO_SHORT:
        _note(_tr("The channel data of %1 is far too short for its rectangle.").arg(what));
        break;
      case _ChannelRows::COUNTS_CUT:
        _note(_tr("The row lengths of %1 are cut off.").arg(what));
        break;
    }
    return false;
  }

  // After the last row.
  void _note_damage(const _ChannelRows& rows, const QString& what) {
    if (rows.short_data)
      _note(_tr("The channel data of %1 is short; the missing samples are transparent black.").arg(what));
    // Only the zlib branch of next() sets damaged_row, so the stream exists here.
    if (rows.damaged_row >= 0)
      _note(_tr("The compressed data of %1 is damaged (%2); its samples from row %3 on are 0.")
                .arg(what, rows.stream->error())
                .arg(rows.damaged_row));
    else if (rows.stream && !rows.stream->finish())
      _note(_tr("The compressed data of %1 does not end cleanly after its last row (%2).")
                .arg(what, rows.stream->error()));
  }

  // Rows get this much room after their end, for the wide stores of _fill.
  static constexpr qint64 kRowSlack = 16;

  // count bytes of value; may write up to kRowSlack - 1 bytes past them, which later packets of the
  // row (or its zero padding) overwrite. Runs are short: a call of memset costs more than they do.
  static void _fill(char* out, char value, qint64 count) {
#if defined(__SSE2__)
    // Writes whole blocks of 16: a run of 20 stores 32 bytes, 12 of them past its end. The slack
    // behind the row takes them when the run is the last one.
    const __m128i v = _mm_set1_epi8(value);
    for (qint64 k = 0; k < count; k += 16) _mm_storeu_si128(reinterpret_cast<__m128i*>(out + k), v);
#else
    std::memset(out, value, size_t(count));
#endif
  }

  // PackBits into out, which has kRowSlack bytes of room after length; true when the row ends short or holds
  // a run cut off by its end.
  static bool _unpack_row(const char* packed, qint64 n, char* out, qint64 length) {
    qint64 at = 0, i = 0;
    const auto* p = reinterpret_cast<const uchar*>(packed);
    bool damaged = false;
    while (at < length && i < n) {
      // A header below 128 is followed by header + 1 literal bytes, one above 128 by a single byte
      // to repeat 257 - header times, and 128 does nothing. The bytes 2, A, B, C, 254, D unpack to
      // A B C D D D.
      const int header = p[i++];
      if (header < 128) {
        const qint64 count = header + 1;
        // Limited by the packed bytes left and by the room left in the row, so neither buffer is
        // overrun.
        const qint64 take = std::min({count, n - i, length - at});
        damaged |= take < count;
        std::memcpy(out + at, p + i, size_t(take));
        at += take;
        // Moves on by the full count even when the run was cut; i may then pass n, or the row is
        // full, and either ends the loop.
        i += count;
      } else if (header > 128) {
        const qint64 count = 257 - header;
        if (i >= n) {
          damaged = true;
          break;
        }
        const qint64 take = qMin(count, length - at);
        // A run longer than the rest of the row is cut at the row's end and counts as damage.
        damaged |= take < count;
        _fill(out + at, char(p[i++]), take);
        at += take;
      }
    }
    // Zeroes the missing samples, and with them any extra bytes that _fill wrote inside the row.
    if (at < length) std::memset(out + at, 0, size_t(length - at));
    return damaged || at < length;
  }

  // Builds the image row by row from all channels at once. An empty image is returned for a layer
  // without area, one that is too large, or one with a used channel that cannot be decoded.
  QImage _decode_layer(const PhotoshopLayer& layer) {
    if (layer.width <= 0 || layer.height <= 0) return {};
    if (qint64(layer.width) * layer.height * 4 > Project::max_document_image_bytes) return {};
    if (!ImageOps::is_valid_size(layer.width, layer.height)) return {};
    const bool grey = _mode == 1;
    const QString what = _tr("layer \"%1\"").arg(layer.name);
    // Per component (red, green, blue, alpha) the channel that gives it; the last of one id wins.
    std::vector<std::unique_ptr<_ChannelRows>> sources;
    int source_of[4] = {-1, -1, -1, -1};
    for (const PhotoshopChannel& channel : layer.channels) {
      // Masks (-2, -3) have rectangles of their own and are not used.
      const bool used = channel.id == -1 || (channel.id >= 0 && channel.id < (grey ? 1 : 3));
      if (!used) continue;
      // The sub-reader starts at the offset stored by _read_layer_and_mask_info, so layers can be
      // decoded without moving _info.
      auto rows = std::make_unique<_ChannelRows>(_info.sub_reader(channel.data_offset, channel.length),
                                                 layer.width, layer.height, _depth, _psb);
      bool unsupported = false;
      if (!_usable(*rows, what, &unsupported)) {
        // An opaque box of made-up colour would hide what is below; the layer opens empty instead.
        _note(_tr("Layer \"%1\" has channels that cannot be decoded and opens empty.").arg(layer.name));
        return {};
      }
      const int index = int(sources.size());
      sources.push_back(std::move(rows));
      if (channel.id == -1) {
        source_of[3] = index;
      } else if (grey) {
        // One grey channel serves all three colours, so it is decoded once per row and not three
        // times.
        source_of[0] = source_of[1] = source_of[2] = index;
      } else {
        source_of[channel.id] = index;
      }
    }
    QImage image(layer.width, layer.height, QImage::Format_RGBA8888);
    if (image.isNull()) return {};
    // Components without a channel read as 255.
    const QByteArray full(qsizetype(layer.width), char(255));
    // These pointers hold for one row only; the following next() calls reuse the buffers behind
    // them.
    const uchar* rows[4];
    std::vector<const uchar*> decoded(sources.size());
    for (int y = 0; y < layer.height; ++y) {
      // Every channel moves on by one row, also one that a later channel of its id replaced.
      for (size_t i = 0; i < sources.size(); ++i) decoded[i] = sources[i]->next();
      for (int c = 0; c < 4; ++c)
        rows[c] = source_of[c] < 0 ? reinterpret_cast<const uchar*>(full.constData())
                                   : decoded[size_t(source_of[c])];
      _interleave(image.scanLine(y), rows, layer.width);
    }
    // The damage flags and the end of the zlib stream are known only once all rows have been read.
    for (const auto& source : sources) _note_damage(*source, what);
    return image;
  }

  // Four rows of samples into one row of RGBA pixels.
  static void _interleave(uchar* out, const uchar* const rows[4], int width) {
    const uchar *r = rows[0], *g = rows[1], *b = rows[2], *a = rows[3];
    int x = 0;
#if defined(__SSE2__)
    // Takes 16 pixels, which is 64 bytes of output, per round. The loop below finishes the rest:
    // for a width of 35 that is 3 pixels.
    for (; x + 16 <= width; x += 16) {
      const auto load = [x](const uchar* row) {
        return _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + x));
      };
      const __m128i vr = load(r), vg = load(g), vb = load(b), va = load(a);
      // The first step pairs bytes to r0 g0 r1 g1 and b0 a0 b1 a1; the second joins these pairs as
      // 16-bit units to r0 g0 b0 a0 r1 g1 b1 a1.
      const __m128i rg_lo = _mm_unpacklo_epi8(vr, vg), rg_hi = _mm_unpackhi_epi8(vr, vg);
      const __m128i ba_lo = _mm_unpacklo_epi8(vb, va), ba_hi = _mm_unpackhi_epi8(vb, va);
      auto* at = reinterpret_cast<__m128i*>(out + qsizetype(x) * 4);
      _mm_storeu_si128(at, _mm_unpacklo_epi16(rg_lo, ba_lo));
      _mm_storeu_si128(at + 1, _mm_unpackhi_epi16(rg_lo, ba_lo));
      _mm_storeu_si128(at + 2, _mm_unpacklo_epi16(rg_hi, ba_hi));
      _mm_storeu_si128(at + 3, _mm_unpackhi_epi16(rg_hi, ba_hi));
    }
#endif
#if Q_BYTE_ORDER == Q_LITTLE_ENDIAN
    // On a little-endian machine the lowest byte is stored first, so red in the low bits gives the
    // byte order R, G, B, A.
    auto* pixels = reinterpret_cast<quint32*>(out);
    for (; x < width; ++x)
      pixels[x] = quint32(r[x]) | quint32(g[x]) << 8 | quint32(b[x]) << 16 | quint32(a[x]) << 24;
#else
    for (; x < width; ++x) {
      out[x * 4] = r[x];
      out[x * 4 + 1] = g[x];
      out[x * 4 + 2] = b[x];
      out[x * 4 + 3] = a[x];
    }
#endif
  }

  QImage _compose(const QHash<int, QByteArray>& planes, int width, int height) const {
    QImage image = ImageOps::create(width, height);
    if (image.isNull()) return {};
    const bool grey = _mode == 1;
    // Planes are keyed by channel id, with -1 for alpha. An id that is not there gives an empty
    // array, which is replaced further down.
    const QByteArray r = planes.value(0), g = planes.value(grey ? 0 : 1), b = planes.value(grey ? 0 : 2),
                     a = planes.value(-1);
    // A missing component reads as 255.
    const QByteArray full(qsizetype(width), char(255));
    const QByteArray* sources[4] = {&r, &g, &b, &a};
    for (int y = 0; y < height; ++y) {
      uchar* line = image.scanLine(y);
      const qsizetype row = qsizetype(y) * width;
      for (int c = 0; c < 4; ++c) {
        const QByteArray& plane = *sources[c];
        const auto* src =
            reinterpret_cast<const uchar*>(plane.isEmpty() ? full.constData() : plane.constData() + row);
        for (int x = 0; x < width; ++x) line[x * 4 + c] = src[x];
      }
    }
    return image;
  }

  // A document without layer records opens its merged image as its one layer.
  void _read_merged_image() {
    // Needs _file to stand right behind the layer section. Each path appends one layer covering
    // the canvas, with or without a picture.
    const int width = _doc.psd.size.width(), height = _doc.psd.size.height();
    PhotoshopLayer layer;
    layer.right = width;
    layer.bottom = height;
    layer.width = width;
    layer.height = height;
    const int compression = _file.u16();
    if (!_file.ok()) {
      _note(_tr("The document has neither layers nor a merged image."));
      _doc.psd.layers.append(layer);
      return;
    }
    const int colours = _mode == 1 ? 1 : 3;
    // The channel after the colours is taken as alpha. RGB with 3 channels uses 3 and has no
    // alpha, with 6 channels it uses 4 and ignores the others.
    const int used = qMin(_channels, colours + 1);
    QHash<int, QByteArray> planes;
    const qint64 plane_bytes = qint64(width) * height * _sample_bytes();
    if (compression == 0) {
      qint64 at = _file.position();
      for (int c = 0; c < used; ++c) {
        // Each plane is decoded as a raw channel: a compression field in front of its samples.
        const qint64 from = qMin(at, _file.size());
        // Cut to the bytes left, possibly 0; _decode_channel then reports the plane as short or
        // refuses it.
        const qint64 take = qMin(plane_bytes, _file.size() - from);
        const QByteArray block = QByteArray(2, '\0') + _file.sub_reader(from, take).read_bytes(take);
        at += plane_bytes;
        bool unsupported = false;
        const auto samples = _decode_channel(BinaryReader(block, BinaryReader::Endian::BIG), width, height,
                                             &unsupported, _tr("the merged image"));
        if (samples) planes.insert(c == colours ? -1 : c, *samples);
      }
    } else if (compression == 1) {
      const int count_bytes = _psb ? 4 : 2;
      // The row sizes of all channels come first, then the rows of all channels. The start is kept
      // so that each channel's part of the table can be fetched again below.
      const qint64 counts_start = _file.position();
      if (qint64(_channels) * height * count_bytes > _file.remaining()) {
        _note(_tr("The merged image is cut off."));
        _doc.psd.layers.append(layer);
        return;
      }
      QList<qint64> totals(_channels, 0);
      // Sums the unused channels too, because reading the whole table is what brings _file to the
      // first row.
      for (int c = 0; c < _channels; ++c)
        for (int y = 0; y < height; ++y) totals[c] += _psb ? qint64(_file.u32()) : qint64(_file.u16());
      qint64 data_at = _file.position();
      for (int c = 0; c < used; ++c) {
        // One channel as its own RLE block: compression, its row counts, its rows.
        QByteArray block;
        block.append('\0');
        block.append('\1');
        // Picks this channel's part of the table: with 100 rows and 2-byte entries, channel 1
        // starts 200 bytes in.
        block +=
            _file.sub_reader(counts_start + qint64(c) * height * count_bytes, qint64(height) * count_bytes)
                .read_bytes(qint64(height) * count_bytes);
        const qint64 take = qMax<qint64>(0, qMin(totals[c], _file.size() - data_at));
        block += _file.sub_reader(qMin(data_at, _file.size()), take).read_bytes(take);
        // Moves on by the declared total even when less was there, so a later channel is not read
        // from the wrong place.
        data_at += totals[c];
        bool unsupported = false;
        const auto samples = _decode_channel(BinaryReader(block, BinaryReader::Endian::BIG), width, height,
                                             &unsupported, _tr("the merged image"));
        if (samples) planes.insert(c == colours ? -1 : c, *samples);
      }
    } else if (compression == 2 || compression == 3) {
      // One zlib stream holds the planes one after another; prediction works row by row.
      QByteArray block(2, '\0');
      // The block now starts with the compression as a big-endian 16-bit number, which is how
      // _ChannelRows expects it.
      block[1] = char(compression);
      block += _file.read_bytes(_file.remaining());
      const QString what = _tr("the merged image");
      // Treated as one channel that is as tall as all used planes together, since the stream
      // cannot be restarted at a plane.
      _ChannelRows rows(BinaryReader(block, BinaryReader::Endian::BIG), width, height * used, _depth, _psb);
      bool unsupported = false;
      if (_usable(rows, what, &unsupported)) {
        for (int c = 0; c < used; ++c) {
          QByteArray plane(qsizetype(qint64(width) * height), Qt::Uninitialized);
          for (int y = 0; y < height; ++y)
            std::memcpy(plane.data() + qsizetype(y) * width, rows.next(), size_t(width));
          planes.insert(c == colours ? -1 : c, plane);
        }
        // Planes past the used ones follow in the stream: only damage is worth a word then.
        if (used == _channels || rows.short_data || rows.damaged_row >= 0) _note_damage(rows, what);
      }
    } else {
      _note(QStringLiteral("Unsupported compression: %1").arg(compression));
      _doc.psd.layers.append(layer);
      return;
    }
    layer.image = _compose(planes, width, height);
    _doc.psd.layers.append(layer);
  }

  BinaryReader _file;
  // Covers the layer records and their channel data; offsets in PhotoshopChannel are positions in
  // it.
  BinaryReader _info;
  PhotoshopParser::Document _doc;
  bool _psb = false;
  // All channels the header declares, including those that are not used. The merged image's layout
  // depends on this full number.
  int _channels = 0;
  int _depth = 8;
  int _mode = 3;
};

}  // namespace

PhotoshopParser::Document PhotoshopParser::read_document(const QByteArray& bytes, const QString& path) {
  return _Reader(bytes, path).run();
}

PhotoshopParser::Result PhotoshopParser::parse(const QByteArray& bytes, const QString& path) {
  Document doc = read_document(bytes, path);
  Result result;
  // Copied before the error test, so a failed open still tells what was found on the way.
  result.messages = doc.messages;
  if (!doc.ok()) {
    result.error = doc.error;
    return result;
  }
  result.project = psd_to_kvl_project(doc.psd, true, &result.messages, &result.error);
  return result;
}

PhotoshopParser::Result PhotoshopParser::open_photoshop_file(const QString& path) {
  // The mapping must last until parse returns, because the bytes are read through it.
  const MappedFile file(path);
  if (!file.is_open()) {
    Result result;
    result.error = _tr("The file cannot be opened.");
    return result;
  }
  return parse(file.bytes(), path);
}

// The colour is a big-endian number whose low byte is the second one. 0 and unknown values give
// transparent black, meaning no colour.
Color PhotoshopParser::parse_lclr_block(const QByteArray& bytes) {
  if (bytes.size() < 2) return Color(0, 0, 0, 0);
  switch (uchar(bytes[1])) {
    case 1:
      return Color::from_rgba32(0xFF0000FF);
    case 2:
      return Color::from_rgba32(0xFFA500FF);
    case 3:
      return Color::from_rgba32(0xFFFF00FF);
    case 4:
      return Color::from_rgba32(0x00FF00FF);
    case 5:
      return Color::from_rgba32(0x0000FFFF);
    case 6:
      return Color::from_rgba32(0xEE82EEFF);
    case 7:
      return Color::from_rgba32(0xBEBEBEFF);
    default:
      return Color(0, 0, 0, 0);
  }
}

QString PhotoshopParser::parse_unicode_string(BinaryReader& file) {
  const qint64 count = file.u32();
  if (!file.ok() || count * 2 > file.remaining()) {
    // Skipping one byte more than there is makes the reader fail on purpose, so callers see ok()
    // as false and stop. The other parsers below use the same step.
    file.skip(file.remaining() + 1);
    return {};
  }
  QString text;
  text.reserve(qsizetype(count));
  for (qint64 i = 0; i < count; ++i) {
    const char16_t unit = file.u16();
    // Zero units are dropped, which removes the terminator: a count of 3 with A, B, 0 gives "AB".
    if (unit != 0) text.append(QChar(unit));
  }
  // Unpaired surrogates from a damaged file stay as they are; QString carries them.
  return text;
}

QString PhotoshopParser::parse_class_id(BinaryReader& file) {
  qint64 length = file.u32();
  // A length of 0 stands for a plain 4-byte code; other lengths give the size of a longer text.
  if (length == 0) length = 4;
  if (!file.ok() || length > file.remaining()) {
    file.skip(file.remaining() + 1);
    return {};
  }
  const QByteArray bytes = file.read_bytes(length);
  const qsizetype zero = bytes.indexOf('\0');
  return QString::fromUtf8(zero < 0 ? bytes : bytes.left(zero));
}

// A 4-byte unit code comes first, then the number as a double or a float, depending on the type
// that led here.
QVariantMap PhotoshopParser::parse_unit(BinaryReader& file, bool is_double) {
  const QString id = QString::fromLatin1(file.read_bytes(4));
  const double value = is_double ? file.f64() : double(file.f32());
  return {{"id", id}, {"value", value}};
}

// Reads a list of keyed values, calling parse_descriptor_value for each, which calls back here for
// nested objects. On damage it returns the items read so far and leaves the reader failed.
QVariantMap PhotoshopParser::parse_descriptor(BinaryReader& file, int depth, QStringList* messages) {
  QVariantMap out;
  // The file decides how deep the nesting goes, so the depth is limited to keep the recursion off
  // the end of the stack.
  if (depth > MAX_DESCRIPTOR_DEPTH) {
    if (messages) messages->append(QStringLiteral("Descriptors nest too deep."));
    file.skip(file.remaining() + 1);
    return out;
  }
  // Name and class are not kept, but they must be read to reach the item count.
  parse_unicode_string(file);
  parse_class_id(file);
  const qint64 count = file.u32();
  // An item takes at least eight bytes (a key and a type).
  if (!file.ok() || count * 8 > file.remaining()) {
    file.skip(file.remaining() + 1);
    return out;
  }
  for (qint64 i = 0; i < count && file.ok(); ++i) {
    const QString key = parse_class_id(file);
    const QString type = QString::fromLatin1(file.read_bytes(4));
    if (!file.ok()) break;
    const QVariant value = parse_descriptor_value(file, type, depth, messages);
    // A value that was cut off is not stored. If a key occurs twice, the later value replaces the
    // earlier one.
    if (!file.ok()) break;
    out.insert(key, value);
  }
  return out;
}

// Values carry no common length field, so each type must be read to its exact end for the next key
// to be found.
QVariant PhotoshopParser::parse_descriptor_value(BinaryReader& file, const QString& type_key, int depth,
                                                 QStringList* messages) {
  if (type_key == QLatin1String("long")) return file.i32();
  if (type_key == QLatin1String("comp")) return qlonglong(file.i64());
  if (type_key == QLatin1String("doub")) return file.f64();
  if (type_key == QLatin1String("bool")) return file.u8() != 0;
  if (type_key == QLatin1String("TEXT")) return parse_unicode_string(file);
  if (type_key == QLatin1String("enum")) {
    const QString enum_type = parse_class_id(file);
    const QString enum_value = parse_class_id(file);
    return QVariantMap{{"enum_type", enum_type}, {"enum_value", enum_value}};
  }
  if (type_key == QLatin1String("Objc") || type_key == QLatin1String("GlbO"))
    return parse_descriptor(file, depth + 1, messages);
  if (type_key == QLatin1String("VlLs")) {
    const qint64 count = file.u32();
    // List entries have a type but no key, so 4 bytes is their least size. Lists nest through this
    // function alone and need the depth test here as well.
    if (!file.ok() || count * 4 > file.remaining() || depth + 1 > MAX_DESCRIPTOR_DEPTH) {
      file.skip(file.remaining() + 1);
      return {};
    }
    QVariantList list;
    for (qint64 i = 0; i < count && file.ok(); ++i) {
      const QString type = QString::fromLatin1(file.read_bytes(4));
      const QVariant value = parse_descriptor_value(file, type, depth + 1, messages);
      if (!file.ok()) break;
      list.append(value);
    }
    return list;
  }
  if (type_key == QLatin1String("UntF")) return parse_unit(file, true);
  if (type_key == QLatin1String("UnFl")) return parse_unit(file, false);
  const QString line = QStringLiteral("Unknown descriptor type:") + type_key;
  qWarning().noquote() << line;
  if (messages) messages->append(line);
  // The length of an unknown value cannot be told: nothing after it in this block can be trusted.
  file.skip(file.remaining() + 1);
  return {};
}

ReadResult PhotoshopFileReader::read(const ReadRequest& request) {
  const PhotoshopParser::Result result = PhotoshopParser::open_photoshop_file(request.path);
  // A null project decides about failure; messages about smaller damage do not stop the file from
  // opening.
  if (!result.project) {
    qWarning().noquote() << "Photoshop file" << request.path << "not opened:" << result.error;
    return ReadResult::failed_to_load(request.path, result.error);
  }
  return ReadResult::of(result.project);
}
