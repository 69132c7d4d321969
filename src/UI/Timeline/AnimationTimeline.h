#pragma once

#include <QHash>
#include <QList>
#include <QMetaObject>
#include <QPointer>
#include <QSet>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>

#include "Classes/StructureChange.h"
#include "UI/Timeline/TimelineDragData.h"

class AnimationPlayback;
class AnimationTag;
class TagBarContainer;
class BaseLayer;
class Frame;
class QComboBox;
class QMimeData;
class QPixmap;
class QMenu;
class StructureEdit;
class CelVBox;
class FrameHBox;
class FrameScrollContainer;
class LayerButton;
class Project;
class QScrollArea;
class QScrollBar;
class QSplitter;
class QToolButton;
class QVBoxLayout;
class ValueSlider;

// The timeline panel: a frame-by-layer grid of the current project. Layer rows are widgets;
// the frame header and the cel grid are single painted widgets that read the document and
// repaint what the project's change signals name. A structural edit's structure_changed is
// replayed on the rows: work in proportion to the rows at most, no rebuild.
class AnimationTimeline : public QWidget {
  Q_OBJECT
 public:
  static constexpr int CEL_MIN_SIZE_HARD_LIMIT = 22;
  static constexpr int CEL_MIN_SIZE_OFFSET = 15;

  explicit AnimationTimeline(QWidget* parent = nullptr);
  ~AnimationTimeline() override;

  // --- Cel size ---
  int cel_size = 36;
  int max_cel_size = 144;
  int min_cel_size() const { return _min_cel_size; }
  void set_min_cel_size(int value);
  void set_cel_size(int value);

  bool global_layer_visibility = true;
  bool global_layer_lock = false;
  bool global_layer_expand = true;

  // The whole grid built again for the current project.
  void project_changed();
  void set_timeline_first_and_last_frames();
  // Every cel of the layer's row is redrawn.
  void update_cel_button_ui(int layer);

  void update_global_layer_buttons();
  void reset_settings();
  // Layer rows in row order (row 0 is the top layer).
  const QList<LayerButton*>& layer_buttons() const { return _layer_buttons; }
  LayerButton* layer_button_for(int layer) const;
  // Shows or hides each row by the group tree, refreshes every row and the global buttons.
  void update_buttons_all_layers();
  void update_delete_layer_button();
  // Toolbar states after a cel switch; the commands behind them come with the edits.
  void update_frame_toolbar();
  void update_layer_toolbar();

  // --- Navigation (registered as commands by name) ---
  void go_to_layer(int step);
  void go_to_frame_with_same_tag(bool forward);
  // The same-tag range [first, last] around the current frame.
  QPair<int, int> same_tag_range() const;
  // The "Timeline" commands this panel registered in Commands, in registration order; its keys
  // reach them through the panel's input filter.
  const QStringList& command_names() const { return _command_names; }
  bool run_command(const QString& name);

  // --- Frame edits (AnimationTimelineFrames.cpp); each is one undo action ---
  void add_frame();
  // Adds the steps of a new empty frame at `frame_add_index` (links of new_cels_linked layers,
  // tag ranges) to an edit the caller opened; returns the frame.
  std::shared_ptr<Frame> undo_redo_add_frame(int frame_add_index, StructureEdit& edit);
  void delete_frames(QList<int> indices = {});
  void copy_frames(QList<int> indices = {}, int destination = -1, bool select_all_cels = true,
                   const std::shared_ptr<AnimationTag>& tag_name_from = nullptr);
  void move_frames(int frame, int rate);
  void reverse_frames(QList<int> indices = {});
  // Tag ranges after the frames `dragged` went to `destinations` (both ascending, 0-based). A
  // tag wholly inside the moved frames goes where its own first frame goes.
  static QList<std::shared_ptr<AnimationTag>> tags_after_move(
      const QList<std::shared_ptr<AnimationTag>>& tags, const QList<int>& dragged,
      const QList<int>& destinations);
  // The header drop: refused (false) by the same rules as the drop test.
  bool can_drop_frames(const QList<int>& dragged, int frame, bool swap) const;
  bool drop_frames(const QList<int>& dragged, int frame, bool right_half, bool swap);

  // --- Layer edits (AnimationTimelineLayers.cpp) ---
  void _on_add_layer_pressed();
  // Global::LayerTypes id.
  void on_add_layer_list_id_pressed(int id);
  void add_layer(const std::shared_ptr<BaseLayer>& layer, Project* project);
  void _on_CloneLayer_pressed();
  void _on_RemoveLayer_pressed();
  void change_layer_order(bool up);
  bool can_merge_down() const;
  void _on_MergeDownLayer_pressed();
  void flatten_layers(QList<int> indices, bool only_visible = false);
  void _fill_blend_modes_option_button();
  void _on_blend_modes_item_selected(int index);
  // Percent.
  void _on_opacity_slider_value_changed(double value);
  // Where a layer drop lands relative to the row's layer.
  enum class LayerDrop { SWAP, INTO, ABOVE, BELOW };
  // The layer row's drop: `payload` is the ascending dragged layers with their descendants.
  // nullopt when refused.
  std::optional<LayerDrop> layer_drop_kind(const QList<int>& payload, int layer, double y_fraction,
                                           bool ctrl) const;
  bool drop_layers(const QList<int>& payload, int layer, double y_fraction, bool ctrl);

  // --- Cel edits (AnimationTimelineCels.cpp) ---
  // The cel menu's entry `id` (CelButton::MenuOptions) on the cel at (frame, layer).
  void cel_menu_id_pressed(int frame, int layer, int id);
  // The targets of the cel menu: the selected cels, or this cel alone when it is not selected.
  QList<QPoint> cel_targets(int frame, int layer) const;
  // Whether a drop of `dragged` (frame, layer) pairs on (frame, layer) is accepted, and whether
  // it swaps.
  bool can_drop_cels(const QList<QPoint>& dragged, int frame, int layer, bool ctrl,
                     bool* swapping = nullptr) const;
  bool drop_cels(const QList<QPoint>& dragged, int frame, int layer, bool right_half, bool ctrl);
  // Menus of the grid and the header, filled with their entries in id order.
  QMenu* cel_menu = nullptr;
  QMenu* frame_menu = nullptr;
  QMenu* add_layer_menu = nullptr;
  // Opens the menus at a global position for a cell or header; the menus run the entries.
  void popup_cel_menu(int frame, int layer, QPoint global_pos);
  void popup_frame_menu(int frame, QPoint global_pos);
  // The header menu's entry on `frame`.
  void frame_menu_id_pressed(int frame, int id);
  // The target frames of a header: the selected frames when they include `frame`, else it alone.
  QList<int> frame_targets(int frame) const;

  // A payload of this timeline about the current project.
  TimelineDragData new_drag_data(const QString& kind) const;
  // The payload of a drop when it is of `kind` and came from this timeline and the current
  // project; nullopt otherwise.
  std::optional<TimelineDragData> accepted_drag(const QMimeData* mime, const QString& kind) const;
  // Runs a drag of `data` from `source` to its end; the highlight hides afterwards.
  void start_drag(QWidget* source, const TimelineDragData& data, const QPixmap& preview);

  // The bar or rectangle where a drag would land; hidden when no drag hovers.
  QWidget* drag_highlight = nullptr;
  void show_drag_highlight(const QRect& global_rect);
  void hide_drag_highlight();
  // Swap targets on the painted grid and header while a drag hovers.
  QList<QPoint> highlighted_cels;
  QList<int> highlighted_frames;

  // Appends the pairs not yet in `list`, in order, with a hash set beside the list.
  static void append_unless_present(QList<QPoint>& list, const QList<QPoint>& pairs);

  // Brings a rectangle of the painted header or grid (content coordinates) into view.
  void ensure_frame_visible(int frame);
  void ensure_layer_visible(int layer);

  // --- Parts ---
  QWidget* layer_vbox = nullptr;
  QVBoxLayout* layer_vbox_layout = nullptr;
  CelVBox* cel_vbox = nullptr;
  FrameHBox* frame_hbox = nullptr;
  FrameScrollContainer* frame_scroll_container = nullptr;
  QScrollBar* frame_scroll_bar = nullptr;
  QScrollArea* timeline_scroll = nullptr;
  QSplitter* layer_frame_h_split = nullptr;
  QSplitter* layer_frame_header_h_split = nullptr;
  ValueSlider* cel_size_slider = nullptr;
  QToolButton* remove_layer = nullptr;
  QToolButton* move_up_layer = nullptr;
  QToolButton* move_down_layer = nullptr;
  QToolButton* merge_down_layer = nullptr;
  QToolButton* layer_fx = nullptr;
  QToolButton* delete_frame = nullptr;
  QToolButton* move_frame_left = nullptr;
  QToolButton* move_frame_right = nullptr;
  QToolButton* global_visibility_button = nullptr;
  QToolButton* global_lock_button = nullptr;
  QToolButton* global_expand_button = nullptr;
  QToolButton* add_layer_button = nullptr;
  QToolButton* clone_layer_button = nullptr;
  QToolButton* add_frame_button = nullptr;
  QToolButton* copy_frame_button = nullptr;
  QToolButton* reverse_frames_button = nullptr;
  QComboBox* blend_modes_button = nullptr;
  ValueSlider* opacity_slider = nullptr;
  AnimationPlayback* playback = nullptr;
  TagBarContainer* tag_container = nullptr;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  // A theme, font or interface-language change: the cel-size minimum and the layer column width
  // follow one drawn frame later, once the new style has laid the toolbar out.
  void changeEvent(QEvent* event) override;

 private:
  void _build();
  // Every text of the panel's own controls, in the installed language.
  void _retranslate();
  void _watch_current_project();
  void _on_cel_switched();
  void _update_layer_ui();
  void _update_frame_ui();
  void _on_global_visibility_pressed();
  void _on_global_lock_pressed();
  void _on_global_expand_pressed();
  void _update_minimum_size();
  void _update_layer_column_width();
  void _on_theme_or_language_changed();
  bool _style_refresh_pending = false;
  QWidget* _layer_toolbar = nullptr;
  QWidget* _layer_header = nullptr;
  void _save_cel_size();
  // A row leaves the column for the pool; a new row comes from the pool when it holds one.
  void _retire_row(LayerButton* button);
  LayerButton* _new_row(BaseLayer* layer);
  QList<LayerButton*> _row_pool;
  // The positions of one structural edit replayed on the rows, in order.
  void _on_structure_changed(const StructureChanges& changes);
  // Each row gets the layer at its place; a row without a button (just inserted) gets one, with
  // `name_numbers[row]` as the default name of an unnamed layer. Rebuilds when the counts differ.
  // With `refresh_all` every row is bound again, even one that already shows its layer.
  void _bind_rows(const QList<int>& name_numbers, bool reveal_new_rows, bool refresh_all = false);
  bool _handle_global_input(QObject* watched, QEvent* event);
  Project* _project() const;
  void _register_commands();
  void _connect_toolbar();
  // The cel-switch step of an edit: do makes (frame, layer) current; undo makes the cel current
  // again that is current now. Undo runs the steps in reverse order, so the undo half is added
  // before the structure and the do half after it.
  void _add_change_cel_undo(StructureEdit& edit, int frame = -1, int layer = -1);
  void _add_change_cel_do(StructureEdit& edit, int frame, int layer = -1);
  static void _add_tags_step(StructureEdit& edit, const QList<std::shared_ptr<AnimationTag>>& tags);
  QStringList _command_names;
  bool _filling_layer_settings = false;
  // Which list the blend-mode box holds: -1 none (or texts of another language), 0 without and
  // 1 with "Pass through".
  int _blend_modes_filled = -1;

  int _min_cel_size = CEL_MIN_SIZE_HARD_LIMIT;
  bool _cel_size_dragging = false;
  QList<LayerButton*> _layer_buttons;
  QList<QMetaObject::Connection> _project_connections;
  QPointer<Project> _watched;
  const QEvent* _last_input = nullptr;
};
