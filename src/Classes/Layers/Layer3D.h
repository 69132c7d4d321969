#pragma once

#include "Classes/Layers/BaseLayer.h"

// A layer of 3D scenes. Until 3D layers are built it keeps the keys of its record that the base
// layer does not read, and writes them back as read, so such documents survive a save.
class Layer3D : public BaseLayer {
  Q_OBJECT
 public:
  explicit Layer3D(Project* project) : BaseLayer(project) {}

  QVariantMap kept_record;

  QVariantMap serialize() const override;
  void deserialize(const QVariantMap& record) override;
  int get_layer_type() const override { return 2; }
  std::shared_ptr<BaseCel> new_empty_cel() override;
};
