#include "UI/Dialogs/ImageEffects/ShaderEffectDialog.h"

#include <QCheckBox>
#include <QGridLayout>

#include "Classes/Project.h"
#include "Classes/SelectionMap.h"
#include "Classes/ShaderImageEffect.h"
#include "Services/Global.h"
#include "UI/Dialogs/ImageEffects/ShaderLoaderControls.h"

ShaderEffectDialog::ShaderEffectDialog(const QString& shader_path, const QString& title, QWidget* parent)
    : ImageEffect(parent),
      shader_code(ShaderImageEffect::load_shader(shader_path)),
      _renderer(std::make_unique<ShaderImageEffect>()) {
  setWindowTitle(title);
  auto* options = new QWidget(this);
  options->setObjectName(QStringLiteral("Options"));
  new QGridLayout(options);
  ShaderLoaderControls::create_ui_for_shader_uniforms(shader_code, params, options,
                                                      [this](const QVariant& value, const QString& name) {
                                                        params.insert(name, value);
                                                        update_preview();
                                                      });
  build_layout(options, false);
}

ShaderEffectDialog::~ShaderEffectDialog() = default;

bool ShaderEffectDialog::commit_action(ImageExtended& image, Project* project) {
  if (!project) project = Global::instance().current_project();
  if (shader_code.isEmpty()) {
    set_effect_error(tr("The effect's shader could not be read."));
    return false;
  }
  QVariantMap values = params;
  if (project && project->has_selection && project->selection_map && selection_checkbox &&
      selection_checkbox->isChecked() && project->selection_map->size() == image.image.size()) {
    values.insert(QStringLiteral("selection"), project->selection_map->image());
  }
  if (!_renderer->generate_image(image, shader_code, values, image.image.size())) {
    set_effect_error(_renderer->last_error());
    return false;
  }
  return true;
}
