#pragma once

#include <QList>
#include <functional>
#include <memory>
#include <vector>

#include "Classes/Edits/Edit.h"
#include "Classes/Project.h"

class BaseCel;
class BaseLayer;
class Frame;

// Frames, layers or cels added, removed, moved or swapped: one action of any number of the
// project's structural primitives, each with its inverse. Build the steps in the order they are
// done; undo runs the inverses in reverse order. Announced as structure_changed with the
// positions the steps changed, in order.
class StructureEdit : public Edit {
 public:
  StructureEdit(Project& project, const QString& name);

  void add_frames(const QList<std::shared_ptr<Frame>>& frames, const QList<int>& indices);
  // The removed frames are kept by the action, so undo brings back the same objects.
  void remove_frames(const QList<int>& indices);
  void move_frames(const QList<int>& from_indices, const QList<int>& to_indices);
  void swap_frame(int a_index, int b_index);
  void reverse_frames(const QList<int>& frame_indices);
  void add_layers(const QList<std::shared_ptr<BaseLayer>>& layers, const QList<int>& indices,
                  const QList<QList<std::shared_ptr<BaseCel>>>& cels);
  void remove_layers(const QList<int>& indices);
  // The layers' parents before the move are restored on undo.
  void move_layers(const QList<int>& from_indices, const QList<int>& to_indices,
                   const QList<BaseLayer*>& to_parents);
  void swap_layers(const Project::LayerMoves& a, const Project::LayerMoves& b,
                   const Project::LayerMoves& undo_a, const Project::LayerMoves& undo_b);
  void move_cels_same_layer(const QList<int>& from_frames, const QList<int>& to_frames, int layer);
  void swap_cel(int a_frame, int a_layer, int b_frame, int b_layer);
  // Any other change that goes with the structure (current frame, link sets...).
  void add_step(std::function<void()> do_step, std::function<void()> undo_step);

 protected:
  void _add_steps(UndoRedo& history) override;
  std::function<void()> _announcer() override;

 private:
  std::vector<std::function<void()>> _do;
  std::vector<std::function<void()>> _undo;
};
