/*
 * Builds the controls for the colour adjustment and turns them into shader parameters. The
 * constructor makes ten sliders from a table and registers them with the animate panel in the same
 * order; gather_params then reads them by index, scales them and adds the tint colour and the wrap
 * flag.
 */
#include "UI/Dialogs/ImageEffects/BrightnessContrastDialog.h"

#include <QCheckBox>

#include "Platform/Widgets/ColorPicker.h"
#include "UI/Dialogs/ImageEffects/AnimatePanel.h"
#include "UI/Dialogs/ImageEffects/EffectOptions.h"
#include "UI/Nodes/ValueSlider.h"

BrightnessContrastDialog::BrightnessContrastDialog(QWidget* parent)
    : ShaderEffectDialog(QStringLiteral(":/shaders/Effects/BrightnessContrast.shader"),
                         tr("Adjust Brightness/Contrast"), parent, false) {
  setObjectName(QStringLiteral("BrightnessContrastDialog"));
  auto* options = new EffectOptions(this);
  struct Row {
    const char* name;
    QString label;
    double min, max, value;
  };
  // The row order is shared by sliders, the Animate enum, the panel's property indices and the
  // names in gather_params, so a new row must go into the same place in each.
  const QList<Row> rows = {
      {"RedShift", tr("Red shift"), -255, 255, 0},
      {"GreenShift", tr("Green shift"), -255, 255, 0},
      {"BlueShift", tr("Blue shift"), -255, 255, 0},
      {"Brightness", tr("Brightness"), 0, 200, 100},
      {"Contrast", tr("Contrast"), 0, 300, 100},
      {"Saturation", tr("Saturation"), 0, 300, 100},
      {"RedValue", tr("Red contribution"), 0, 200, 100},
      {"GreenValue", tr("Green contribution"), 0, 200, 100},
      {"BlueValue", tr("Blue contribution"), 0, 200, 100},
      {"TintEffectFactor", tr("Tint effect factor"), 0, 100, 0},
  };
  for (const Row& r : rows) {
    ValueSlider* s = options->add_slider(QString::fromLatin1(r.name), r.label, r.min, r.max, 1, r.value);
    connect(s, &ValueSlider::value_changed, this, [this] { update_preview(); });
    sliders << s;
  }
  tint_color = options->add_color(QStringLiteral("TintColor"), tr("Tint color"), Color(1, 1, 1, 1));
  connect(tint_color, &widgets::ColorPickerButton::color_changed, this, [this] { update_preview(); });
  overflow = options->add_check(QStringLiteral("OverflowCheckBox"), tr("Wrap overflowing values"), false);
  connect(overflow, &QCheckBox::toggled, this, [this] { update_preview(); });
  build_layout(options);
  if (animate_panel) {
    for (int i = 0; i < rows.size(); ++i) animate_panel->add_float_property(rows[i].label, sliders[i]);
  }
}

bool BrightnessContrastDialog::gather_params(Project*, QVariantMap& values) {
  // With a panel, the value is the one for frame commit_idx, so the result can differ from frame
  // to frame; without one it is the slider's.
  const auto value = [this](int i) {
    return animate_panel ? animate_panel->get_animated_value(commit_idx, i) : sliders[i]->value();
  };
  static const char* names[] = {"red_shift",  "green_shift",       "blue_shift", "brightness",
                                "contrast",   "saturation",        "red_value",  "green_value",
                                "blue_value", "tint_effect_factor"};
  for (int i = 0; i < 10; ++i) {
    // The first three rows are shifts in 8-bit steps, the rest percentages: a red shift of 51
    // becomes 0.2, a brightness of 100 becomes 1.0.
    const double scale = i < 3 ? 255.0 : 100.0;
    values.insert(QString::fromLatin1(names[i]), value(i) / scale);
  }
  // The colour and the flag are not registered with the panel, so they stay the same on every
  // frame.
  values.insert(QStringLiteral("tint_color"), QVariant::fromValue(tint_color->color()));
  values.insert(QStringLiteral("wrap_overflowing"), overflow->isChecked());
  return true;
}
