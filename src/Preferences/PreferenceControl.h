#pragma once

#include <QMetaObject>
#include <QString>
#include <QVariant>
#include <functional>

class QWidget;

// The five kinds of preference controls by the property that holds their value: "button_pressed"
// (QCheckBox), "value" (ValueSlider, ValueSliderV2), "color" (ColorPickerButton), "selected" (a
// QComboBox whose items carry their ids; the id is the value, never the position) and "text"
// (QLineEdit).
class PreferenceControl {
 public:
  // The control's value; for "selected" the id of the chosen item (invalid when none).
  static QVariant value(const QWidget* control, const QString& value_type);
  // Shows the value without signalling; for "selected" selects the item whose id it is.
  static void set_value(QWidget* control, const QString& value_type, const QVariant& value);
  // Calls `changed` with the new value (an item id for option lists) on every change by the user
  // or by code.
  static QMetaObject::Connection on_change(QWidget* control, const QString& value_type,
                                           std::function<void(const QVariant&)> changed);
  // Position of the item with that id, -1 when none has it.
  static int index_of_id(const QWidget* combo, const QVariant& id);
  // Colours and floating-point 2D vectors approximately (within 8-bit rounding), the rest exactly;
  // whole and floating-point numbers compare by value.
  static bool values_equal(const QVariant& a, const QVariant& b);
  // Hides the preset swatches of a colour button's picker.
  static void hide_presets(QWidget* color_button);
};
