/*
 * Declares the dialog whose sliders, tint button and wrap box feed gather_params, which fills the
 * shader's parameter map.
 */
#pragma once

#include "UI/Dialogs/ImageEffects/ShaderEffectDialog.h"

namespace widgets {
class ColorPickerButton;
}
class QCheckBox;
class ValueSlider;
// Shifts, scales and tints the colour channels; ten animatable values.
class BrightnessContrastDialog : public ShaderEffectDialog {
  Q_OBJECT

 public:
  explicit BrightnessContrastDialog(QWidget* parent = nullptr);

  // Indices into sliders, equal to the animate panel's property indices; the order must match the
  // constructor's rows.
  enum Animate {
    RED,
    GREEN,
    BLUE,
    BRIGHTNESS,
    CONTRAST,
    SATURATION,
    RED_VALUE,
    GREEN_VALUE,
    BLUE_VALUE,
    TINT_EFFECT_FACTOR
  };
  QList<ValueSlider*> sliders;
  widgets::ColorPickerButton* tint_color = nullptr;
  QCheckBox* overflow = nullptr;

  bool gather_params(Project* project, QVariantMap& values) override;
};
