#include "Classes/Cels/AudioCel.h"

#include "Classes/ImageExtended.h"
#include "Classes/Project.h"
#include "Services/Global.h"

std::shared_ptr<ImageExtended> AudioCel::get_image() {
  const Project* project = Global::instance().current_project();
  const QSize size = project ? project->size() : QSize(1, 1);
  return ImageExtended::create_custom(size.width(), size.height(), false,
                                      project ? project->get_image_format() : QImage::Format_RGBA8888);
}
