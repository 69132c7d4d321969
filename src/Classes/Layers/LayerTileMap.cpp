/*
 * Ties a tilemap layer to one shared tileset and keeps a geometry of its own beside it. The
 * geometry comes from the tileset when one is set through set_tileset, or from the record when a
 * layer is read, and every cel created here receives it through pass_variables_to_cel. After
 * loading, finish_loading must run once over the whole project, because the cels read from a file
 * still need the geometry and the tiles their use counts.
 */
#include "Classes/Layers/LayerTileMap.h"

#include <QCoreApplication>
#include <QSet>

#include "Classes/Cels/CelTileMap.h"
#include "Classes/Frame.h"
#include "Classes/ImageExtended.h"
#include "Classes/Project.h"
#include "Classes/TileSetCustom.h"

LayerTileMap::LayerTileMap(Project* project_, std::shared_ptr<TileSetCustom> tileset_in, const QString& name_)
    : PixelLayer(project_, name_) {
  set_tileset(std::move(tileset_in));
  // The contains check keeps a tileset shared by several layers from being listed twice.
  if (tileset && project_ && !project_->tilesets.contains(tileset)) project_->add_tileset(tileset);
}

void LayerTileMap::set_tileset(std::shared_ptr<TileSetCustom> new_tileset) {
  // Setting the same tileset again must not reset a tile size or shape that the layer holds on its
  // own.
  if (new_tileset == tileset) return;
  tileset = std::move(new_tileset);
  // Without a tileset the last geometry stays in place.
  if (!tileset) return;
  tile_size = tileset->tile_size;
  tile_shape = tileset->tile_shape;
}

int LayerTileMap::tileset_index() const {
  if (!project || !tileset) return -1;
  return int(project->tilesets.indexOf(tileset));
}

void LayerTileMap::pass_variables_to_cel(CelTileMap& cel) const {
  cel.set_place_only_mode(place_only_mode);
  cel.set_tile_size(tile_size);
  cel.set_tile_shape(tile_shape);
  cel.set_tile_layout(tile_layout);
  cel.set_tile_offset_axis(tile_offset_axis);
  // Comes after all the setters, so that the redraw works with the complete geometry.
  if (cel.place_only_mode) cel.queue_update_cel_portions(true);
}

void LayerTileMap::finish_loading(Project& project) {
  // Grids are told apart by address: cels that return the same grid would otherwise have its tiles
  // counted once for each cel.
  QSet<const CelTileMap::Grid*> counted;
  for (const auto& tileset : project.tilesets) {
    // Tile 0 always exists.
    if (tileset->tile_count() == 0) tileset->reserve_tiles(1);
    // All counters are cleared before the first grid is counted, since several layers may use one
    // tileset and a later reset would wipe their counts. Tile 0 is left out.
    for (int i = 1; i < tileset->tile_count(); ++i) tileset->tile(i).times_used = 0;
  }
  for (int l = 0; l < project.layers.size(); ++l) {
    auto* layer = dynamic_cast<LayerTileMap*>(project.layers[l].get());
    if (!layer) continue;
    for (const auto& frame : project.frames) {
      // A frame may hold fewer cels than there are layers.
      if (l >= frame->cels.size()) continue;
      auto* cel = dynamic_cast<CelTileMap*>(frame->cels[l].get());
      if (!cel) continue;
      layer->pass_variables_to_cel(*cel);
      if (!counted.contains(&cel->grid())) {
        counted.insert(&cel->grid());
        cel->find_times_used_of_tiles();
      }
    }
  }
}

QVariantMap LayerTileMap::serialize() const {
  QVariantMap record = PixelLayer::serialize();
  record["type"] = get_layer_type();
  record["tileset_index"] = tileset_index();
  record["place_only_mode"] = place_only_mode;
  record["tile_size"] = TileSetCustom::vector_text(QPoint(tile_size.width(), tile_size.height()));
  record["tile_shape"] = tile_shape;
  record["tile_layout"] = tile_layout;
  record["tile_offset_axis"] = tile_offset_axis;
  return record;
}

void LayerTileMap::deserialize(const QVariantMap& record) {
  PixelLayer::deserialize(record);
  bool ok = false;
  // The tilesets must already be in the project here. With a missing or out-of-range index the
  // layer keeps the tileset it had.
  const int index = record.value("tileset_index", -1).toInt(&ok);
  // Assigned directly: the layer's own geometry is not taken from the tileset.
  if (ok && project && index >= 0 && index < project->tilesets.size()) tileset = project->tilesets[index];
  place_only_mode = record.value("place_only_mode", false).toBool();
  const QVariant size = record.value("tile_size");
  std::optional<QPoint> parsed;
  // The size may arrive as a QSize or as text; text that cannot be parsed leaves tile_size
  // unchanged.
  if (size.typeId() == QMetaType::QSize) {
    parsed = QPoint(size.toSize().width(), size.toSize().height());
  } else if (size.isValid()) {
    parsed = TileSetCustom::parse_vector(size.toString());
  }
  if (parsed) {
    // A side of 0 or less becomes 1.
    tile_size = QSize(qBound(1, parsed->x(), TileSetCustom::MAX_TILE_SIDE),
                      qBound(1, parsed->y(), TileSetCustom::MAX_TILE_SIDE));
  }
  if (record.contains("tile_shape")) {
    const int shape = record.value("tile_shape").toInt();
    // Only 1 and 3 are taken over; a stored 2, for example, becomes 0.
    tile_shape = shape == 1 || shape == 3 ? shape : 0;
  }
  // Clamped to 0 through 5, so a stored 7 becomes 5.
  if (record.contains("tile_layout")) tile_layout = qBound(0, record.value("tile_layout").toInt(), 5);
  if (record.contains("tile_offset_axis"))
    tile_offset_axis = record.value("tile_offset_axis").toInt() == 1 ? 1 : 0;
}

std::shared_ptr<BaseCel> LayerTileMap::new_empty_cel() {
  const QSize size = project ? project->size() : QSize(1, 1);
  const QImage::Format format = project ? project->get_image_format() : QImage::Format_RGBA8888;
  const bool indexed = project && project->is_indexed();
  auto cel = std::make_shared<CelTileMap>(
      tileset, ImageExtended::create_custom(size.width(), size.height(), false, format, indexed));
  cel->project = project;
  pass_variables_to_cel(*cel);
  return cel;
}

std::shared_ptr<BaseCel> LayerTileMap::new_cel_from_image(const QImage& image) {
  auto img = std::make_shared<ImageExtended>();
  // Whatever format the image has, the cel gets RGBA8888 pixels; indexed mode follows the project.
  img->copy_from_custom(image.convertToFormat(QImage::Format_RGBA8888), project && project->is_indexed());
  auto cel = std::make_shared<CelTileMap>(tileset, img);
  cel->project = project;
  pass_variables_to_cel(*cel);
  return cel;
}

void LayerTileMap::set_name_to_default(int number) {
  set_name(QCoreApplication::translate("LayerTileMap", "Tilemap") + " " + QString::number(number));
}
