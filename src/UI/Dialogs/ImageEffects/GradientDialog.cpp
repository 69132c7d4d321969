/*
 * Collects the settings of a gradient and turns them into shader parameters. The option rows are
 * tagged with a group, and the shape handler uses the tags to show either the linear or the radial
 * rows. Controls refresh the preview on change, the shape and dithering boxes through their own
 * handlers. gather_params reads the controls directly, replaces numeric values by the animate
 * panel's where there is one, and converts percentages to fractions.
 */
#include "UI/Dialogs/ImageEffects/GradientDialog.h"

#include <QComboBox>
#include <QVector2D>

#include "UI/Dialogs/ImageEffects/AnimatePanel.h"
#include "UI/Dialogs/ImageEffects/EffectOptions.h"
#include "UI/Nodes/GradientEditNode.h"
#include "UI/Nodes/ValueSlider.h"
#include "UI/Nodes/ValueSliderV2.h"

GradientDialog::GradientDialog(QWidget* parent)
    : ShaderEffectDialog(QStringLiteral(":/shaders/Effects/Gradient.shader"), tr("Gradient"), parent, false) {
  setObjectName(QStringLiteral("GradientDialog"));
  // first() must not be called on an empty list. Without matrices the member stays default
  // constructed, and the box below offers just "None".
  if (!ShaderLoader::dither_matrices().isEmpty())
    selected_dither_matrix = ShaderLoader::dither_matrices().first();
  auto* options = new EffectOptions(this);
  options->setObjectName(QStringLiteral("GradientOptions"));
  gradient_options = options;
  gradient_edit = new GradientEditNode(this);
  gradient_edit->setObjectName(QStringLiteral("GradientEdit"));
  gradient_edit->setMinimumHeight(60);
  options->add_widget(QString(), gradient_edit);
  connect(gradient_edit, &GradientEditNode::updated, this, [this] { update_preview(); });

  // Tags the row, not the control, so the label is hidden along with it. It must run after the
  // add_* call that creates the row, as the result of row_of is used without a null check.
  const auto group = [options](const QString& name, const char* g) {
    options->row_of(name)->setProperty("group", QString::fromLatin1(g));
  };
  shape_option =
      options->add_option(QStringLiteral("ShapeOptionButton"), tr("Shape:"), {tr("Linear"), tr("Radial")});
  group(QStringLiteral("ShapeOptionButton"), "gradient_common");
  // "None" comes first, so item n stands for matrix n - 1. The dithering handler and use_dithering
  // both depend on this shift.
  QStringList dithering{tr("None")};
  for (const auto& matrix : ShaderLoader::dither_matrices()) dithering << matrix.name;
  dithering_option =
      options->add_option(QStringLiteral("DitheringOptionButton"), tr("Dithering pattern:"), dithering);
  group(QStringLiteral("DitheringOptionButton"), "gradient_common");
  repeat_option = options->add_option(QStringLiteral("RepeatOptionButton"), tr("Repeat:"),
                                      {tr("None"), tr("Repeat"), tr("Mirror"), tr("Truncate")});
  group(QStringLiteral("RepeatOptionButton"), "gradient_common");
  position_slider = options->add_slider(QStringLiteral("PositionSlider"), tr("Position:"), 0, 100, 1, 50);
  group(QStringLiteral("PositionSlider"), "gradient_linear");
  size_slider = options->add_slider(QStringLiteral("SizeSlider"), tr("Size:"), 1, 1000, 1, 100);
  group(QStringLiteral("SizeSlider"), "gradient_linear");
  angle_slider = options->add_slider(QStringLiteral("AngleSlider"), tr("Angle:"), 0, 360, 1, 0);
  group(QStringLiteral("AngleSlider"), "gradient_linear");
  center_slider = options->add_slider_v2(QStringLiteral("CenterSlider"), tr("Center:"), QVector2D(0, 0),
                                         QVector2D(100, 100), 1, QVector2D(50, 50));
  group(QStringLiteral("CenterSlider"), "gradient_radial");
  radius_slider = options->add_slider_v2(QStringLiteral("RadiusSlider"), tr("Radius:"), QVector2D(0.01, 0.01),
                                         QVector2D(10, 10), 0.01, QVector2D(1, 1));
  group(QStringLiteral("RadiusSlider"), "gradient_radial");
  for (ValueSlider* s : {position_slider, size_slider, angle_slider})
    connect(s, &ValueSlider::value_changed, this, [this] { update_preview(); });
  for (ValueSliderV2* s : {center_slider, radius_slider})
    connect(s, &ValueSliderV2::value_changed, this, [this] { update_preview(); });
  connect(repeat_option, &QComboBox::currentIndexChanged, this, [this] { update_preview(); });
  connect(shape_option, &QComboBox::currentIndexChanged, this,
          &GradientDialog::_on_ShapeOptionButton_item_selected);
  connect(dithering_option, &QComboBox::currentIndexChanged, this,
          &GradientDialog::_on_DitheringOptionButton_item_selected);
  build_layout(options);
  if (animate_panel) {
    const QList<ValueSlider*> center = center_slider->get_sliders();
    const QList<ValueSlider*> radius = radius_slider->get_sliders();
    // The order of these calls must follow the Animate enum, whose values gather_params passes as
    // property indexes: Position is 0, Center X is 3 and Radius Y is 6. A new property needs the
    // same place in both.
    animate_panel->add_float_property(tr("Position"), position_slider);
    animate_panel->add_float_property(tr("Size"), size_slider);
    animate_panel->add_float_property(tr("Angle"), angle_slider);
    animate_panel->add_float_property(tr("Center X"), center.value(0));
    animate_panel->add_float_property(tr("Center Y"), center.value(1));
    animate_panel->add_float_property(tr("Radius X"), radius.value(0));
    animate_panel->add_float_property(tr("Radius Y"), radius.value(1));
  }
  // The box already stands at its first item, so no signal has announced the shape. This call
  // hides the radial rows at the start and needs gradient_options and the row groups to be set.
  _on_ShapeOptionButton_item_selected(LINEAR);
}

void GradientDialog::_on_ShapeOptionButton_item_selected(int index) {
  const QString shown =
      index == RADIAL ? QStringLiteral("gradient_radial") : QStringLiteral("gradient_linear");
  // Rows are direct children of the options widget. A deeper search would also visit the labels
  // and controls inside them, which carry no group.
  for (QWidget* row : gradient_options->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
    const QString group = row->property("group").toString();
    // The gradient editor's row has no group and stays visible for both shapes, like the common
    // rows.
    if (group.isEmpty() || group == QLatin1String("gradient_common")) continue;
    row->setVisible(group == shown);
  }
  update_preview();
}

void GradientDialog::_on_DitheringOptionButton_item_selected(int index) {
  // Item 1 picks matrices[0]. An index of -1 or one past the list also keeps the previous matrix.
  const auto& matrices = ShaderLoader::dither_matrices();
  // Item 0 turns dithering off and keeps the matrix chosen before.
  if (index > 0 && index - 1 < matrices.size()) selected_dither_matrix = matrices[index - 1];
  update_preview();
}

bool GradientDialog::gather_params(Project*, QVariantMap& values) {
  // Gives the animated value for the cel being committed or, without a panel, the control's own
  // value. Both are in the control's units, so the scaling below applies to either.
  const auto value = [this](int property, double fallback) {
    return animate_panel ? animate_panel->get_animated_value(commit_idx, property) : fallback;
  };
  values.insert(QStringLiteral("gradient_texture"), gradient_edit->texture()->get_image());
  values.insert(QStringLiteral("gradient_texture_no_interpolation"),
                gradient_edit->get_gradient_texture_no_interpolation());
  values.insert(QStringLiteral("gradient_offset_texture"), gradient_edit->get_gradient_offsets_texture());
  // The matrix texture is sent even with dithering off, so this flag alone tells the shader that
  // "None" is chosen.
  values.insert(QStringLiteral("use_dithering"), dithering_option->currentIndex() > 0);
  values.insert(QStringLiteral("dither_texture"), selected_dither_matrix.texture);
  values.insert(QStringLiteral("shape"), shape_option->currentIndex());
  values.insert(QStringLiteral("repeat"), repeat_option->currentIndex());
  // Percent becomes an offset from the middle: 0 gives -0.5, 50 gives 0 and 100 gives 0.5.
  values.insert(QStringLiteral("position"), value(POSITION, position_slider->value()) / 100.0 - 0.5);
  // Here 100 percent becomes 1.0, and the slider's maximum of 1000 becomes 10.
  values.insert(QStringLiteral("size"), value(SIZE, size_slider->value()) / 100.0);
  values.insert(QStringLiteral("angle"), value(ANGLE, angle_slider->value()));
  const QVector2D c = center_slider->value();
  const QVector2D r = radius_slider->value();
  // The center is a percentage on each axis, so the default (50, 50) becomes (0.5, 0.5).
  values.insert(QStringLiteral("center"), QVector2D(value(CENTER_X, c.x()), value(CENTER_Y, c.y())) / 100.0f);
  // The radius sliders already work in the final unit, 0.01 to 10, so they are not divided by 100.
  values.insert(QStringLiteral("radius"), QVector2D(value(RADIUS_X, r.x()), value(RADIUS_Y, r.y())));
  return true;
}
