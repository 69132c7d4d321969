/*
 * Collects calls to the project's structural primitives as closures, each paired with a call that
 * reverses it, and leaves the project untouched until the edit is committed or applied. Whatever
 * an inverse needs, such as removed frames, cels or former parents, is read from the project when
 * the step is built. The announcer then brings the layers' own index fields in line with the list
 * before it emits the signal.
 */
#include "Classes/Edits/StructureEdit.h"

#include "Classes/Frame.h"
#include "Classes/Layers/BaseLayer.h"

StructureEdit::StructureEdit(Project& project, const QString& name) : Edit(project, name) {}

void StructureEdit::add_step(std::function<void()> do_step, std::function<void()> undo_step) {
  _do.push_back(std::move(do_step));
  _undo.push_back(std::move(undo_step));
}

// Undo removes at the same indices, so they must name the places the frames hold once all of them
// are in.
void StructureEdit::add_frames(const QList<std::shared_ptr<Frame>>& frames, const QList<int>& indices) {
  Project* p = &project();
  add_step([p, frames, indices] { p->add_frames(frames, indices); },
           [p, indices] { p->remove_frames(indices); });
}

// Frames are looked up now but removed at commit, so the indices must still fit when the step
// runs. Invalid indices are dropped from both lists, which keeps them parallel: {1, 9} in a
// project of three frames keeps {1} and that one frame.
void StructureEdit::remove_frames(const QList<int>& indices) {
  Project* p = &project();
  QList<std::shared_ptr<Frame>> frames;
  QList<int> kept;
  for (int i : indices) {
    if (i < 0 || i >= p->frames.size()) continue;
    frames.append(p->frames[i]);
    kept.append(i);
  }
  add_step([p, kept] { p->remove_frames(kept); }, [p, frames, kept] { p->add_frames(frames, kept); });
}

// The inverse is the same move with the two lists exchanged.
void StructureEdit::move_frames(const QList<int>& from_indices, const QList<int>& to_indices) {
  Project* p = &project();
  add_step([p, from_indices, to_indices] { p->move_frames(from_indices, to_indices); },
           [p, from_indices, to_indices] { p->move_frames(to_indices, from_indices); });
}

// A swap is its own inverse, so both sides make the same call; reverse_frames() and swap_cel()
// rely on the same property.
void StructureEdit::swap_frame(int a_index, int b_index) {
  Project* p = &project();
  add_step([p, a_index, b_index] { p->swap_frame(a_index, b_index); },
           [p, a_index, b_index] { p->swap_frame(a_index, b_index); });
}

void StructureEdit::reverse_frames(const QList<int>& frame_indices) {
  Project* p = &project();
  add_step([p, frame_indices] { p->reverse_frames(frame_indices); },
           [p, frame_indices] { p->reverse_frames(frame_indices); });
}

void StructureEdit::add_layers(const QList<std::shared_ptr<BaseLayer>>& layers, const QList<int>& indices,
                               const QList<QList<std::shared_ptr<BaseCel>>>& cels) {
  Project* p = &project();
  add_step([p, layers, indices, cels] { p->add_layers(layers, indices, cels); },
           [p, indices] { p->remove_layers(indices); });
}

// Keeps each layer together with its column of cels, one entry per frame in frame order, so that
// undo can hand add_layers() the same objects.
void StructureEdit::remove_layers(const QList<int>& indices) {
  Project* p = &project();
  QList<std::shared_ptr<BaseLayer>> layers;
  QList<QList<std::shared_ptr<BaseCel>>> cels;
  QList<int> kept;
  for (int i : indices) {
    if (i < 0 || i >= p->layers.size()) continue;
    layers.append(p->layers[i]);
    QList<std::shared_ptr<BaseCel>> column;
    // A frame with fewer cels than layers contributes a null entry, so that position in the column
    // still equals the frame number.
    for (const auto& frame : p->frames) column.append(i < frame->cels.size() ? frame->cels[i] : nullptr);
    cels.append(column);
    kept.append(i);
  }
  add_step([p, kept] { p->remove_layers(kept); },
           [p, layers, kept, cels] { p->add_layers(layers, kept, cels); });
}

void StructureEdit::move_layers(const QList<int>& from_indices, const QList<int>& to_indices,
                                const QList<BaseLayer*>& to_parents) {
  Project* p = &project();
  QList<BaseLayer*> from_parents;
  // An index out of range adds a null parent instead of being skipped, because the list must stay
  // parallel to from_indices, which is passed on unfiltered.
  for (int i : from_indices)
    from_parents.append(i >= 0 && i < p->layers.size() ? p->layers[i]->parent.data() : nullptr);
  add_step(
      [p, from_indices, to_indices, to_parents] { p->move_layers(from_indices, to_indices, to_parents); },
      [p, from_indices, to_indices, from_parents] {
        p->move_layers(to_indices, from_indices, from_parents);
      });
}

// The inverse is not derived here: the caller must supply the moves that lead back, worked out for
// the layout after the swap.
void StructureEdit::swap_layers(const Project::LayerMoves& a, const Project::LayerMoves& b,
                                const Project::LayerMoves& undo_a, const Project::LayerMoves& undo_b) {
  Project* p = &project();
  add_step([p, a, b] { p->swap_layers(a, b); }, [p, undo_a, undo_b] { p->swap_layers(undo_a, undo_b); });
}

void StructureEdit::move_cels_same_layer(const QList<int>& from_frames, const QList<int>& to_frames,
                                         int layer) {
  Project* p = &project();
  add_step([p, from_frames, to_frames, layer] { p->move_cels_same_layer(from_frames, to_frames, layer); },
           [p, from_frames, to_frames, layer] { p->move_cels_same_layer(to_frames, from_frames, layer); });
}

void StructureEdit::swap_cel(int a_frame, int a_layer, int b_frame, int b_layer) {
  Project* p = &project();
  add_step([=] { p->swap_cel(a_frame, a_layer, b_frame, b_layer); },
           [=] { p->swap_cel(a_frame, a_layer, b_frame, b_layer); });
}

void StructureEdit::_add_steps(UndoRedo& history) {
  for (auto& step : _do) history.add_do_method(std::move(step));
  // Later steps use positions that earlier ones produced. After adding a frame at 0 and swapping 0
  // with 3, undo must swap back first; removing index 0 at once would take out the wrong frame.
  for (auto it = _undo.rbegin(); it != _undo.rend(); ++it) history.add_undo_method(std::move(*it));
  _do.clear();
  _undo.clear();
}

std::function<void()> StructureEdit::_announcer() {
  Project* p = &project();
  return [p] {
    // The primitives leave the layers' index fields to whoever follows them: the document
    // renumbers here, so drawing order and saved records agree with the list.
    for (int i = 0; i < p->layers.size(); ++i) p->layers[i]->index = i;
    p->order_layers();
    emit p->structure_changed(p->take_structure_changes());
  };
}
