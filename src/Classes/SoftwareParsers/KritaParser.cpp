/*
 * Turns a Krita archive, opened from memory or from a path, into a Project with layers, frames and
 * cels. _Reader parses maindoc.xml twice: the first pass settles canvas size, resolution and frame
 * count, and the second needs them to build layers and one cel per frame. Paint layers go through
 * read_krita_image, which unpacks tiles with lzf_decompress, while shape layers are rendered as
 * SVG. An unreadable archive, malformed maindoc.xml or oversized document fails with an error,
 * whereas damage to a single layer or tile becomes a message and the rest still opens.
 */
#include "Classes/SoftwareParsers/KritaParser.h"

#include <QCoreApplication>
#include <QDebug>
#include <QFileInfo>
#include <QHash>
#include <QPainter>
#include <QSvgRenderer>
#include <QXmlStreamReader>
#include <algorithm>
#include <cmath>
#include <cstring>

#include "Classes/Cels/BaseCel.h"
#include "Classes/Cels/PixelCel.h"
#include "Classes/Frame.h"
#include "Classes/ImageExtended.h"
#include "Classes/Layers/GroupLayer.h"
#include "Classes/Layers/PixelLayer.h"
#include "Classes/Project.h"
#include "Platform/ImageOps.h"
#include "Platform/ZipArchive.h"

namespace {

// The context is spelled out because neither the free functions nor _Reader have a translation
// context of their own; they all share this one.
QString _tr(const char* text) { return QCoreApplication::translate("KritaParser", text); }

// Limits each canvas side and also how far from the origin a tile may be placed, so tile
// coordinates fit an int when they are narrowed for the blit.
constexpr int kMaxSide = 16384;
// Caps the frame count computed from the timeline range before that count is multiplied into the
// memory check.
constexpr int kMaxFrames = 100000;

// Writes to the console in any case; messages may be null, and then the console is the sole
// record.
void _note(QStringList* messages, const QString& text) {
  qWarning().noquote() << "Krita file:" << text;
  if (messages) messages->append(text);
}

// An absent attribute and an empty one both give an empty string; callers that must tell them
// apart ask hasAttribute. The copy made by toString is needed because value() is a view into a
// temporary attribute list.
QString _attr(const QXmlStreamReader& xml, const char* name) {
  return xml.attributes().value(QLatin1String(name)).toString();
}

// A whole number in an attribute ("12", "12.0"); fallback when absent or not a number.
int _int(const QString& text, int fallback = 0) {
  bool ok = false;
  const double v = text.toDouble(&ok);
  if (!ok || !std::isfinite(v)) return fallback;
  // Clamping comes before the cast because converting an out-of-range double to int is undefined.
  // With both ends within 1e9, a difference of two such numbers plus one is at most 2000000001 and
  // still fits an int, which the frame arithmetic relies on. Fractions are cut off: "12.7" gives
  // 12.
  return int(qBound(-1e9, v, 1e9));
}

// Holds the state of one load and is meant for a single run() call: the passes fill its members in
// order and nothing resets them. The archive is borrowed, so it must outlive the reader.
class _Reader {
 public:
  _Reader(ZipArchive& zip, const QString& path) : _zip(zip), _path(path) {}

  // The order matters: the frames are appended between the passes because the second pass makes as
  // many cels per layer as there are frames. _result.project is set last, so each early return
  // leaves it null, which is how callers recognise failure.
  KritaParser::Result run() {
    const auto maindoc = _zip.read_entry(QStringLiteral("maindoc.xml"), KritaParser::MAX_ENTRY_BYTES);
    if (!maindoc) {
      _result.error = _tr("The document has no readable maindoc.xml (%1).").arg(_zip.error_text());
      return _result;
    }
    // A plain byte search over the document, done before any parsing. Without a match the project
    // keeps its single frame, whatever timeline range the document states.
    _animated = maindoc->contains("keyframes");
    _project = std::make_shared<Project>(QList<std::shared_ptr<Frame>>{std::make_shared<Frame>()},
                                         QFileInfo(_path).completeBaseName());
    _project->clear_author_data();
    if (!_first_pass(*maindoc)) return _result;
    if (_animated) {
      while (_project->frames.size() < _frame_count) _project->frames.append(std::make_shared<Frame>());
    }
    // Computed after the first pass, since that is where the canvas size is set; the second pass
    // uses it for its memory check. The product is done in 64 bits from the first factor on.
    _canvas_bytes = qint64(_project->size().width()) * _project->size().height() * 4;
    if (!_second_pass(*maindoc)) return _result;
    KritaParser::open_documentinfo_xml(_zip, *_project, &_result.messages);
    _finish();
    _result.project = _project;
    return _result;
  }

 private:
  bool _xml_error(const QXmlStreamReader& xml) {
    if (!xml.hasError()) return false;
    _result.error = _tr("Error parsing XML from kra file: %1").arg(xml.errorString());
    qWarning().noquote() << _result.error;
    return true;
  }

  // Collects document-wide settings and skips the layers. It fails on malformed XML or when the
  // canvas times the frame count exceeds the image budget, which is checked before the frames are
  // created.
  bool _first_pass(const QByteArray& maindoc) {
    QXmlStreamReader xml(maindoc);
    // Tells which guide list the parser is inside. The item_ elements carry no direction
    // themselves, and the closing tag sets this back to -1 so that items elsewhere are ignored.
    int guide_kind = -1;  // 0 horizontal, 1 vertical
    while (!xml.atEnd()) {
      const auto token = xml.readNext();
      if (token == QXmlStreamReader::EndElement) {
        if (xml.name() == QLatin1String("horizontalGuides") || xml.name() == QLatin1String("verticalGuides"))
          guide_kind = -1;
        continue;
      }
      if (token != QXmlStreamReader::StartElement) continue;
      const auto name = xml.name();
      if (name == QLatin1String("IMAGE")) {
        // The first IMAGE element decides size, name and resolution; a further one is ignored.
        if (!_image_seen) _read_image_element(xml);
        _image_seen = true;
      } else if (name == QLatin1String("framerate")) {
        if (_attr(xml, "type") == "value" && !_attr(xml, "value").isEmpty())
          _project->set_fps(_attr(xml, "value").toDouble());
      } else if (name == QLatin1String("range")) {
        if (_attr(xml, "type") == "timerange" && xml.attributes().hasAttribute("from") &&
            xml.attributes().hasAttribute("to")) {
          _start_frame = _int(_attr(xml, "from"));
          // Both ends of the range count, so from 10 to 21 gives 21 - 10 + 1 = 12 frames. A
          // reversed range is raised to one frame.
          _frame_count = qBound(1, _int(_attr(xml, "to")) - _start_frame + 1, kMaxFrames);
        }
      } else if (name == QLatin1String("horizontalGuides")) {
        guide_kind = 0;
      } else if (name == QLatin1String("verticalGuides")) {
        guide_kind = 1;
      } else if (guide_kind >= 0 && name.startsWith(QLatin1String("item_"))) {
        bool ok = false;
        const double value = _attr(xml, "value").toDouble(&ok);
        // Guide positions are in points and become pixels through the resolution: 36 points at 144
        // pixels an inch is 36 * 144 / 72 = 72. The IMAGE start tag must have been read by then,
        // as it sets _x_res.
        if (ok && std::isfinite(value))
          _project->document_guides.append(
              QVariantMap{{"type", guide_kind}, {"pos", value * (_x_res / 72.0)}});
      }
    }
    if (_xml_error(xml)) return false;
    if (_animated && _frame_count < 1) _frame_count = 1;
    // Compares the cost of one full RGBA image per frame with the budget. A still document counts
    // as one frame even if it states a range.
    if (qint64(_animated ? _frame_count : 1) * _canvas_bytes_of(_project->size()) >
        Project::max_document_image_bytes) {
      _result.error = _tr("The document is too large to open.");
      return false;
    }
    return true;
  }

  static qint64 _canvas_bytes_of(QSize size) { return qint64(size.width()) * size.height() * 4; }

  void _read_image_element(const QXmlStreamReader& xml) {
    const QString w = _attr(xml, "width"), h = _attr(xml, "height");
    if (!w.isEmpty() && !h.isEmpty()) {
      const int width = _int(w), height = _int(h);
      // Both sides must be within limits, otherwise neither is taken, so the canvas never mixes a
      // stated side with a default one.
      if (width >= 1 && height >= 1 && width <= kMaxSide && height <= kMaxSide) {
        _project->set_size(QSize(width, height));
      } else {
        _note(&_result.messages, _tr("The image size %1x%2 is refused; the default size is kept.").arg(w, h));
      }
    }
    const QString name = _attr(xml, "name");
    if (!name.isEmpty()) {
      // Kept apart from the project's name because _entry builds archive paths from it, and those
      // must match the file's own spelling.
      _image_name = name;
      _project->set_name(name);
    }
    // The default for layers that name no colour space themselves.
    _colour_space = _attr(xml, "colorspacename");
    // Without a resolution Krita's points are pixels.
    _x_res = _resolution(_attr(xml, "x-res"), 72.0);
    _y_res = _resolution(_attr(xml, "y-res"), _x_res);
  }

  static double _resolution(const QString& text, double fallback) {
    bool ok = false;
    const double res = text.toDouble(&ok);
    return ok && res > 0 && std::isfinite(res) ? res : fallback;
  }

  // Builds "<image name>/layers/<third>", with a fourth part for files inside a layer's own
  // folder, such as "cat/layers/layer2.shapelayer/content.svg". Without an image name, the project
  // name taken from the file name stands in.
  QString _entry(const QString& third, const QString& fourth = QString()) const {
    QStringList parts{_image_name.isEmpty() ? _project->name() : _image_name, QStringLiteral("layers"),
                      third};
    if (!fourth.isEmpty()) parts.append(fourth);
    return parts.join('/');
  }

  // Returns a null image on failure, which _cel_of turns into an empty cel, so one unreadable
  // pixel file doesn't stop the load.
  QImage _read_pixels(const QString& entry, QPoint offset,
                      const std::optional<KritaParser::PixelFormat>& format) {
    const auto bytes = _zip.read_entry(entry, KritaParser::MAX_ENTRY_BYTES);
    if (!bytes) {
      _note(&_result.messages,
            _tr("The pixel file \"%1\" cannot be read (%2).").arg(entry, _zip.error_text()));
      return {};
    }
    return KritaParser::read_krita_image(*bytes, _project->size(), offset, &_result.messages, format);
  }

  // A length of the drawing's root element in document pixels: physical units through the
  // document's resolution, plain numbers and "px" as they stand; 0 when it gives none.
  static double _svg_length(QString text, double resolution) {
    text = text.trimmed();
    static const QList<QPair<QString, double>> points_per_unit = {
        {"pt", 1.0}, {"pc", 12.0}, {"in", 72.0}, {"mm", 72.0 / 25.4}, {"cm", 72.0 / 2.54}};
    double scale = 1.0;
    for (const auto& [unit, points] : points_per_unit) {
      if (text.endsWith(unit)) {
        text.chop(unit.size());
        // Units go through points: "36pt" at resolution 144 becomes 36 * 1 * 144 / 72 = 72 pixels,
        // and "1in" becomes 72 * 144 / 72 = 144.
        scale = points * resolution / 72.0;
        break;
      }
    }
    if (text.endsWith(QLatin1String("px"))) text.chop(2);
    // What is left must be a bare number. A relative width such as "100%" doesn't parse and gives
    // 0, which makes _read_shapes fall back to the renderer's size.
    bool ok = false;
    const double v = text.toDouble(&ok) * scale;
    return ok && std::isfinite(v) && v > 0 ? v : 0.0;
  }

  // The drawing's own size in document pixels from its root's width and height.
  QSizeF _svg_size(const QByteArray& svg) const {
    QXmlStreamReader xml(svg);
    while (!xml.atEnd()) {
      // The first start element is the root, so the loop returns there and never walks the
      // drawing. A root other than svg gives an invalid size.
      if (xml.readNext() != QXmlStreamReader::StartElement) continue;
      if (xml.name() != QLatin1String("svg")) return {};
      return QSizeF(_svg_length(_attr(xml, "width"), _x_res), _svg_length(_attr(xml, "height"), _y_res));
    }
    return {};
  }

  // A shape layer's drawing, rasterised at its own size (scale 1) and placed at the layer's offset.
  QImage _read_shapes(const QString& entry, QPoint offset, const QString& layer_name) {
    const auto bytes = _zip.read_entry(entry, KritaParser::MAX_ENTRY_BYTES);
    QSvgRenderer renderer;
    if (!bytes || !renderer.load(*bytes)) {
      _note(&_result.messages,
            _tr("Shape layer \"%1\" opens empty: its drawing cannot be read.").arg(layer_name));
      return {};
    }
    // Krita gives the drawing's size in points; the renderer would take them for pixels.
    QSizeF own = _svg_size(*bytes);
    // Both dimensions are replaced together when either is unusable, so a stated width isn't
    // paired with a default height from another scale.
    if (own.width() <= 0 || own.height() <= 0) own = renderer.defaultSize();
    const QSize canvas = _project->size();
    if (own.isEmpty() || own.width() > 16384 || own.height() > 16384) {
      _note(&_result.messages,
            _tr("Shape layer \"%1\" opens empty: its drawing has no usable size.").arg(layer_name));
      return {};
    }
    // The image is as large as the canvas, not the drawing, so parts of the drawing that fall
    // outside the canvas are clipped. Premultiplied alpha suits QPainter; the conversion at the
    // end gives the RGBA8888 layout used for paint layers.
    QImage placed(canvas, QImage::Format_ARGB32_Premultiplied);
    placed.fill(Qt::transparent);
    {
      // The inner block ends the painter before the image is converted.
      QPainter painter(&placed);
      renderer.render(&painter, QRectF(QPointF(offset), own));
    }
    return placed.convertToFormat(QImage::Format_RGBA8888);
  }

  std::shared_ptr<BaseCel> _empty_cel(BaseLayer& layer) {
    // Pixel layers share one lazily made transparent image, so many empty frames don't each
    // allocate a canvas. Other layer types supply their own empty cel, which may be null and is
    // therefore tested before use.
    if (layer.get_layer_type() == 0) {
      if (_blank.isNull()) _blank = ImageOps::create(_project->size().width(), _project->size().height());
      auto cel = std::make_shared<PixelCel>(std::make_shared<ImageExtended>(_blank));
      cel->project = _project.get();
      return cel;
    }
    auto cel = layer.new_empty_cel();
    if (cel) cel->project = _project.get();
    return cel;
  }

  // The frames share the placed image until one of them is drawn on.
  std::shared_ptr<BaseCel> _cel_of(BaseLayer& layer, const QImage& placed) {
    // A null image stands for pixels or a drawing that could not be read; the layer still gets a
    // cel, keeping one per frame.
    if (placed.isNull()) return _empty_cel(layer);
    auto cel = std::make_shared<PixelCel>(std::make_shared<ImageExtended>(placed));
    cel->project = _project.get();
    return cel;
  }

  // The layer's colour space, or the document's when it names none; without either the pixel
  // files' sizes tell. False when the layer's pixels cannot be read in it.
  bool _pixel_format(const QXmlStreamReader& xml, const BaseLayer& layer,
                     std::optional<KritaParser::PixelFormat>* format) {
    QString space = _attr(xml, "colorspacename");
    if (space.isEmpty()) space = _colour_space;
    // Success with format left unset: read_krita_image then infers the depth from the bytes per
    // pixel.
    if (space.isEmpty()) return true;
    *format = KritaParser::pixel_format(space);
    if (*format) return true;
    _note(&_result.messages,
          _tr("Layer \"%1\" opens empty: its colour space %2 is not read.").arg(layer.name(), space));
    return false;
  }

  int _blend_mode(const QXmlStreamReader& xml, const BaseLayer& layer) {
    const QString op = _attr(xml, "compositeop");
    // An absent compositeop falls to Normal silently; an unknown one does so with a message, which
    // is why this asks known_blend_mode and not match_blend_modes.
    if (const auto mode = KritaParser::known_blend_mode(op)) return *mode;
    if (!op.isEmpty() && op != QLatin1String("normal")) {
      _note(
          &_result.messages,
          _tr("Layer \"%1\" opens as Normal: its blending \"%2\" is not one of ours.").arg(layer.name(), op));
    }
    return BaseLayer::NORMAL;
  }

  bool _second_pass(const QByteArray& maindoc) {
    QXmlStreamReader xml(maindoc);
    // The chain of open groups, innermost last. _read_layer pushes a group when its start tag is
    // met, the layers nested in it take it as parent, and the closing "layers" tag pops it. The
    // outermost closing tag finds the list empty, hence the test.
    QList<BaseLayer*> groups;
    while (!xml.atEnd()) {
      const auto token = xml.readNext();
      if (token == QXmlStreamReader::EndElement && xml.name() == QLatin1String("layers")) {
        if (!groups.isEmpty()) groups.removeLast();
        continue;
      }
      if (token != QXmlStreamReader::StartElement || xml.name() != QLatin1String("layer")) continue;
      // Asks whether one more layer would still fit, counting a full canvas for each frame
      // although frames may share images. A 1000 by 1000 canvas with 10 frames costs 4000000 * 10
      // = 40000000 bytes a layer. Stopping here keeps the layers read so far.
      if (qint64(_layers.size() + 1) * _project->frames.size() * _canvas_bytes >
          Project::max_document_image_bytes) {
        _note(&_result.messages,
              _tr("Layers past %1 are left out: the document would be too large.").arg(_layers.size()));
        break;
      }
      _read_layer(xml, groups);
    }
    if (_xml_error(xml)) return false;
    return true;
  }

  // Builds one layer and its cels. An unsupported type returns before anything is added, so
  // _layers and _cels stay parallel.
  void _read_layer(const QXmlStreamReader& xml, QList<BaseLayer*>& groups) {
    const QString type = _attr(xml, "nodetype");
    std::shared_ptr<BaseLayer> layer;
    if (type == "grouplayer") {
      auto group = std::make_shared<GroupLayer>(_project.get(), _attr(xml, "name"));
      group->expanded = _attr(xml, "collapsed") == "0";
      layer = group;
    } else if (type == "paintlayer" || type == "shapelayer") {
      layer = std::make_shared<PixelLayer>(_project.get(), _attr(xml, "name"));
    } else {
      _note(&_result.messages, _tr("Layer \"%1\" of type \"%2\" is left out.").arg(_attr(xml, "name"), type));
      return;
    }
    layer->set_name(_attr(xml, "name"));
    layer->parent = groups.isEmpty() ? nullptr : groups.last();
    // An absent opacity is opaque.
    layer->opacity =
        xml.attributes().hasAttribute("opacity") ? qBound(0, _int(_attr(xml, "opacity")), 255) / 255.0 : 1.0;
    layer->set_visible(_attr(xml, "visible") == "1");
    layer->set_locked(_attr(xml, "locked") == "1");
    // Pass-through replaces the blend mode for groups alone; compositeop is then not looked at, so
    // it causes no message either.
    const bool pass_through = type == "grouplayer" && _attr(xml, "passthrough") == "1";
    layer->blend_mode = pass_through ? int(BaseLayer::PASS_THROUGH) : _blend_mode(xml, *layer);
    // The first layer kept is the fallback, and the last one marked selected wins. The raw pointer
    // stays valid because _layers holds the layer.
    if (_layers.isEmpty() || _attr(xml, "selected") == "true") _selected = layer.get();
    const QPoint offset(_int(_attr(xml, "x")), _int(_attr(xml, "y")));
    const int frames = int(_project->frames.size());
    QList<std::shared_ptr<BaseCel>> cels;
    if (type == "grouplayer") {
      for (int f = 0; f < frames; ++f) cels.append(_empty_cel(*layer));
      groups.append(layer.get());
    } else {
      QImage image;
      std::optional<KritaParser::PixelFormat> format;
      bool readable = true;
      if (type == "paintlayer") {
        readable = _pixel_format(xml, *layer, &format);
        if (readable) image = _read_pixels(_entry(_attr(xml, "filename")), offset, format);
      } else {
        image = _read_shapes(
            _entry(_attr(xml, "filename") + QStringLiteral(".shapelayer"), QStringLiteral("content.svg")),
            offset, layer->name());
      }
      const QString keyframes = _attr(xml, "keyframes");
      QList<QPair<QString, QString>> keys;
      // When the colour space is unreadable the keyframes are skipped too, as their pixels are in
      // the same format. If the keyframe list itself can't be read, keys stays empty and the still
      // image fills each frame.
      if (!keyframes.isEmpty() && readable) {
        const auto list = _zip.read_entry(_entry(keyframes), KritaParser::MAX_ENTRY_BYTES);
        if (list) keys = KritaParser::get_keyframe_data(*list);
      }
      cels = _keyframe_cels(*layer, image, keys, offset, frames, format);
    }
    // Prepending reverses the document order, and both lists must be prepended together because
    // _finish matches them by position. A group G followed by its children A and B ends up as B,
    // A, G, with the children before their group.
    _layers.prepend(layer);
    _cels.prepend(cels);
  }

  // Exactly one cel per frame: each keyframe holds from its frame until the next one.
  QList<std::shared_ptr<BaseCel>> _keyframe_cels(BaseLayer& layer, const QImage& image,
                                                 const QList<QPair<QString, QString>>& keys, QPoint offset,
                                                 int frames,
                                                 const std::optional<KritaParser::PixelFormat>& format) {
    QList<std::shared_ptr<BaseCel>> cels;
    if (keys.isEmpty()) {
      for (int f = 0; f < frames; ++f) cels.append(_cel_of(layer, image));
      return cels;
    }
    // Frame -> pixels; a later key on the same frame wins.
    QMap<int, QImage> at;
    for (const auto& [time, frame] : keys) {
      if (frame.isEmpty()) continue;  // keys of other animated properties
      // Times are made relative to the start of the range, and earlier keys collapse onto frame 0.
      // With start 10 and 5 frames, keys at 8 and 12 land on 0 and 2: frames 0 and 1 show the
      // first, frames 2 to 4 the second.
      const int f = qMax(0, _int(time) - _start_frame);
      if (f >= frames) {
        _note(&_result.messages,
              _tr("A keyframe of layer \"%1\" past the last frame is left out.").arg(layer.name()));
        continue;
      }
      // An unreadable keyframe is stored as a null image, so its frames open empty instead of
      // continuing the previous key.
      at[f] = _read_pixels(_entry(frame), offset, format);
    }
    // Frames before the first key show the layer's own pixel file.
    QImage current_image = image;
    for (int f = 0; f < frames; ++f) {
      if (at.contains(f)) current_image = at.value(f);
      cels.append(_cel_of(layer, current_image));
    }
    return cels;
  }

  // Moves the collected layers and cels into the project, and must run after the second pass.
  void _finish() {
    Project& p = *_project;
    if (_layers.isEmpty()) {
      // A project needs a layer; a document without any opens as one empty one.
      auto layer = std::make_shared<PixelLayer>(_project.get());
      layer->set_name_to_default(0);
      QList<std::shared_ptr<BaseCel>> cels;
      for (int f = 0; f < p.frames.size(); ++f) cels.append(_empty_cel(*layer));
      _layers.append(layer);
      _cels.append(cels);
    }
    p.layers = _layers;
    for (int i = 0; i < p.layers.size(); ++i) p.layers[i]->index = i;
    for (int f = 0; f < p.frames.size(); ++f) {
      QList<std::shared_ptr<BaseCel>> cels;
      // _cels is grouped by layer while a frame lists its cels by layer, so this swaps rows and
      // columns: frame f takes entry f of each layer.
      for (const auto& layer_cels : std::as_const(_cels)) cels.append(layer_cels.value(f));
      p.frames[f]->cels = cels;
    }
    p.order_layers();
    p.selected_cels.clear();
    p.current_frame = 0;
    // Looked up after order_layers, so the index refers to the final order. The result of find_if
    // is dereferenced, which relies on _selected being one of the project's layers; it is null
    // when the document had none.
    p.current_layer =
        _selected ? int(p.layers.indexOf(*std::find_if(p.layers.begin(), p.layers.end(),
                                                       [&](const auto& l) { return l.get() == _selected; })))
                  : 0;
    QString save = _path;
    const QString suffix = QFileInfo(_path).suffix();
    // Removes the last suffix and its dot: "cat.v2.kra" loses 3 + 1 characters and is saved as
    // "cat.v2.kvl".
    if (!suffix.isEmpty()) save.chop(suffix.size() + 1);
    p.save_path = save + QStringLiteral(".kvl");
    p.file_name = p.name();
  }

  // Borrowed from parse or open_kra_file, whose local archive lives until run() returns.
  ZipArchive& _zip;
  QString _path;
  KritaParser::Result _result;
  std::shared_ptr<Project> _project;
  bool _animated = false;
  bool _image_seen = false;
  QString _image_name;
  QString _colour_space;
  double _x_res = 72.0;
  double _y_res = 72.0;
  // The timeline time that becomes frame 0 of the project.
  int _start_frame = 0;
  int _frame_count = 1;
  qint64 _canvas_bytes = 0;
  QImage _blank;
  // Runs parallel to _cels: entry i there holds the cels of layer i here, one per frame.
  QList<std::shared_ptr<BaseLayer>> _layers;
  QList<QList<std::shared_ptr<BaseCel>>> _cels;
  BaseLayer* _selected = nullptr;
};

// A text line of the pixel file from pos up to its line feed; pos moves past it.
bool _line(const QByteArray& data, qsizetype& pos, QByteArray* out) {
  // A last line without a line feed counts as missing, and pos is left where it was.
  if (pos >= data.size()) return false;
  const qsizetype end = data.indexOf('\n', pos);
  if (end < 0) return false;
  *out = data.mid(pos, end - pos);
  pos = end + 1;
  return true;
}

}  // namespace

KritaParser::Result KritaParser::parse(const QByteArray& archive, const QString& path) {
  ZipArchive zip;
  // The error is handled here because _Reader expects an archive that is already open.
  if (!zip.open_buffer(archive)) {
    Result result;
    result.error = _tr("Error opening kra file: %1").arg(zip.error_text());
    qWarning().noquote() << result.error;
    return result;
  }
  return _Reader(zip, path).run();
}

KritaParser::Result KritaParser::open_kra_file(const QString& path) {
  ZipArchive zip;
  if (!zip.open_file(path)) {
    Result result;
    result.error = _tr("Error opening kra file: %1").arg(zip.error_text());
    qWarning().noquote() << result.error;
    return result;
  }
  return _Reader(zip, path).run();
}

std::optional<KritaParser::PixelFormat> KritaParser::pixel_format(const QString& colour_space) {
  PixelFormat format;
  QString depth;
  if (colour_space.startsWith(QLatin1String("RGBA"))) {
    depth = colour_space.mid(4);
  } else if (colour_space.startsWith(QLatin1String("GRAYA"))) {
    // GRAYA has to be tested before GRAY, which is its prefix. "GRAYAU16" leaves "U16" and gives
    // grey with alpha at 16 bits; tested the other way round it would leave "AU16" and be refused.
    format.grey = true;
    depth = colour_space.mid(5);
  } else if (colour_space.startsWith(QLatin1String("GRAY"))) {
    format.grey = true;
    format.alpha = false;
    depth = colour_space.mid(4);
  } else {
    return std::nullopt;
  }
  // A colour space without a depth suffix, such as plain "RGBA", means 8 bits.
  if (depth.isEmpty() || depth == QLatin1String("U8")) {
    format.depth = 8;
  } else if (depth == QLatin1String("16") || depth == QLatin1String("U16")) {
    format.depth = 16;
  } else {
    return std::nullopt;  // floating point and other depths
  }
  return format;
}

// Reads a text header up to its DATA line, then that many tile records, and paints them on a
// canvas-sized image. A bad header or pixel size gives a null image; damage in a record keeps the
// tiles already painted.
QImage KritaParser::read_krita_image(const QByteArray& data, QSize canvas, QPoint offset,
                                     QStringList* messages, const std::optional<PixelFormat>& format) {
  qsizetype pos = 0;
  QByteArray line;
  int tile_w = 0, tile_h = 0, pixel_size = 0;
  // Stays -1 when no DATA line is found, which the header check rejects; a stated count of 0 is
  // valid and gives a transparent image.
  qint64 tiles = -1;
  while (_line(data, pos, &line)) {
    const QList<QByteArray> words = line.split(' ');
    const QByteArray key = words.value(0);
    const int value = words.value(1).toInt();
    if (key == "TILEWIDTH") tile_w = value;
    if (key == "TILEHEIGHT") tile_h = value;
    if (key == "PIXELSIZE") pixel_size = value;
    if (key == "DATA") {
      tiles = words.value(1).toLongLong();
      break;
    }
  }
  if (tiles < 0 || tile_w < 1 || tile_h < 1 || tile_w > 1024 || tile_h > 1024) {
    _note(messages, _tr("A pixel file has a bad header."));
    return {};
  }
  PixelFormat layout;
  if (format) {
    layout = *format;
    if (pixel_size != layout.pixel_size()) {
      _note(messages, _tr("A pixel file has %1 bytes a pixel where its colour space has %2; the layer opens "
                          "empty.")
                          .arg(pixel_size)
                          .arg(layout.pixel_size()));
      return {};
    }
  } else if (pixel_size == 4 || pixel_size == 8) {
    // Without a colour space four channels are assumed: 4 bytes a pixel means 8 bits a sample, 8
    // bytes means 16.
    layout.depth = pixel_size * 2;
  } else {
    _note(messages, _tr("A pixel file has %1 bytes a pixel; only 4 and 8 are read, the layer opens empty.")
                        .arg(pixel_size));
    return {};
  }
  QImage image = ImageOps::create(canvas.width(), canvas.height());
  if (image.isNull()) return {};
  const qint64 expected = qint64(pixel_size) * tile_w * tile_h;
  const qint64 n = qint64(tile_w) * tile_h;
  // One buffer serves all tiles; the pixel loop writes each of its n pixels, so nothing of the
  // previous tile remains.
  QImage tile(tile_w, tile_h, QImage::Format_RGBA8888);
  for (qint64 t = 0; t < tiles; ++t) {
    if (!_line(data, pos, &line)) {
      _note(messages, _tr("A pixel file ends after %1 of its %2 tiles.").arg(t).arg(tiles));
      break;
    }
    const QList<QByteArray> fields = line.split(',');
    bool ok_x = false, ok_y = false, ok_size = false;
    const qint64 left = fields.value(0).toLongLong(&ok_x), top = fields.value(1).toLongLong(&ok_y);
    const qint64 size = fields.last().trimmed().toLongLong(&ok_size);
    // The size is checked against the remaining data before any of it is read. A bad record ends
    // the loop, since without a trustworthy size the start of the next record is unknown.
    if (fields.size() < 4 || !ok_x || !ok_y || !ok_size || size < 1 || size > data.size() - pos) {
      _note(messages, _tr("A tile record of a pixel file is damaged; the tiles after it are left out."));
      break;
    }
    // The stated size includes the leading flag byte: a size of 500 is 1 flag byte and 499 bytes
    // of payload.
    const QByteArray payload = data.mid(pos + 1, size - 1);
    const char flag = data[pos];
    // Advanced before the remaining checks, so each continue below resumes at the next record.
    pos += size;
    const qint64 x = left + offset.x(), y = top + offset.y();
    if (qAbs(x) > kMaxSide || qAbs(y) > kMaxSide) {
      _note(messages, _tr("A tile at (%1, %2) lies beyond any canvas and is dropped.").arg(left).arg(top));
      continue;
    }
    QByteArray bytes;
    if (flag == 1) {
      // An LZF byte gives at most 132 (a three-byte reference of 264): a tile claiming more than its
      // payload can give is refused before its buffer is made.
      if (expected > (qint64(payload.size()) + 1) * 132) {
        _note(messages, _tr("The data of the tile at (%1, %2) is far too short; it stays transparent.")
                            .arg(left)
                            .arg(top));
        continue;
      }
      QString why;
      bytes = lzf_decompress(payload, expected, &why);
      if (bytes.size() != expected) {
        _note(messages, QStringLiteral(
                            "Decompression failed at tile (%1, %2). Expected %3 bytes, got %4 bytes instead.")
                            .arg(left)
                            .arg(top)
                            .arg(expected)
                            .arg(bytes.size()));
        continue;
      }
    } else {
      bytes = payload;
      // Stored tiles may be longer than needed, and the excess is ignored; a shorter one would
      // make the pixel loop read past its end.
      if (bytes.size() < expected) {
        _note(messages, _tr("A tile at (%1, %2) is short and stays transparent.").arg(left).arg(top));
        continue;
      }
    }
    const auto* b = reinterpret_cast<const uchar*>(bytes.constData());
    uchar* dst = tile.bits();
    const bool deep = layout.depth == 16;
    const int alpha_channel = layout.alpha ? layout.channels() - 1 : -1;
    for (qint64 i = 0; i < n; ++i) {
      uchar* px = dst + (i / tile_w) * tile.bytesPerLine() + (i % tile_w) * 4;
      // Byte planes: one per sample, or for 16-bit samples its low and then its high byte.
      const auto sample = [&](int channel) -> uchar {
        // In an 8-bit tile of n = 4096 pixels, channel 2 of pixel 5 is at 2 * 4096 + 5 = 8197.
        if (!deep) return b[channel * n + i];
        const int v = b[(2 * channel) * n + i] | (b[(2 * channel + 1) * n + i] << 8);
        // Rounds 16 bits to 8, as 65535 = 255 * 257: 65535 gives 255, 32768 gives 128, and 128
        // gives 0 while 129 gives 1.
        return uchar((v + 128) / 257);
      };
      if (layout.grey) {
        px[0] = px[1] = px[2] = sample(0);
      } else {
        // Colour samples are stored blue, green, red, so channels 0 and 2 swap places for
        // RGBA8888.
        px[0] = sample(2);
        px[1] = sample(1);
        px[2] = sample(0);
      }
      // Formats without an alpha channel become opaque.
      px[3] = alpha_channel >= 0 ? sample(alpha_channel) : 255;
    }
    ImageOps::blit_rect(image, tile, tile.rect(), QPoint(int(x), int(y)));
  }
  return image;
}

// Expands a stream of literal runs and back references into a buffer of exactly len_data_out
// bytes. Each read and write is bounds-checked before it happens, and a violation returns an empty
// array with the reason in error, which may be null.
QByteArray KritaParser::lzf_decompress(const QByteArray& data_in, qint64 len_data_out, QString* error) {
  const auto fail = [&](const QString& why) {
    if (error) *error = why;
    return QByteArray();
  };
  if (len_data_out < 0 || len_data_out > MAX_ENTRY_BYTES) return fail(QStringLiteral("bad output length"));
  QByteArray out(qsizetype(len_data_out), '\0');
  auto* o = reinterpret_cast<uchar*>(out.data());
  const auto* in = reinterpret_cast<const uchar*>(data_in.constData());
  const qint64 n = data_in.size();
  qint64 ip = 0, op = 0;
  while (ip < n) {
    const int c = in[ip++];
    if (c < 32) {
      // A control byte below 32 announces that many bytes plus one to copy as they stand: 4 copies
      // 5 bytes.
      const qint64 run = c + 1;
      if (op + run > len_data_out)
        return fail(QStringLiteral("lzf_uncompress: output buffer too small (1): %1 %2 %3")
                        .arg(op)
                        .arg(run)
                        .arg(len_data_out));
      if (ip + run > n)
        return fail(QStringLiteral("lzf_uncompress: literal run cut off by the end of input"));
      std::memcpy(o + op, in + ip, size_t(run));
      ip += run;
      op += run;
      continue;
    }
    // The top three bits give the length and the low five the high part of the distance; the next
    // byte adds the low part. The bytes 0, 'a', 32, 0 write "a", then length 1 at ref 1 - 0 - 1 =
    // 0, which copies 1 + 2 = 3 bytes and makes "aaaa".
    qint64 length = c >> 5;
    qint64 ref = op - ((c & 31) << 8) - 1;
    // A length of 7 means that another byte extends it, up to 7 + 255. That byte comes before the
    // distance byte, so the two reads can't be swapped.
    if (length == 7) {
      if (ip >= n) return fail(QStringLiteral("lzf_uncompress: reference cut off by the end of input"));
      length += in[ip++];
    }
    if (ip >= n) return fail(QStringLiteral("lzf_uncompress: reference cut off by the end of input"));
    ref -= in[ip++];
    if (op + length + 2 > len_data_out)
      return fail(QStringLiteral("lzf_uncompress: output buffer too small (2): %1 %2 %3")
                      .arg(op)
                      .arg(length + 2)
                      .arg(len_data_out));
    // The distance is at least 1, so ref lies before op, and this check covers the other end of
    // the buffer.
    if (ref < 0) return fail(QStringLiteral("lzf_uncompress: invalid reference"));
    // Byte by byte: an overlapping reference repeats what it is writing.
    for (qint64 k = 0; k < length + 2; ++k) o[op + k] = o[ref + k];
    op += length + 2;
  }
  return out;
}

QList<QPair<QString, QString>> KritaParser::get_keyframe_data(const QByteArray& keyframe_buffer) {
  QList<QPair<QString, QString>> out;
  QXmlStreamReader xml(keyframe_buffer);
  while (!xml.atEnd()) {
    if (xml.readNext() == QXmlStreamReader::StartElement && xml.name() == QLatin1String("keyframe"))
      out.append({_attr(xml, "time"), _attr(xml, "frame")});
  }
  // A damaged list is dropped whole, so the layer opens as a still image and not with part of its
  // keys.
  if (xml.hasError()) return {};
  return out;
}

// Fills in the author and licence details. The entry is optional: when it is absent the project is
// left as it is, without a message.
void KritaParser::open_documentinfo_xml(ZipArchive& zip_reader, Project& project, QStringList* messages) {
  const auto bytes = zip_reader.read_entry(QStringLiteral("documentinfo.xml"), MAX_ENTRY_BYTES);
  if (!bytes) return;
  QXmlStreamReader xml(*bytes);
  QString element;
  QString license, display, real, company, abstract;
  while (!xml.atEnd()) {
    const auto token = xml.readNext();
    if (token == QXmlStreamReader::StartElement) {
      element = xml.name().toString();
    } else if (token == QXmlStreamReader::EndElement) {
      // Cleared so that the white space between elements isn't taken as the value of the element
      // just closed.
      element.clear();
    } else if (token == QXmlStreamReader::Characters) {
      const QString text = xml.text().toString();
      if (xml.isCDATA()) {
        // The description is accepted as CDATA alone, and CDATA in other elements is ignored.
        if (element == "abstract") abstract = text;
      } else if (element == "license") {
        license = text;
      } else if (element == "full-name") {
        display = text;
      } else if (element == "creator-first-name") {
        // Put in front of what is there, while the last name is appended, so the result is the
        // same whichever element comes first.
        real = text + real;
      } else if (element == "creator-last-name") {
        real += text;
      } else if (element == "company") {
        company = text;
      }
    }
  }
  if (xml.hasError()) {
    _note(messages, _tr("Error parsing documentinfo XML from kra file: %1").arg(xml.errorString()));
    return;
  }
  // Assigned after the whole entry has parsed, so malformed XML changes none of the project's
  // fields. Elements the entry lacks are set to empty strings.
  project.license = license;
  project.author_display_name = display;
  project.author_real_name = real;
  project.author_company = company;
  project.user_data = abstract;
}

// For callers that need some mode in any case; an unknown name can't be told from "normal" here.
int KritaParser::match_blend_modes(const QString& blend_mode) {
  return known_blend_mode(blend_mode).value_or(BaseLayer::NORMAL);
}

std::optional<int> KritaParser::known_blend_mode(const QString& blend_mode) {
  // Built on the first call and shared afterwards. Several Krita names map to one mode, so the
  // original name can't be recovered from the result.
  static const QHash<QString, int> table = {
      {"normal", BaseLayer::NORMAL},
      {"erase", BaseLayer::ERASE},
      {"darken", BaseLayer::DARKEN},
      {"multiply", BaseLayer::MULTIPLY},
      {"burn", BaseLayer::COLOR_BURN},
      {"linear_burn", BaseLayer::LINEAR_BURN},
      {"lighten", BaseLayer::LIGHTEN},
      {"screen", BaseLayer::SCREEN},
      {"divide", BaseLayer::DIVIDE},
      {"diff", BaseLayer::DIFFERENCE},
      {"dodge", BaseLayer::COLOR_DODGE},
      {"add", BaseLayer::ADD},
      {"overlay", BaseLayer::OVERLAY},
      {"soft_light", BaseLayer::SOFT_LIGHT},
      {"soft_light_svg", BaseLayer::SOFT_LIGHT},
      {"soft_light_pegtop_delphi", BaseLayer::SOFT_LIGHT},
      {"soft_light_ifs_illusions", BaseLayer::SOFT_LIGHT},
      {"hard_light", BaseLayer::HARD_LIGHT},
      {"exclusion", BaseLayer::EXCLUSION},
      {"subtract", BaseLayer::SUBTRACT},
      {"hue_hsl", BaseLayer::HUE},
      {"saturation_hsl", BaseLayer::SATURATION},
      {"color_hsl", BaseLayer::COLOR},
      {"lightness", BaseLayer::LUMINOSITY},
      // Krita's other names for modes we have: addition by another name, and the hue, colour,
      // saturation and luminosity of the luma model, which is the model of ours.
      {"linear_dodge", BaseLayer::ADD},
      {"hue", BaseLayer::HUE},
      {"saturation", BaseLayer::SATURATION},
      {"color", BaseLayer::COLOR},
      {"luminize", BaseLayer::LUMINOSITY},
  };
  if (const auto it = table.constFind(blend_mode); it != table.constEnd()) return *it;
  return std::nullopt;
}

ReadResult KritaFileReader::read(const ReadRequest& request) {
  const KritaParser::Result result = KritaParser::open_kra_file(request.path);
  // A null project is the sign of failure; messages about damaged parts don't make the read fail.
  if (!result.project) {
    return ReadResult::failed_to_load(request.path, result.error);
  }
  return ReadResult::of(result.project);
}
