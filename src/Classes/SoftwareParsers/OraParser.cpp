#include "Classes/SoftwareParsers/OraParser.h"

#include <QColorSpace>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QThread>
#include <QThreadPool>
#include <QUrl>
#include <QXmlStreamReader>
#include <QtConcurrent/QtConcurrentMap>
#include <atomic>
#include <numeric>
#include <optional>
#include <vector>

#include "Classes/Cels/BaseCel.h"
#include "Classes/Cels/PixelCel.h"
#include "Classes/Frame.h"
#include "Classes/ImageExtended.h"
#include "Classes/Layers/GroupLayer.h"
#include "Classes/Layers/PixelLayer.h"
#include "Classes/Project.h"
#include "Classes/SoftwareParsers/KritaParser.h"
#include "Platform/ImageOps.h"
#include "Platform/StillImageLoader.h"
#include "Platform/ZipArchive.h"
#include "Services/Model/OpenSaveReaders.h"

namespace {

// No entry of a real file comes near this; it bounds what one damaged entry may allocate.
constexpr qint64 kMaxEntryBytes = qint64(256) << 20;
constexpr qint64 kMaxFileBytes = qint64(1) << 30;

// The project's mode of a composite operation; nothing for one it lacks.
std::optional<int> _blend_mode(const QString& op) {
  static const QHash<QString, int> modes = {{"svg:multiply", BaseLayer::MULTIPLY},
                                            {"svg:screen", BaseLayer::SCREEN},
                                            {"svg:overlay", BaseLayer::OVERLAY},
                                            {"svg:darken", BaseLayer::DARKEN},
                                            {"svg:lighten", BaseLayer::LIGHTEN},
                                            {"svg:color-dodge", BaseLayer::COLOR_DODGE},
                                            {"svg:color-burn", BaseLayer::COLOR_BURN},
                                            {"svg:hard-light", BaseLayer::HARD_LIGHT},
                                            {"svg:soft-light", BaseLayer::SOFT_LIGHT},
                                            {"svg:difference", BaseLayer::DIFFERENCE},
                                            {"svg:color", BaseLayer::COLOR},
                                            {"svg:luminosity", BaseLayer::LUMINOSITY},
                                            {"svg:hue", BaseLayer::HUE},
                                            {"svg:saturation", BaseLayer::SATURATION},
                                            {"svg:plus", BaseLayer::ADD},
                                            {"svg:dst-out", BaseLayer::ERASE}};
  if (const auto it = modes.constFind(op); it != modes.constEnd()) return *it;
  // Krita writes the operations the standard lacks under its own prefix, with its own names.
  static const QLatin1String kKrita("krita:");
  if (op.startsWith(kKrita)) return KritaParser::known_blend_mode(op.mid(kKrita.size()));
  return std::nullopt;
}

// One "stack" (other than the root) or "layer" element as read, before the project exists.
struct Record {
  bool group = false;
  int parent = -1;  // record index of the enclosing group, -1 at the top level
  QXmlStreamAttributes attributes;
};

// A layer's picture as decoded, or why it could not be.
struct Picture {
  QImage image;  // null: the layer stays blank
  QString message;
};

class _Reader {
 public:
  _Reader(ZipArchive& zip, const QByteArray& archive, const QString& path)
      : _zip(zip), _archive(archive), _path(path) {}

  OraParser::Result run() {
    const std::optional<QByteArray> xml = _zip.read_entry(QStringLiteral("stack.xml"), kMaxEntryBytes);
    if (!xml) {
      _out.messages.append(QStringLiteral("Error parsing XML from ora file: ") + _zip.error_text());
      return _out;
    }
    if (!_read_stack(*xml)) return _out;
    _build();
    return _out;
  }

 private:
  bool _read_stack(const QByteArray& xml) {
    QXmlStreamReader reader(xml);
    QList<int> open_stacks;  // record indices of the open groups; -1 for the root
    bool root_seen = false;
    while (!reader.atEnd()) {
      const QXmlStreamReader::TokenType token = reader.readNext();
      if (token == QXmlStreamReader::EndElement && reader.name() == QLatin1String("stack")) {
        if (!open_stacks.isEmpty()) open_stacks.removeLast();
        continue;
      }
      if (token != QXmlStreamReader::StartElement) continue;
      const auto name = reader.name();
      if (name == QLatin1String("image")) {
        _read_size(reader.attributes());
        continue;
      }
      const bool stack = name == QLatin1String("stack");
      if (!stack && name != QLatin1String("layer")) continue;
      if (stack && !root_seen) {
        root_seen = true;
        open_stacks.append(-1);
        continue;
      }
      int parent = -1;
      for (qsizetype i = open_stacks.size() - 1; i >= 0 && parent < 0; --i) parent = open_stacks[i];
      if (_records.size() >= OraParser::MAX_LAYERS) {
        if (!_too_many)
          _out.messages.append(QStringLiteral("The ora file has too many layers; the rest is left out"));
        _too_many = true;
        if (stack) open_stacks.append(-2);  // its end still closes something
        continue;
      }
      if (stack) open_stacks.append(int(_records.size()));
      _records.append(Record{stack, parent, reader.attributes()});
    }
    if (reader.hasError()) {
      _out.messages.append(QStringLiteral("Error parsing XML from ora file: ") + reader.errorString());
      return false;
    }
    return true;
  }

  void _read_size(const QXmlStreamAttributes& a) {
    bool ok_w = false, ok_h = false;
    const int w = a.value(QLatin1String("w")).toInt(&ok_w), h = a.value(QLatin1String("h")).toInt(&ok_h);
    if (a.hasAttribute(QLatin1String("w"))) {
      if (ok_w && w >= 1 && w <= ImageOps::MAX_SIDE)
        _size.setWidth(w);
      else
        _out.messages.append(QStringLiteral("The ora file's width is out of range"));
    }
    if (a.hasAttribute(QLatin1String("h"))) {
      if (ok_h && h >= 1 && h <= ImageOps::MAX_SIDE)
        _size.setHeight(h);
      else
        _out.messages.append(QStringLiteral("The ora file's height is out of range"));
    }
  }

  void _build() {
    qint64 pixel_layers = 0;
    for (const Record& r : std::as_const(_records)) pixel_layers += r.group ? 0 : 1;
    if (qint64(_size.width()) * _size.height() * 4 * qMax<qint64>(pixel_layers, 1) >
        Project::max_document_image_bytes) {
      _out.messages.append(QStringLiteral("The ora file is too large to open"));
      return;
    }
    const QString name =
        QFileInfo(QUrl::fromPercentEncoding(QFileInfo(_path).fileName().toUtf8())).completeBaseName();
    auto project = std::make_shared<Project>(QList<std::shared_ptr<Frame>>{}, name, _size);
    project->clear_author_data();
    auto frame = std::make_shared<Frame>();
    QList<std::shared_ptr<BaseLayer>> made;
    int select = -1;  // record index
    // One blank picture behind every cel until something is drawn into it.
    const QImage blank = ImageOps::create(_size.width(), _size.height());
    const std::vector<Picture> pictures = _decode_pictures(blank);
    for (qsizetype i = 0; i < _records.size(); ++i) {
      const Record& r = _records[i];
      const QXmlStreamAttributes& a = r.attributes;
      std::shared_ptr<BaseLayer> layer;
      std::shared_ptr<BaseCel> cel;
      if (r.group) {
        auto group = std::make_shared<GroupLayer>(project.get());
        // An isolated stack composites on its own, as a normal group does.
        if (a.value(QLatin1String("isolation")) == QLatin1String("isolate"))
          group->blend_mode = BaseLayer::NORMAL;
        cel = group->new_empty_cel();
        layer = group;
      } else {
        auto pixel = std::make_shared<PixelLayer>(project.get());
        const Picture& picture = pictures[size_t(i)];
        if (!picture.message.isEmpty()) _out.messages.append(picture.message);
        cel = std::make_shared<PixelCel>(
            std::make_shared<ImageExtended>(picture.image.isNull() ? blank : picture.image));
        layer = pixel;
      }
      cel->project = project.get();
      layer->set_name(a.value(QLatin1String("name")).toString());
      bool ok = false;
      const double opacity = a.value(QLatin1String("opacity")).toDouble(&ok);
      layer->opacity = a.hasAttribute(QLatin1String("opacity")) && ok ? qBound(0.0, opacity, 1.0) : 1.0;
      if (a.value(QLatin1String("visibility")) == QLatin1String("hidden")) layer->set_visible(false);
      if (a.value(QLatin1String("edit-locked")) == QLatin1String("true")) layer->set_locked(true);
      if (a.value(QLatin1String("selected")) == QLatin1String("true")) select = int(i);
      if (a.hasAttribute(QLatin1String("composite-op")))
        layer->blend_mode = _layer_blend_mode(a.value(QLatin1String("composite-op")).toString(), *layer);
      if (r.parent >= 0) layer->parent = made[r.parent].get();
      made.append(layer);
      // Listed topmost first: each one goes below all read before.
      project->layers.prepend(layer);
      frame->cels.prepend(cel);
    }
    if (made.isEmpty()) {
      _out.messages.append(QStringLiteral("The ora file holds no layer"));
      return;
    }
    project->frames.append(frame);
    const int count = int(project->layers.size());
    for (int i = 0; i < count; ++i) project->layers[i]->index = i;
    project->order_layers();
    const int selected_record = select >= 0 ? select : 0;
    const int current = count - 1 - selected_record;
    project->selected_cels.clear();
    project->current_frame = 0;
    project->current_layer = current;
    project->selected_cels.append(QPoint(0, current));
    project->save_path = OpenSaveReaders::kvl_path_of(_path);
    if (const QString safe = Project::safe_base_name(name); !safe.isEmpty()) project->file_name = safe;
    _out.project = project;
  }

  // An operation we lack keeps the layer's own default, but never silently.
  int _layer_blend_mode(const QString& op, const BaseLayer& layer) {
    // Source-over is the default: a group stays what its isolation made it.
    if (op == QLatin1String("svg:src-over")) return layer.blend_mode;
    if (const auto mode = _blend_mode(op)) return *mode;
    if (op.contains(QLatin1String("divide"))) return BaseLayer::DIVIDE;
    _out.messages.append(QStringLiteral("The ora layer \"%1\" keeps its default blending: the operation "
                                        "\"%2\" is not one of ours")
                             .arg(layer.name(), op));
    return layer.blend_mode;
  }

  // Every layer's picture, decoded side by side: each worker reads its entries through an archive
  // of its own (one archive cannot be read from two threads) and takes the next layer when done.
  std::vector<Picture> _decode_pictures(const QImage& blank) {
    std::vector<Picture> pictures(size_t(_records.size()));
    std::vector<int> jobs;
    for (qsizetype i = 0; i < _records.size(); ++i)
      if (!_records[i].group && !_records[i].attributes.value(QLatin1String("src")).isEmpty())
        jobs.push_back(int(i));
    if (jobs.empty()) return pictures;
    QThreadPool* pool = QThreadPool::globalInstance();
    // On a pool thread the workers run inline: waiting there for queued ones could deadlock.
    const int workers = pool->contains(QThread::currentThread())
                            ? 1
                            : std::clamp(pool->maxThreadCount(), 1, int(jobs.size()));
    std::atomic<size_t> next{0};
    const auto work = [&](ZipArchive& zip) {
      for (size_t j = next++; j < jobs.size(); j = next++) {
        const int i = jobs[j];
        pictures[size_t(i)] = _picture(zip, _records[i].attributes, blank);
      }
    };
    if (workers == 1) {
      work(_zip);
      return pictures;
    }
    std::vector<int> ids(static_cast<size_t>(workers));
    std::iota(ids.begin(), ids.end(), 0);
    QtConcurrent::blockingMap(ids, [&](int id) {
      if (id == 0) return work(_zip);
      ZipArchive own;
      // The bytes opened once already; should that fail here, the other workers take the layers.
      if (own.open_buffer(_archive)) work(own);
    });
    return pictures;
  }

  // The layer's PNG on a canvas-sized picture at its offset, with the blank's metadata. A picture of
  // the canvas's size at the origin becomes the cel's pixels as decoded, converted in place.
  Picture _picture(ZipArchive& zip, const QXmlStreamAttributes& a, const QImage& blank) const {
    const QString src = a.value(QLatin1String("src")).toString();
    const std::optional<QByteArray> bytes = zip.read_entry(src, kMaxEntryBytes);
    if (!bytes)
      return {QImage(), QStringLiteral("The ora layer picture %1 cannot be read: %2").arg(src, zip.error_text())};
    StillImageLoader::Result png = StillImageLoader::load_from_data(*bytes, "PNG");
    if (!png.ok())
      return {QImage(), QStringLiteral("The ora layer picture %1 cannot be decoded: %2").arg(src, png.error)};
    bool ok_x = false, ok_y = false;
    const int x = a.value(QLatin1String("x")).toInt(&ok_x), y = a.value(QLatin1String("y")).toInt(&ok_y);
    // Far-off offsets only move the picture out of the canvas; bounded so that no sum overflows.
    constexpr int kFar = 1 << 20;
    const QPoint at(ok_x ? qBound(-kFar, x, kFar) : 0, ok_y ? qBound(-kFar, y, kFar) : 0);
    QImage image = std::move(png.image);
    image.convertTo(QImage::Format_RGBA8888);
    // Text cannot be taken off a picture; the rare one that has some is copied instead.
    if (at.isNull() && image.size() == _size && image.textKeys().isEmpty()) {
      image.setColorSpace(blank.colorSpace());
      image.setDotsPerMeterX(blank.dotsPerMeterX());
      image.setDotsPerMeterY(blank.dotsPerMeterY());
      image.setOffset(blank.offset());
      return {image, QString()};
    }
    QImage out = ImageOps::create(_size.width(), _size.height());
    ImageOps::blit_rect(out, image, image.rect(), at);
    return {out, QString()};
  }

  ZipArchive& _zip;
  const QByteArray& _archive;
  QString _path;
  OraParser::Result _out;
  QList<Record> _records;
  QSize _size{64, 64};
  bool _too_many = false;
};

}  // namespace

OraParser::Result OraParser::read(const QByteArray& archive, const QString& path) {
  ZipArchive zip;
  if (!zip.open_buffer(archive)) {
    Result out;
    out.messages.append(QStringLiteral("Error opening ora file: ") + zip.error_text());
    return out;
  }
  return _Reader(zip, archive, path).run();
}

OraParser::Result OraParser::read_file(const QString& path) {
  QFile file(path);
  Result out;
  if (!file.open(QIODevice::ReadOnly)) {
    out.messages.append(QStringLiteral("Error opening ora file: ") + file.errorString());
    return out;
  }
  if (file.size() > kMaxFileBytes) {
    out.messages.append(QStringLiteral("Error opening ora file: the file is too large"));
    return out;
  }
  return read(file.readAll(), path);
}
