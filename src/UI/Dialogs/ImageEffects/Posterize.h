/*
 * Declares an effect that stores its two shader values in fields next to their sliders.
 */
#pragma once

#include "UI/Dialogs/ImageEffects/ShaderEffectDialog.h"

class ValueSlider;
// Reduces the colour levels, optionally with ordered dithering.
class Posterize : public ShaderEffectDialog {
  Q_OBJECT

 public:
  explicit Posterize(QWidget* parent = nullptr);

  // One less than the slider shows: 2 stands for three levels.
  double levels = 2.0;
  double dither = 0.0;
  ValueSlider* levels_slider = nullptr;
  ValueSlider* dither_slider = nullptr;

  bool gather_params(Project* project, QVariantMap& values) override;
};
