/*
 * Hands the invert shader and a window title to ShaderEffectDialog, adding no controls itself.
 */
#include "UI/Dialogs/ImageEffects/InvertColorsDialog.h"

InvertColorsDialog::InvertColorsDialog(QWidget* parent)
    : ShaderEffectDialog(QStringLiteral(":/shaders/Effects/Invert.shader"), tr("Invert Colors"), parent) {
  setObjectName(QStringLiteral("InvertColorsDialog"));
}
