/*
 * Declares an effect whose one setting, the block size, is held in both a field and a slider.
 */
#pragma once

#include <QPoint>

#include "UI/Dialogs/ImageEffects/ShaderEffectDialog.h"

class ValueSliderV2;
// Makes blocks of pixels take one colour.
class PixelizeDialog : public ShaderEffectDialog {
  Q_OBJECT

 public:
  explicit PixelizeDialog(QWidget* parent = nullptr);

  QPoint pixel_size = QPoint(1, 1);
  ValueSliderV2* pixel_size_sliders = nullptr;

  bool gather_params(Project* project, QVariantMap& values) override;
};
