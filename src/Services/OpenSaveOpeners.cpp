// The openers of animated pictures and of other editors' simple formats: animated PNG, GIF,
// OpenRaster and Piskel files become new projects in new tabs.
#include <QApplication>
#include <QDebug>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QFutureWatcher>
#include <QMainWindow>
#include <QMetaObject>
#include <QProgressDialog>
#include <QTemporaryDir>
#include <QTimer>
#include <QtConcurrent/QtConcurrentRun>
#include <memory>

#include "Classes/AnimationExporters/VideoImporter.h"
#include "Classes/Project.h"
#include "Classes/SoftwareParsers/OraParser.h"
#include "Classes/SoftwareParsers/PiskelParser.h"
#include "Platform/Apng.h"
#include "Platform/GifCodec.h"
#include "Services/Global.h"
#include "Services/OpenSave.h"

namespace {

// Bounds what one file from outside may make us read into memory at once.
constexpr qint64 kMaxAnimationFileBytes = qint64(1) << 30;

std::optional<QByteArray> _read_all(const QString& path, QString* error) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) {
    *error = file.errorString();
    return std::nullopt;
  }
  if (file.size() > kMaxAnimationFileBytes) {
    *error = QStringLiteral("the file is too large");
    return std::nullopt;
  }
  return file.readAll();
}

void _to_console(const QStringList& messages) {
  for (const QString& m : messages) qWarning().noquote() << m;
}

}  // namespace

void OpenSave::_open_new_project(const std::shared_ptr<Project>& project) {
  Global& g = Global::instance();
  g.projects.append(project);
  g.set_current_project_index(int(g.projects.size()) - 1);
  if (g.canvas) QMetaObject::invokeMethod(g.canvas.object(), "camera_zoom");
}

bool OpenSave::handle_loading_aimg(const QString& path,
                                   const QList<OpenSaveReaders::AnimationFrame>& frames) {
  QString error;
  const std::shared_ptr<Project> project = OpenSaveReaders::aimg_project(path, frames, &error);
  if (!project) {
    qWarning().noquote() << "The animated picture cannot be opened:" << error;
    return false;
  }
  set_new_imported_tab(project, path);
  return true;
}

OpenSave::AimgAnswer OpenSave::read_animated_png(const QString& path) {
  // Only a PNG that announces an animation is ours: every still PNG goes on to the image loader.
  static const QByteArray kSignature("\x89PNG\r\n\x1a\n", 8);
  {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || file.peek(8) != kSignature)
      return {false, {}, QStringLiteral("not a PNG")};
  }
  QString error;
  const std::optional<QByteArray> bytes = _read_all(path, &error);
  if (!bytes) return {false, {}, error};
  if (!ApngReader::announces_animation(*bytes)) return {false, {}, QStringLiteral("not animated")};
  const std::optional<ApngAnimation> read = ApngReader::read(*bytes, &error);
  // A damaged file that did announce an animation is an animated PNG we cannot read.
  if (!read) return {true, {}, QStringLiteral("The animated PNG cannot be read: ") + error};
  // An animation header without any frame: the still picture it also is.
  if (!read->animated) return {false, {}, QStringLiteral("not animated")};
  QString lost;
  if (!read->damage.isEmpty()) {
    const qsizetype kept = read->frames.size();
    lost = QStringLiteral(
               "The animated PNG is damaged after its frame %1 (%2): %3; %4 of its %5 frames are lost.")
               .arg(kept)
               .arg(path, read->damage)
               .arg(qMax<qsizetype>(0, read->announced_frames - kept))
               .arg(read->announced_frames);
  }
  return {true, OpenSaveReaders::frames_of(*read), lost};
}

bool OpenSave::open_gif_file(const QString& path) {
  QString error;
  const std::optional<QByteArray> bytes = _read_all(path, &error);
  std::optional<GifAnimation> decoded;
  if (bytes) decoded = GifDecoder::decode(*bytes, &error);
  if (!decoded) {
    qWarning().noquote() << "An error has occurred while importing:" << error;
    return false;
  }
  if (!error.isEmpty())
    qWarning().noquote() << "The GIF is damaged after its frame" << decoded->frames.size() << ":" << error;
  if (decoded->frames.isEmpty()) {
    qWarning().noquote() << "An error has occurred while importing the gif";
    return false;
  }
  const std::shared_ptr<Project> project = OpenSaveReaders::gif_project(path, *decoded, &error);
  if (!project) {
    qWarning().noquote() << "An error has occurred while importing:" << error;
    return false;
  }
  _open_new_project(project);
  return true;
}

bool OpenSave::handle_loading_video(const QString& path) {
  _last_video_cancelled = false;
  // The encoder runs on a worker; this thread keeps drawing, shows the progress and takes a Cancel or
  // a quit, which end the encoder before its folder goes.
  auto control = std::make_shared<VideoImporter::Control>();
  QFutureWatcher<VideoImporter::Frames> watcher;
  QEventLoop loop;
  QObject::connect(&watcher, &QFutureWatcherBase::finished, &loop, &QEventLoop::quit);
  const QMetaObject::Connection quitting =
      QObject::connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, &loop, [control, &loop] {
        control->cancel = true;
        loop.quit();
      });
  watcher.setFuture(
      QtConcurrent::run([path, control] { return VideoImporter::read_frames(path, control.get()); }));

  QWidget* window = nullptr;
  if (qobject_cast<QApplication*>(QCoreApplication::instance())) {
    for (QWidget* w : QApplication::topLevelWidgets()) {
      if (w->isVisible() && qobject_cast<QMainWindow*>(w)) window = w;
    }
  }
  std::unique_ptr<QProgressDialog> popup;
  QTimer progress;
  if (window) {
    popup = std::make_unique<QProgressDialog>(tr("Opening the video %1...").arg(QFileInfo(path).fileName()),
                                              tr("Cancel"), 0, 100, window);
    popup->setObjectName(QStringLiteral("VideoImportProgress"));
    popup->setWindowModality(Qt::WindowModal);
    popup->setAutoClose(false);
    popup->setAutoReset(false);
    popup->setMinimumDuration(300);
    QObject::connect(popup.get(), &QProgressDialog::canceled, &loop, [control, &loop] {
      control->cancel = true;
      loop.quit();
    });
    QObject::connect(&progress, &QTimer::timeout, popup.get(), [control, p = popup.get()] {
      const int expected = control->frames_expected.load();
      p->setValue(expected > 0 ? std::min(99, control->frames_written.load() * 100 / expected) : 0);
    });
    progress.start(100);
  }
  if (!watcher.isFinished()) loop.exec();
  QObject::disconnect(quitting);
  // A Cancel or a quit: the worker ends the encoder and removes its folder before it returns.
  if (!watcher.isFinished()) control->cancel = true;
  watcher.waitForFinished();
  progress.stop();
  popup.reset();
  const VideoImporter::Result read = VideoImporter::make_project(path, watcher.result());
  if (!read.project) {
    _last_video_cancelled = read.cancelled;
    if (read.cancelled) {
      qWarning().noquote() << "The video import was cancelled:" << path;
    } else {
      qWarning().noquote() << "Not a video:" << path << read.error;
    }
    return false;
  }
  _open_new_project(read.project);
  if (!read.audio.isEmpty()) {
    // The audio opener reads a file; the track goes through a folder of this run's own.
    QTemporaryDir folder;
    QFile track(folder.filePath(QStringLiteral("audio.mp3")));
    if (folder.isValid() && track.open(QIODevice::WriteOnly) &&
        track.write(read.audio) == read.audio.size()) {
      track.close();
      open_audio_file(track.fileName());
    } else {
      qWarning().noquote() << "The sound track of" << path << "could not be kept.";
    }
  }
  return true;
}

bool OpenSave::open_ora_file(const QString& path) {
  const OraParser::Result read = OraParser::read_file(path);
  _to_console(read.messages);
  if (!read.project) return false;
  _open_new_project(read.project);
  return true;
}

bool OpenSave::open_piskel_file(const QString& path) {
  const PiskelParser::Result read = PiskelParser::read_file(path);
  _to_console(read.messages);
  if (!read.project) return false;
  _open_new_project(read.project);
  return true;
}
