#pragma once

#include "Classes/Layers/BaseLayer.h"
#include "Services/Model/DrawingAlgos.h"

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

  // ----- Group blending (compositing) -----
  // The children blended into one image of the project's size for frame `frame`: `origin` is the
  // move-preview offset of the selected cels, `apply_effects` whether layer effects are shown.
  std::shared_ptr<ImageExtended> blend_children(int frame, QPoint origin = QPoint(0, 0),
                                                bool apply_effects = true);
  // The last blend, keyed by revisions (see DrawingAlgos::GroupBlendCache).
  DrawingAlgos::GroupBlendCache blend_cache;
  // ----- end of group blending -----
};
