/*
 * Edits three vectors as one value by joining three vector rows. A change in one row replaces that
 * vector in _value and reports the whole basis through value_changed. Limits, step and the allow
 * flags are kept here and passed on to every row. The index 0, 1 or 2 means the same axis in
 * _rows, _value and the handlers.
 */
#include "UI/Nodes/BasisSliders.h"

#include <QHBoxLayout>

#include "UI/Nodes/ValueSliderV3.h"

BasisSliders::BasisSliders(QWidget* parent) : QWidget(parent) {
  auto* box = new QHBoxLayout(this);
  box->setContentsMargins(0, 0, 0, 0);
  box->setSpacing(4);
  const char* const names[3] = {"XSlider", "YSlider", "ZSlider"};
  using Slot = void (BasisSliders::*)(const QVector3D&);
  const Slot handlers[3] = {&BasisSliders::_on_x_slider_value_changed,
                            &BasisSliders::_on_y_slider_value_changed,
                            &BasisSliders::_on_z_slider_value_changed};
  for (int i = 0; i < 3; ++i) {
    _rows[i] = new ValueSliderV3(this);
    _rows[i]->setObjectName(QString::fromLatin1(names[i]));
    box->addWidget(_rows[i]);
    connect(_rows[i], &ValueSliderV3::value_changed, this, handlers[i]);
  }
  // The rows start out showing the identity basis, the default of _value.
  set_value(_value);
}

void BasisSliders::set_value(const Basis& value) {
  _value = value;
  // The flag is a second guard: should a row still report while it is being filled,
  // _on_row_changed does not pass it on.
  _can_emit = false;
  for (int i = 0; i < 3; ++i) _rows[i]->set_value_no_signal(_value[i]);
  _can_emit = true;
}

void BasisSliders::set_min_value(const QVector3D& min_value) {
  _min = min_value;
  for (ValueSliderV3* row : _rows) row->set_min_value(min_value);
}

void BasisSliders::set_max_value(const QVector3D& max_value) {
  _max = max_value;
  for (ValueSliderV3* row : _rows) row->set_max_value(max_value);
}

void BasisSliders::set_step(double step) {
  _step = step;
  for (ValueSliderV3* row : _rows) row->set_step(step);
}

void BasisSliders::set_allow_greater(bool allow) {
  _allow_greater = allow;
  for (ValueSliderV3* row : _rows) row->set_allow_greater(allow);
}

void BasisSliders::set_allow_lesser(bool allow) {
  _allow_lesser = allow;
  for (ValueSliderV3* row : _rows) row->set_allow_lesser(allow);
}

// A row's signal carries only its vector and not which row sent it, so each row has its own slot
// to supply the index.
void BasisSliders::_on_x_slider_value_changed(const QVector3D& value) { _on_row_changed(0, value); }

void BasisSliders::_on_y_slider_value_changed(const QVector3D& value) { _on_row_changed(1, value); }

void BasisSliders::_on_z_slider_value_changed(const QVector3D& value) { _on_row_changed(2, value); }

// From the identity, (0, 2, 0) from the y row gives (1, 0, 0), (0, 2, 0), (0, 0, 1). The value is
// stored even when emitting is off.
void BasisSliders::_on_row_changed(int axis, const QVector3D& value) {
  _value[axis] = value;
  if (_can_emit) emit value_changed(_value);
}
