#pragma once

#include "UI/Dialogs/ImageEffects/ShaderEffectDialog.h"

// Replaces the chosen colour channels by the luminance.
class DesaturateDialog : public ShaderEffectDialog {
  Q_OBJECT

 public:
  explicit DesaturateDialog(QWidget* parent = nullptr);
};
