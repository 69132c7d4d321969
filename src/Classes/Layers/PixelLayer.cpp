/*
 * Stores a raster layer and creates its cels, either empty at the project's size or from a given
 * image. The cels' images follow the project's indexed mode.
 */
#include "Classes/Layers/PixelLayer.h"

#include "Classes/Cels/PixelCel.h"
#include "Classes/ImageExtended.h"
#include "Classes/Project.h"

PixelLayer::PixelLayer(Project* project_, const QString& name_) : BaseLayer(project_) {
  if (!name_.isEmpty()) set_name(name_);
}

QVariantMap PixelLayer::serialize() const {
  QVariantMap record = BaseLayer::serialize();
  // get_layer_type() is virtual, so a subclass that calls this already gets its own type in the
  // record.
  record["type"] = get_layer_type();
  record["new_cels_linked"] = new_cels_linked;
  return record;
}

void PixelLayer::deserialize(const QVariantMap& record) {
  BaseLayer::deserialize(record);
  // Every writer stores the key; a record without it keeps the default.
  new_cels_linked = record.value("new_cels_linked", new_cels_linked).toBool();
}

std::shared_ptr<BaseCel> PixelLayer::new_empty_cel() {
  // Without a project the cel falls back to a single non-indexed RGBA pixel.
  const QSize size = project ? project->size() : QSize(1, 1);
  const QImage::Format format = project ? project->get_image_format() : QImage::Format_RGBA8888;
  const bool indexed = project && project->is_indexed();
  auto cel = std::make_shared<PixelCel>(
      ImageExtended::create_custom(size.width(), size.height(), false, format, indexed));
  cel->project = project;
  return cel;
}

std::shared_ptr<BaseCel> PixelLayer::new_cel_from_image(const QImage& image) {
  auto img = std::make_shared<ImageExtended>();
  // Converted first, so the copy starts from RGBA8888 whatever the source format was.
  img->copy_from_custom(image.convertToFormat(QImage::Format_RGBA8888), project && project->is_indexed());
  return std::make_shared<PixelCel>(img);
}
