/*
 * Names a project as a virtual resource and flattens single frames of it, blending their layers
 * through DrawingAlgos onto a transparent image.
 */
#include "Classes/ResourceProject.h"

#include <QCoreApplication>
#include <QDebug>

#include "Classes/Frame.h"
#include "Services/Model/DrawingAlgos.h"

ResourceProject::ResourceProject(QList<std::shared_ptr<Frame>> frames_, const QString& name_, QSize size_)
    : Project(std::move(frames_),
              (name_.isEmpty() ? QCoreApplication::translate("ResourceProject", "untitled") : name_) +
                  " (Virtual Resource)",
              size_) {}

QImage ResourceProject::get_frame_image(int frame_index) {
  QImage image(size(), QImage::Format_RGBA8888);
  image.fill(Qt::transparent);
  // Checked before frames[frame_index] is read, which needs an index within the list. The caller
  // still gets a full-size image, not a null one.
  if (frame_index < 0 || frame_index >= frames.size()) {
    qWarning().noquote() << QString("frame index: %1 not found in ResourceProject, frames.size(): %2")
                                .arg(frame_index)
                                .arg(frames.size());
    return image;
  }
  DrawingAlgos::blend_layers(image, frames[frame_index].get(), QPoint(0, 0), this);
  return image;
}
