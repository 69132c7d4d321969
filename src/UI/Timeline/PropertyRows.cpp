/*
 * Creates the controls that several property dialogs have in common and finds or updates the
 * labels beside them. The labels are not stored anywhere: a retranslation looks each one up from
 * its field by searching the layouts of the widgets around it. The functions keep no state, and
 * the created widgets belong to the parent passed in.
 */
#include "UI/Timeline/PropertyRows.h"

#include <QCoreApplication>
#include <QFormLayout>
#include <QLabel>
#include <QPlainTextEdit>

#include "Platform/Widgets/ColorPicker.h"
#include "UI/Nodes/ValueSlider.h"

namespace {
// Searches depth first: the layout itself if it is a form, then its nested layouts. A field absent
// from a form yields a null label, which the cast passes on, so the search continues.
QLabel* label_in(QLayout* layout, const QWidget* field) {
  if (!layout) return nullptr;
  if (auto* form = qobject_cast<QFormLayout*>(layout)) {
    if (auto* label = qobject_cast<QLabel*>(form->labelForField(const_cast<QWidget*>(field)))) return label;
  }
  for (int i = 0; i < layout->count(); ++i) {
    // Items that hold a widget or a spacer return a null layout, which ends the recursion at the
    // top check.
    if (QLabel* label = label_in(layout->itemAt(i)->layout(), field)) return label;
  }
  return nullptr;
}
}  // namespace

ValueSlider* PropertyRows::opacity_slider(QWidget* parent) {
  auto* slider = new ValueSlider(parent);
  slider->setObjectName(QStringLiteral("OpacitySlider"));
  slider->set_min_value(0);
  slider->set_max_value(100);
  slider->set_step(1);
  return slider;
}

QPlainTextEdit* PropertyRows::user_data_text_edit(QWidget* parent) {
  auto* edit = new QPlainTextEdit(parent);
  edit->setObjectName(QStringLiteral("UserDataTextEdit"));
  edit->setMaximumHeight(80);
  return edit;
}

widgets::ColorPickerButton* PropertyRows::color_picker_button(QWidget* parent, const QString& object_name) {
  auto* button = new widgets::ColorPickerButton(parent);
  button->setObjectName(object_name);
  button->setMinimumWidth(64);
  button->setFixedHeight(20);
  return button;
}

// Both output pointers must be valid. The form has no parent yet, so the caller owns it until it
// is added to a layout.
QFormLayout* PropertyRows::user_data_and_color(QWidget* parent, QPlainTextEdit** text_edit,
                                               widgets::ColorPickerButton** color_button) {
  auto* form = new QFormLayout;
  *text_edit = user_data_text_edit(parent);
  *color_button = color_picker_button(parent, QStringLiteral("UIColorPickerButton"));
  // The context and source texts must stay identical to those in retranslate_user_data_and_color,
  // or the labels would change wording after a language switch.
  form->addRow(QCoreApplication::translate("PropertyRows", "User data:"), *text_edit);
  form->addRow(QCoreApplication::translate("PropertyRows", "Color:"), *color_button);
  return form;
}

void PropertyRows::retranslate_user_data_and_color(QPlainTextEdit* text_edit,
                                                   widgets::ColorPickerButton* color_button) {
  set_row_label(text_edit, QCoreApplication::translate("PropertyRows", "User data:"));
  set_row_label(color_button, QCoreApplication::translate("PropertyRows", "Color:"));
}

QLabel* PropertyRows::row_label(const QWidget* field) {
  if (!field) return nullptr;
  // Climbs through all ancestors, because the form holding the field may be nested in the layout
  // of a widget further up.
  for (const QWidget* w = field->parentWidget(); w; w = w->parentWidget()) {
    if (QLabel* label = label_in(w->layout(), field)) return label;
  }
  return nullptr;
}

void PropertyRows::set_row_label(const QWidget* field, const QString& text) {
  if (QLabel* label = row_label(field)) label->setText(text);
}

// Any count other than 1 gives the bracketed form: "2", "5" and 4 become "[2...5]". Both texts are
// substituted in one call, so a "%2" inside the first is not replaced.
QString PropertyRows::span_text(const QString& first, const QString& last, qsizetype count) {
  if (count == 1) return first;
  return QStringLiteral("[%1...%2]").arg(first, last);
}
