#include "Classes/Cels/Cel3D.h"

QVariantMap Cel3D::serialize() const {
  QVariantMap record = kept_record;
  const QVariantMap base = BaseCel::serialize();
  for (auto it = base.cbegin(); it != base.cend(); ++it) record.insert(it.key(), it.value());
  return record;
}

void Cel3D::deserialize(const QVariantMap& record) {
  BaseCel::deserialize(record);
  kept_record = record;
  for (const char* key : {"opacity", "z_index", "user_data", "ui_color", "metadata"}) kept_record.remove(key);
}

std::shared_ptr<BaseCel> Cel3D::duplicate_cel() {
  auto cel = std::make_shared<Cel3D>();
  _copy_fields_to(*cel);
  cel->kept_record = kept_record;
  return cel;
}
