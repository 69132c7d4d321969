// The pixel-edit undo protocol of Project (snapshots of cels before and after an edit) and the
// loader of cel images from a project file.
#include <QDebug>
#include <QSet>
#include <cstring>

#include "Classes/Cels/BaseCel.h"
#include "Classes/Cels/PixelCel.h"
#include "Classes/Edits/CelImagePacker.h"
#include "Classes/Frame.h"
#include "Classes/ImageExtended.h"
#include "Classes/KvlFile.h"
#include "Classes/Project.h"
#include "Platform/BinaryReader.h"
#include "Platform/ZipArchive.h"

namespace {

// Gives null for a null pointer as well as for a cel of another kind, so callers need just one
// test.
TileMapCelInterface* _tilemap(const std::shared_ptr<BaseCel>& cel) {
  return dynamic_cast<TileMapCelInterface*>(cel.get());
}

// Copies as many bytes as both hold into the image, row by row (rows of QImage may be padded).
void _fill_rows(QImage& image, const QByteArray& bytes) {
  // Bytes per row without padding, the layout of the stored data. With a 2x2 RGBA image and 10
  // bytes, row 0 takes 8 and row 1 the last 2. What the bytes do not reach keeps its old content,
  // so callers fill the image beforehand.
  const qsizetype row = qsizetype(image.width()) * image.depth() / 8;
  for (int y = 0; y < image.height(); ++y) {
    const qsizetype start = y * row;
    if (start >= bytes.size()) break;
    std::memcpy(image.scanLine(y), bytes.constData() + start, size_t(qMin(row, bytes.size() - start)));
  }
}

}  // namespace

// Keeps the given cels first, in their order, then appends the project's other cels that share a
// tileset with one of them, frame by frame. An edit to a shared tile shows in those cels too, so a
// snapshot needs them.
QList<std::shared_ptr<BaseCel>> Project::find_same_tileset_tilemap_cels(
    const QList<std::shared_ptr<BaseCel>>& cels) const {
  QList<std::shared_ptr<BaseCel>> widened = cels;
  QSet<const BaseCel*> listed;
  QSet<const TileSetCustom*> tilesets;
  for (const auto& cel : cels) {
    listed.insert(cel.get());
    if (TileMapCelInterface* tilemap = _tilemap(cel); tilemap && tilemap->get_tileset()) {
      tilesets.insert(tilemap->get_tileset());
    }
  }
  if (tilesets.isEmpty()) return widened;
  for (const auto& frame : frames) {
    for (const auto& cel : frame->cels) {
      TileMapCelInterface* tilemap = _tilemap(cel);
      // A tilemap without a tileset never matches, as null is kept out of the set above. `listed`
      // stops a cel that was given or already found from being added again.
      if (!tilemap || !tilesets.contains(tilemap->get_tileset()) || listed.contains(cel.get())) continue;
      listed.insert(cel.get());
      widened.append(cel);
    }
  }
  return widened;
}

// While tiles are being placed just the given cels are recorded; otherwise the list is widened to
// all cels that share their tilesets. Cels that are not pixel cels are passed over. A tilemap cel
// contributes both its image and its own record.
void Project::serialize_cel_undo_data(const QList<std::shared_ptr<BaseCel>>& cels, UndoSnapshot& data) const {
  const QList<std::shared_ptr<BaseCel>> all =
      TileMapCelInterface::placing_tiles ? cels : find_same_tileset_tilemap_cels(cels);
  // Each tileset's snapshot once per snapshot: every cel of it restores the same tiles.
  QSet<const TileSetCustom*> snapshotted;
  for (const auto& cel : all) {
    if (!dynamic_cast<PixelCel*>(cel.get())) continue;
    data.add_image(cel->get_image());
    if (TileMapCelInterface* tilemap = _tilemap(cel)) {
      const TileSetCustom* tileset = tilemap->get_tileset();
      const bool again = tileset && snapshotted.contains(tileset);
      if (tileset) snapshotted.insert(tileset);
      data.add_tilemap_cel(cel, again ? tilemap->serialize_undo_data(true) : tilemap->serialize_undo_data());
    }
  }
}

// Refreshes the tilemap cels in the snapshot and returns their tilesets without duplicates, in the
// order first met.
QList<TileSetCustom*> Project::update_tilemaps(const UndoSnapshot& data,
                                               TileMapCelInterface::TileEditingMode mode) {
  QList<TileSetCustom*> tilesets;
  for (const auto& cel : data.tilemap_cels()) {
    TileMapCelInterface* tilemap = _tilemap(cel);
    if (!tilemap) continue;
    tilemap->update_tilemap(mode);
    if (TileSetCustom* tileset = tilemap->get_tileset(); tileset && !tilesets.contains(tileset)) {
      tilesets.append(tileset);
    }
  }
  return tilesets;
}

// Adds both directions to the open undo action: the packer handles the images, then the tilemap
// records are registered, with false for the redo state and true for the undo state. Without an
// undo_redo nothing is recorded.
void Project::deserialize_cel_undo_data(const UndoSnapshot& redo_data, const UndoSnapshot& undo_data) {
  if (!undo_redo) return;
  CelImagePacker::add_steps(*undo_redo, redo_data, undo_data);
  for (const UndoSnapshot::Entry& entry : redo_data.entries()) {
    if (TileMapCelInterface* tilemap = _tilemap(entry.target.tilemap_cel)) {
      tilemap->deserialize_undo_data(entry.record, *undo_redo, false);
    }
  }
  for (const UndoSnapshot::Entry& entry : undo_data.entries()) {
    if (TileMapCelInterface* tilemap = _tilemap(entry.target.tilemap_cel)) {
      tilemap->deserialize_undo_data(entry.record, *undo_redo, true);
    }
  }
}

// Reads from the archive if there is one, else from the legacy stream; with neither, the pixels
// stay transparent. Damaged data does not stop the load: the cel is reported and an image of the
// project's size is still returned.
std::shared_ptr<ImageExtended> Project::_load_image_from_kvl(int frame_index, int layer_index,
                                                             ZipArchive* archive, BinaryReader* legacy) {
  QImage pixels(_size, get_image_format());
  pixels.fill(Qt::transparent);
  // Byte counts for a full canvas: at 64x64 with 32-bit pixels, 16384 for the pixels and 4096 for
  // the indices, which take one byte each.
  const qsizetype expected = qsizetype(_size.width()) * _size.height() * pixels.depth() / 8;
  const qsizetype index_expected = qsizetype(_size.width()) * _size.height();
  QByteArray indices;
  // One cel can have several complaints, and each is printed, but its position enters
  // unreadable_cels once. The list holds zero-based positions while the message counts from 1.
  auto complain = [&](const QString& what) {
    if (!unreadable_cels.contains(QPoint(frame_index, layer_index)))
      unreadable_cels.append(QPoint(frame_index, layer_index));
    qWarning().noquote()
        << QString("Cel %1 of layer %2: %3").arg(frame_index + 1).arg(layer_index + 1).arg(what);
  };
  if (archive) {
    const QString path = KvlFile::cel_entry(frame_index, layer_index);
    // Anything longer than the canvas could hold is damage: the reader never allocates more.
    const std::optional<QByteArray> bytes = archive->read_entry(path, expected);
    if (!bytes) {
      complain(
          QString("the pixels cannot be read (%1); the cel is left transparent.").arg(archive->error_text()));
    } else {
      if (bytes->size() != expected) complain("the pixels are cut short; the rest is left transparent.");
      _fill_rows(pixels, *bytes);
    }
    const QString indices_path = KvlFile::indices_entry(frame_index, layer_index);
    // A missing index entry is no damage and passes silently; just one that exists but cannot be
    // read is reported.
    if (archive->find(indices_path) >= 0) {
      if (std::optional<QByteArray> read = archive->read_entry(indices_path, index_expected)) {
        indices = *read;
      } else {
        complain(QString("the palette indices cannot be read (%1).").arg(archive->error_text()));
      }
    }
  } else if (legacy) {
    // Legacy pixels are 4 bytes each whatever the project's format, so they are filled into an
    // RGBA8888 image first and converted afterwards.
    const qsizetype legacy_bytes = qsizetype(_size.width()) * _size.height() * 4;
    const QByteArray bytes = legacy->read_bytes(qBound<qint64>(0, legacy->remaining(), legacy_bytes));
    if (bytes.size() != legacy_bytes) complain("the pixels are cut short; the rest is left transparent.");
    QImage legacy_pixels(_size, QImage::Format_RGBA8888);
    legacy_pixels.fill(Qt::transparent);
    _fill_rows(legacy_pixels, bytes);
    pixels = legacy_pixels.convertToFormat(get_image_format());
  }

  auto image = std::make_shared<ImageExtended>();
  image->is_indexed = is_indexed();
  // Indices count only in an indexed project. If they are missing or could not be read, the last
  // branch below rebuilds them from the pixels.
  const bool has_indices = is_indexed() && !indices.isEmpty();
  if (has_indices) {
    if (indices.size() != index_expected)
      complain("the palette indices are cut short; the rest is left empty.");
    QImage index_image(_size, QImage::Format_Grayscale8);
    index_image.fill(0);
    _fill_rows(index_image, indices);
    image->indices_image = index_image;
  }
  image->image = pixels;
  if (!is_indexed() || has_indices) {
    image->select_palette(QString(), true);
  } else {
    // An indexed cel saved without its indices: recolouring from empty indices would wipe it, so
    // the indices are derived from its pixels instead.
    image->resize_indices();
    image->select_palette(QString(), false);
    image->convert_rgb_to_indexed();
  }
  image->mark_changed();
  return image;
}
