/*
 * Turns a Piskel JSON document into a new project. The file is loaded whole and handed to a reader
 * object that lives for one run and gathers the project and its messages. Each layer is a string
 * holding JSON of its own, whose PNG chunks are merged into one horizontal strip and cut into
 * frames. A damaged layer or chunk adds a message and reading goes on, while a fault in the
 * document as a whole ends the run with messages and no project.
 */
#include "Classes/SoftwareParsers/PiskelParser.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QUrl>

#include "Classes/Cels/BaseCel.h"
#include "Classes/Cels/PixelCel.h"
#include "Classes/Frame.h"
#include "Classes/ImageExtended.h"
#include "Classes/Layers/PixelLayer.h"
#include "Classes/Project.h"
#include "Platform/ImageOps.h"
#include "Platform/StillImageLoader.h"
#include "Services/Model/OpenSaveReaders.h"

namespace {

constexpr qint64 kMaxFileBytes = qint64(1) << 30;
const QLatin1String kPngPrefix("data:image/png;base64,");

// Serves a single run: the messages and the highest frame count build up in its fields and are not
// reset.
class _Reader {
 public:
  explicit _Reader(const QString& path) : _path(path) {}

  PiskelParser::Result run(const QByteArray& json) {
    QJsonParseError parse{};
    const QJsonDocument document = QJsonDocument::fromJson(json, &parse);
    if (!document.isObject()) {
      _out.messages.append(QStringLiteral("The piskel file is no JSON object: ") + parse.errorString());
      return _out;
    }
    const QJsonObject piskel = document.object().value(QLatin1String("piskel")).toObject();
    // A missing or non-numeric side becomes 0 and is left to the size check below to judge.
    const int width = piskel.value(QLatin1String("width")).toInt(0),
              height = piskel.value(QLatin1String("height")).toInt(0);
    if (!ImageOps::is_valid_size(width, height)) {
      _out.messages.append(
          QStringLiteral("The piskel file's size %1x%2 is out of range").arg(width).arg(height));
      return _out;
    }
    _size = QSize(width, height);
    QString name = piskel.value(QLatin1String("name")).toString();
    // A document without a name takes that of its file, with percent escapes decoded first:
    // "my%20cat.piskel" gives "my cat".
    if (name.isEmpty())
      name = QFileInfo(QUrl::fromPercentEncoding(QFileInfo(_path).fileName().toUtf8())).completeBaseName();
    auto project = std::make_shared<Project>(QList<std::shared_ptr<Frame>>{}, name, _size);
    project->clear_author_data();
    const double fps = piskel.value(QLatin1String("fps")).toDouble(0.0);
    // A missing, zero or negative rate leaves the project's default in place; other values are
    // brought into its range.
    if (fps > 0) project->set_fps(qBound(Project::MIN_FPS, fps, Project::MAX_FPS));
    project->save_path = OpenSaveReaders::kvl_path_of(_path);
    if (const QString safe = Project::safe_base_name(name); !safe.isEmpty()) project->file_name = safe;

    _blank = ImageOps::create(width, height);
    const QJsonArray layers = piskel.value(QLatin1String("layers")).toArray();
    QList<QList<std::shared_ptr<BaseCel>>> cels;
    for (qsizetype i = 0; i < layers.size(); ++i) {
      if (i >= PiskelParser::MAX_LAYERS) {
        _out.messages.append(QStringLiteral("The piskel file has too many layers; the rest is left out"));
        break;
      }
      const QJsonDocument layer_doc = QJsonDocument::fromJson(layers[i].toString().toUtf8());
      if (!layer_doc.isObject()) {
        _out.messages.append(QStringLiteral("Piskel layer %1 is damaged and left out").arg(i));
        continue;
      }
      const QJsonObject record = layer_doc.object();
      int frame_count = record.value(QLatin1String("frameCount")).toInt(0);
      if (frame_count < 0 || frame_count > PiskelParser::MAX_FRAMES) {
        _out.messages.append(QStringLiteral("Piskel layer %1 has an out-of-range frame count").arg(i));
        frame_count = qBound(0, frame_count, PiskelParser::MAX_FRAMES);
      }
      // The count only rises, so a layer of 3 frames read after one of 5 gets 5 cels, the last two
      // blank if its strip ends at 3.
      _frames = qMax(_frames, frame_count);
      // Every cel of every layer could be drawn into: the whole grid must fit the limit.
      const qint64 cel_bytes = qint64(width) * height * 4;
      // The size is checked before the strip is decoded, with this layer counted in by the + 1. At
      // 64x64 a cel takes 16,384 bytes, so a third layer at 10 frames makes 16,384 * 10 * 3 =
      // 491,520.
      if (cel_bytes * qMax(_frames, 1) * (cels.size() + 1) > Project::max_document_image_bytes) {
        _out.messages.append(
            QStringLiteral("The piskel file is too large; layers from %1 on are left out").arg(i));
        // The refused layer has already raised the count, so it is taken back to the longest row
        // kept. If rows of 2 were followed by a layer of 500, it returns to 2 and no blank frames
        // are added for a layer left out.
        _frames = cels.isEmpty() ? 0 : int(cels.first().size());
        for (const auto& c : cels) _frames = qMax(_frames, int(c.size()));
        break;
      }
      auto layer =
          std::make_shared<PixelLayer>(project.get(), record.value(QLatin1String("name")).toString());
      // Counts the layers kept, so damaged ones leave no gap in the numbering.
      layer->index = int(project->layers.size());
      const double opacity = record.value(QLatin1String("opacity")).toDouble(1.0);
      layer->opacity = qBound(0.0, opacity, 1.0);
      const QImage strip = _strip(record.value(QLatin1String("chunks")).toArray(), i);
      QList<std::shared_ptr<BaseCel>> layer_cels;
      for (int j = 0; j < _frames; ++j) {
        QImage image = _blank;
        // Frame j starts at x = j * width. With a width of 32 and a strip of 64, frames 0 and 1
        // have pixels, and frame 2 would start at 64 and stays blank. The test is made in 64 bits
        // and keeps the int product in the QRect below within the strip's width.
        if (!strip.isNull() && qint64(j) * width < strip.width()) {
          // A frame with pixels gets its own copy to draw into, while the others go on using the
          // common blank image.
          image = _blank.copy();
          ImageOps::blit_rect(image, strip, QRect(j * width, 0, width, height), QPoint(0, 0));
        }
        layer_cels.append(_cel(project.get(), image));
      }
      project->layers.append(layer);
      cels.append(layer_cels);
    }
    // Also reached when there are layers but each states 0 frames.
    if (project->layers.isEmpty() || _frames < 1) {
      _out.messages.append(QStringLiteral("The piskel file holds no layer with frames"));
      return _out;
    }
    // Layers read before a longer one get empty cels for the frames it added.
    for (int j = 0; j < _frames; ++j) {
      auto frame = std::make_shared<Frame>();
      for (auto& layer_cels : cels) {
        // One cel per pass is enough, as j rises by one: a row of 2 in a project of 4 frames is
        // filled at j = 2 and j = 3. The rows are in the order of project->layers, so each frame's
        // cels are too.
        if (j >= layer_cels.size()) layer_cels.append(_cel(project.get(), _blank));
        frame->cels.append(layer_cels[j]);
      }
      project->frames.append(frame);
    }
    project->order_layers();
    // Set only here, so the earlier returns carry messages alone.
    _out.project = project;
    return _out;
  }

 private:
  std::shared_ptr<BaseCel> _cel(Project* project, const QImage& image) {
    auto cel = std::make_shared<PixelCel>(std::make_shared<ImageExtended>(image));
    cel->project = project;
    return cel;
  }

  // The chunks' pictures, the first as the strip and each further one laid over it.
  QImage _strip(const QJsonArray& chunks, qsizetype layer) {
    // Stays null when no chunk can be used, and the caller then makes all the layer's frames
    // blank.
    QImage strip;
    for (const QJsonValue& chunk : chunks) {
      const QString text = chunk.toObject().value(QLatin1String("base64PNG")).toString();
      if (!text.startsWith(kPngPrefix)) {
        _out.messages.append(QStringLiteral("Piskel layer %1 has a chunk without a PNG").arg(layer));
        continue;
      }
      // fromBase64 skips characters that are not Base64 by default, so damaged text shows up as a
      // decoding error below, not here.
      const QByteArray png = QByteArray::fromBase64(text.mid(kPngPrefix.size()).toLatin1());
      const StillImageLoader::Result decoded = StillImageLoader::load_from_data(png, "PNG");
      if (!decoded.ok()) {
        _out.messages.append(
            QStringLiteral("Piskel layer %1 has a damaged chunk: %2").arg(layer).arg(decoded.error));
        continue;
      }
      const QImage image = decoded.image.convertToFormat(QImage::Format_RGBA8888);
      // The first chunk that decodes becomes the base, even if damaged ones came before it.
      if (strip.isNull())
        strip = image;
      else
        ImageOps::blend_rect(strip, image, image.rect(), QPoint(0, 0));
    }
    return strip;
  }

  QString _path;
  PiskelParser::Result _out;
  QSize _size;
  QImage _blank;
  int _frames = 0;
};

}  // namespace

// The path is not opened here; it only supplies the fallback name and the save path.
PiskelParser::Result PiskelParser::read(const QByteArray& json, const QString& path) {
  return _Reader(path).run(json);
}

PiskelParser::Result PiskelParser::read_file(const QString& path) {
  QFile file(path);
  Result out;
  if (!file.open(QIODevice::ReadOnly)) {
    out.messages.append(QStringLiteral("The piskel file cannot be opened: ") + file.errorString());
    return out;
  }
  // Checked before readAll, which takes the whole file into memory. The limit is 2^30 bytes, and a
  // file of exactly that size still passes.
  if (file.size() > kMaxFileBytes) {
    out.messages.append(QStringLiteral("The piskel file is too large"));
    return out;
  }
  return read(file.readAll(), path);
}
