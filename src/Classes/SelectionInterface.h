#pragma once

#include <QImage>
#include <QList>
#include <QPoint>
#include <QPointF>
#include <QRect>
#include <QString>
#include <QTransform>
#include <memory>

#include "Classes/UndoSnapshot.h"

class BaseCel;
class Project;
class SelectionMap;

// The state a selection command records before it changes anything: the mask and the selection
// offset, and with `undo_image` the images of the selected draw cels. Handed back to
// SelectionInterface::commit_undo, which records one undo action from it to the present.
struct SelectionUndoRecord {
  // Null for an empty record (commit_undo then records nothing).
  Project* project = nullptr;
  UndoSnapshot snapshot;
  QPoint outline_offset;
  bool undo_image = false;
  QList<std::shared_ptr<BaseCel>> cels;

  bool is_empty() const { return project == nullptr; }
};

// The selection as the model, the tools and the move tool see it: commands on the mask and the
// selected content, their undo records, and the live transform of the selection and its content.
// The canvas's selection node implements it and registers itself in Global::selection; callers
// reach it there and never include a widget header. Main thread only.
//
// Every command that changes pixels, layers, frames, the canvas size or the current cel first
// calls transform_content_confirm(), a no-op without an open transform.
class SelectionInterface {
 public:
  enum SelectionOperation { ADD = 0, SUBTRACT = 1, INTERSECT = 2 };

  virtual ~SelectionInterface() = default;

  // --- Live transform ---
  virtual bool is_transforming() const = 0;
  // Bakes the open transform into the selected draw cels and the mask as one "Move Selection".
  virtual void transform_content_confirm(bool should_emit_signal = true) = 0;
  // Drops the open transform; the cels get their pixels back, nothing is recorded.
  virtual void transform_content_cancel() = 0;
  // Opens a transform (no-op while one is open with content). `image` given: a paste, the image
  // floats alone. force_move_content / force_move_selection_only override the held
  // "transform_move_selection_only" action.
  virtual void begin_transform(const QImage& image = QImage(), bool force_move_content = false,
                               bool force_move_selection_only = false) = 0;
  // In canvas pixels; each opens nothing by itself (call begin_transform first).
  virtual void move_transform(QPointF offset) = 0;
  virtual void resize_transform(QPointF delta) = 0;
  virtual void rotate_transform(double radians) = 0;
  virtual void shear_transform(double radians) = 0;
  // From mask pixels of the selection's used region to canvas pixels.
  virtual QTransform preview_transform() const = 0;
  virtual bool arrow_key_move() const = 0;
  // The arrow keys ("ui_up" ... "ui_right") move the selection now: a live transform is open, or
  // a selection tool is in a slot and the project has a selection. Other users of those keys (the
  // timeline's Ctrl+arrow navigation, the camera) leave them alone then.
  virtual bool arrow_keys_move_selection() const { return false; }
  virtual bool only_transforms_selection() const = 0;
  // 0 nearest neighbour, 1 cleanEdge, 2 OmniScale.
  virtual int transformation_algorithm() const = 0;
  virtual void set_transformation_algorithm(int algorithm) = 0;
  // The previewed content of an open transform (null when none), and the stash it is made from.
  virtual QImage transformed_image() const = 0;
  // The project's mask with the live transform applied; the project's mask when none is open.
  virtual std::shared_ptr<SelectionMap> preview_selection_map() const = 0;
  // The canvas position of the preview mask's top-left (the project's selection offset when no
  // transform is open). Tools test canvas pixels against the preview with it.
  virtual QPoint preview_selection_offset() const = 0;
  // Project::selection_map_changed calls this: the transform state ends, the outline follows.
  virtual void on_selection_map_changed(Project& project) = 0;

  // --- Mask and undo ---
  // Mask only, no undo: callers follow with commit_undo("Select", record).
  virtual void select_rect(const QRect& rect, SelectionOperation operation = ADD) = 0;
  virtual SelectionUndoRecord get_undo_data(bool undo_image) const = 0;
  virtual void commit_undo(const QString& action, const SelectionUndoRecord& record) = 0;
  // The selected pixel cels whose layers can be drawn, in selection order.
  virtual QList<std::shared_ptr<BaseCel>> get_selected_draw_cels() const = 0;
  // Wrap selection-bound strokes over tile mode.
  virtual bool flag_tilemode() const = 0;

  // --- Commands (each confirms an open transform first) ---
  virtual void select_all() = 0;
  virtual void invert() = 0;
  virtual void clear_selection(bool use_undo = false) = 0;
  virtual void select_cel_rect() = 0;
  // The cel of (layer, frame): its alpha becomes the selection.
  virtual void select_cel_pixels(int layer, int frame) = 0;
  virtual void delete_selected(bool selected_cels = true) = 0;
  virtual void copy() = 0;
  virtual void cut() = 0;
  virtual void paste(bool in_place = false) = 0;
  virtual void paste_from_clipboard() = 0;
  virtual void new_brush() = 0;
};
