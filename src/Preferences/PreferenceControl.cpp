/*
 * Reads, writes and watches preference controls through one interface, so the pages need not know
 * which widget holds a value. The value_type string picks the property to read or write, and a
 * qobject_cast then checks the widget; a pair that does not fit yields an invalid value or no
 * change. set_value blocks the control's signals, so a handler registered with on_change does not
 * run when a page fills its controls. Option lists use item ids throughout, and index_of_id turns
 * an id into a position.
 */
#include "Preferences/PreferenceControl.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPoint>
#include <QSignalBlocker>
#include <QVector2D>
#include <cmath>

#include "Platform/VariantText.h"
#include "Platform/Color.h"
#include "Platform/Widgets/ColorPicker.h"
#include "UI/Nodes/ValueSlider.h"
#include "UI/Nodes/ValueSliderV2.h"

namespace {

bool is_vector(const QVariant& v) { return v.typeId() == QMetaType::QVector2D || v.typeId() == QMetaType::QPoint; }

QVector2D to_vector(const QVariant& v) {
  return v.typeId() == QMetaType::QPoint ? QVector2D(v.toPoint()) : v.value<QVector2D>();
}

}  // namespace

QVariant PreferenceControl::value(const QWidget* control, const QString& value_type) {
  if (!control) return {};
  if (value_type == QLatin1String("button_pressed")) {
    if (auto* box = qobject_cast<const QAbstractButton*>(control)) return box->isChecked();
  } else if (value_type == QLatin1String("value")) {
    if (auto* slider = qobject_cast<const ValueSlider*>(control)) return slider->value();
    if (auto* v2 = qobject_cast<const ValueSliderV2*>(control)) return QVariant::fromValue(v2->value());
  } else if (value_type == QLatin1String("color")) {
    if (auto* button = qobject_cast<const widgets::ColorPickerButton*>(control))
      return QVariant::fromValue(button->color());
  } else if (value_type == QLatin1String("selected")) {
    if (auto* combo = qobject_cast<const QComboBox*>(control)) return combo->currentData();
  } else if (value_type == QLatin1String("text")) {
    if (auto* edit = qobject_cast<const QLineEdit*>(control)) return edit->text();
  }
  return {};
}

int PreferenceControl::index_of_id(const QWidget* control, const QVariant& id) {
  auto* combo = qobject_cast<const QComboBox*>(control);
  // The number check matters: text that is not a number converts to 0 and would otherwise match
  // the item with id 0.
  if (!combo || !VariantText::is_number(id)) return -1;
  for (int i = 0; i < combo->count(); ++i) {
    if (combo->itemData(i).toLongLong() == id.toLongLong()) return i;
  }
  return -1;
}

void PreferenceControl::set_value(QWidget* control, const QString& value_type, const QVariant& value) {
  if (!control) return;
  const QSignalBlocker block(control);
  if (value_type == QLatin1String("button_pressed")) {
    if (auto* box = qobject_cast<QAbstractButton*>(control)) box->setChecked(value.toBool());
  } else if (value_type == QLatin1String("value")) {
    if (auto* slider = qobject_cast<ValueSlider*>(control)) slider->set_value(value.toDouble());
    if (auto* v2 = qobject_cast<ValueSliderV2*>(control)) v2->set_value_no_signal(to_vector(value));
  } else if (value_type == QLatin1String("color")) {
    if (auto* button = qobject_cast<widgets::ColorPickerButton*>(control)) button->set_color(value.value<Color>());
  } else if (value_type == QLatin1String("selected")) {
    // An id that no item has gives -1, which leaves the box with nothing selected.
    if (auto* combo = qobject_cast<QComboBox*>(control)) combo->setCurrentIndex(index_of_id(combo, value));
  } else if (value_type == QLatin1String("text")) {
    if (auto* edit = qobject_cast<QLineEdit*>(control)) edit->setText(value.toString());
  }
}

// Apart from the check box, the widget's type alone decides which signal is used. The control is
// also the context object, so the connection ends with it. An unsupported widget gives an empty
// connection.
QMetaObject::Connection PreferenceControl::on_change(QWidget* control, const QString& value_type,
                                                     std::function<void(const QVariant&)> changed) {
  if (auto* box = qobject_cast<QCheckBox*>(control); box && value_type == QLatin1String("button_pressed"))
    return QObject::connect(box, &QCheckBox::toggled, box, [changed](bool on) { changed(on); });
  if (auto* slider = qobject_cast<ValueSlider*>(control))
    return QObject::connect(slider, &ValueSlider::value_changed, slider, [changed](double v) { changed(v); });
  if (auto* v2 = qobject_cast<ValueSliderV2*>(control))
    return QObject::connect(v2, &ValueSliderV2::value_changed, v2,
                            [changed](const QVector2D& v) { changed(QVariant::fromValue(v)); });
  if (auto* button = qobject_cast<widgets::ColorPickerButton*>(control))
    return QObject::connect(button, &widgets::ColorPickerButton::color_changed, button,
                            [changed](const Color& c) { changed(QVariant::fromValue(c)); });
  // Index -1, sent when the box is emptied or deselected, is not passed on.
  if (auto* combo = qobject_cast<QComboBox*>(control))
    return QObject::connect(combo, &QComboBox::currentIndexChanged, combo, [combo, changed](int index) {
      // The position becomes the id of the item there.
      if (index >= 0) changed(combo->itemData(index));
    });
  if (auto* edit = qobject_cast<QLineEdit*>(control))
    return QObject::connect(edit, &QLineEdit::textChanged, edit, [changed](const QString& t) { changed(t); });
  return {};
}

// Colours are handled first, and a colour never equals another type. Among vectors, two QPoints
// must match exactly, while a pair with a QVector2D may differ by less than 0.0001 per axis.
// Numbers compare as doubles, so qint64 2 equals 2.0.
bool PreferenceControl::values_equal(const QVariant& a, const QVariant& b) {
  const int color = qMetaTypeId<Color>();
  if (a.userType() == color || b.userType() == color) {
    if (a.userType() != b.userType()) return false;
    const Color x = a.value<Color>(), y = b.value<Color>();
    // A picked colour may differ from the default by 8-bit rounding.
    const float eps = 0.5f / 255.0f + 1e-5f;
    // A default of 0.5 picked as 128/255 is off by 0.00196, exactly half an 8-bit step, so the
    // extra 1e-5 is needed to absorb float error.
    return std::abs(x.r - y.r) <= eps && std::abs(x.g - y.g) <= eps && std::abs(x.b - y.b) <= eps &&
           std::abs(x.a - y.a) <= eps;
  }
  if (is_vector(a) && is_vector(b)) {
    const QVector2D x = to_vector(a), y = to_vector(b);
    if (a.typeId() == QMetaType::QPoint && b.typeId() == QMetaType::QPoint) return x == y;
    return std::abs(x.x() - y.x()) < 1e-4f && std::abs(x.y() - y.y()) < 1e-4f;
  }
  if (VariantText::is_number(a) && VariantText::is_number(b)) return a.toDouble() == b.toDouble();
  return a == b;
}

// Callers may pass any control: one that is not a colour button, or has no picker, is left alone.
void PreferenceControl::hide_presets(QWidget* control) {
  auto* button = qobject_cast<widgets::ColorPickerButton*>(control);
  if (!button || !button->get_picker()) return;
  if (QWidget* w = button->get_picker()->presets_header()) w->hide();
  if (QWidget* w = button->get_picker()->presets_row()) w->hide();
}
