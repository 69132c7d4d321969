/*
 * Builds the rows of an effect dialog's options area. The typed add_* methods create and configure
 * a control, then hand it to add_widget, which wraps it with its label in a named row and appends
 * that row to the grid. row_of later finds a row again through the control's name. None of the
 * methods connects a signal; that is left to the dialog that gets the control back.
 */
#include "UI/Dialogs/ImageEffects/EffectOptions.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>

#include "Platform/Widgets/ColorPicker.h"
#include "UI/Nodes/ValueSlider.h"
#include "UI/Nodes/ValueSliderV2.h"

EffectOptions::EffectOptions(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("Options"));
  _grid = new QGridLayout(this);
  _grid->setContentsMargins(0, 0, 0, 0);
}

QWidget* EffectOptions::add_widget(const QString& label, QWidget* control) {
  auto* row = new QWidget(this);
  // The row's name is derived once, here, so the control must already have its object name. One
  // named later would leave its row called just "Row", and row_of could not find it.
  row->setObjectName(control->objectName() + QStringLiteral("Row"));
  auto* layout = new QHBoxLayout(row);
  layout->setContentsMargins(0, 0, 0, 0);
  if (!label.isEmpty()) {
    auto* text = new QLabel(label, row);
    // The common minimum width lines up the controls of different rows as long as no label needs
    // more than 110 pixels.
    text->setMinimumWidth(110);
    layout->addWidget(text);
  }
  // The row becomes the control's parent and owner, so hiding or deleting the row takes label and
  // control together.
  control->setParent(row);
  control->setCursor(Qt::PointingHandCursor);
  layout->addWidget(control, 1);
  // rowCount() is one past the last row, so each call appends below the others. It is 1 even for
  // an empty grid, which leaves grid row 0 unused.
  _grid->addWidget(row, _grid->rowCount(), 0);
  return control;
}

// Searches all descendants for the exact name, so "SizeSlider" finds "SizeSliderRow". Returns null
// when no control was added under that name.
QWidget* EffectOptions::row_of(const QString& name) const {
  return findChild<QWidget*>(name + QStringLiteral("Row"));
}

ValueSlider* EffectOptions::add_slider(const QString& name, const QString& label, double min, double max,
                                       double step, double value) {
  auto* slider = new ValueSlider(this);
  slider->setObjectName(name);
  slider->set_min_value(min);
  slider->set_max_value(max);
  slider->set_step(step);
  slider->set_value_no_signal_update_display(value);
  add_widget(label, slider);
  return slider;
}

ValueSliderV2* EffectOptions::add_slider_v2(const QString& name, const QString& label, QVector2D min,
                                            QVector2D max, double step, QVector2D value) {
  auto* slider = new ValueSliderV2(this);
  slider->setObjectName(name);
  slider->set_min_value(min);
  slider->set_max_value(max);
  slider->set_step(step);
  slider->set_value_no_signal(value);
  add_widget(label, slider);
  return slider;
}

QCheckBox* EffectOptions::add_check(const QString& name, const QString& label, bool checked) {
  auto* check = new QCheckBox(tr("On"), this);
  check->setObjectName(name);
  check->setChecked(checked);
  add_widget(label, check);
  return check;
}

QComboBox* EffectOptions::add_option(const QString& name, const QString& label, const QStringList& items,
                                     int index) {
  auto* box = new QComboBox(this);
  box->setObjectName(name);
  box->addItems(items);
  box->setCurrentIndex(index);
  add_widget(label, box);
  return box;
}

widgets::ColorPickerButton* EffectOptions::add_color(const QString& name, const QString& label,
                                                     const Color& color) {
  auto* button = new widgets::ColorPickerButton(this);
  button->setObjectName(name);
  button->setMinimumSize(20, 20);
  button->set_color(color);
  // The picker and both preset parts are checked for null separately, so a button lacking one of
  // them still gets its row.
  if (widgets::ColorPicker* picker = button->get_picker()) {
    if (picker->presets_header()) picker->presets_header()->hide();
    if (picker->presets_row()) picker->presets_row()->hide();
  }
  add_widget(label, button);
  return button;
}
