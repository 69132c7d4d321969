#pragma once

#include "Classes/Layers/BaseLayer.h"

// A folder of layers; blends its children unless it is PASS_THROUGH.
class GroupLayer : public BaseLayer {
  Q_OBJECT
 public:
  explicit GroupLayer(Project* project, const QString& name = QString());

  bool expanded = true;

  QVariantMap serialize() const override;
  void deserialize(const QVariantMap& record) override;
  int get_layer_type() const override { return 1; }
  std::shared_ptr<BaseCel> new_empty_cel() override;
  void set_name_to_default(int number) override;
  bool accepts_child(const BaseLayer*) const override { return true; }
  bool is_blender() const override { return blend_mode != PASS_THROUGH; }
};
