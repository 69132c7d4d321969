#pragma once

#include "UI/Dialogs/ImageEffects/ShaderEffectDialog.h"

// Inverts the chosen colour channels.
class InvertColorsDialog : public ShaderEffectDialog {
  Q_OBJECT

 public:
  explicit InvertColorsDialog(QWidget* parent = nullptr);
};
