#pragma once

#include "Platform/Color.h"
#include "UI/Dialogs/ImageEffects/ShaderEffectDialog.h"

namespace widgets {
class ColorPickerButton;
}
class ValueSliderV2;
// Draws a shadow of the image's shape behind it, offset and coloured.
class DropShadowDialog : public ShaderEffectDialog {
  Q_OBJECT

 public:
  explicit DropShadowDialog(QWidget* parent = nullptr);

  enum Animate { OFFSET_X, OFFSET_Y };
  Color color = Color(0, 0, 0, 1);
  ValueSliderV2* offset_sliders = nullptr;
  widgets::ColorPickerButton* shadow_color = nullptr;

  bool gather_params(Project* project, QVariantMap& values) override;
};
