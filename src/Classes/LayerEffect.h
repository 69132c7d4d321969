#pragma once

#include <QString>
#include <QVariantMap>
#include <memory>

// A non-destructive effect of a layer: a shader program with parameter values, run over a copy
// of the cel image whenever the layer is shown (DrawingAlgos::display_effects). Held by
// std::shared_ptr.
class LayerEffect {
 public:
  // A loaded shader file: its text in the shader dialect and the resource path it came from.
  struct Shader {
    QString path;
    QString code;
  };

  explicit LayerEffect(const QString& name = QString(), std::shared_ptr<const Shader> shader = nullptr,
                       const QString& category = QString(), const QVariantMap& params = QVariantMap());

  QString name;
  std::shared_ptr<const Shader> shader;
  // The group under which the effect dialog lists the effect; not stored.
  QString category;
  // Shader parameter name -> value. "KVL_time", "KVL_frame_index" and "KVL_layer_index" are
  // written here each time the effect is shown.
  QVariantMap params;
  bool enabled = true;

  // Same name, shader and category and a copy of the parameters (shared curves and gradients
  // copied too, so the copy edits its own); enabled.
  std::shared_ptr<LayerEffect> duplicate() const;
  // {"name", "shader_path", "params" (values as typed text), "enabled"}. Texture parameters are
  // written as data: a curve's points, a gradient's stops, an image as base64 PNG text.
  QVariantMap serialize() const;
  // A record from a file. A shader path that does not load (or lies outside the shader folders)
  // leaves the effect without a shader but keeps the path, so saving again loses nothing.
  void deserialize(const QVariantMap& record);

  // Loads a shader by resource path. Only the built-in shaders (":/shaders/...") and files inside
  // the per-user "shaders" folder (an absolute path there, or "user://shaders/...") resolve;
  // anything else loads nothing and says so on the console. Null when it does not load.
  static std::shared_ptr<const Shader> load_shader(const QString& path);
  // The per-user "shaders" folder.
  static QString user_shaders_dir();

 private:
  // The path read from the record, kept when its shader did not load.
  QString _shader_path;
};
