// The structural edits of Project: adding, removing, moving, swapping and reversing frames,
// layers and cels. Each notes the positions it changed, in order, for structure_changed.
#include <QDebug>
#include <utility>

#include "Classes/Cels/BaseCel.h"
#include "Classes/Frame.h"
#include "Classes/Layers/BaseLayer.h"
#include "Classes/Project.h"
#include "Classes/SelectionInterface.h"
#include "Classes/SessionContext.h"

// Positions are those at the moment of the step, so the list has to be replayed in order. An axis
// that does not apply is passed as -1, as the layer edits do for the frame.
void Project::_note(StructureChange::Kind kind, int frame, int layer) {
  _structure_changes.append(StructureChange{kind, frame, layer});
}

// Hands the list over and leaves an empty one behind, so each change is delivered once.
StructureChanges Project::take_structure_changes() { return std::exchange(_structure_changes, {}); }

// Every edit here calls this before it touches frames, layers or cels. Confirming bakes an open
// transform into the selected cels, so it has to run while the selection and all positions still
// stand, and before selected_cels is cleared.
void Project::_begin_structural_edit(bool clear_selected_cels) {
  if (SelectionInterface* selection = SessionContext::get().selection())
    selection->transform_content_confirm();
  if (clear_selected_cels) selected_cels.clear();
}

// Cel l of a frame belongs to layer l, which is how the owning layer is found. Both lists are
// checked before appending, so a set or cel that is already listed is not listed twice when a
// frame comes back.
void Project::_link_frame_cels(const Frame& frame) {
  for (int l = 0; l < frame.cels.size() && l < layers.size(); ++l) {
    BaseCel* cel = frame.cels[l].get();
    if (!cel || !cel->link_set) continue;
    BaseLayer* layer = layers[l].get();
    if (!layer->cel_link_sets.contains(cel->link_set)) layer->cel_link_sets.append(cel->link_set);
    if (!cel->link_set->cels.contains(QPointer<BaseCel>(cel))) cel->link_set->cels.append(cel);
  }
}

// The counterpart of _link_frame_cels. Each cel that is present gets on_remove(), linked or not; a
// linked one also leaves its set, and a set that has become empty is dropped from the layer.
void Project::_unlink_frame_cels(const Frame& frame) {
  for (int l = 0; l < frame.cels.size(); ++l) {
    BaseCel* cel = frame.cels[l].get();
    if (!cel) continue;
    cel->on_remove();
    // The cel keeps its set, so that adding the frame back lists it again.
    if (!cel->link_set) continue;
    cel->link_set->cels.removeAll(QPointer<BaseCel>(cel));
    if (cel->link_set->cels.isEmpty() && l < layers.size()) layers[l]->cel_link_sets.removeAll(cel->link_set);
  }
}

// Each index is a position in the list as it has grown so far. Adding X and Y at 1 and 3 to A B
// gives A X B after the first step and A X B Y after the second. An index equal to the size
// appends; the same index 3 would be skipped if it came first.
void Project::add_frames(const QList<std::shared_ptr<Frame>>& new_frames, const QList<int>& indices) {
  _begin_structural_edit();
  for (int i = 0; i < new_frames.size() && i < indices.size(); ++i) {
    const int at = indices[i];
    if (!new_frames[i] || at < 0 || at > frames.size()) {
      qWarning().noquote() << QString("add_frames: position %1 is out of range; frame skipped.").arg(at);
      continue;
    }
    _link_frame_cels(*new_frames[i]);
    for (const auto& cel : new_frames[i]->cels) {
      if (cel) cel->project = this;
    }
    frames.insert(at, new_frames[i]);
    _note(StructureChange::FRAME_ADDED, at);
  }
  emit frames_updated();
}

// Expects ascending indices counted before the removal; subtracting i makes up for the frames
// already gone. Removing 1 and 3 from A B C D takes B at 1, then D at 3 - 1 = 2, and leaves A C.
// The noted positions are the shifted ones, 1 and 2.
void Project::remove_frames(const QList<int>& indices) {
  _begin_structural_edit();
  for (int i = 0; i < indices.size(); ++i) {
    const int at = indices[i] - i;
    if (at < 0 || at >= frames.size()) {
      qWarning().noquote() << QString("remove_frames: frame %1 does not exist.").arg(indices[i]);
      continue;
    }
    _unlink_frame_cels(*frames[at]);
    frames.removeAt(at);
    _note(StructureChange::FRAME_REMOVED, at);
  }
  emit frames_updated();
}

// Takes all frames out first, then inserts them, so to_indices count in the list without the moved
// frames. Moving 0 and 1 to 2 and 3 in A B C D leaves C D, then gives C D A and C D A B. The cels
// stay in the project, so their link sets are not touched.
void Project::move_frames(const QList<int>& from_indices, const QList<int>& to_indices) {
  _begin_structural_edit();
  QList<std::shared_ptr<Frame>> taken;
  for (int i = 0; i < from_indices.size(); ++i) {
    const int at = from_indices[i] - i;
    if (at < 0 || at >= frames.size()) {
      qWarning().noquote() << QString("move_frames: frame %1 does not exist.").arg(from_indices[i]);
      continue;
    }
    taken.append(frames.takeAt(at));
    _note(StructureChange::FRAME_REMOVED, at);
  }
  for (int i = 0; i < taken.size(); ++i) {
    // A missing target means the end, and one out of range is clamped, so a frame that was taken
    // out is always put back.
    const int at = i < to_indices.size() ? qBound(0, to_indices[i], int(frames.size())) : int(frames.size());
    frames.insert(at, taken[i]);
    _note(StructureChange::FRAME_ADDED, at);
  }
  emit frames_updated();
}

void Project::swap_frame(int a_index, int b_index) {
  _begin_structural_edit();
  if (a_index < 0 || b_index < 0 || a_index >= frames.size() || b_index >= frames.size()) return;
  frames.swapItemsAt(a_index, b_index);
  // The swap leaves all other positions alone, so it is noted as a replacement in place: removed
  // and added at a, then the same at b.
  _note(StructureChange::FRAME_REMOVED, a_index);
  _note(StructureChange::FRAME_ADDED, a_index);
  _note(StructureChange::FRAME_REMOVED, b_index);
  _note(StructureChange::FRAME_ADDED, b_index);
  _note(StructureChange::FRAME_RANGE, -1);
}

// Swaps pairs from the outside in. For 2, 3, 4, 5, 6 it swaps 2 with 6 and 3 with 5, and count / 2
// leaves the middle one where it is. The indices need not be neighbours: 0, 2, 5 swaps 0 with 5.
// Unlike the other edits it keeps the selected cels.
void Project::reverse_frames(const QList<int>& frame_indices) {
  _begin_structural_edit(false);
  const int count = int(frame_indices.size());
  for (int i = 0; i < count / 2; ++i) {
    const int a = frame_indices[i];
    const int b = frame_indices[count - 1 - i];
    if (a < 0 || b < 0 || a >= frames.size() || b >= frames.size()) continue;
    frames.swapItemsAt(a, b);
    _note(StructureChange::FRAME_REMOVED, a);
    _note(StructureChange::FRAME_ADDED, a);
    _note(StructureChange::FRAME_REMOVED, b);
    _note(StructureChange::FRAME_ADDED, b);
  }
  _note(StructureChange::FRAME_RANGE, -1);
  change_cel(-1);
}

// cels[i][f] is the new layer's cel in frame f. The layer and its column of cels go in at the same
// index, because the code finds a cel's layer by position alone.
void Project::add_layers(const QList<std::shared_ptr<BaseLayer>>& new_layers, const QList<int>& indices,
                         const QList<QList<std::shared_ptr<BaseCel>>>& cels) {
  _begin_structural_edit();
  for (int i = 0; i < new_layers.size() && i < indices.size(); ++i) {
    const int at = indices[i];
    // Checked before anything is inserted, as the loop below reads cels[i][f] for every frame and
    // a shorter list would be read past its end.
    const bool cels_fit = i < cels.size() && cels[i].size() == frames.size();
    if (!new_layers[i] || at < 0 || at > layers.size() || !cels_fit) {
      qWarning().noquote()
          << QString("add_layers: layer at %1 has no place or not one cel per frame; skipped.").arg(at);
      continue;
    }
    layers.insert(at, new_layers[i]);
    for (int f = 0; f < frames.size(); ++f) {
      if (cels[i][f]) cels[i][f]->project = this;
      frames[f]->cels.insert(qMin(at, int(frames[f]->cels.size())), cels[i][f]);
    }
    new_layers[i]->project = this;
    _note(StructureChange::LAYER_ADDED, -1, at);
  }
  emit layers_updated();
}

// Takes ascending indices with the same shift as remove_frames. The layer and its cel in each
// frame go together; dropping just one of them would pair all later cels with the wrong layer.
void Project::remove_layers(const QList<int>& indices) {
  _begin_structural_edit();
  for (int i = 0; i < indices.size(); ++i) {
    const int at = indices[i] - i;
    if (at < 0 || at >= layers.size()) {
      qWarning().noquote() << QString("remove_layers: layer %1 does not exist.").arg(indices[i]);
      continue;
    }
    layers.removeAt(at);
    for (const auto& frame : frames) {
      if (at >= frame->cels.size()) continue;
      if (frame->cels[at]) frame->cels[at]->on_remove();
      frame->cels.removeAt(at);
    }
    _note(StructureChange::LAYER_REMOVED, -1, at);
  }
  emit layers_updated();
}

// Needs a valid index, which the callers check. Entry f of the returned cels belongs to frame f,
// so a frame with no cel there contributes a null to keep the count. on_remove() is not called,
// since the cels are about to be put back.
Project::_TakenLayer Project::_take_layer(int at) {
  _TakenLayer taken;
  taken.layer = layers.takeAt(at);
  for (const auto& frame : frames) {
    taken.cels.append(at < frame->cels.size() ? frame->cels.takeAt(at) : nullptr);
  }
  return taken;
}

// Returns the position after clamping, which is the one the caller has to note.
int Project::_insert_layer(int at, _TakenLayer taken) {
  at = qBound(0, at, int(layers.size()));
  layers.insert(at, taken.layer);
  for (int f = 0; f < frames.size(); ++f) {
    auto& cels = frames[f]->cels;
    cels.insert(qMin(at, int(cels.size())), f < taken.cels.size() ? taken.cels[f] : nullptr);
  }
  return at;
}

// Works like move_frames: from_indices ascend and count before the move, to_indices count once the
// moved layers are out. The new parent is set while taking, and a missing entry makes it null.
void Project::move_layers(const QList<int>& from_indices, const QList<int>& to_indices,
                          const QList<BaseLayer*>& to_parents) {
  _begin_structural_edit();
  const bool is_current = SessionContext::get().is_current_project(this);
  QList<_TakenLayer> taken;
  for (int i = 0; i < from_indices.size(); ++i) {
    const int at = from_indices[i] - i;
    if (at < 0 || at >= layers.size()) {
      qWarning().noquote() << QString("move_layers: layer %1 does not exist.").arg(from_indices[i]);
      continue;
    }
    taken.append(_take_layer(at));
    taken.last().layer->parent = i < to_parents.size() ? to_parents[i] : nullptr;
    _note(StructureChange::LAYER_REMOVED, -1, at);
  }
  for (int i = 0; i < taken.size(); ++i) {
    const int at = _insert_layer(i < to_indices.size() ? to_indices[i] : int(layers.size()), taken[i]);
    _note(StructureChange::LAYER_ADDED, -1, at);
  }
  if (is_current) emit layers_updated();
}

// Both blocks give `from` in the old order and `to` in the final one. Take A B C D E with a from
// 0, 1 to 2, 3 and b from 3 to 0. Taking a leaves C D E, so b's 3 is read at 3 - 2 = 1, leaving C
// E. Then a goes in at 2 - 1 and 3 - 1, giving C A B E, and b at 0, giving D C A B E.
void Project::swap_layers(const LayerMoves& a, const LayerMoves& b) {
  _begin_structural_edit();
  if (a.from.isEmpty() || b.from.isEmpty() || a.to.isEmpty() || b.to.isEmpty()) return;
  auto take_block = [this](const LayerMoves& block, int shift) {
    QList<_TakenLayer> taken;
    for (int i = 0; i < block.from.size(); ++i) {
      const int at = block.from[i] - i - shift;
      if (at < 0 || at >= layers.size()) {
        qWarning().noquote() << QString("swap_layers: layer %1 does not exist.").arg(block.from[i]);
        continue;
      }
      taken.append(_take_layer(at));
      taken.last().layer->parent = i < block.to_parents.size() ? block.to_parents[i] : nullptr;
      _note(StructureChange::LAYER_REMOVED, -1, at);
    }
    return taken;
  };
  auto insert_block = [this](const QList<_TakenLayer>& taken, const QList<int>& to, int shift) {
    for (int i = 0; i < taken.size(); ++i) {
      const int at = _insert_layer((i < to.size() ? to[i] : int(layers.size())) - shift, taken[i]);
      _note(StructureChange::LAYER_ADDED, -1, at);
    }
  };
  const QList<_TakenLayer> taken_a = take_block(a, 0);
  // Taking a out shifts b down by a's size only when a lay below b.
  const QList<_TakenLayer> taken_b = take_block(b, a.from[0] > b.from[0] ? 0 : int(a.from.size()));
  // Inserting a first: above b's final place, its positions count without b's layers.
  insert_block(taken_a, a.to, a.to[0] < b.to[0] ? 0 : int(b.to.size()));
  insert_block(taken_b, b.to, 0);
  emit layers_updated();
}

// Reorders one layer's cels across the frames while the frames stay put. The work is done on a
// copy of the column and then written back. Moving 0 to 2 in a b c d leaves b c d, then gives b c
// a d.
void Project::move_cels_same_layer(const QList<int>& from_frames, const QList<int>& to_frames, int layer) {
  _begin_structural_edit();
  if (layer < 0 || layer >= layers.size()) return;
  QList<std::shared_ptr<BaseCel>> column;
  // A null stands in for a missing cel so that the index in the column stays the frame number.
  for (const auto& frame : frames) column.append(layer < frame->cels.size() ? frame->cels[layer] : nullptr);
  QList<std::shared_ptr<BaseCel>> taken;
  QList<int> removed_at;
  for (int i = 0; i < from_frames.size(); ++i) {
    const int at = from_frames[i] - i;
    if (at < 0 || at >= column.size()) {
      qWarning().noquote() << QString("move_cels_same_layer: frame %1 does not exist.").arg(from_frames[i]);
      continue;
    }
    taken.append(column.takeAt(at));
    removed_at.append(at);
  }
  QList<int> added_at;
  for (int i = 0; i < taken.size(); ++i) {
    const int at = i < to_frames.size() ? qBound(0, to_frames[i], int(column.size())) : int(column.size());
    column.insert(at, taken[i]);
    added_at.append(at);
  }
  for (int f = 0; f < frames.size() && f < column.size(); ++f) {
    if (layer < frames[f]->cels.size()) frames[f]->cels[layer] = column[f];
  }
  // Noted after the write-back but in the order of the steps: all removals, then all insertions,
  // each with the position it had at that step.
  for (int at : removed_at) _note(StructureChange::CEL_REMOVED, at, layer);
  for (int at : added_at) _note(StructureChange::CEL_ADDED, at, layer);
  _note(StructureChange::CEL_ROW, -1, layer);
}

// Exchanges two shared pointers, so the cels may lie in different frames, layers or both. Each
// position is checked against its own frame's cels, and an invalid one leaves both in place.
void Project::swap_cel(int a_frame, int a_layer, int b_frame, int b_layer) {
  _begin_structural_edit();
  auto valid = [this](int f, int l) {
    return f >= 0 && f < frames.size() && l >= 0 && l < frames[f]->cels.size();
  };
  if (!valid(a_frame, a_layer) || !valid(b_frame, b_layer)) return;
  std::swap(frames[a_frame]->cels[a_layer], frames[b_frame]->cels[b_layer]);
  _note(StructureChange::CEL_REMOVED, a_frame, a_layer);
  _note(StructureChange::CEL_ADDED, a_frame, a_layer);
  _note(StructureChange::CEL_REMOVED, b_frame, b_layer);
  _note(StructureChange::CEL_ADDED, b_frame, b_layer);
}
