#pragma once

#include <QImage>

#include "Classes/Layers/BaseLayer.h"

class PixelCel;

// A raster layer.
class PixelLayer : public BaseLayer {
  Q_OBJECT
 public:
  explicit PixelLayer(Project* project, const QString& name = QString());

  QVariantMap serialize() const override;
  void deserialize(const QVariantMap& record) override;
  int get_layer_type() const override { return 0; }
  std::shared_ptr<BaseCel> new_empty_cel() override;
  bool can_layer_get_drawn() const override { return can_layer_be_modified(); }
  // A cel holding a copy of the image in the project's indexed mode.
  virtual std::shared_ptr<BaseCel> new_cel_from_image(const QImage& image);
};
