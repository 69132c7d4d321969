/*
 * Wraps a gradient editor in a shader dialog. Each update of the editor refreshes the preview, and
 * the gradient is read from it as an image when parameters are gathered, so the dialog keeps no
 * copy of its own.
 */
#include "UI/Dialogs/ImageEffects/GradientMapDialog.h"

#include "UI/Dialogs/ImageEffects/EffectOptions.h"
#include "UI/Nodes/GradientEditNode.h"

GradientMapDialog::GradientMapDialog(QWidget* parent)
    : ShaderEffectDialog(QStringLiteral(":/shaders/Effects/GradientMap.shader"), tr("Gradient Map"), parent,
                         false) {
  setObjectName(QStringLiteral("GradientMapDialog"));
  auto* options = new EffectOptions(this);
  gradient_edit = new GradientEditNode(this);
  gradient_edit->setObjectName(QStringLiteral("GradientEdit"));
  gradient_edit->setMinimumHeight(60);
  // The empty label lets the editor span the row.
  options->add_widget(QString(), gradient_edit);
  connect(gradient_edit, &GradientEditNode::updated, this, [this] { update_preview(); });
  build_layout(options, false);
}

bool GradientMapDialog::gather_params(Project*, QVariantMap& values) {
  values.insert(QStringLiteral("gradient_map"), gradient_edit->texture()->get_image());
  return true;
}
