#include "Classes/Cels/CelTileMap.h"

QVariantMap CelTileMap::serialize() const {
  QVariantMap record = kept_record;
  const QVariantMap base = PixelCel::serialize();
  for (auto it = base.cbegin(); it != base.cend(); ++it) record.insert(it.key(), it.value());
  return record;
}

void CelTileMap::deserialize(const QVariantMap& record) {
  PixelCel::deserialize(record);
  kept_record = record;
  for (const char* key : {"opacity", "z_index", "user_data", "ui_color", "metadata", "kvl_version"}) {
    kept_record.remove(key);
  }
}

std::shared_ptr<BaseCel> CelTileMap::duplicate_cel() {
  auto cel = std::make_shared<CelTileMap>();
  _copy_fields_to(*cel);
  cel->kept_record = kept_record;
  return cel;
}
