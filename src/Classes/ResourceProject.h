#pragma once

#include "Classes/Project.h"

// A project opened in its own tab to edit one image that belongs to something else (a tile, a
// shader's texture parameter, an extension's resource). Saving hands the image back through
// resource_updated instead of writing a file.
class ResourceProject : public Project {
  Q_OBJECT
 public:
  // The name gets " (Virtual Resource)" appended; an empty name stands for "untitled".
  explicit ResourceProject(QList<std::shared_ptr<Frame>> frames = {}, const QString& name = QString(),
                           QSize size = QSize(64, 64));

  // A new transparent RGBA8888 image of the project's size with frame `frame_index` composited
  // into it; an index outside the frames leaves it transparent and says so on the console.
  QImage get_frame_image(int frame_index);

 signals:
  void resource_updated(ResourceProject* project);
};
