#pragma once

#include <QPointer>
#include <QPushButton>
#include <QToolButton>
#include <QWidget>
#include <functional>
#include <optional>

#include "Classes/Layers/BaseLayer.h"
#include "UI/Timeline/TouchScreen.h"

class AnimationTimeline;
class AudioRowPlayer;
class BaseLayer;
class QLabel;
class QLineEdit;
class QMenu;
class QAction;

// A button that remembers the modifiers of the release that clicked it.
class LayerRowButton : public QToolButton {
  Q_OBJECT
 public:
  using QToolButton::QToolButton;
  Qt::KeyboardModifiers click_modifiers;
  // The icon's file name, for the row's state.
  QString icon_name;
  // Alpha of the icon: a state that a parent overrides is drawn faded.
  double icon_alpha = 1.0;
  void set_icon_file(const QString& name, double alpha = 1.0);
  void set_icon_file(const QString& name, double alpha, QRgb tint);

 protected:
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  // The tint of the icon shown: the same icon is not set again.
  QRgb _icon_tint = 0;
  bool _icon_set = false;
};

// The row's body: a toggle that selects the layer, renames it on a double click and opens the
// row's menu on a right press.
class LayerMainButton : public QPushButton {
  Q_OBJECT
 public:
  using QPushButton::QPushButton;
  int layer_index = 0;
  int hierarchy_depth_pixel_shift = 16;
  Qt::KeyboardModifiers click_modifiers;
  // The row it is the body of; drags and drops go through its timeline.
  class LayerButton* row = nullptr;
  // Read once when made; tests set it.
  bool touch_screen = has_touch_screen();
  // The global rectangle of the rows y_begin·h … y_end·h of this button.
  QRect _get_region_rect(double y_begin, double y_end) const;

 signals:
  void double_clicked();
  void menu_requested(QPoint global_pos);

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dragMoveEvent(QDragMoveEvent* event) override;
  void dragLeaveEvent(QDragLeaveEvent* event) override;
  void dropEvent(QDropEvent* event) override;

 private:
  bool _drag_over(QDropEvent* event, bool drop);
  QPoint _press_pos;
  bool _may_drag = false;
};

// One row of the layer column: the layer's name, kind, place in the group tree, colour, effect
// and clipping marks, and the visibility, lock, link and expand buttons.
class LayerButton : public QWidget {
  Q_OBJECT
 public:
  static constexpr int HIERARCHY_DEPTH_PIXEL_SHIFT = 16;
  enum MenuOptions { PROPERTIES, CLIPPING_MASK, FLATTEN, FLATTEN_VISIBLE };

  explicit LayerButton(AnimationTimeline* timeline, QWidget* parent = nullptr);
  // Binds the row to its layer: subscriptions, kind, indentation and icons.
  void set_layer(BaseLayer* layer);

  int layer_index() const { return _layer_index; }
  void set_layer_index(int index);
  bool button_pressed() const;
  void set_button_pressed(bool pressed);
  BaseLayer* layer() const { return _layer; }

  void update_buttons();
  void _select_current_layer();
  QList<int> _get_layer_indices() const;
  bool is_renaming() const;
  // Starts renaming; by shortcut the camera's focus release and the writing-text flag are saved
  // and turned for the edit.
  void start_rename(bool by_shortcut);
  void _save_layer_name(const QString& new_name);

  void _on_layer_main_button_pressed();
  void _on_visibility_button_pressed(Qt::KeyboardModifiers modifiers);
  void _on_lock_button_pressed();
  void _on_link_button_pressed();
  void _on_expand_button_pressed();
  void _on_popup_menu_id_pressed(int id);
  AnimationTimeline* timeline() const { return _timeline; }
  // The dragged layers: _get_layer_indices with every descendant, ascending.
  QList<int> drag_layer_indices() const;

  LayerMainButton* main_button = nullptr;
  QWidget* hierarchy_spacer = nullptr;
  LayerRowButton* expand_button = nullptr;
  LayerRowButton* visibility_button = nullptr;
  LayerRowButton* lock_button = nullptr;
  LayerRowButton* link_button = nullptr;
  QLabel* label = nullptr;
  QLineEdit* line_edit = nullptr;
  QLabel* type_icon = nullptr;
  QLabel* fx_icon = nullptr;
  QLabel* clipping_mask_icon = nullptr;
  QWidget* ui_color_strip = nullptr;
  QMenu* popup_menu = nullptr;
  // The sound of an audio layer's row; null for other kinds.
  AudioRowPlayer* audio_row = nullptr;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  void _retranslate();
  void _update_ui_color();
  // A toggle that the project file stores but that is no undo step: the project is marked changed.
  // A layer property that is stored but not undoable: an edit without history.
  void _change_without_undo(std::function<void()> change);
  AnimationTimeline* _timeline;
  QPointer<BaseLayer> _layer;
  QList<QMetaObject::Connection> _layer_connections;
  // The kind icon shown (-1 none) and its tint.
  int _type_shown = -1;
  QRgb _type_tint = 0;
  // The colour the strip shows, once it shows one.
  std::optional<QColor> _ui_color_shown;
  QList<QMetaObject::Connection> _ancestor_connections;
  int _layer_index = 0;
  bool _renaming = false;
  bool _flags_saved = false;
  bool _saved_auto_release = true;
  bool _saved_writing_text = false;
};
