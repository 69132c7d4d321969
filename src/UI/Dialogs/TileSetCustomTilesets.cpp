/*
 * Serves tileset operations by casting each opaque handle to a `TileSetCustom` and reading or
 * changing that object directly. The list itself lives in the project: `insert()` and `remove()`
 * edit it, while `duplicate()` only builds a copy that joins a project once it is passed to
 * `insert()`. Handles share ownership, so a tileset taken out of the list stays alive while
 * someone still holds its handle. The accessors answer a null handle with an empty value.
 */
#include "UI/Dialogs/TileSetCustomTilesets.h"

#include <QPoint>
#include <QVariantList>
#include <algorithm>

#include "Classes/Layers/LayerTileMap.h"
#include "Classes/Project.h"
#include "Classes/TileSetCustom.h"

namespace {

// The cast is unchecked: a handle passed here must hold a `TileSetCustom`, as those from `list()`
// and `duplicate()` do. The raw pointer owns nothing and is valid only while the handle lives.
TileSetCustom* of(const ProjectTilesets::Ref& ref) { return static_cast<TileSetCustom*>(ref.get()); }

}  // namespace

QList<ProjectTilesets::Ref> TileSetCustomTilesets::list(const Project& project) const {
  QList<Ref> refs;
  for (const auto& tileset : project.tilesets) refs.append(tileset);
  return refs;
}

QString TileSetCustomTilesets::name(const Ref& tileset) const { return tileset ? of(tileset)->name : QString(); }

void TileSetCustomTilesets::set_name(const Ref& tileset, const QString& name) {
  if (!tileset) return;
  of(tileset)->name = name;
  // Emitted after the name is stored, so listeners read the new one. It fires even if the name did
  // not change.
  emit of(tileset)->updated();
}

QString TileSetCustomTilesets::text_info(const Ref& tileset, int index) const {
  return tileset ? of(tileset)->get_text_info(index) : QString();
}

QStringList TileSetCustomTilesets::using_layers(const Project& project, const Ref& tileset) const {
  QStringList names;
  if (!tileset) return names;
  for (const LayerTileMap* layer : of(tileset)->find_using_layers(project)) names.append(layer->name());
  return names;
}

QList<QImage> TileSetCustomTilesets::tile_images(const Ref& tileset) const {
  QList<QImage> images;
  if (!tileset) return images;
  // Tile 0 is included, so a position in the list equals the tile index.
  for (int i = 0; i < of(tileset)->tile_count(); ++i) images.append(of(tileset)->tile_image(i));
  return images;
}

int TileSetCustomTilesets::tile_shape(const Ref& tileset) const { return tileset ? of(tileset)->tile_shape : 0; }

QSize TileSetCustomTilesets::tile_size(const Ref& tileset) const {
  return tileset ? of(tileset)->tile_size : QSize();
}

// `QImage::copy()` gives the new tiles their own pixels, so painting on one tileset cannot show in
// the other. For a source of 3 tiles, indexes 1 and 2 are added.
ProjectTilesets::Ref TileSetCustomTilesets::duplicate(const Ref& tileset) const {
  if (!tileset) return nullptr;
  std::shared_ptr<TileSetCustom> copy = of(tileset)->duplicate();
  // The copy has its own empty tile; every other tile is copied, used by no cel.
  for (int i = 1; i < of(tileset)->tile_count(); ++i) copy->add_tile(of(tileset)->tile_image(i).copy(), nullptr, 0);
  return copy;
}

void TileSetCustomTilesets::insert(Project& project, int index, const Ref& tileset) {
  if (!tileset) return;
  // The upper bound is the size, not the last index, so appending is possible: with 3 tilesets, 7
  // becomes 3 (the end) and -1 becomes 0.
  const int at = std::clamp(index, 0, int(project.tilesets.size()));
  project.tilesets.insert(at, std::static_pointer_cast<TileSetCustom>(tileset));
}

void TileSetCustomTilesets::remove(Project& project, const Ref& tileset) {
  // Matched by identity, not by name, so a tileset with the same name stays. One that is not in
  // the list changes nothing.
  project.tilesets.removeIf([&](const std::shared_ptr<TileSetCustom>& t) { return t.get() == tileset.get(); });
}

QImage TileSetCustomTilesets::create_image_atlas(const Ref& tileset, int rows) const {
  return tileset ? of(tileset)->create_image_atlas(rows) : QImage();
}

QVariantMap TileSetCustomTilesets::create_engine_tileset(const Ref& tileset, int rows, int shape,
                                                         QSize tile_size) const {
  if (!tileset) return {};
  const TileSetCustom::EngineTileset e = of(tileset)->create_engine_tileset(rows, shape, tile_size);
  QVariantList positions;
  for (const QPoint& p : e.tile_positions) positions.append(p);
  // `rows` is passed on as requested, while size, shape and offset axis are taken from the result
  // rather than from the arguments.
  QVariantMap description{{QStringLiteral("name"), of(tileset)->name},
                          {QStringLiteral("rows"), rows},
                          {QStringLiteral("tile_size"), e.tile_size},
                          {QStringLiteral("tile_shape"), e.tile_shape},
                          {QStringLiteral("tile_offset_axis"), e.tile_offset_axis},
                          {QStringLiteral("texture_region_size"), e.texture_region_size},
                          {QStringLiteral("tile_positions"), positions}};
  // The key is left out when there is no image, so a reader has to test for "atlas" before using
  // it.
  if (!e.atlas.isNull()) description.insert(QStringLiteral("atlas"), e.atlas);
  return description;
}
