/*
 * Sets up the base shader dialog with the desaturation shader, title and object name.
 */
#include "UI/Dialogs/ImageEffects/DesaturateDialog.h"

DesaturateDialog::DesaturateDialog(QWidget* parent)
    : ShaderEffectDialog(QStringLiteral(":/shaders/Effects/Desaturate.shader"), tr("Desaturation"), parent) {
  setObjectName(QStringLiteral("DesaturateDialog"));
}
