/*
 * Scales the positive pixel metrics of the base style; zero and negative ones pass unchanged.
 */
#include "Themes/ScaledStyle.h"

#include <QStyleFactory>
#include <cmath>

ScaledStyle::ScaledStyle(double scale, QStyle* base)
    : QProxyStyle(base ? base : QStyleFactory::create(QStringLiteral("Fusion"))), _scale(scale) {}

int ScaledStyle::pixelMetric(PixelMetric metric, const QStyleOption* option, const QWidget* widget) const {
  const int v = QProxyStyle::pixelMetric(metric, option, widget);
  if (_scale == 1.0 || v <= 0) return v;
  // At scale 1.5 a metric of 3 gives 4.5, rounded to 5.
  return int(std::lround(v * _scale));
}
