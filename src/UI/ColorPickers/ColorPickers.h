#pragma once

#include <QVariantMap>
#include <QWidget>

#include "Platform/Color.h"

namespace widgets {
class ColorPicker;
}
class QToolButton;
class QFrame;

// A rectangle showing one colour over a checkerboard.
class ColorRect : public QWidget {
  Q_OBJECT
 public:
  explicit ColorRect(QWidget* parent = nullptr);
  Color color = Color(1, 1, 1, 1);
  void set_color(const Color& c) {
    color = c;
    update();
  }

 protected:
  void paintEvent(QPaintEvent* event) override;
};

// The Color Pickers dock: edits the colours of the left and right tool slots. It keeps no colour
// of its own: it follows the tools' color_changed and assigns back through them.
class ColorPickers : public QWidget {
  Q_OBJECT
 public:
  explicit ColorPickers(QWidget* parent = nullptr);
  ~ColorPickers() override;

  widgets::ColorPicker* color_picker = nullptr;
  QWidget* color_buttons = nullptr;
  ColorRect* left_color_rect = nullptr;
  ColorRect* right_color_rect = nullptr;
  QToolButton* left_color_button = nullptr;
  QToolButton* right_color_button = nullptr;
  QToolButton* color_switch = nullptr;
  QToolButton* color_defaults = nullptr;
  QToolButton* copy_average = nullptr;
  ColorRect* average_color = nullptr;
  QToolButton* expand_button = nullptr;
  bool _skip_color_picker_update = false;

  void update_color(const QVariantMap& color_info, int button);
  void reset_options();
  void _on_color_picker_color_changed(const Color& color);
  void _on_left_color_button_toggled(bool toggled_on);
  void _on_ColorSwitch_pressed();
  void _on_ColorDefaults_pressed();
  void _on_expand_button_toggled(bool toggled_on);
  void _on_shape_popup_menu_id_pressed(int id);
  static Color _average(const Color& color_1, const Color& color_2);
  // Hue, saturation, value and alpha moved by the deltas: hue wraps into [0, 1), the others clamp
  // to [0, 1]; a grey has hue 0.
  static Color shift_hsva(const Color& color, double dh, double ds, double dv, double da);
  // Applies the four mouse-drag shortcuts for one move event; true when the colour changed.
  bool _handle_mouse_drag(const QMouseEvent& event);
  // The arrangement made one frame after start-up.
  void _arrange();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  void _update_average();
  void _store_mode_and_shape();
  void _apply_shape_layout();
  QWidget* _square_holder = nullptr;
};
