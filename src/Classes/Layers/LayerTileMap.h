#pragma once

#include <QSize>

#include "Classes/Layers/PixelLayer.h"

class CelTileMap;
class TileSetCustom;

// A pixel layer whose cels are tilemap cels on one shared tileset. The layer's own geometry is
// used by place-only cels and handed to every cel (pass_variables_to_cel).
class LayerTileMap : public PixelLayer {
  Q_OBJECT
 public:
  // With a tileset not yet in the project, it joins the project's tilesets at once.
  explicit LayerTileMap(Project* project, std::shared_ptr<TileSetCustom> tileset = nullptr,
                        const QString& name = QString());

  std::shared_ptr<TileSetCustom> tileset;
  bool place_only_mode = false;
  QSize tile_size = QSize(16, 16);
  int tile_shape = 0;
  int tile_layout = 5;
  int tile_offset_axis = 0;

  void set_tileset(std::shared_ptr<TileSetCustom> new_tileset);
  void pass_variables_to_cel(CelTileMap& cel) const;
  // The position of the tileset in the project's list, -1 when absent.
  int tileset_index() const;

  // After a project was read with all its tile images: the layers hand their geometry to their
  // cels (re-rendering place-only ones) and every grid counts its tile uses once.
  static void finish_loading(Project& project);

  QVariantMap serialize() const override;
  void deserialize(const QVariantMap& record) override;
  int get_layer_type() const override { return 3; }
  std::shared_ptr<BaseCel> new_empty_cel() override;
  std::shared_ptr<BaseCel> new_cel_from_image(const QImage& image) override;
  void set_name_to_default(int number) override;
};
