#include "Classes/Layers/Layer3D.h"

#include "Classes/Cels/Cel3D.h"

namespace {

// The keys the base layer reads and writes itself.
const char* const BASE_KEYS[] = {"name",      "visible",     "locked", "blend_mode", "clipping_mask",
                                 "opacity",   "ui_color",    "parent", "effects",    "user_data",
                                 "link_sets", "linked_cels", "type",   "metadata"};

}  // namespace

QVariantMap Layer3D::serialize() const {
  QVariantMap record = kept_record;
  const QVariantMap base = BaseLayer::serialize();
  for (auto it = base.cbegin(); it != base.cend(); ++it) record.insert(it.key(), it.value());
  record["type"] = get_layer_type();
  return record;
}

void Layer3D::deserialize(const QVariantMap& record) {
  BaseLayer::deserialize(record);
  kept_record = record;
  for (const char* key : BASE_KEYS) kept_record.remove(key);
}

std::shared_ptr<BaseCel> Layer3D::new_empty_cel() { return std::make_shared<Cel3D>(); }
