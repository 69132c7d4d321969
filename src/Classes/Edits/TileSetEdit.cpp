/*
 * Records a tileset and the cells of the tilemap cels using it as one state, taken when the edit
 * is built and again after the change. On commit the pending steps are run first, unless
 * take_after() was called, and the history then receives restores of the two states in place of
 * the steps. Without history the steps are simply run. The announcer refreshes the collected cels
 * wherever they sit at that moment.
 */
#include "Classes/Edits/TileSetEdit.h"

#include <QSet>

#include "Classes/Cels/BaseCel.h"
#include "Classes/Cels/TileMapCelInterface.h"
#include "Classes/Frame.h"
#include "Classes/Project.h"
#include "Classes/TileSetCustom.h"

TileSetEdit::TileSetEdit(Project& project, const QString& name, std::shared_ptr<TileSetCustom> tileset)
    : Edit(project, name), _tileset(std::move(tileset)) {
  QSet<const BaseCel*> seen;
  for (const auto& frame : project.frames) {
    for (const auto& cel : frame->cels) {
      auto* tiles = dynamic_cast<TileMapCelInterface*>(cel.get());
      // With no tileset nothing is collected. A linked cel appears in several frames but is kept
      // once, so its cells are not recorded twice.
      if (!tiles || !_tileset || tiles->get_tileset() != _tileset.get() || seen.contains(cel.get())) continue;
      seen.insert(cel.get());
      _cels.append(cel);
    }
  }
  _before = _take();
}

TileSetEdit::State TileSetEdit::_take() const {
  State state;
  if (_tileset) state.tileset = _tileset->serialize_undo_data();
  // Cells are stored in the order of _cels, so cells[i] belongs to _cels[i]. The cast cannot give
  // null, as the constructor admitted tilemap cels alone.
  for (const auto& cel : _cels)
    state.cells.append(dynamic_cast<TileMapCelInterface*>(cel.get())->serialize_undo_data(true));
  return state;
}

void TileSetEdit::add_step(std::function<void()> do_step, std::function<void()> undo_step) {
  _do.push_back(std::move(do_step));
  _undo.push_back(std::move(undo_step));
}

// Setting the flag also keeps _add_steps() from running the steps, so the change must be complete
// by this call.
void TileSetEdit::take_after() {
  _after = _take();
  _after_taken = true;
}

void TileSetEdit::_add_steps(UndoRedo& history) {
  // The steps run once now, so that the "after" state is what they made.
  if (!_after_taken) {
    for (const auto& step : _do) step();
    take_after();
  }
  const std::shared_ptr<TileSetCustom> set = _tileset;
  // The cells first, then the tiles: the tileset's restore tells its views, which then find the
  // cells that go with the tiles.
  for (int i = 0; i < _cels.size(); ++i)
    dynamic_cast<TileMapCelInterface*>(_cels[i].get())
        ->deserialize_undo_data(_after.cells[i], history, false);
  // Copied into locals so that the closures own their data and do not depend on this edit staying
  // alive.
  const QVariantMap after = _after.tileset, before = _before.tileset;
  if (set) history.add_do_method([set, after] { set->deserialize_undo_data(after); });
  for (int i = 0; i < _cels.size(); ++i)
    dynamic_cast<TileMapCelInterface*>(_cels[i].get())
        ->deserialize_undo_data(_before.cells[i], history, true);
  if (set) history.add_undo_method([set, before] { set->deserialize_undo_data(before); });
  _do.clear();
  _undo.clear();
}

void TileSetEdit::_apply() {
  for (const auto& step : _do) step();
  _do.clear();
  _undo.clear();
}

std::function<void()> TileSetEdit::_announcer() {
  Project* p = &project();
  QSet<const BaseCel*> cels;
  for (const auto& cel : _cels) cels.insert(cel.get());
  return [p, cels] {
    QList<int> frames, layers;
    QSet<int> layer_set;
    // A cel linked into frames 1 and 4 is refreshed at both positions and yields frames 1, 4,
    // while its layer is listed once.
    for (int f = 0; f < p->frames.size(); ++f) {
      bool in_frame = false;
      const auto& row = p->frames[f]->cels;
      for (int l = 0; l < row.size(); ++l) {
        if (!row[l] || !cels.contains(row[l].get())) continue;
        row[l]->update_texture();
        in_frame = true;
        if (!layer_set.contains(l)) {
          layer_set.insert(l);
          layers.append(l);
        }
      }
      if (in_frame) frames.append(f);
    }
    emit p->cels_changed(frames, layers, QRect());
  };
}
