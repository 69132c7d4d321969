#pragma once

#include "Classes/Layers/BaseLayer.h"

// A layer whose cels each hold a 3D scene (Cel3D).
class Layer3D : public BaseLayer {
  Q_OBJECT
 public:
  explicit Layer3D(Project* project, const QString& name = QString());

  QVariantMap serialize() const override;
  int get_layer_type() const override { return 2; }
  // A cel of the project's size with the default light.
  std::shared_ptr<BaseCel> new_empty_cel() override;
  bool can_layer_get_drawn() const override { return can_layer_be_modified(); }
};
