#pragma once

#include <QImage>
#include <QList>
#include <QWidget>

#include "Platform/Color.h"

class QComboBox;
#include <QLabel>
class QLineEdit;
class QMenu;
class QSlider;
class QSpinBox;
class QToolButton;
class QGridLayout;

// The platform colour control is in its own namespace: the colour picker *tool* of the tools
// level has the same class name.
namespace widgets {

// Oklab and the OK HSL model beside Color: lightness, chroma and hue in Oklab; OK HSL scales the
// chroma by the largest one that stays inside sRGB at that lightness and hue.
namespace Oklab {
struct Lab {
  double L = 0, a = 0, b = 0;
};
Lab from_srgb(const Color& c);
Color to_srgb(const Lab& lab, float alpha = 1.0f);
// h, s, l in [0, 1].
Color from_okhsl(double h, double s, double l, float alpha = 1.0f);
void to_okhsl(const Color& c, double& h, double& s, double& l);
}  // namespace Oklab

// The area of a picker shape: paints the shape and turns a click or drag into the two shape
// coordinates of the colour.
class ColorPickerShapeArea : public QWidget {
  Q_OBJECT
 public:
  explicit ColorPickerShapeArea(QWidget* parent = nullptr);
  int shape = 0;
  // The colour's coordinates in the model of the shape.
  double h = 0, s = 0, v = 0;
  bool is_circular() const;
  QSize sizeHint() const override { return QSize(160, 160); }

 signals:
  void picked(double h, double s, double v);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;

 private:
  void _pick(QPointF pos);
  QImage _cache;
  QSize _cache_size;
  int _cache_shape = -1;
  double _cache_key = -1;
};

// A colour picker with the colour modes RGB, HSV and OKHSL and six picker shapes, a sampler
// row (screen pick and hexadecimal field), a mode row, sliders with alpha and presets. The
// parts are reachable so that a panel can arrange them.
class ColorPicker : public QWidget {
  Q_OBJECT
 public:
  enum ColorModeType { MODE_RGB, MODE_HSV, MODE_OKHSL };
  Q_ENUM(ColorModeType)
  enum PickerShapeType {
    SHAPE_HSV_RECTANGLE,
    SHAPE_HSV_WHEEL,
    SHAPE_VHS_CIRCLE,
    SHAPE_OKHSL_CIRCLE,
    SHAPE_OK_HS_RECTANGLE,
    SHAPE_OK_HL_RECTANGLE
  };
  Q_ENUM(PickerShapeType)
  static constexpr int SHAPE_COUNT = 6;

  explicit ColorPicker(QWidget* parent = nullptr);

  Color color() const { return _color; }
  // Shows the colour without raising color_changed.
  void set_color(const Color& color);
  int color_mode() const { return _mode; }
  void set_color_mode(int mode);
  int picker_shape() const { return _shape; }
  void set_picker_shape(int shape);
  static QString shape_name(int shape);
  // Hue wraps into [0, 1), saturation, value and alpha clamp to [0, 1]; a grey's hue is 0.
  static void to_hsva(const Color& c, double& h, double& s, double& v, double& a);
  static Color from_hsva(double h, double s, double v, double a);

  void add_preset(const Color& color);
  QList<Color> presets() const { return _presets; }

  // The parts, for a panel that arranges them.
  QWidget* sampler_row() const { return _sampler_row; }
  QLineEdit* hex_field() const { return _hex; }
  QToolButton* screen_pick_button() const { return _pick_button; }
  QWidget* mode_row() const { return _mode_row; }
  QComboBox* mode_choice() const { return _mode_choice; }
  QWidget* sliders() const { return _sliders; }
  QWidget* presets_header() const { return _presets_header; }
  QWidget* presets_row() const { return _presets_row; }
  QToolButton* shape_menu_button() const { return _shape_button; }
  QMenu* shape_menu() const { return _shape_menu; }
  ColorPickerShapeArea* shape_area() const { return _shape_area; }
  QWidget* preview() const { return _preview; }

 signals:
  // The user changed the colour.
  void color_changed(const Color& color);
  void shape_chosen(int shape);

 protected:
  void mousePressEvent(QMouseEvent* event) override;

 private:
  void _set_from_user(const Color& color);
  void _refresh(bool keep_hsv = false);
  void _on_slider(int index, int value);
  void _update_presets();

  Color _color = Color(1, 1, 1, 1);
  double _h = 0, _s = 0, _v = 1;
  int _mode = MODE_RGB;
  int _shape = SHAPE_HSV_RECTANGLE;
  bool _updating = false;
  bool _sampling = false;
  QList<Color> _presets;

  QWidget* _sampler_row = nullptr;
  QLineEdit* _hex = nullptr;
  QToolButton* _pick_button = nullptr;
  QLabel* _preview = nullptr;
  QWidget* _mode_row = nullptr;
  QComboBox* _mode_choice = nullptr;
  QToolButton* _shape_button = nullptr;
  QMenu* _shape_menu = nullptr;
  ColorPickerShapeArea* _shape_area = nullptr;
  QWidget* _sliders = nullptr;
  QLabel* _slider_labels[4] = {};
  QSlider* _slider[4] = {};
  QSpinBox* _spin[4] = {};
  QWidget* _presets_header = nullptr;
  QWidget* _presets_row = nullptr;
};

// A button showing a colour; a click opens a ColorPicker in a popup.
class ColorPickerButton : public QWidget {
  Q_OBJECT
 public:
  explicit ColorPickerButton(QWidget* parent = nullptr);
  ColorPicker* get_picker() const { return _picker; }
  QWidget* get_popup() const { return _popup; }
  Color color() const { return _picker_color; }
  void set_color(const Color& color);
  // Opens the popup with its bottom-right corner at a point on screen.
  void popup_at(QPoint bottom_right);
  void close_popup();

 signals:
  void color_changed(const Color& color);
  void popup_visibility_changed(bool visible);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  Color _picker_color = Color(1, 1, 1, 1);
  QWidget* _popup = nullptr;
  ColorPicker* _picker = nullptr;
};

}  // namespace widgets
