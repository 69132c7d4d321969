/*
 * Stores a folder layer, creates its cels and produces its blended image. The blending is handed
 * to the shared DrawingAlgos instance, which receives the layer itself and so can reach its
 * children and blend_cache.
 */
#include "Classes/Layers/GroupLayer.h"

#include <QCoreApplication>

#include "Classes/Cels/GroupCel.h"

GroupLayer::GroupLayer(Project* project_, const QString& name_) : BaseLayer(project_) {
  // Replaces the base default NORMAL, so is_blender() is false until another mode is set.
  blend_mode = PASS_THROUGH;
  if (!name_.isEmpty()) set_name(name_);
}

QVariantMap GroupLayer::serialize() const {
  QVariantMap record = BaseLayer::serialize();
  record["type"] = get_layer_type();
  record["expanded"] = expanded;
  return record;
}

void GroupLayer::deserialize(const QVariantMap& record) {
  BaseLayer::deserialize(record);
  // A record without the key keeps the current value, true for a new group.
  expanded = record.value("expanded", expanded).toBool();
}

std::shared_ptr<BaseCel> GroupLayer::new_empty_cel() {
  auto cel = std::make_shared<GroupCel>();
  cel->project = project;
  return cel;
}

void GroupLayer::set_name_to_default(int number) {
  set_name(QCoreApplication::translate("GroupLayer", "Group") + " " + QString::number(number));
}

// ----- Group blending (compositing) -----
std::shared_ptr<ImageExtended> GroupLayer::blend_children(int frame, QPoint origin, bool apply_effects) {
  return DrawingAlgos::instance().blend_children(*this, frame, origin, apply_effects);
}
// ----- end of group blending -----
