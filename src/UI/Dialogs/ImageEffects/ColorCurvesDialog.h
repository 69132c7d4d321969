#pragma once

#include <memory>

#include "Platform/Curve.h"
#include "UI/Dialogs/ImageEffects/ShaderEffectDialog.h"

class CurveEdit;
class QComboBox;
// Maps every channel through its own curve, edited one channel at a time.
class ColorCurvesDialog : public ShaderEffectDialog {
  Q_OBJECT

 public:
  explicit ColorCurvesDialog(QWidget* parent = nullptr);

  enum Channel { RGB, RED, GREEN, BLUE, ALPHA, HUE, SATURATION, VALUE };
  static constexpr const char* SHADER = ":/shaders/Effects/ColorCurves.shader";
  // One curve per channel, indexed by Channel; the editor edits them in place.
  QList<std::shared_ptr<Curve>> curves;
  QComboBox* channel_option = nullptr;
  CurveEdit* curve_edit = nullptr;
  // Straight line from (0, 0) to (1, 1).
  static std::shared_ptr<Curve> identity_curve();

  bool gather_params(Project* project, QVariantMap& values) override;
};
