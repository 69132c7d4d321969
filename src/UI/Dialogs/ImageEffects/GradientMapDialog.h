#pragma once

#include "UI/Dialogs/ImageEffects/ShaderEffectDialog.h"

class GradientEditNode;
// Replaces each colour by the gradient's colour at its luminance.
class GradientMapDialog : public ShaderEffectDialog {
  Q_OBJECT

 public:
  explicit GradientMapDialog(QWidget* parent = nullptr);

  GradientEditNode* gradient_edit = nullptr;

  bool gather_params(Project* project, QVariantMap& values) override;
};
