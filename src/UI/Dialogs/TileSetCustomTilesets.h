/*
 * Implements the `ProjectTilesets` interface for `TileSetCustom` without any data of its own: the
 * project is handed to the calls that need its list, and a tileset travels as a shared `Ref`.
 */
#pragma once

#include "UI/Dialogs/ProjectTilesets.h"

// The project properties dialog's tileset operations over the project's `TileSetCustom` list.
class TileSetCustomTilesets : public ProjectTilesets {
 public:
  QList<Ref> list(const Project& project) const override;
  QString name(const Ref& tileset) const override;
  void set_name(const Ref& tileset, const QString& name) override;
  QString text_info(const Ref& tileset, int index) const override;
  QStringList using_layers(const Project& project, const Ref& tileset) const override;
  QList<QImage> tile_images(const Ref& tileset) const override;
  int tile_shape(const Ref& tileset) const override;
  QSize tile_size(const Ref& tileset) const override;
  // The result belongs to no project until `insert()` is called with it.
  Ref duplicate(const Ref& tileset) const override;
  void insert(Project& project, int index, const Ref& tileset) override;
  void remove(Project& project, const Ref& tileset) override;
  QImage create_image_atlas(const Ref& tileset, int rows) const override;
  QVariantMap create_engine_tileset(const Ref& tileset, int rows, int shape, QSize tile_size) const override;
};
