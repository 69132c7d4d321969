/*
 * Fills the selected cels by flooding from a point, by replacing one colour, or over the whole
 * selection. A press runs prepare(), then fill() as often as needed, then commit() or cancel();
 * the snapshot from prepare() is what commit() hands to the undo edit and what cancel() restores.
 * The three fills share _targets() for the images, _drawable_mask() for the permitted pixels and
 * _changed() for the bookkeeping. _dirty is emptied whenever the caller takes it, while
 * _stroke_rect grows over the whole press for commit().
 */
#include "Tools/Engine/BucketFill.h"

#include <QSet>
#include <algorithm>

#include "Classes/Cels/CelTileMap.h"
#include "Classes/Cels/PixelCel.h"
#include "Classes/Cels/TileMapCelInterface.h"
#include "Classes/Edits/PixelEdit.h"
#include "Classes/Frame.h"
#include "Classes/ImageExtended.h"
#include "Classes/Layers/BaseLayer.h"
#include "Classes/Project.h"
#include "Classes/SelectionMap.h"
#include "Platform/UndoRedo.h"
#include "Services/Model/DrawingAlgos.h"
#include "Tools/Engine/FillPrograms.h"
#include "Tools/Engine/FloodFill.h"
#include "Tools/Engine/SelectedCels.h"
#include "Tools/Engine/ToolsState.h"

namespace {

bool has_visible_pixel(const QImage& image) {
  // In any other format a non-null image counts as visible, which sends fill_in_area() down the
  // flood path instead of the shortcut for empty images.
  if (image.format() != QImage::Format_RGBA8888) return !image.isNull();
  for (int y = 0; y < image.height(); ++y) {
    const uint8_t* row = image.constScanLine(y);
    for (int x = 0; x < image.width(); ++x)
      if (row[4 * x + 3]) return true;
  }
  return false;
}

// The fills paint colours, so an indexed image needs its indices derived again from the new
// pixels.
void reindex(ImageExtended& image) {
  if (image.is_indexed) image.convert_rgb_to_indexed();
}

}  // namespace

QList<BucketFill::Target> BucketFill::_targets() const {
  QList<Target> out;
  if (!project) return out;
  for (const SelectedCels::Entry& entry :
       SelectedCels::distinct_images(*project, &BaseLayer::can_layer_get_drawn)) {
    const auto image = entry.cel->get_image();
    if (!image->image.isNull()) out.append({entry.cel, image, entry.frame});
  }
  return out;
}

QList<std::shared_ptr<BaseCel>> BucketFill::_undo_cels() const {
  if (!project) return {};
  return SelectedCels::undo_cels(*project, animation_playing);
}

QImage BucketFill::_drawable_mask() const {
  if (!project || !project->has_selection || !project->selection_map) return QImage();
  // The mask may reach past the canvas while a selection moves: cut it to the canvas first.
  QImage mask =
      project->selection_map->return_cropped_copy(project->selection_offset(), project->size()).image();
  if (mask.size() != project->size()) return QImage(project->size(), QImage::Format_Grayscale8);
  if (project->tiles.mode != Tiles::NONE) {
    for (int y = 0; y < mask.height(); ++y) {
      uint8_t* row = mask.scanLine(y);
      for (int x = 0; x < mask.width(); ++x)
        if (row[x] && !project->tiles.has_point(QPoint(x, y))) row[x] = 0;
    }
  }
  return mask;
}

QImage BucketFill::_pattern_image() const {
  // The fill programs paint any pattern they are given: a colour fill hands them none.
  return _with_pattern() ? pattern->image.convertToFormat(QImage::Format_RGBA8888) : QImage();
}

bool BucketFill::_pattern_empty() const {
  return pattern && (pattern->image.width() <= 0 || pattern->image.height() <= 0);
}

void BucketFill::_changed(ImageExtended& image, const QRect& rect) {
  reindex(image);
  image.mark_changed();
  _dirty |= rect;
  _stroke_rect |= rect;
}

QRect BucketFill::take_dirty_rect() {
  const QRect r = _dirty;
  _dirty = QRect();
  return r;
}

void BucketFill::prepare(QPoint pos) {
  Q_UNUSED(pos);
  _before = UndoSnapshot();
  _samples.clear();
  _stroke_rect = QRect();
  _dirty = QRect();
  _prepared = project != nullptr;
  if (!project) return;
  _cels = _undo_cels();
  // Has to happen before the first fill, because this snapshot defines the state of the press for
  // both commit() and cancel().
  project->serialize_cel_undo_data(_cels, _before);
  if (fill_merged_area && fill_area == AREA) {
    // The composites are made once per press, so later fills of the same press still sample the
    // picture as it was at the start and not their own paint. Targets in the same frame share one
    // composite.
    for (const Target& t : _targets()) {
      if (_samples.contains(t.frame)) continue;
      QImage sample(project->size(), QImage::Format_RGBA8888);
      sample.fill(0);
      DrawingAlgos::blend_layers(sample, project->frames[t.frame].get(), QPoint(), project);
      _samples.insert(t.frame, sample);
    }
  }
}

bool BucketFill::placing_tiles() const {
  return project && TileMapCelInterface::placing_tiles && !project->frames.isEmpty() &&
         !project->layers.isEmpty() && std::dynamic_pointer_cast<CelTileMap>(project->get_current_cel());
}

void BucketFill::fill(QPoint pos) {
  if (!project) return;
  // A SELECTION fill is let through and reaches fill_in_selection() even while tiles are being
  // placed.
  if (fill_area != SELECTION && placing_tiles()) {
    // Painting pixels into placed tiles would change their tileset.
    if (tile_fill) tile_fill(*project, pos, fill_area);
    return;
  }
  switch (fill_area) {
    case AREA: {
      fill_in_area(pos);
      if (tools) {
        for (const QPoint& m : tools->get_mirrored_positions(pos, *project)) {
          // The caller has checked only pos itself, so each mirrored point is tested here.
          if (project->can_pixel_get_drawn(m)) fill_in_area(m);
        }
      }
      break;
    }
    case COLORS:
      fill_in_color(pos);
      break;
    case SELECTION:
      fill_in_selection();
      break;
    default:
      break;
  }
}

void BucketFill::fill_in_area(QPoint pos) {
  const bool locked = project->has_selection && project->selection_map;
  // The lock spans the whole method and is released on its last line. The loop therefore leaves a
  // target with continue or break; a return inside it would keep the rectangle locked.
  if (locked) project->selection_map->lock_selection_rect(project->selection_offset(), true);
  const QRect canvas(QPoint(0, 0), project->size());
  int first_row = 0, last_row = canvas.height() - 1;
  if (locked) {
    const QRect r = project->selection_map->get_selection_rect(project->selection_offset()) & canvas;
    // When selection and canvas do not overlap, rows 1 to 0 form a range without rows, so the
    // flood has nothing to visit.
    first_row = r.isEmpty() ? 1 : r.top();
    last_row = r.isEmpty() ? 0 : r.bottom();
  }
  const QImage mask = _drawable_mask();
  const QImage pattern_image = _pattern_image();
  for (const Target& t : _targets()) {
    ImageExtended& image = *t.image;
    if (!image.image.rect().contains(pos)) continue;
    if (tools && tools->check_alpha_lock(image, pos)) continue;
    // In merged mode the composite decides which pixels are similar, while the paint still goes
    // into the cel's own image. Otherwise this refers to the very image being painted, so the runs
    // must be complete before painting starts.
    const QImage& sample = fill_merged_area && _samples.contains(t.frame) ? _samples[t.frame] : image.image;
    if (!sample.rect().contains(pos)) continue;
    const uint8_t* sp = sample.constScanLine(pos.y()) + 4 * pos.x();
    const Color source = Color::from_rgba8(sp[0], sp[1], sp[2], sp[3]);
    if (!_with_pattern()) {
      // The start pixel already has the fill colour, so this target is left alone; the others
      // still get their turn.
      if (color.is_equal_approx(source)) continue;
      // Merged mode has to flood even an empty image, because the region's outline comes from the
      // composite.
      if (!fill_merged_area && !has_visible_pixel(image.image)) {
        // An empty image needs no flood: the whole selection (or image) is one region.
        FillPrograms::color_fill(image.image, mask, color);
        _changed(image, canvas);
        continue;
      }
    } else if (_pattern_empty()) {
      // The pattern is the same for every target, so an empty one ends the loop; break still
      // reaches the unlocking below.
      break;
    }
    const uint8_t source8[4] = {sp[0], sp[1], sp[2], sp[3]};
    const auto runs = FloodFill::flood(sample, pos, FloodFill::Similarity(source8, tolerance), first_row,
                                       last_row, mask.isNull() ? nullptr : &mask);
    if (runs.isEmpty()) continue;
    QRect bounds;
    // Both ends of a run are inclusive: left 2 and right 5 cover 5 - 2 + 1 = 4 pixels.
    for (const auto& r : runs) bounds |= QRect(r.left, r.y, r.right - r.left + 1, 1);
    if (_with_pattern())
      FloodFill::paint_pattern(image.image, runs, pattern_image, offset);
    else
      FloodFill::paint_color(image.image, runs, color);
    _changed(image, bounds);
  }
  if (locked) project->selection_map->lock_selection_rect(project->selection_offset(), false);
}

// Reads the colour to replace from the current cel alone, then replaces it in each target. Nothing
// happens when the current cel is not a pixel cel or pos lies outside its image.
void BucketFill::fill_in_color(QPoint pos) {
  std::shared_ptr<BaseCel> current = project->get_current_cel();
  auto* current_pixel = dynamic_cast<PixelCel*>(current.get());
  if (!current_pixel || !current_pixel->image() || !current_pixel->image()->image.rect().contains(pos))
    return;
  // The conversion guarantees four bytes per pixel for the read below. The colour is read before
  // the loop, so painting the current cel cannot change what the later targets look for.
  const QImage source_image = current_pixel->image()->image.convertToFormat(QImage::Format_RGBA8888);
  const uint8_t* sp = source_image.constScanLine(pos.y()) + 4 * pos.x();
  const Color source = Color::from_rgba8(sp[0], sp[1], sp[2], sp[3]);
  const QImage mask = _drawable_mask();
  const QImage pattern_image = _pattern_image();
  const QRect canvas(QPoint(0, 0), project->size());
  for (const Target& t : _targets()) {
    ImageExtended& image = *t.image;
    if (tools && tools->check_alpha_lock(image, pos)) continue;
    if (!_with_pattern()) {
      if (color.is_equal_approx(source)) continue;
    } else if (_pattern_empty()) {
      break;
    }
    // The mask and the reported rectangle are canvas-sized, so an image of another size is passed
    // over.
    if (image.size() != project->size()) continue;
    FillPrograms::color_replace(image.image, mask, source, color, tolerance, pattern_image, offset);
    _changed(image, canvas);
  }
}

void BucketFill::fill_in_selection() {
  if (_with_pattern() && _pattern_empty()) return;
  const QImage mask = _drawable_mask();
  const QImage pattern_image = _pattern_image();
  const QRect canvas(QPoint(0, 0), project->size());
  for (const Target& t : _targets()) {
    ImageExtended& image = *t.image;
    if (image.size() != project->size()) continue;
    if (_with_pattern())
      FillPrograms::pattern_fill(image.image, mask, pattern_image, offset);
    else
      FillPrograms::color_fill(image.image, mask, color);
    _changed(image, canvas);
  }
}

bool BucketFill::commit() {
  if (!_prepared || !project) return false;
  _samples.clear();
  PixelEdit edit(*project, QStringLiteral("Draw"), _cels, _before);
  if (TileMapCelInterface::placing_tiles) edit.set_tile_editing_mode(TileMapCelInterface::STACK);
  // A press that painted nothing adds no rectangle but still goes on to commit the edit.
  if (!_stroke_rect.isEmpty()) edit.add_changed_rect(_stroke_rect);
  const bool ok = edit.commit();
  // The state is cleared whether or not the edit was recorded, so a second commit() returns false
  // and each press needs its own prepare().
  _before = UndoSnapshot();
  _cels.clear();
  _prepared = false;
  return ok;
}

void BucketFill::cancel() {
  if (!_prepared) return;
  // The restored area joins _dirty, so the next take_dirty_rect() also covers the pixels that went
  // back.
  _dirty |= _before.restore_cels();
  _samples.clear();
  _before = UndoSnapshot();
  _cels.clear();
  _prepared = false;
}
