/*
 * Builds the outline options and turns them into shader parameters. The handlers copy colour,
 * pattern and side into fields, while the thickness stays in its slider, and each change asks for
 * a new preview. gather_params then collects these values for the frame being processed.
 */
#include "UI/Dialogs/ImageEffects/OutlineDialog.h"

#include <QCheckBox>
#include <QComboBox>

#include "Platform/Widgets/ColorPicker.h"
#include "UI/Dialogs/ImageEffects/AnimatePanel.h"
#include "UI/Dialogs/ImageEffects/EffectOptions.h"
#include "UI/Nodes/ValueSlider.h"

OutlineDialog::OutlineDialog(QWidget* parent)
    : ShaderEffectDialog(QStringLiteral(":/shaders/Effects/OutlineInline.shader"), tr("Outline"), parent,
                         false) {
  setObjectName(QStringLiteral("OutlineDialog"));
  auto* options = new EffectOptions(this);
  outline_color = options->add_color(QStringLiteral("OutlineColor"), tr("Color:"), Color(1, 0, 0, 1));
  // Takes the starting colour from the button, because the handler below runs only on later
  // changes and the field's own default is black.
  color = outline_color->color();
  connect(outline_color, &widgets::ColorPickerButton::color_changed, this, [this](const Color& c) {
    color = c;
    update_preview();
  });
  thickness_slider = options->add_slider(QStringLiteral("ThickValue"), tr("Thickness:"), 1, 32, 1, 1);
  connect(thickness_slider, &ValueSlider::value_changed, this, [this] { update_preview(); });
  pattern_option = options->add_option(QStringLiteral("PatternOptionButton"), tr("Pattern:"),
                                       {tr("Diamond"), tr("Circle"), tr("Square")});
  connect(pattern_option, &QComboBox::currentIndexChanged, this, [this](int i) {
    pattern = i;
    update_preview();
  });
  inside_checkbox =
      options->add_check(QStringLiteral("InsideImageCheckBox"), tr("Place inside image"), false);
  connect(inside_checkbox, &QCheckBox::toggled, this, [this](bool on) {
    inside_image = on;
    update_preview();
  });
  build_layout(options);
  if (animate_panel) animate_panel->add_float_property(tr("Thickness"), thickness_slider);
}

// With an animate panel the thickness is looked up for commit_idx, so it can differ between
// frames; colour, pattern and side come from the fields whatever the frame.
bool OutlineDialog::gather_params(Project*, QVariantMap& values) {
  const double width =
      animate_panel ? animate_panel->get_animated_value(commit_idx, THICKNESS) : thickness_slider->value();
  values.insert(QStringLiteral("color"), QVariant::fromValue(color));
  values.insert(QStringLiteral("width"), width);
  values.insert(QStringLiteral("brush"), pattern);
  values.insert(QStringLiteral("inside"), inside_image);
  return true;
}
