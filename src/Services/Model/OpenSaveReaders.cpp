/*
 * Builds a Project from the pictures of a decoded animation, with one pixel layer and one frame
 * per picture. Both builders first call _project, which checks the size, frame count and memory
 * need and creates the empty project, then set the frame rate, then call _append once per picture
 * in order. Any refusal goes through _refuse, so a null result comes with a message when the
 * caller passed an error pointer.
 */
#include "Services/Model/OpenSaveReaders.h"

#include <QFileInfo>
#include <QUrl>
#include <cmath>

#include "Classes/Cels/BaseCel.h"
#include "Classes/Frame.h"
#include "Classes/Layers/PixelLayer.h"
#include "Classes/Project.h"
#include "Platform/ImageOps.h"

namespace {

// Seconds, for pictures without a usable delay.
constexpr double kDefaultDelay = 0.1;

// Decodes only the last path part, so "my%20cat.gif" becomes "my cat.gif".
QString _decoded_name(const QString& path) {
  return QUrl::fromPercentEncoding(QFileInfo(path).fileName().toUtf8());
}

std::shared_ptr<Project> _refuse(QString* error, const QString& what) {
  if (error) *error = what;
  return nullptr;
}

// The image as a cel picture of `size`: converted, then cropped or padded from the top left.
QImage _fitted(const QImage& image, QSize size) {
  const QImage rgba =
      image.format() == QImage::Format_RGBA8888 ? image : image.convertToFormat(QImage::Format_RGBA8888);
  // A picture that already fits is returned as a shared QImage, without copying pixels.
  if (rgba.size() == size) return rgba;
  QImage out = ImageOps::create(size.width(), size.height());
  ImageOps::blit_rect(out, rgba, rgba.rect(), QPoint(0, 0));
  return out;
}

// A project of `size` with one pixel layer and no frame yet, or null when `frame_count` frames of that size
// would pass the document image limit.
std::shared_ptr<Project> _project(const QString& name, QSize size, qsizetype frame_count, QString* error) {
  if (!ImageOps::is_valid_size(size.width(), size.height()))
    return _refuse(error, QStringLiteral("Invalid image size %1x%2").arg(size.width()).arg(size.height()));
  if (frame_count < 1) return _refuse(error, QStringLiteral("The animation holds no frame"));
  // Four bytes per pixel and one full picture per frame: 100 frames of 1000x1000 need 400,000,000
  // bytes. The cast comes first so that the whole product is computed in 64 bits.
  if (qint64(size.width()) * size.height() * 4 * frame_count > Project::max_document_image_bytes)
    return _refuse(error, QStringLiteral("The animation is too large to open"));
  auto project = std::make_shared<Project>(QList<std::shared_ptr<Frame>>{}, name, size);
  auto layer = std::make_shared<PixelLayer>(project.get());
  layer->set_name_to_default(0);
  project->layers.append(layer);
  return project;
}

// Expects a project from _project: the cast relies on its first layer being a PixelLayer, and the
// frame gets exactly one cel to match that one layer.
void _append(Project& project, const QImage& image, double duration) {
  auto* layer = static_cast<PixelLayer*>(project.layers.first().get());
  auto cel = layer->new_cel_from_image(_fitted(image, project.size()));
  cel->project = &project;
  auto frame = std::make_shared<Frame>(QList<std::shared_ptr<BaseCel>>{cel});
  frame->set_duration(duration);
  project.frames.append(frame);
}

}  // namespace

QList<OpenSaveReaders::AnimationFrame> OpenSaveReaders::frames_of(const ApngAnimation& animation) {
  QList<AnimationFrame> frames;
  // A delay of 1/20 becomes 0.05; a zero denominator gives 0.0 rather than a division by zero.
  for (const auto& f : animation.frames)
    frames.append({f.image, f.delay_den > 0 ? double(f.delay_num) / f.delay_den : 0.0});
  return frames;
}

std::shared_ptr<Project> OpenSaveReaders::aimg_project(const QString& path,
                                                       const QList<AnimationFrame>& frames, QString* error) {
  if (frames.isEmpty() || frames.first().content.isNull())
    return _refuse(error, QStringLiteral("The animation holds no frame"));
  auto project = _project(_decoded_name(path), frames.first().content.size(), frames.size(), error);
  if (!project) return nullptr;
  const double first = frames.first().duration;
  bool differ = false;
  // The comparison is exact. A NaN time differs even from itself, so it leads to the mixed case,
  // where it is replaced by the default delay.
  for (const AnimationFrame& f : frames) differ = differ || f.duration != first;
  // One rate for equal times; seconds at 1 frame per second for mixed ones.
  const bool rate = !differ && std::isfinite(first) && first > 0;
  // Frames of 0.05 s each give 20 frames per second with duration 1; times of 0.1 and 0.2 s give
  // rate 1 with durations 0.1 and 0.2. A rate outside the project's range is clamped.
  project->set_fps(rate ? qBound(Project::MIN_FPS, 1.0 / first, Project::MAX_FPS) : 1.0);
  for (const AnimationFrame& f : frames) {
    const double seconds = std::isfinite(f.duration) && f.duration > 0 ? f.duration : kDefaultDelay;
    _append(*project, f.content, differ ? seconds : 1.0);
  }
  return project;
}

std::shared_ptr<Project> OpenSaveReaders::gif_project(const QString& path, const GifAnimation& animation,
                                                      QString* error) {
  if (animation.frames.isEmpty()) return _refuse(error, QStringLiteral("The animation holds no frame"));
  // completeBaseName cuts only the last extension, so "a.b.gif" is named "a.b".
  auto project = _project(QFileInfo(_decoded_name(path)).completeBaseName(), animation.size,
                          animation.frames.size(), error);
  if (!project) return nullptr;
  project->set_fps(1.0);
  // Delays are in hundredths of a second: 7 becomes 0.07, which is also the frame's duration at
  // rate 1.
  for (const auto& f : animation.frames)
    _append(*project, f.image, f.delay_cs > 0 ? f.delay_cs / 100.0 : kDefaultDelay);
  project->save_path = kvl_path_of(path);
  // An empty result leaves file_name as the project was created with.
  if (const QString safe = Project::safe_base_name(project->name()); !safe.isEmpty())
    project->file_name = safe;
  return project;
}

QString OpenSaveReaders::kvl_path_of(const QString& path) {
  const QFileInfo info(path);
  const QString suffix = info.suffix();
  QString base = path;
  // The extra character is the dot. "cat.old.gif" becomes "cat.old.kvl", and a path without an
  // extension just gains ".kvl".
  if (!suffix.isEmpty()) base.chop(suffix.size() + 1);
  return base + QStringLiteral(".kvl");
}
