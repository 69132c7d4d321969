#pragma once

#include <QVector2D>

#include "UI/Dialogs/ImageEffects/ShaderEffectDialog.h"

class QComboBox;
class ValueSlider;
class ValueSliderV2;
// Blurs with a Gaussian or box weighting of samples over a disc, stretched by a direction.
class GaussianBlur : public ShaderEffectDialog {
  Q_OBJECT

 public:
  explicit GaussianBlur(QWidget* parent = nullptr);

  int blur_type = 0;
  int blur_amount = 16;
  double blur_radius = 1.0;
  QVector2D blur_direction = QVector2D(1, 1);
  QComboBox* blur_type_option = nullptr;
  ValueSlider* blur_amount_slider = nullptr;
  ValueSlider* blur_radius_slider = nullptr;
  ValueSliderV2* blur_direction_sliders = nullptr;

  bool gather_params(Project* project, QVariantMap& values) override;
};
