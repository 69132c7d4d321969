/*
 * Declares an outline effect whose fields mirror its controls, so gather_params can read colour,
 * pattern and side without asking the widgets.
 */
#pragma once

#include "Platform/Color.h"
#include "UI/Dialogs/ImageEffects/ShaderEffectDialog.h"

namespace widgets {
class ColorPickerButton;
}
class QCheckBox;
class QComboBox;
class ValueSlider;
// Draws an outline around or inside the image's shape.
class OutlineDialog : public ShaderEffectDialog {
  Q_OBJECT

 public:
  explicit OutlineDialog(QWidget* parent = nullptr);

  enum Animate { THICKNESS };
  // Replaced in the constructor by the picker button's starting colour.
  Color color = Color(0, 0, 0, 1);
  int pattern = 0;
  bool inside_image = false;
  widgets::ColorPickerButton* outline_color = nullptr;
  ValueSlider* thickness_slider = nullptr;
  QComboBox* pattern_option = nullptr;
  QCheckBox* inside_checkbox = nullptr;

  bool gather_params(Project* project, QVariantMap& values) override;
};
