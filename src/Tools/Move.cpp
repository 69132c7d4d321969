/*
 * Carries a drag as steps between snapped positions. _start_pos, set at the press, marks a running
 * drag, and moves and key events are ignored without it; _last_position is the base of the next
 * step. The steps go to the selection's transform, or else the total goes to the canvas preview,
 * and tile offsets noted at the press shift alongside. Release without a selection hands the total
 * to CelShift::apply, while cancel puts the tile offsets back.
 */
#include "Tools/Move.h"

#include <QVBoxLayout>
#include <cmath>

#include "Classes/Cels/BaseCel.h"
#include "Classes/Cels/TileMapCelInterface.h"
#include "Classes/Edits/PixelEdit.h"
#include "Classes/Frame.h"
#include "Classes/Grid.h"
#include "Classes/Layers/BaseLayer.h"
#include "Classes/Project.h"
#include "Classes/SelectionInterface.h"
#include "Platform/ShortcutManager.h"
#include "Services/Global.h"
#include "Services/GlobalEnums.h"
#include "Tools/BaseDrawTool.h"
#include "Tools/Engine/CelShift.h"
#include "UI/Canvas/Canvas.h"
#include "UI/Canvas/Measurements.h"

Move::Move(QWidget* parent) : BaseTool(parent) { column()->addStretch(); }

bool Move::_can_move() const {
  const Project* p = Tools::instance().project();
  if (!p || p->current_layer < 0 || p->current_layer >= p->layers.size()) return false;
  return CelShift::can_layer_get_moved(*p->layers[p->current_layer]);
}

QPoint Move::_snap(QPointF pos) const {
  const Project* p = Tools::instance().project();
  // The grid stays (0,0) unless the snap key is held and a first grid exists; with no drag started
  // the anchor is (0,0) too.
  QPoint grid;
  const auto& grids = Global::instance().grids;
  if (_snap_to_grid && !grids.isEmpty() && grids.first()) grid = grids.first()->grid_size();
  return CelShift::snap_position(pos, _start_pos.value_or(QPoint()),
                                 BaseDrawTool::is_held("transform_snap_axis"), grid, p && p->has_selection);
}

SelectionInterface* Move::_transform_target() const {
  const Project* p = Tools::instance().project();
  if (!p || !p->has_selection) return nullptr;
  return Global::instance().selection;
}

void Move::_measure(int mode) {
  Canvas* canvas = Tools::instance().canvas();
  if (!canvas) return;
  if (canvas->measurements) canvas->measurements->update_measurement(GlobalEnums::MeasurementMode(mode));
  canvas->queue_redraw();
}

void Move::draw_start(QPoint pos, const ToolInput& input) {
  BaseTool::draw_start(pos, input);
  if (!_can_move()) return;
  _start_pos = pos;
  _last_position = pos;
  if (Tools::instance().is_placing_tiles()) {
    // Placed tiles move with the cels and their grids, never through a selection.
    Project* project = Tools::instance().project();
    SelectionInterface* s = Global::instance().selection;
    if (project->has_selection && s) {
      s->clear_selection(true);
      project->selection_map_changed();
    }
    _take_tile_offsets();
  } else if (SelectionInterface* s = _transform_target()) {
    s->begin_transform();
  }
  _measure(GlobalEnums::MOVE);
}

void Move::draw_move(QPoint pos, const ToolInput& input) {
  BaseTool::draw_move(pos, input);
  if (!_can_move() || !_start_pos) return;
  const QPoint p = _snap(pos);
  const Project* project = Tools::instance().project();
  // Offsets and transform add up steps, while the preview is replaced by the total: with start
  // (10,10), last (14,10) and p (17,12) the step is (3,2) and the preview (7,2).
  _shift_tile_offsets(p - _last_position);
  if (project && project->has_selection) {
    if (SelectionInterface* s = _transform_target()) s->move_transform(QPointF(p - _last_position));
  } else if (Canvas* canvas = Tools::instance().canvas()) {
    canvas->move_preview_location = p - *_start_pos;
    canvas->sprite_changed_this_frame = true;
  }
  _last_position = p;
  _measure(GlobalEnums::MOVE);
}

void Move::draw_end(QPoint pos, const ToolInput& input) {
  if (!_can_move()) {
    BaseTool::draw_end(pos, input);
    return;
  }
  Project* project = Tools::instance().project();
  if (_start_pos && project) {
    const QPoint p = _snap(pos);
    // With a selection the transform stays open; its confirm records the step.
    _shift_tile_offsets(p - _last_position);
    if (!project->has_selection) {
      // The step starts from the offsets the drag began with and ends with the new ones; the
      // place-only cels are drawn again from their cells on both sides.
      QList<TileOffset> moved = _tile_offsets;
      // The live offsets already include the last step here; they are noted, then rolled back so
      // that apply starts from the old state. A grid dragged from (0,0) to (16,8) gives now (16,8)
      // and before (0,0).
      QList<QPoint> now;
      for (const TileOffset& t : moved) now.append(dynamic_cast<TileMapCelInterface*>(t.cel.get())->offset());
      _restore_tile_offsets();
      // moved is captured by value, so the step's functions keep the cels alive through their
      // shared pointers after _tile_offsets is cleared.
      const auto set_offsets = [moved](const QList<QPoint>& offsets) {
        for (int i = 0; i < moved.size(); ++i) {
          auto* tiles = dynamic_cast<TileMapCelInterface*>(moved[i].cel.get());
          tiles->change_offset(offsets[i]);
          tiles->re_order_tilemap();
        }
      };
      QList<QPoint> before;
      for (const TileOffset& t : moved) before.append(t.previous);
      CelShift::apply(*project, p - *_start_pos, animation_playing, [&](PixelEdit& edit) {
        if (moved.isEmpty()) return;
        // Inside apply's callback the new offsets go back on; the step then holds one function
        // that sets them and one that sets the old.
        for (int i = 0; i < moved.size(); ++i)
          dynamic_cast<TileMapCelInterface*>(moved[i].cel.get())->change_offset(now[i]);
        edit.add_step([set_offsets, now] { set_offsets(now); },
                      [set_offsets, before] { set_offsets(before); }, false);
      });
    }
    _tile_offsets.clear();
  }
  _reset();
  BaseTool::draw_end(pos, input);
}

void Move::cancel_tool() {
  BaseTool::cancel_tool();
  // The offsets must go back before the list that remembers them is cleared.
  _restore_tile_offsets();
  _tile_offsets.clear();
  _reset();
}

void Move::_take_tile_offsets() {
  _tile_offsets.clear();
  const Project* p = Tools::instance().project();
  if (!p) return;
  // Each entry pairs a frame (x) with a layer (y); indices outside the project are skipped.
  for (const QPoint& fl : p->selected_cels) {
    if (fl.x() < 0 || fl.x() >= p->frames.size() || fl.y() < 0 || fl.y() >= p->frames[fl.x()]->cels.size())
      continue;
    const std::shared_ptr<BaseCel>& cel = p->frames[fl.x()]->cels[fl.y()];
    auto* tiles = dynamic_cast<TileMapCelInterface*>(cel.get());
    if (!tiles || !CelShift::can_layer_get_moved(*p->layers[fl.y()])) continue;
    // One cel may stand in several selected frames. Listed twice, it would be shifted twice per
    // step, so a drag of 4 would move its grid 8.
    bool known = false;
    for (const TileOffset& t : _tile_offsets) known = known || t.cel == cel;
    if (!known) _tile_offsets.append({cel, tiles->offset()});
  }
}

void Move::_shift_tile_offsets(QPoint delta) {
  if (delta.isNull()) return;
  for (const TileOffset& t : _tile_offsets) {
    // The cast needs no null test, as _take_tile_offsets lists only cels that passed it.
    auto* tiles = dynamic_cast<TileMapCelInterface*>(t.cel.get());
    tiles->change_offset(tiles->offset() + delta);
  }
}

// Sets the noted offsets outright instead of subtracting steps, so the number of shifts made does
// not matter.
void Move::_restore_tile_offsets() {
  for (const TileOffset& t : _tile_offsets)
    dynamic_cast<TileMapCelInterface*>(t.cel.get())->change_offset(t.previous);
}

void Move::_reset() {
  if (Canvas* canvas = Tools::instance().canvas()) {
    // Tested before the location is zeroed, since afterwards nothing would tell whether a preview
    // was showing.
    if (canvas->move_preview_location != QPoint()) canvas->sprite_changed_this_frame = true;
    canvas->move_preview_location = QPoint();
  }
  _start_pos.reset();
  _snap_to_grid = false;
  _measure(GlobalEnums::NONE);
}

void Move::input(QEvent* event) {
  ShortcutManager* m = Global::instance().shortcuts;
  if (!m || !_start_pos) return;
  if (m->is_action_pressed(QStringLiteral("transform_snap_grid"), event)) {
    _snap_to_grid = true;
    const auto& grids = Global::instance().grids;
    if (!grids.isEmpty() && grids.first()) {
      const QPoint g = grids.first()->grid_size();
      // The guard keeps a zero grid size out of the division. With an 8 by 8 grid, (13,7) becomes
      // (16,8), and the next step is measured from there.
      if (g.x() > 0 && g.y() > 0)
        _last_position = QPoint(int(std::round(double(_last_position.x()) / g.x()) * g.x()),
                                int(std::round(double(_last_position.y()) / g.y()) * g.y()));
    }
  } else if (m->is_action_released(QStringLiteral("transform_snap_grid"), event)) {
    _snap_to_grid = false;
  }
}
