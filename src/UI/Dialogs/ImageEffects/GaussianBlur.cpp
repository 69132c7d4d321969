/*
 * Mirrors four blur settings between controls and members. Each control starts from its member's
 * default, its signal handler stores the new value before asking for a preview, and gather_params
 * reads the members alone. A setting changed in code through the member would therefore reach the
 * shader without moving the control.
 */
#include "UI/Dialogs/ImageEffects/GaussianBlur.h"

#include <QComboBox>

#include "UI/Dialogs/ImageEffects/EffectOptions.h"
#include "UI/Nodes/ValueSlider.h"
#include "UI/Nodes/ValueSliderV2.h"

GaussianBlur::GaussianBlur(QWidget* parent)
    : ShaderEffectDialog(QStringLiteral(":/shaders/Effects/GaussianBlur.shader"), tr("Gaussian Blur"), parent,
                         false) {
  setObjectName(QStringLiteral("GaussianBlur"));
  auto* options = new EffectOptions(this);
  // The item index is the value sent as blur_type: 0 for Gaussian, 1 for Box. The box starts at
  // item 0, which agrees with the member's default.
  blur_type_option =
      options->add_option(QStringLiteral("BlurType"), tr("Blur type:"), {tr("Gaussian"), tr("Box")});
  connect(blur_type_option, &QComboBox::currentIndexChanged, this, [this](int i) {
    blur_type = i;
    update_preview();
  });
  blur_amount_slider =
      options->add_slider(QStringLiteral("BlurAmount"), tr("Blur amount:"), 1, 256, 1, blur_amount);
  connect(blur_amount_slider, &ValueSlider::value_changed, this, [this](double v) {
    // The slider reports a double; the cast drops any fraction, so 16.9 would become 16.
    blur_amount = int(v);
    update_preview();
  });
  blur_radius_slider =
      options->add_slider(QStringLiteral("BlurRadius"), tr("Blur radius:"), 0, 64, 0.1, blur_radius);
  connect(blur_radius_slider, &ValueSlider::value_changed, this, [this](double v) {
    blur_radius = v;
    update_preview();
  });
  blur_direction_sliders = options->add_slider_v2(QStringLiteral("BlurDirection"), tr("Blur direction:"),
                                                  QVector2D(-4, -4), QVector2D(4, 4), 0.01, blur_direction);
  connect(blur_direction_sliders, &ValueSliderV2::value_changed, this, [this](const QVector2D& v) {
    blur_direction = v;
    update_preview();
  });
  build_layout(options, false);
}

// The types stored here follow the members: two integers, a double and a vector.
bool GaussianBlur::gather_params(Project*, QVariantMap& values) {
  values.insert(QStringLiteral("blur_type"), blur_type);
  values.insert(QStringLiteral("blur_amount"), blur_amount);
  values.insert(QStringLiteral("blur_radius"), blur_radius);
  values.insert(QStringLiteral("blur_direction"), blur_direction);
  return true;
}
