/*
 * Converts between QVector2D and the three-component form the base class takes, narrowing the
 * stored numbers to float when they are read.
 */
#include "UI/Nodes/ValueSliderV2.h"

ValueSliderV2::ValueSliderV2(QWidget* parent) : ValueSliderVectorBase(2, parent) {}

QVector2D ValueSliderV2::value() const { return QVector2D(float(_value[0]), float(_value[1])); }

void ValueSliderV2::set_value(const QVector2D& value) { _assign_value({value.x(), value.y(), 0}); }

void ValueSliderV2::set_value_no_signal(const QVector2D& value) {
  _assign_value_no_signal({value.x(), value.y(), 0});
}

QVector2D ValueSliderV2::min_value() const { return QVector2D(float(_min[0]), float(_min[1])); }

void ValueSliderV2::set_min_value(const QVector2D& min_value) {
  _assign_min({min_value.x(), min_value.y(), 0});
}

QVector2D ValueSliderV2::max_value() const { return QVector2D(float(_max[0]), float(_max[1])); }

void ValueSliderV2::set_max_value(const QVector2D& max_value) {
  // The third number only fills the slot of a component that a two-slider vector does not have.
  _assign_max({max_value.x(), max_value.y(), 100});
}

QVector2D ValueSliderV2::ratio() const { return QVector2D(float(_ratio[0]), float(_ratio[1])); }

// The signal carries a QVector2D, so it is declared and emitted here; value() is read again to
// send what is stored.
void ValueSliderV2::_emit_value_changed() { emit value_changed(value()); }
