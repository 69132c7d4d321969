#pragma once

#include <QVector3D>

#include "UI/Nodes/ValueSliderVectorBase.h"

// A 3D vector edited with three value sliders and an optional ratio lock (offsets and scales in
// three dimensions).
class ValueSliderV3 : public ValueSliderVectorBase {
  Q_OBJECT

 public:
  explicit ValueSliderV3(QWidget* parent = nullptr);

  QVector3D value() const;
  void set_value(const QVector3D& value);
  // Shows the vector in the sliders without emitting value_changed.
  void set_value_no_signal(const QVector3D& value);
  QVector3D min_value() const;
  void set_min_value(const QVector3D& min_value);
  QVector3D max_value() const;
  void set_max_value(const QVector3D& max_value);
  QVector3D ratio() const;

  QString prefix_x() const { return prefix(0); }
  void set_prefix_x(const QString& text) { set_prefix(0, text); }
  QString prefix_y() const { return prefix(1); }
  void set_prefix_y(const QString& text) { set_prefix(1, text); }
  QString prefix_z() const { return prefix(2); }
  void set_prefix_z(const QString& text) { set_prefix(2, text); }
  QString suffix_x() const { return suffix(0); }
  void set_suffix_x(const QString& text) { set_suffix(0, text); }
  QString suffix_y() const { return suffix(1); }
  void set_suffix_y(const QString& text) { set_suffix(1, text); }
  QString suffix_z() const { return suffix(2); }
  void set_suffix_z(const QString& text) { set_suffix(2, text); }

 signals:
  void value_changed(const QVector3D& value);

 protected:
  void _emit_value_changed() override;
};
