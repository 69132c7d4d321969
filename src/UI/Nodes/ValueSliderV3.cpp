/*
 * Gives the shared three-component slider widget a QVector3D interface: setters widen the floats
 * into the base's double components, getters narrow them back, and the base calls
 * _emit_value_changed after a change so that the signal carries the typed vector.
 */
#include "UI/Nodes/ValueSliderV3.h"

ValueSliderV3::ValueSliderV3(QWidget* parent) : ValueSliderVectorBase(3, parent) {}

QVector3D ValueSliderV3::value() const {
  return QVector3D(float(_value[0]), float(_value[1]), float(_value[2]));
}

void ValueSliderV3::set_value(const QVector3D& value) { _assign_value({value.x(), value.y(), value.z()}); }

void ValueSliderV3::set_value_no_signal(const QVector3D& value) {
  _assign_value_no_signal({value.x(), value.y(), value.z()});
}

QVector3D ValueSliderV3::min_value() const {
  return QVector3D(float(_min[0]), float(_min[1]), float(_min[2]));
}

// _assign_min also assigns the current vector again, so value_changed is emitted although the
// vector stays the same. set_max_value behaves alike.
void ValueSliderV3::set_min_value(const QVector3D& min_value) {
  _assign_min({min_value.x(), min_value.y(), min_value.z()});
}

QVector3D ValueSliderV3::max_value() const {
  return QVector3D(float(_max[0]), float(_max[1]), float(_max[2]));
}

void ValueSliderV3::set_max_value(const QVector3D& max_value) {
  _assign_max({max_value.x(), max_value.y(), max_value.z()});
}

QVector3D ValueSliderV3::ratio() const {
  return QVector3D(float(_ratio[0]), float(_ratio[1]), float(_ratio[2]));
}

void ValueSliderV3::_emit_value_changed() { emit value_changed(value()); }
