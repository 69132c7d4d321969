#pragma once

#include <QStringList>
#include <QVector2D>
#include <QWidget>

#include "Platform/Color.h"

namespace widgets {
class ColorPickerButton;
}
class QCheckBox;
class QComboBox;
class QGridLayout;
class ValueSlider;
class ValueSliderV2;

// The options area of an effect dialog: one labelled row per control in a grid. Each add_* makes
// the control with the given object name, adds it under its label and returns it; the row (label
// and control) is a widget named "<name>Row" so that a dialog can hide or group whole rows.
class EffectOptions : public QWidget {
  Q_OBJECT
 public:
  explicit EffectOptions(QWidget* parent = nullptr);

  ValueSlider* add_slider(const QString& name, const QString& label, double min, double max, double step,
                          double value);
  ValueSliderV2* add_slider_v2(const QString& name, const QString& label, QVector2D min, QVector2D max,
                               double step, QVector2D value);
  QCheckBox* add_check(const QString& name, const QString& label, bool checked);
  QComboBox* add_option(const QString& name, const QString& label, const QStringList& items, int index = 0);
  // A colour button whose picker shows no preset swatches.
  widgets::ColorPickerButton* add_color(const QString& name, const QString& label, const Color& color);
  // Any other control, under its label (none when the label is empty: the control spans the row).
  QWidget* add_widget(const QString& label, QWidget* control);
  // The row widget that holds a control made here.
  QWidget* row_of(const QString& name) const;

 private:
  QGridLayout* _grid;
};
