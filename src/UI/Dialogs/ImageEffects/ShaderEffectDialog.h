#pragma once

#include <QString>
#include <QVariantMap>
#include <memory>

#include "UI/Dialogs/ImageEffects/ImageEffect.h"

class ShaderImageEffect;

// An effect dialog whose whole effect is one shader: its parameter controls are built from the
// shader's uniforms, the selection mask is bound to "selection" when the dialog limits the
// effect to the selection.
class ShaderEffectDialog : public ImageEffect {
  Q_OBJECT

 public:
  // shader_path: a shader resource such as ":/shaders/Effects/Invert.shader".
  ShaderEffectDialog(const QString& shader_path, const QString& title, QWidget* parent = nullptr);
  ~ShaderEffectDialog() override;

  bool commit_action(ImageExtended& image, Project* project = nullptr) override;

  QVariantMap params;
  QString shader_code;
  // Replaces the shader (tests, user shaders); the controls stay as built.
  void set_shader_code(const QString& code) { shader_code = code; }

 private:
  std::unique_ptr<ShaderImageEffect> _renderer;
};
