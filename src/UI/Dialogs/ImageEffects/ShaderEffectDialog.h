#pragma once

#include <QString>
#include <QVariantMap>
#include <memory>

#include "UI/Dialogs/ImageEffects/ImageEffect.h"

class ShaderImageEffect;

// An effect dialog whose whole effect is one shader. Before confirmation commit_action renders
// the preview copy (a label has no material), after it each cel image. With auto_controls the
// parameter controls are built from the shader's uniforms; otherwise the dialog builds its own and
// gives the shader its values through gather_params. The selection mask is bound to "selection"
// when the dialog limits the effect to the selection (ImageEffect::selection_texture).
class ShaderEffectDialog : public ImageEffect {
  Q_OBJECT

 public:
  // shader_path: a shader resource such as ":/shaders/Effects/Invert.shader".
  ShaderEffectDialog(const QString& shader_path, const QString& title, QWidget* parent = nullptr,
                     bool auto_controls = true);
  ~ShaderEffectDialog() override;

  bool commit_action(ImageExtended& image, Project* project = nullptr) override;

  QVariantMap params;
  QString shader_code;
  // Replaces the shader (tests, user shaders); the controls stay as built.
  void set_shader_code(const QString& code) { shader_code = code; }

  // The program's values for frame commit_idx of `project`, "selection" aside. False renders
  // nothing and leaves the image as it is (not a failure). The base passes `params`.
  virtual bool gather_params(Project* project, QVariantMap& values);

 protected:
  // Renders `values` (plus the selection) over `image`; false with last_effect_error() set.
  bool render_params(ImageExtended& image, Project* project, QVariantMap values);

 private:
  std::unique_ptr<ShaderImageEffect> _renderer;
};
