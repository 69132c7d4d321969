#pragma once

#include <QImage>
#include <QString>
#include <QVariant>
#include <QVariantMap>
#include <functional>

class QWidget;

// Builds one editing control per parameter of a shader (read by ShaderLoader) into a panel.
class ShaderLoaderControls {
 public:
  using ValueChanged = std::function<void(const QVariant& value, const QString& uniform_name)>;
  using FileSelected = std::function<void(const QString& file_path, const QString& uniform_name)>;

  // Fills every missing entry of `params` with its control's initial value (present values are
  // kept) and calls value_changed on every later edit. Rows go into a grid layout of
  // parent_node (made when it has no layout).
  static void create_ui_for_shader_uniforms(const QString& shader, QVariantMap& params, QWidget* parent_node,
                                            const ValueChanged& value_changed,
                                            const FileSelected& file_selected = nullptr);

  // "Modify" of a texture row: opens the texture (a transparent 64 x 64 image when there is none)
  // as a one-layer, one-frame resource project in its own tab; when that project is saved the
  // parameter receives its first frame.
  static void modify_texture(const QString& name, const QImage& texture, const ValueChanged& value_changed);
};
