/*
 * Offers an offset and a colour for the shadow and passes both to the shader. The colour is
 * mirrored in a member by a signal handler, while the offset is read from its sliders when
 * parameters are gathered. If there is an animate panel, its value for the current commit_idx
 * takes the place of the slider value.
 */
#include "UI/Dialogs/ImageEffects/DropShadowDialog.h"

#include <QVector2D>

#include "Platform/Widgets/ColorPicker.h"
#include "UI/Dialogs/ImageEffects/AnimatePanel.h"
#include "UI/Dialogs/ImageEffects/EffectOptions.h"
#include "UI/Nodes/ValueSlider.h"
#include "UI/Nodes/ValueSliderV2.h"

DropShadowDialog::DropShadowDialog(QWidget* parent)
    : ShaderEffectDialog(QStringLiteral(":/shaders/Effects/DropShadow.shader"), tr("Drop Shadow"), parent,
                         false) {
  setObjectName(QStringLiteral("DropShadowDialog"));
  auto* options = new EffectOptions(this);
  offset_sliders = options->add_slider_v2(QStringLiteral("OffsetSliders"), tr("Offset:"), QVector2D(-64, -64),
                                          QVector2D(64, 64), 1, QVector2D(5, 5));
  offset_sliders->set_allow_greater(true);
  offset_sliders->set_allow_lesser(true);
  connect(offset_sliders, &ValueSliderV2::value_changed, this, [this] { update_preview(); });
  shadow_color = options->add_color(QStringLiteral("ShadowColor"), tr("Shadow color:"), Color(0, 0, 0, 0.5));
  // The member is initialised to opaque black, but the button starts half transparent. The signal
  // is connected only afterwards, so the starting colour has to be copied by hand.
  color = shadow_color->color();
  connect(shadow_color, &widgets::ColorPickerButton::color_changed, this, [this](const Color& c) {
    color = c;
    update_preview();
  });
  build_layout(options);
  if (animate_panel) {
    const QList<ValueSlider*> axes = offset_sliders->get_sliders();
    // The order of these calls must follow the Animate enum, because gather_params asks the panel
    // for values by OFFSET_X (0) and OFFSET_Y (1).
    animate_panel->add_float_property(tr("Offset X"), axes.value(0));
    animate_panel->add_float_property(tr("Offset Y"), axes.value(1));
  }
}

bool DropShadowDialog::gather_params(Project*, QVariantMap& values) {
  const QVector2D value = offset_sliders->value();
  const QVector2D offset = animate_panel ? QVector2D(animate_panel->get_animated_value(commit_idx, OFFSET_X),
                                                     animate_panel->get_animated_value(commit_idx, OFFSET_Y))
                                         : value;
  values.insert(QStringLiteral("offset"), offset);
  values.insert(QStringLiteral("shadow_color"), QVariant::fromValue(color));
  return true;
}
