/*
 * Runs a user-supplied shader over images and rebuilds its controls whenever the shader is
 * replaced. The generated controls report to set_shader_parameter, directly or through
 * load_texture, which stores the value in params and refreshes the preview. commit_action renders
 * with shader and params as they stand at that moment.
 */
#include "UI/Dialogs/ImageEffects/ShaderEffect.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDebug>
#include <QGridLayout>
#include <QImageReader>
#include <QLabel>

#include "Classes/Project.h"
#include "Classes/ShaderImageEffect.h"
#include "Services/Global.h"
#include "UI/Dialogs/ImageEffects/ShaderLoaderControls.h"
#include "UI/Nodes/ValueSlider.h"

namespace {
constexpr int kMaxTextureSide = 16384;
// Counted at four bytes per pixel: 8192 x 8192 just fits, while an image at the full side limit in
// both directions would need 1 GiB and is refused.
constexpr qint64 kMaxTextureBytes = qint64(256) * 1024 * 1024;
}  // namespace

ShaderEffect::ShaderEffect(QWidget* parent)
    : ImageEffect(parent), _renderer(std::make_unique<ShaderImageEffect>()) {
  setObjectName(QStringLiteral("ShaderEffect"));
  shader_params = new QWidget(this);
  shader_params->setObjectName(QStringLiteral("ShaderParams"));
  new QGridLayout(shader_params);
  build_layout(shader_params, false);
  // The shared layout makes every control; this dialog uses the preview alone.
  for (const char* name : {"LiveCheckbox", "WaitTime", "SelectionCheckBox", "AffectOptionButton"}) {
    if (auto* w = findChild<QWidget*>(QString::fromLatin1(name))) w->hide();
  }
}

// Defined here because the unique_ptr member needs the complete ShaderImageEffect, which the
// header only declares.
ShaderEffect::~ShaderEffect() = default;

void ShaderEffect::set_nodes() {
  aspect_ratio_container = findChild<QWidget*>(QStringLiteral("AspectRatioContainer"));
  if (aspect_ratio_container) preview = aspect_ratio_container->findChild<QLabel*>(QStringLiteral("Preview"));
}

void ShaderEffect::change_shader(const QString& code, const QString& shader_name) {
  shader = code;
  setWindowTitle(shader_name);
  // A value left under the same name would be taken as the new control's start instead of the new
  // shader's own initial value.
  params.clear();
  for (QWidget* child : shader_params->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
    delete child;
  // A widget ignores a second layout while it still has one, so the old grid must go before the
  // new one is made.
  delete shader_params->layout();
  new QGridLayout(shader_params);
  ShaderLoaderControls::create_ui_for_shader_uniforms(
      shader, params, shader_params,
      [this](const QVariant& value, const QString& name) { set_shader_parameter(value, name); },
      [this](const QString& path, const QString& name) { load_texture(path, name); });
  if (isVisible()) update_preview();
}

void ShaderEffect::set_shader_parameter(const QVariant& value, const QString& name) {
  params.insert(name, value);
  update_preview();
}

bool ShaderEffect::load_texture(const QString& path, const QString& name) {
  QImageReader reader(path);
  // Asks for the size before decoding, so an oversized image is refused without allocating its
  // pixels. An unknown size leaves the image null and fails as well.
  const QSize size = reader.size();
  QImage image;
  if (size.isValid() && size.width() <= kMaxTextureSide && size.height() <= kMaxTextureSide &&
      qint64(size.width()) * size.height() * 4 <= kMaxTextureBytes) {
    reader.setAllocationLimit(int(kMaxTextureBytes / (1024 * 1024)));
    image = reader.read();
  }
  if (image.isNull()) {
    qWarning().noquote() << "Error loading texture";
    return false;
  }
  set_shader_parameter(image.convertToFormat(QImage::Format_RGBA8888), name);
  return true;
}

bool ShaderEffect::commit_action(ImageExtended& image, Project*) {
  // Having no program counts as success and leaves the image unchanged.
  if (shader.isEmpty()) return true;
  if (!_renderer->generate_image(image, shader, params, image.image.size())) {
    set_effect_error(_renderer->last_error());
    return false;
  }
  return true;
}
