#pragma once

#include <QDialog>

class QComboBox;
class QDoubleSpinBox;
class QSpinBox;
class QToolButton;

// Scales every pixel cel of the current project to a new size, given in pixels or per cent,
// with an optional ratio lock and one of eight interpolation methods; one "Scale" step.
class ScaleImage : public QDialog {
  Q_OBJECT

 public:
  explicit ScaleImage(QWidget* parent = nullptr);

  double aspect_ratio = 1.0;

  QSpinBox* width_value() const { return _width; }
  QSpinBox* height_value() const { return _height; }
  QDoubleSpinBox* width_percent() const { return _width_percent; }
  QDoubleSpinBox* height_percent() const { return _height_percent; }
  QComboBox* interpolation_type() const { return _interpolation; }
  QToolButton* aspect_ratio_button() const { return _ratio_lock; }

  // Each handler sets the other three fields itself, with their signals blocked, so no rounded
  // intermediate value feeds back (a typed width of 100 at 3 : 1 keeps 100).
  void _on_WidthValue_value_changed(int value);
  void _on_HeightValue_value_changed(int value);
  void _on_WidthValuePerc_value_changed(double value);
  void _on_HeightValuePerc_value_changed(double value);
  void _on_AspectRatioButton_toggled(bool on);

 protected:
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;
  void done(int result) override;

 private:
  QSize _project_size() const;
  void _set_fields(int width, int height, double width_percent, double height_percent);
  QSpinBox* _width = nullptr;
  QSpinBox* _height = nullptr;
  QDoubleSpinBox* _width_percent = nullptr;
  QDoubleSpinBox* _height_percent = nullptr;
  QComboBox* _interpolation = nullptr;
  QToolButton* _ratio_lock = nullptr;
};
