/*
 * Renders one shader over each image passed to commit_action. Values go from the controls into
 * params, through gather_params, which a subclass can override, and on to render_params, which
 * adds the selection mask and calls the renderer. Failures are recorded with set_effect_error and
 * returned as false.
 */
#include "UI/Dialogs/ImageEffects/ShaderEffectDialog.h"

#include <QGridLayout>

#include "Classes/Project.h"
#include "Classes/ShaderImageEffect.h"
#include "Services/Global.h"
#include "UI/Dialogs/ImageEffects/ShaderLoaderControls.h"

ShaderEffectDialog::ShaderEffectDialog(const QString& shader_path, const QString& title, QWidget* parent,
                                       bool auto_controls)
    : ImageEffect(parent),
      shader_code(ShaderImageEffect::load_shader(shader_path)),
      _renderer(std::make_unique<ShaderImageEffect>()) {
  setWindowTitle(title);
  // Returning here skips build_layout too, so params stays empty and the options widget is left to
  // the subclass.
  if (!auto_controls) return;
  auto* options = new QWidget(this);
  options->setObjectName(QStringLiteral("Options"));
  new QGridLayout(options);
  // This also fills params with the uniforms' start values, so a render before the first edit
  // already has them.
  ShaderLoaderControls::create_ui_for_shader_uniforms(shader_code, params, options,
                                                      [this](const QVariant& value, const QString& name) {
                                                        params.insert(name, value);
                                                        update_preview();
                                                      });
  build_layout(options, false);
}

ShaderEffectDialog::~ShaderEffectDialog() = default;

bool ShaderEffectDialog::gather_params(Project*, QVariantMap& values) {
  values = params;
  return true;
}

bool ShaderEffectDialog::commit_action(ImageExtended& image, Project* project) {
  if (!project) project = Global::instance().current_project();
  QVariantMap values;
  if (!gather_params(project, values)) return true;
  return render_params(image, project, values);
}

bool ShaderEffectDialog::render_params(ImageExtended& image, Project* project, QVariantMap values) {
  // Tested on each render because set_shader_code can replace the code at any time.
  if (shader_code.isEmpty()) {
    set_effect_error(tr("The effect's shader could not be read."));
    return false;
  }
  const QImage mask = selection_texture(project);
  // values is this function's own copy, so the mask never ends up in params.
  if (!mask.isNull()) values.insert(QStringLiteral("selection"), mask);
  if (!_renderer->generate_image(image, shader_code, values, image.image.size())) {
    set_effect_error(_renderer->last_error());
    return false;
  }
  return true;
}
