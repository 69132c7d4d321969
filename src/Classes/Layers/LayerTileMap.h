#pragma once

#include "Classes/Layers/PixelLayer.h"

// A layer of tile indices over a tileset. Until tilemap layers are built it is drawn as a pixel
// layer and keeps the keys of its record that the pixel layer does not read ("tileset_index" and
// the tile settings), writing them back as read.
class LayerTileMap : public PixelLayer {
  Q_OBJECT
 public:
  explicit LayerTileMap(Project* project) : PixelLayer(project) {}

  QVariantMap kept_record;
  int tileset_index() const { return kept_record.value("tileset_index", -1).toInt(); }

  QVariantMap serialize() const override;
  void deserialize(const QVariantMap& record) override;
  int get_layer_type() const override { return 3; }
  std::shared_ptr<BaseCel> new_empty_cel() override;
  std::shared_ptr<BaseCel> new_cel_from_image(const QImage& image) override;
};
