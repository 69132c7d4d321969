#pragma once

#include <QObject>
#include <QPainterPath>
#include <QTransform>
#include <functional>
#include <memory>

#include "Classes/SelectionInterface.h"
#include "UI/Canvas/CanvasOverlay.h"

class BaseCel;
class Canvas;
class ModifySelection;
class QMenu;
struct ClipboardRecord;
class SelectionMap;
class TileMapCelInterface;
class TransformationHandles;

// The selection on the canvas: the marching-ants outline of the mask (or of its live preview),
// every selection command and the commands on the selected content, their undo records, and
// the end of the live transform by confirm or cancel. It is the hub's selection
// (Global::selection) while it exists.
class SelectionNode : public CanvasOverlay, public SelectionInterface {
  Q_OBJECT
 public:
  explicit SelectionNode(Canvas* canvas = nullptr);
  ~SelectionNode() override;

  static QString CLIPBOARD_FILE_PATH();

  TransformationHandles* transformation_handles = nullptr;
  bool set_flag_tilemode(bool value);
  bool is_pasting = false;
  SelectionUndoRecord undo_data;
  // Whether the current layer takes drawing (transform commands need it).
  bool current_layer_drawable() const;
  // Arrow keys move the selection only while a selection tool sits in a slot; the query
  // replaces the look at the tool slots (tests).
  bool selection_tool_in_slot() const;
  std::function<bool()> selection_tool_query;
  // The current cel while tiles are placed on it (its tilemap interface); null otherwise.
  TileMapCelInterface* placing_tiles_cel() const;

  // --- SelectionInterface ---
  bool is_transforming() const override;
  void transform_content_confirm(bool should_emit_signal = true) override;
  void transform_content_cancel() override;
  void begin_transform(const QImage& image = QImage(), bool force_move_content = false,
                       bool force_move_selection_only = false) override;
  void move_transform(QPointF offset) override;
  void resize_transform(QPointF delta) override;
  void rotate_transform(double radians) override;
  void shear_transform(double radians) override;
  QTransform preview_transform() const override;
  bool arrow_key_move() const override;
  // Also needs a layer that can be drawn.
  bool arrow_keys_move_selection() const override;
  bool only_transforms_selection() const override;
  int transformation_algorithm() const override;
  void set_transformation_algorithm(int algorithm) override;
  QImage transformed_image() const override;
  std::shared_ptr<SelectionMap> preview_selection_map() const override;
  QPoint preview_selection_offset() const override;
  void on_selection_map_changed(Project& project) override;
  void select_rect(const QRect& rect, SelectionOperation operation = ADD) override;
  SelectionUndoRecord get_undo_data(bool undo_image) const override;
  void commit_undo(const QString& action, const SelectionUndoRecord& record) override;
  QList<std::shared_ptr<BaseCel>> get_selected_draw_cels() const override;
  bool flag_tilemode() const override { return _flag_tilemode; }
  void select_all() override;
  void invert() override;
  void clear_selection(bool use_undo = false) override;
  void select_cel_rect() override;
  void select_cel_pixels(int layer, int frame) override;
  void delete_selected(bool selected_cels = true) override;
  void copy() override;
  void cut() override;
  void paste(bool in_place = false) override;
  void paste_from_clipboard() override;
  void new_brush() override;

  // The selected content of the current cel (the previewed content while transforming); null
  // without a selection.
  QImage get_enclosed_image() const;
  // The pixels of `cel_image` under the mask, cut to the mask's used rectangle.
  QImage get_selected_image(const QImage& cel_image) const;
  // While tiles are placed: the cells of a tilemap cel under `rect` (canvas pixels) get the
  // empty tile.
  static void clear_cells_under(BaseCel& cel, const QRect& rect);
  // The clipboard record that copy() writes.
  ClipboardRecord make_clipboard_record() const;
  // Pastes a record as copy() wrote it; false when it holds nothing to paste.
  bool paste_record(const ClipboardRecord& record, bool in_place);

  // The Select menu's own entries: the Modify submenu (ids 0-3 of ModifySelection::Types) and
  // the Wrap Strokes toggle.
  void add_select_menu_entries(QMenu* menu);
  void open_modify_dialog(int type);
  ModifySelection* modify_dialog() const { return _modify_dialog; }
  // The commands this node runs, by action name.
  static const QStringList& command_names();

  // Marching ants: the outline of the preview mask, cached per change.
  void refresh();
  const QPainterPath& outline_path() const;
  // Mask pixels -> canvas pixels of the outline path.
  QPointF outline_origin() const;
  double marching_ants_time() const { return _marching_ants_time_elapsed; }
  void advance_marching_ants(double seconds);

  // CanvasOverlay
  void paint(QPainter& painter, const View& view) override;
  bool input(QEvent* event, QPointF canvas_position) override;

  // The outline of a mask's selected pixels as closed unit-step polygons (mask pixels).
  static QPainterPath build_outline(const QImage& mask);

 signals:
  void transformation_confirmed();
  void transformation_canceled();

 private:
  Project* _project() const;
  // commit_undo with the canvas area whose pixels the step changes (null: anywhere).
  void _commit_undo(const QString& action, const SelectionUndoRecord& record, const QRect& changed);
  bool _current_layer_drawable() const;
  void _redraw();
  void _tick();
  void _register_commands();

  ModifySelection* _modify_dialog = nullptr;
  bool _commands_registered = false;

  Canvas* _canvas;
  bool _flag_tilemode = false;
  // Built when asked for: a drag changes the transform far more often than anyone reads it.
  mutable std::shared_ptr<SelectionMap> _preview_selection_map;
  mutable QPoint _preview_offset;
  mutable bool _preview_dirty = true;
  void _update_outline() const;
  mutable QPainterPath _outline;
  mutable QPointF _outline_origin;
  mutable bool _outline_dirty = true;
  // The translation the cached outline was built at (a move only shifts it).
  mutable QTransform _outline_linear;
  mutable bool _outline_valid = false;
  double _marching_ants_time_elapsed = 0.0;
  bool _animating = false;
};
