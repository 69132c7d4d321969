/*
 * Turns a list position chosen from targets() into pixels. get_base_region() looks the window up
 * again by its id, grabs its whole screen and cuts the window out of that picture. Nothing is
 * cached, so each call sees the desktop as it is then.
 */
#include "UI/Recorder/RecorderSource.h"

#include <QApplication>
#include <QCursor>
#include <QGuiApplication>
#include <QScreen>
#include <QStorageInfo>
#include <QWidget>
#include <QWindow>

QList<RecorderSource::Target> RecorderSource::targets(const QWidget* skip) const {
  QList<Target> list;
  const QList<QScreen*> screens = QGuiApplication::screens();
  for (int i = 0; i < screens.size(); ++i) list.append({QObject::tr("Screen %1").arg(i), i, false});
  const QWindow* skip_window = skip ? skip->windowHandle() : nullptr;
  for (QWindow* window : QGuiApplication::topLevelWindows()) {
    if (!window->isVisible() || window == skip_window) continue;
    // Numbering runs on from the screens: with two screens the first window is "Window 2", the
    // same as its place in the list.
    list.append({QObject::tr("Window %1").arg(list.size()), qint64(window->winId()), true});
  }
  return list;
}

std::pair<QImage, QPoint> RecorderSource::get_base_region(int index, const QList<Target>& targets,
                                                          const QWidget* main_window) const {
  if (index < 0 || index >= targets.size()) return {QImage(), QPoint()};
  const Target& target = targets[index];
  const QList<QScreen*> screens = QGuiApplication::screens();
  QScreen* screen = nullptr;
  QRect base;
  if (target.is_window) {
    for (QWindow* window : QGuiApplication::topLevelWindows()) {
      if (qint64(window->winId()) == target.id && window->isVisible()) {
        screen = window->screen();
        base = window->frameGeometry();
        break;
      }
    }
  }
  if (!screen && target.id >= 0 && target.id < screens.size()) screen = screens[int(target.id)];
  if (!screen) return {QImage(), QPoint()};
  QImage image = screen->grabWindow(0).toImage();
  if (image.isNull()) return {QImage(), QPoint()};
  // Callers get RGBA8888 whatever format the screen grab came in.
  image = image.convertToFormat(QImage::Format_RGBA8888);
  if (base.isValid()) {
    // frameGeometry() is in desktop coordinates, the grab starts at its screen's corner: with a
    // screen at x 1920, a frame at 2000 becomes 80.
    base.translate(-screen->geometry().topLeft());
    return {image.copy(base), QPoint(0, 0)};
  }
  return {image, main_window ? main_window->pos() : QPoint()};
}

QPoint RecorderSource::pointer_position() const { return QCursor::pos(); }

qint64 RecorderSource::free_bytes(const QString& path) const {
  const QStorageInfo info(path);
  // -1 keeps an unknown volume apart from a full one, which gives 0.
  return info.isValid() ? info.bytesAvailable() : -1;
}
