#include "Classes/Layers/LayerTileMap.h"

#include "Classes/Cels/CelTileMap.h"
#include "Classes/ImageExtended.h"

namespace {

const char* const PIXEL_KEYS[] = {"name",      "visible",     "locked", "blend_mode", "clipping_mask",
                                  "opacity",   "ui_color",    "parent", "effects",    "user_data",
                                  "link_sets", "linked_cels", "type",   "metadata",   "new_cels_linked"};

std::shared_ptr<BaseCel> _as_tilemap_cel(const std::shared_ptr<BaseCel>& pixel_cel) {
  auto* cel = static_cast<PixelCel*>(pixel_cel.get());
  return std::make_shared<CelTileMap>(cel->image());
}

}  // namespace

QVariantMap LayerTileMap::serialize() const {
  QVariantMap record = kept_record;
  const QVariantMap pixel = PixelLayer::serialize();
  for (auto it = pixel.cbegin(); it != pixel.cend(); ++it) record.insert(it.key(), it.value());
  record["type"] = get_layer_type();
  return record;
}

void LayerTileMap::deserialize(const QVariantMap& record) {
  PixelLayer::deserialize(record);
  kept_record = record;
  for (const char* key : PIXEL_KEYS) kept_record.remove(key);
}

std::shared_ptr<BaseCel> LayerTileMap::new_empty_cel() {
  return _as_tilemap_cel(PixelLayer::new_empty_cel());
}

std::shared_ptr<BaseCel> LayerTileMap::new_cel_from_image(const QImage& image) {
  return _as_tilemap_cel(PixelLayer::new_cel_from_image(image));
}
