/*
 * Mirrors cel pixels, and with an active selection also the selection mask, as one undoable step.
 * commit_action flips a single image and leaves the mask alone, so that further images can still
 * be cut with the unflipped mask. _commit_undo then flips the mask once, updates the tilemaps,
 * takes the second snapshot and commits the edit. _outline_offsets carries the selection offset
 * from each snapshot to _commit_undo, where the order of reading and snapshotting matters.
 */
#include "UI/Dialogs/ImageEffects/FlipImageDialog.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QSet>
#include <algorithm>
#include <thread>
#include <vector>

#include "Classes/Cels/TileMapCelInterface.h"
#include "Classes/Edits/PixelEdit.h"
#include "Classes/Layers/LayerTileMap.h"
#include "Classes/Project.h"
#include "Classes/SelectionMap.h"
#include "Platform/ImageOps.h"
#include "Services/Global.h"

FlipImageDialog::FlipImageDialog(QWidget* parent) : ImageEffect(parent) {
  setObjectName(QStringLiteral("FlipImageDialog"));
  setWindowTitle(tr("Mirror Image"));
  auto* options = new QWidget(this);
  auto* row = new QHBoxLayout(options);
  row->setContentsMargins(0, 0, 0, 0);
  _horizontal = new QCheckBox(tr("Horizontal"), options);
  _horizontal->setObjectName(QStringLiteral("FlipHorizontal"));
  _horizontal->setChecked(true);
  _vertical = new QCheckBox(tr("Vertical"), options);
  _vertical->setObjectName(QStringLiteral("FlipVertical"));
  row->addWidget(_horizontal);
  row->addWidget(_vertical);
  row->addStretch(1);
  for (QCheckBox* box : {_horizontal, _vertical})
    connect(box, &QCheckBox::toggled, this, [this] { update_preview(); });
  build_layout(options, false);
}

// Needs a selection in the project and a ticked checkbox. A null project or a missing checkbox
// counts as no selection, so the whole image is flipped.
bool FlipImageDialog::_uses_selection(const Project* project) const {
  return project && project->has_selection && project->selection_map && selection_checkbox &&
         selection_checkbox->isChecked();
}

void FlipImageDialog::flip_image(QImage& image, bool horizontal, bool vertical, const QImage* mask,
                                 const QRect& rect) {
  if (!horizontal && !vertical) return;
  if (!mask) {
    if (horizontal) image = ImageOps::flip_x(image);
    if (vertical) image = ImageOps::flip_y(image);
    return;
  }
  // The loop below handles a pixel as one 32-bit word and the mask as one byte per pixel with the
  // same coordinates. An empty rectangle, another image format or a mask of another size leaves
  // the image unchanged.
  if (rect.isEmpty() || image.format() != QImage::Format_RGBA8888 || mask->size() != image.size()) return;
  // One pass takes the selected pixels out of the image straight into their mirrored places in a
  // rectangle-sized layer (what lies past the image stays transparent); the layer is then
  // blended back over what is left.
  const QRect inside = rect & image.rect();
  // Every pixel of the layer is written below; only the part past the image needs clearing.
  QImage region = inside == rect ? QImage(rect.size(), QImage::Format_RGBA8888)
                                 : ImageOps::create(rect.width(), rect.height());
  // If the layer could not be allocated, the image stays as it was, because no pixel has been
  // taken out yet.
  if (region.isNull()) return;
  const int w = rect.width(), h = rect.height();
  const auto rows = [&](int y0, int y1) {
    for (int y = y0; y < y1; ++y) {
      const uchar* m = mask->constScanLine(y);
      auto* src = reinterpret_cast<quint32*>(image.scanLine(y));
      const int ry = y - rect.y();
      // Rows and columns mirror inside the rectangle, not the image. With rect.x() = 10 and w = 4,
      // a pixel at x = 10 has rx = 0 and goes to column 3, and one at x = 12 goes to column 1.
      auto* dst = reinterpret_cast<quint32*>(region.scanLine(vertical ? h - 1 - ry : ry));
      for (int x = inside.left(); x <= inside.right(); ++x) {
        const int rx = x - rect.x();
        quint32& out = dst[horizontal ? w - 1 - rx : rx];
        // Any nonzero mask value counts as selected. The source pixel is cleared so that the
        // original does not remain beside its mirrored copy.
        if (m[x]) {
          out = src[x];
          src[x] = 0;
        } else {
          // The layer may have been created uninitialised, so unselected places must be written as
          // transparent too.
          out = 0;
        }
      }
    }
  };
  // hardware_concurrency() may return 0 when the count is unknown; the clamp turns that into 1.
  const int threads = std::clamp(int(std::thread::hardware_concurrency()), 1, 8);
  const int count = inside.height();
  // Areas below 65536 pixels, such as 255 x 255, are done on the calling thread; 256 x 256 is the
  // first square that is split.
  if (threads == 1 || qint64(count) * inside.width() < 65536) {
    rows(inside.top(), inside.bottom() + 1);
  } else {
    std::vector<std::thread> workers;
    for (int t = 0; t < threads; ++t) {
      // Multiplying before dividing makes the bands meet without gap or overlap and spreads the
      // remainder. With 100 rows and 8 threads the first band takes rows 0 to 11 and the second 12
      // to 24, counted from inside.top().
      const int y0 = inside.top() + count * t / threads, y1 = inside.top() + count * (t + 1) / threads;
      workers.emplace_back(rows, y0, y1);
    }
    for (std::thread& worker : workers) worker.join();
  }
  // Blending instead of copying lets the layer's transparent pixels keep the unselected content
  // inside the rectangle.
  ImageOps::blend_rect(image, region, region.rect(), rect.topLeft());
}

void FlipImageDialog::flip_selection(SelectionMap& map, bool horizontal, bool vertical) {
  const QRect used = map.get_used_rect();
  if (used.isEmpty() || (!horizontal && !vertical)) return;
  QImage mask = map.image();
  // copy() makes a separate image, so the region survives the clearing of the mask below. It goes
  // back at the same top left corner, so the used rectangle keeps its place and size.
  QImage region = mask.copy(used);
  if (horizontal) region = ImageOps::flip_x(region);
  if (vertical) region = ImageOps::flip_y(region);
  mask.fill(0);
  ImageOps::blit_rect(mask, region, region.rect(), used.topLeft());
  map.set_image(mask);
}

bool FlipImageDialog::commit_action(ImageExtended& image, Project* project) {
  // If there is no current project either, _uses_selection is false and the whole image is
  // flipped.
  if (!project) project = Global::instance().current_project();
  const bool horizontal = _horizontal->isChecked();
  const bool vertical = _vertical->isChecked();
  if (_uses_selection(project)) {
    // Mask and rectangle in canvas coordinates, so both mirror about the same rectangle even
    // when the selection reaches past the canvas.
    const QPoint offset = project->selection_offset();
    const QImage mask = project->selection_map->return_cropped_copy(offset, image.size()).image();
    const QRect rect = project->selection_map->get_selection_rect(offset);
    if (image.image.format() != QImage::Format_RGBA8888)
      image.image = image.image.convertToFormat(QImage::Format_RGBA8888);
    flip_image(image.image, horizontal, vertical, &mask, rect);
  } else {
    flip_image(image.image, horizontal, vertical);
  }
  image.convert_rgb_to_indexed();
  // The whole image is marked as changed, even when only selected pixels moved.
  image.mark_changed(image.image.rect());
  return true;
}

UndoSnapshot FlipImageDialog::_get_undo_data(Project* project) {
  UndoSnapshot data = ImageEffect::_get_undo_data(project);
  // Each call replaces the project's entry, and _commit_undo calls this again for the state after
  // the flip. Removing first ensures that no offset from an earlier snapshot remains when the
  // selection is not used now.
  _outline_offsets.remove(project);
  if (_uses_selection(project)) {
    data.add_selection_map(project->selection_map);
    _outline_offsets.insert(project, project->selection_offset());
  }
  return data;
}

void FlipImageDialog::_commit_undo(const QString& action, const UndoSnapshot& undo_data, Project* project) {
  // The offset from before the flip must be read here, because _get_undo_data below overwrites the
  // entry.
  const bool had_offset = _outline_offsets.contains(project);
  const QPoint offset_before = _outline_offsets.value(project);
  // 1. The outline follows the flipped content.
  UndoSnapshot::Target mask_target;
  mask_target.selection = project->selection_map;
  // The mask is flipped only if the before-snapshot holds it; otherwise the step would have no
  // earlier mask to go back to.
  if (_uses_selection(project) && undo_data.contains(mask_target))
    flip_selection(*project->selection_map, _horizontal->isChecked(), _vertical->isChecked());
  // 2. Tilemap cels take their tiles from the new pixels; a manual mode counts as automatic here.
  TileMapCelInterface::TileEditingMode mode = TileMapCelInterface::tile_editing_mode;
  if (mode == TileMapCelInterface::MANUAL) mode = TileMapCelInterface::AUTO;
  const QList<TileSetCustom*> tilesets = project->update_tilemaps(undo_data, mode);
  // 3. The after-snapshot, with the flipped mask.
  const UndoSnapshot redo_data = _get_undo_data(project);
  // value() gives a default point for a missing entry, so the offset step is added only if both
  // snapshots recorded an offset.
  const bool has_offset = had_offset && _outline_offsets.contains(project);
  const QPoint offset_after = _outline_offsets.value(project);
  // 5. Tilemap layers that share a used tileset are rebuilt on both sides.
  QList<int> tilemap_layers;
  for (int l = 0; l < project->layers.size(); ++l) {
    auto* layer = dynamic_cast<LayerTileMap*>(project->layers[l].get());
    // Layers that are not tilemaps get -1 and are passed over, as are indexes outside the tileset
    // list.
    const int t = layer ? layer->tileset_index() : -1;
    if (t >= 0 && t < project->tilesets.size() && tilesets.contains(project->tilesets[t].get()))
      tilemap_layers << l;
  }
  auto edit = PixelEdit::from_snapshots(*project, action, undo_data, redo_data);
  Project* p = project;
  if (has_offset) {
    // The first function sets the offset from after the flip, the second the one from before. Both
    // hold a raw project pointer, so the project must outlive the edit.
    edit->add_step(
        [p, offset_after] {
          p->set_selection_offset(offset_after);
          p->selection_map_changed();
        },
        [p, offset_before] {
          p->set_selection_offset(offset_before);
          p->selection_map_changed();
        },
        false);
  }
  if (!tilemap_layers.isEmpty()) {
    // All frames are listed, since a changed tileset can show in cels that were not flipped
    // themselves.
    QList<int> frames;
    for (int f = 0; f < project->frames.size(); ++f) frames << f;
    edit->add_step(
        [p, frames, tilemap_layers] { PixelEdit::announce_cels(*p, frames, tilemap_layers, false); },
        [p, frames, tilemap_layers] { PixelEdit::announce_cels(*p, frames, tilemap_layers, true); }, false);
  }
  edit->commit();
}
