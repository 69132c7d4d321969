#pragma once

#include <QHash>
#include <QList>
#include <QMetaObject>
#include <QPointer>
#include <QSet>
#include <QWidget>
#include <functional>

#include "Classes/TimelineHooks.h"

class BaseLayer;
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
// repaint what the project's change signals name. The project calls the hooks after each
// structural step; each hook does work in proportion to the rows at most.
class AnimationTimeline : public QWidget, public TimelineHooks {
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

  // --- Hooks ---
  void project_changed() override;
  void project_frame_added(int frame) override;
  void project_frame_removed(int frame) override;
  void project_layer_added(int layer) override;
  void project_layer_removed(int layer) override;
  void project_cel_added(int frame, int layer) override;
  void project_cel_removed(int frame, int layer) override;
  void set_timeline_first_and_last_frames() override;
  void update_cel_button_ui(int layer) override;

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
  // Name -> callable; the program-wide command registry takes these entries over when it exists.
  QHash<QString, std::function<void()>> commands;
  bool run_command(const QString& name);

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

 signals:
  void cel_size_changed(int size);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void _build();
  void _watch_current_project();
  void _on_cel_switched();
  void _update_layer_ui();
  void _update_frame_ui();
  void _on_global_visibility_pressed();
  void _on_global_lock_pressed();
  void _on_global_expand_pressed();
  void _update_minimum_size();
  void _save_cel_size();
  void _clear_grid();
  bool _handle_global_input(QObject* watched, QEvent* event);
  Project* _project() const;

  int _min_cel_size = CEL_MIN_SIZE_HARD_LIMIT;
  bool _cel_size_dragging = false;
  QList<LayerButton*> _layer_buttons;
  QList<QMetaObject::Connection> _project_connections;
  QPointer<Project> _watched;
  const QEvent* _last_input = nullptr;
};
