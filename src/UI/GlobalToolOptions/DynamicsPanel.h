#pragma once

#include <QFrame>

class QAbstractButton;
class QLabel;
class QProgressBar;
class ValueSlider;

// The pen dynamics popup: what drives brush alpha and size (pressure or speed), their limits and
// thresholds, the stabiliser and the top pointer speed. It writes the tool manager's members.
class DynamicsPanel : public QFrame {
  Q_OBJECT
 public:
  explicit DynamicsPanel(QWidget* parent = nullptr);

  QAbstractButton* alpha_pressure = nullptr;   // "AlphaPressureButton"
  QAbstractButton* alpha_velocity = nullptr;   // "AlphaVelocityButton"
  QAbstractButton* size_pressure = nullptr;    // "SizePressureButton"
  QAbstractButton* size_velocity = nullptr;    // "SizeVelocityButton"
  QProgressBar* pressure_preview = nullptr;    // "PressurePreview"
  QProgressBar* velocity_preview = nullptr;    // "VelocityPreview"
  QLabel* limits_header = nullptr;             // "LimitsHeader"
  QLabel* thresholds_header = nullptr;         // "ThresholdsHeader"
  ValueSlider* max_velocity_slider = nullptr;  // "MaxVelocitySlider"
  ValueSlider* size_max_increment = nullptr;   // "SizeMaxIncrement"
  int recommended_max_velocity = 1000;

  void _on_dynamic_toggled(QAbstractButton* button, bool alpha, int dynamic, bool pressed);
  void _on_size_max_increment_changed(double value);
  void _update_visibility();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;

 private:
  QList<QWidget*> _on_alpha, _on_size, _on_pressure, _on_velocity;
};
