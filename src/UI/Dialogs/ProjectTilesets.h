#pragma once

#include <QImage>
#include <QList>
#include <QSize>
#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <memory>

class Project;

// The tileset operations the project properties dialog needs, over tilesets it does not know
// the type of. A tileset is held as an opaque shared pointer; rows keep weak ones, so a row
// always acts on the tileset it shows.
class ProjectTilesets {
 public:
  using Ref = std::shared_ptr<void>;
  virtual ~ProjectTilesets() = default;

  // The project's tilesets, in their order.
  virtual QList<Ref> list(const Project& project) const = 0;
  virtual QString name(const Ref& tileset) const = 0;
  virtual void set_name(const Ref& tileset, const QString& name) = 0;
  // The display text of the tileset at `index` ("Tileset 0 (16×16): Ground").
  virtual QString text_info(const Ref& tileset, int index) const = 0;
  // Names of the layers of `project` that use it.
  virtual QStringList using_layers(const Project& project, const Ref& tileset) const = 0;
  // The tile images in tile order, the empty tile 0 first.
  virtual QList<QImage> tile_images(const Ref& tileset) const = 0;
  virtual int tile_shape(const Ref& tileset) const = 0;
  virtual QSize tile_size(const Ref& tileset) const = 0;
  // A new tileset of the same name, tile size, shape and offset axis holding copies of every
  // tile image (no cel attached).
  virtual Ref duplicate(const Ref& tileset) const = 0;
  // Into the project's list at `index` (clamped), and out of it.
  virtual void insert(Project& project, int index, const Ref& tileset) = 0;
  virtual void remove(Project& project, const Ref& tileset) = 0;
  virtual QImage create_image_atlas(const Ref& tileset, int rows) const = 0;
  // The plain description of the tileset as an engine resource; image values in it are written
  // as base64 PNG text by the exporter.
  virtual QVariantMap create_engine_tileset(const Ref& tileset, int rows, int shape,
                                            QSize tile_size) const = 0;
};
