#pragma once

#include "Classes/ShaderLoader.h"
#include "UI/Dialogs/ImageEffects/ShaderEffectDialog.h"

class GradientEditNode;
class QComboBox;
class ValueSlider;
class ValueSliderV2;

// Paints a linear or radial gradient over the affected cels, optionally dithered between the
// gradient's stops with a threshold matrix.
class GradientDialog : public ShaderEffectDialog {
  Q_OBJECT

 public:
  enum { LINEAR, RADIAL };
  enum Animate { POSITION, SIZE, ANGLE, CENTER_X, CENTER_Y, RADIUS_X, RADIUS_Y };

  explicit GradientDialog(QWidget* parent = nullptr);

  ShaderLoader::DitherMatrix selected_dither_matrix;
  GradientEditNode* gradient_edit = nullptr;
  QComboBox* shape_option = nullptr;
  QComboBox* dithering_option = nullptr;
  QComboBox* repeat_option = nullptr;
  ValueSlider* position_slider = nullptr;
  ValueSlider* size_slider = nullptr;
  ValueSlider* angle_slider = nullptr;
  ValueSliderV2* center_slider = nullptr;
  ValueSliderV2* radius_slider = nullptr;
  // The option rows; each carries its group ("gradient_common", "gradient_linear",
  // "gradient_radial") in the property "group".
  QWidget* gradient_options = nullptr;

  void _on_ShapeOptionButton_item_selected(int index);
  void _on_DitheringOptionButton_item_selected(int index);

  bool gather_params(Project* project, QVariantMap& values) override;

 protected:
};
