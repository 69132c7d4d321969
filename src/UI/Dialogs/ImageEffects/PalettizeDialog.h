#pragma once

#include "UI/Dialogs/ImageEffects/ShaderEffectDialog.h"

// Snaps every colour to the nearest colour of the current palette; without one it does nothing.
class PalettizeDialog : public ShaderEffectDialog {
  Q_OBJECT

 public:
  explicit PalettizeDialog(QWidget* parent = nullptr);

  bool gather_params(Project* project, QVariantMap& values) override;
};
