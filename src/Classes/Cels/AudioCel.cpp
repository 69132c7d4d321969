#include "Classes/Cels/AudioCel.h"

#include "Classes/ImageExtended.h"
#include "Classes/Project.h"

std::shared_ptr<ImageExtended> AudioCel::get_image() {
  // The cel's own project: a background project's group is its own size.
  const QSize size = project ? project->size() : QSize(1, 1);
  return ImageExtended::create_custom(size.width(), size.height(), false,
                                      project ? project->get_image_format() : QImage::Format_RGBA8888);
}
