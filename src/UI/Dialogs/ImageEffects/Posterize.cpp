/*
 * Turns a level count and a dither strength into shader values, with the handlers keeping the two
 * fields up to date for gather_params.
 */
#include "UI/Dialogs/ImageEffects/Posterize.h"

#include "UI/Dialogs/ImageEffects/EffectOptions.h"
#include "UI/Nodes/ValueSlider.h"

Posterize::Posterize(QWidget* parent)
    : ShaderEffectDialog(QStringLiteral(":/shaders/Effects/Posterize.shader"), tr("Posterize"), parent,
                         false) {
  setObjectName(QStringLiteral("Posterize"));
  auto* options = new EffectOptions(this);
  // The start value 3 has to match the field's default of 2, since the handler is connected only
  // afterwards. The range 2 to 256 becomes 1 to 255 in levels.
  levels_slider = options->add_slider(QStringLiteral("LevelsSlider"), tr("Posterize levels:"), 2, 256, 1, 3);
  connect(levels_slider, &ValueSlider::value_changed, this, [this](double v) {
    // n levels are n - 1 steps above black.
    levels = v - 1.0;
    update_preview();
  });
  dither_slider =
      options->add_slider(QStringLiteral("DitherSlider"), tr("Dither intensity:"), 0, 1, 0.01, dither);
  connect(dither_slider, &ValueSlider::value_changed, this, [this](double v) {
    dither = v;
    update_preview();
  });
  build_layout(options, false);
}

bool Posterize::gather_params(Project*, QVariantMap& values) {
  values.insert(QStringLiteral("colors"), levels);
  values.insert(QStringLiteral("dither_intensity"), dither);
  return true;
}
