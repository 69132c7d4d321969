/*
 * Builds a dialog that keeps one curve per channel and lends them, one at a time, to a single
 * editor. The channel box picks which curve the editor holds. Edits land in the shared curve
 * objects, so switching channels keeps earlier work. When parameters are gathered, all the curves
 * are sampled into images, not just the one on show.
 */
#include "UI/Dialogs/ImageEffects/ColorCurvesDialog.h"

#include <QComboBox>

#include "UI/Dialogs/ImageEffects/EffectOptions.h"
#include "UI/Nodes/CurveEdit.h"

ColorCurvesDialog::ColorCurvesDialog(QWidget* parent)
    : ShaderEffectDialog(QString::fromLatin1(SHADER), tr("Color Curves"), parent, false) {
  setObjectName(QStringLiteral("ColorCurvesDialog"));
  auto* options = new EffectOptions(this);
  channel_option = options->add_option(
      QStringLiteral("ChannelOptionButton"), tr("Channel:"),
      {tr("RGB"), tr("Red"), tr("Green"), tr("Blue"), tr("Alpha"), tr("Hue"), tr("Saturation"), tr("Value")});
  // The box's item order must match the Channel enum, since the item index picks the curve: item
  // 5, "Hue", edits curves[HUE]. The list must be filled before curves[RGB] is read below.
  for (int i = 0; i < channel_option->count(); ++i) curves << identity_curve();
  curve_edit = new CurveEdit(this);
  curve_edit->setObjectName(QStringLiteral("CurveEdit"));
  curve_edit->setMinimumSize(240, 200);
  options->add_widget(QString(), curve_edit);
  curve_edit->set_curve(curves[RGB]);
  connect(channel_option, &QComboBox::currentIndexChanged, this, [this](int index) {
    if (index >= 0 && index < curves.size()) curve_edit->set_curve(curves[index]);
  });
  // The preview renders pixels, so every edit of the shape refreshes it.
  connect(curve_edit, &CurveEdit::value_changed, this, [this] { update_preview(); });
  build_layout(options);
}

std::shared_ptr<Curve> ColorCurvesDialog::identity_curve() {
  auto curve = std::make_shared<Curve>();
  curve->add_point(QPointF(0, 0), 1, 1);
  curve->add_point(QPointF(1, 1), 1, 1);
  return curve;
}

bool ColorCurvesDialog::gather_params(Project*, QVariantMap& values) {
  static const char* names[] = {"curve_rgb",   "curve_red", "curve_green", "curve_blue",
                                "curve_alpha", "curve_hue", "curve_sat",   "curve_value"};
  // The names follow the Channel order as well, so curves[6] goes out as "curve_sat". The bound 8
  // is the length of names.
  for (int i = 0; i < curves.size() && i < 8; ++i)
    values.insert(QString::fromLatin1(names[i]), CurveEdit::to_texture(curves[i], 256)->get_image());
  return true;
}
