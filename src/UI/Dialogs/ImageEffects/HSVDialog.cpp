/*
 * Feeds three sliders and a wrap switch to the HSV shader through the map that gather_params()
 * fills. A change to any of these controls calls update_preview(). The sliders are registered with
 * the animation panel in the order hue, saturation, value, and gather_params() relies on that
 * order when it asks for a frame's values.
 */
#include "UI/Dialogs/ImageEffects/HSVDialog.h"

#include <QCheckBox>

#include "UI/Dialogs/ImageEffects/AnimatePanel.h"
#include "UI/Dialogs/ImageEffects/EffectOptions.h"
#include "UI/Nodes/ValueSlider.h"

HSVDialog::HSVDialog(QWidget* parent)
    : ShaderEffectDialog(QStringLiteral(":/shaders/Effects/HSV.shader"), tr("Adjust Hue/Saturation/Value"),
                         parent, false) {
  setObjectName(QStringLiteral("HSVDialog"));
  auto* options = new EffectOptions(this);
  hue_slider = options->add_slider(QStringLiteral("HueSlider"), tr("Hue:"), -180, 180, 1, 0);
  sat_slider = options->add_slider(QStringLiteral("SaturationSlider"), tr("Saturation:"), -100, 100, 1, 0);
  val_slider = options->add_slider(QStringLiteral("ValueSlider"), tr("Value:"), -100, 100, 1, 0);
  for (ValueSlider* s : {hue_slider, sat_slider, val_slider})
    connect(s, &ValueSlider::value_changed, this, [this] { update_preview(); });
  overflow = options->add_check(QStringLiteral("OverflowCheckBox"), tr("Wrap overflowing values"), false);
  connect(overflow, &QCheckBox::toggled, this, [this] { update_preview(); });
  build_layout(options);
  if (animate_panel) {
    animate_panel->add_float_property(tr("Hue"), hue_slider);
    animate_panel->add_float_property(tr("Saturation"), sat_slider);
    animate_panel->add_float_property(tr("Value"), val_slider);
  }
}

void HSVDialog::_about_to_popup() {
  // Zeroed before the base handler runs, so nothing it does sees the values of the last opening.
  // The wrap switch keeps its state.
  for (ValueSlider* s : {hue_slider, sat_slider, val_slider}) s->set_value(0);
  ShaderEffectDialog::_about_to_popup();
}

bool HSVDialog::gather_params(Project*, QVariantMap& values) {
  const QList<ValueSlider*> sliders{hue_slider, sat_slider, val_slider};
  static const char* names[] = {"hue", "saturation", "value"};
  // The loop index serves three times: as shader parameter name, slider and animation property
  // number. Index 1, for instance, is "saturation", sat_slider and the second property added in
  // the constructor.
  for (int i = 0; i < 3; ++i) {
    values.insert(QString::fromLatin1(names[i]),
                  animate_panel ? animate_panel->get_animated_value(commit_idx, i) : sliders[i]->value());
  }
  values.insert(QStringLiteral("wrap_overflowing"), overflow->isChecked());
  return true;
}
