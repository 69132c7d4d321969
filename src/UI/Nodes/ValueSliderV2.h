#pragma once

#include <QVector2D>

#include "UI/Nodes/ValueSliderVectorBase.h"

// A 2D vector edited with two value sliders and an optional ratio lock (canvas and image sizes,
// offsets, scales).
class ValueSliderV2 : public ValueSliderVectorBase {
  Q_OBJECT

 public:
  explicit ValueSliderV2(QWidget* parent = nullptr);

  QVector2D value() const;
  void set_value(const QVector2D& value);
  // Shows the vector in the sliders without emitting value_changed.
  void set_value_no_signal(const QVector2D& value);
  QVector2D min_value() const;
  void set_min_value(const QVector2D& min_value);
  QVector2D max_value() const;
  void set_max_value(const QVector2D& max_value);
  QVector2D ratio() const;

  QString prefix_x() const { return prefix(0); }
  void set_prefix_x(const QString& text) { set_prefix(0, text); }
  QString prefix_y() const { return prefix(1); }
  void set_prefix_y(const QString& text) { set_prefix(1, text); }
  QString suffix_x() const { return suffix(0); }
  void set_suffix_x(const QString& text) { set_suffix(0, text); }
  QString suffix_y() const { return suffix(1); }
  void set_suffix_y(const QString& text) { set_suffix(1, text); }

 signals:
  void value_changed(const QVector2D& value);

 protected:
  void _emit_value_changed() override;
};
