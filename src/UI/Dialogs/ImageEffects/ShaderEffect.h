#pragma once

#include <QString>
#include <QVariantMap>
#include <memory>

#include "UI/Dialogs/ImageEffects/ImageEffect.h"

class ShaderImageEffect;

// The dialog of a shader program the user loaded: its controls are built from the program's
// parameters. It has no scope, selection, live-preview or animation settings: it always works on
// the selected cels of the current project, never limited to the selection.
class ShaderEffect : public ImageEffect {
  Q_OBJECT

 public:
  explicit ShaderEffect(QWidget* parent = nullptr);
  ~ShaderEffect() override;

  // The program in the shader dialect; empty when none is set.
  QString shader;
  QVariantMap params;
  QWidget* shader_params = nullptr;

  // Makes `code` the dialog's program titled `shader_name`, rebuilding every control.
  void change_shader(const QString& code, const QString& shader_name);
  bool commit_action(ImageExtended& image, Project* project = nullptr) override;
  void set_nodes() override;

  // set-parameter and load-texture of the generated controls.
  void set_shader_parameter(const QVariant& value, const QString& name);
  // False (and "Error loading texture" on the console) when the file is no readable image
  // within the image limits; the parameter then keeps its value.
  bool load_texture(const QString& path, const QString& name);

 private:
  std::unique_ptr<ShaderImageEffect> _renderer;
};
