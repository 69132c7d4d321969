#pragma once

#include "UI/Dialogs/ImageEffects/ShaderEffectDialog.h"

class QCheckBox;
class ValueSlider;
// Turns the hue and moves saturation and value; starts neutral at every opening.
class HSVDialog : public ShaderEffectDialog {
  Q_OBJECT

 public:
  explicit HSVDialog(QWidget* parent = nullptr);

  enum Animate { HUE, SATURATION, VALUE };
  ValueSlider* hue_slider = nullptr;
  ValueSlider* sat_slider = nullptr;
  ValueSlider* val_slider = nullptr;
  QCheckBox* overflow = nullptr;

  bool gather_params(Project* project, QVariantMap& values) override;

 protected:
  void _about_to_popup() override;
};
