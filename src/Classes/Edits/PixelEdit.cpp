/*
 * Records a pixel change as two snapshots and turns them into history steps: images go through
 * CelImagePacker, tilemap cells through the restore of the cels themselves. Unless both snapshots
 * were prepared, the second is taken while the steps are being added. The announcer keeps the
 * identities found in both snapshots and looks up their positions anew each time it runs. The two
 * static announcers take positions instead and serve steps that were bound elsewhere.
 */
#include "Classes/Edits/PixelEdit.h"

#include <QDebug>
#include <QSet>

#include "Classes/Cels/PixelCel.h"
#include "Classes/Edits/CelImagePacker.h"
#include "Classes/Frame.h"
#include "Classes/ImageExtended.h"
#include "Classes/Project.h"
#include "Classes/SelectionMap.h"
#include "Platform/UndoRedo.h"

// The tile mode is fixed here, so switching the tilemap tools between building and committing does
// not alter how the cells are re-derived.
PixelEdit::PixelEdit(Project& project, const QString& name, const QList<std::shared_ptr<BaseCel>>& cels)
    : Edit(project, name), _cels(cels), _tile_mode(TileMapCelInterface::tile_editing_mode) {
  project.serialize_cel_undo_data(_cels, _before);
}

PixelEdit::PixelEdit(Project& project, const QString& name, const QList<std::shared_ptr<BaseCel>>& cels,
                     const UndoSnapshot& before)
    : Edit(project, name), _cels(cels), _before(before), _tile_mode(TileMapCelInterface::tile_editing_mode) {}

// The cel list stays empty because a prepared edit serializes nothing at commit; the entries of
// the two snapshots name all it touches.
std::unique_ptr<PixelEdit> PixelEdit::from_snapshots(Project& project, const QString& name,
                                                     const UndoSnapshot& before, const UndoSnapshot& after) {
  auto edit = std::make_unique<PixelEdit>(project, name, QList<std::shared_ptr<BaseCel>>{}, before);
  edit->_after = after;
  edit->_prepared = true;
  return edit;
}

void PixelEdit::add_step(std::function<void()> do_step, std::function<void()> undo_step, bool before_pixels) {
  (before_pixels ? _pre_do : _post_do).push_back(std::move(do_step));
  (before_pixels ? _pre_undo : _post_undo).push_back(std::move(undo_step));
}

void PixelEdit::include_selection() {
  // A repeated call must not add the mask again, as it may have changed since the first one.
  if (_selection || !project().selection_map) return;
  _selection = true;
  _before.add_selection_map(project().selection_map);
}

void PixelEdit::_add_steps(UndoRedo& history) {
  Project& p = project();
  if (!_prepared) {
    // Runs before the snapshot below, so that the recorded cells match the edited pixels.
    p.update_tilemaps(_before, _tile_mode);
    p.serialize_cel_undo_data(_cels, _after);
    if (_selection) _after.add_selection_map(p.selection_map);
  }
  for (auto& step : _pre_do) history.add_do_method(std::move(step));
  // A prepared edit passes false here: its images still hold the old pixels, so the first do has
  // to write them.
  CelImagePacker::add_steps(history, _after, _before, !_prepared);
  // Entries without a tilemap cel give a null cast and are passed over. The last argument picks
  // the side: false adds do steps, true in the next loop adds undo steps.
  for (const UndoSnapshot::Entry& entry : _after.entries()) {
    if (auto* tilemap = dynamic_cast<TileMapCelInterface*>(entry.target.tilemap_cel.get()))
      tilemap->deserialize_undo_data(entry.record, history, false);
  }
  for (const UndoSnapshot::Entry& entry : _before.entries()) {
    if (auto* tilemap = dynamic_cast<TileMapCelInterface*>(entry.target.tilemap_cel.get()))
      tilemap->deserialize_undo_data(entry.record, history, true);
  }
  for (auto& step : _post_do) history.add_do_method(std::move(step));
  for (auto& step : _pre_undo) history.add_undo_method(std::move(step));
  for (auto& step : _post_undo) history.add_undo_method(std::move(step));
}

std::function<void()> PixelEdit::_announcer() {
  // Collects from both snapshots, so an image or cel named in just one of them is announced too;
  // the set drops duplicates.
  QSet<const void*> contents;
  for (const UndoSnapshot::Entry& entry : _after.entries()) {
    if (entry.target.image) contents.insert(entry.target.image.get());
    if (entry.target.tilemap_cel) contents.insert(entry.target.tilemap_cel.get());
  }
  for (const UndoSnapshot::Entry& entry : _before.entries()) {
    if (entry.target.image) contents.insert(entry.target.image.get());
    if (entry.target.tilemap_cel) contents.insert(entry.target.tilemap_cel.get());
  }
  Project* project_ptr = &project();
  const QRect rect = _rect;
  bool selection = _selection;
  // An edit made by from_snapshots() may carry the mask without include_selection() having been
  // called, so the entries are checked as well.
  for (const UndoSnapshot::Entry& entry : _after.entries()) selection = selection || entry.target.selection;
  // Captures copies and the project pointer but not this edit, which may be gone when the history
  // runs the closure.
  return [project_ptr, contents, rect, selection] {
    Project& p = *project_ptr;
    // Positions are found when announcing: linked cels show the image at several places.
    QList<int> frames;
    QList<int> layers;
    QSet<int> layer_set;
    for (int f = 0; f < p.frames.size(); ++f) {
      bool in_frame = false;
      const auto& cels = p.frames[f]->cels;
      for (int l = 0; l < cels.size(); ++l) {
        const std::shared_ptr<BaseCel>& cel = cels[l];
        if (!cel) continue;
        auto* pixel = dynamic_cast<PixelCel*>(cel.get());
        const std::shared_ptr<ImageExtended> image = pixel ? pixel->image() : nullptr;
        // A tilemap cel matches by its own address, a pixel cel by its image, which is how linked
        // cels sharing one image are found at each position.
        const bool hit = contents.contains(cel.get()) || (image && contents.contains(image.get()));
        if (!hit) continue;
        cel->update_texture();
        in_frame = true;
        if (!layer_set.contains(l)) {
          layer_set.insert(l);
          layers.append(l);
        }
      }
      if (in_frame) frames.append(f);
    }
    if (selection) p.selection_map_changed();
    if (!frames.isEmpty()) {
      // Layers are collected in the order they are met: a hit on layer 2 in frame 0 and on layer 0
      // in frame 1 gives 2, 0, sorted here to 0, 2. Frames already ascend.
      std::sort(layers.begin(), layers.end());
      emit p.cels_changed(frames, layers, rect);
    } else if (selection) {
      // A change of the mask alone has no cel positions to report, so it goes out as a property
      // change.
      emit p.properties_changed(Project::SELECTION_PROPERTIES);
    }
  };
}

void PixelEdit::announce_step(Project& project, int frame_index, int layer_index, bool undo) {
  QList<int> frames;
  QList<int> layers;
  // One negative index is enough to select the whole project: (3, -1) refreshes all cels, not just
  // those of frame 3.
  if (frame_index >= 0 && layer_index >= 0) {
    if (frame_index >= project.frames.size() || layer_index >= project.frames[frame_index]->cels.size()) {
      qWarning().noquote() << QString("Undo of \"%1\" names cel (%2, %3), which does not exist.")
                                  .arg(project.undo_redo ? project.undo_redo->get_current_action_name()
                                                         : QString())
                                  .arg(frame_index)
                                  .arg(layer_index);
      return;
    }
    frames = {frame_index};
    layers = {layer_index};
  } else {
    for (int f = 0; f < project.frames.size(); ++f) frames.append(f);
    for (int l = 0; l < project.layers.size(); ++l) layers.append(l);
  }
  announce_cels(project, frames, layers, undo);
}

// Positions that are out of range or hold no cel are skipped for the texture update, but the
// signal carries both lists as they were given.
void PixelEdit::announce_cels(Project& project, const QList<int>& frames, const QList<int>& layers,
                              bool undo) {
  for (int f : frames) {
    if (f < 0 || f >= project.frames.size()) continue;
    for (int l : layers) {
      if (l >= 0 && l < project.frames[f]->cels.size() && project.frames[f]->cels[l])
        project.frames[f]->cels[l]->update_texture(undo);
    }
  }
  emit project.cels_changed(frames, layers, QRect());
}
