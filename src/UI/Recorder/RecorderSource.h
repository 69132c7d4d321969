#pragma once

#include <QImage>
#include <QList>
#include <QPoint>
#include <QString>
#include <utility>

class QWidget;

// What the recorder takes from the desktop: the capture targets, their pixels, the pointer and the
// free space of a folder. The panel holds one; tests give it a fake.
class RecorderSource {
 public:
  struct Target {
    QString text;
    qint64 id = 0;  // screen index, or window id
    bool is_window = false;
  };
  virtual ~RecorderSource() = default;
  // Screens first, then the visible top-level windows except `skip`.
  virtual QList<Target> targets(const QWidget* skip) const;
  // The whole screen (or the window's part of its screen) and the offset of the region's origin
  // (Algorithms of the region targets); a null image when the target is gone.
  virtual std::pair<QImage, QPoint> get_base_region(int index, const QList<Target>& targets,
                                                    const QWidget* main_window) const;
  // The pointer in global coordinates.
  virtual QPoint pointer_position() const;
  // Bytes free on the volume of `path`; -1 when unknown.
  virtual qint64 free_bytes(const QString& path) const;
};
