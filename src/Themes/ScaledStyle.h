#pragma once

#include <QProxyStyle>

// The interface scale for the widgets Qt draws: Qt has no live content scale, so the style's
// metrics (margins, indicator and icon sizes, spacing) are multiplied by the scale instead.
class ScaledStyle : public QProxyStyle {
  Q_OBJECT
 public:
  explicit ScaledStyle(double scale, QStyle* base = nullptr);
  double scale() const { return _scale; }
  void set_scale(double scale) { _scale = scale; }

  int pixelMetric(PixelMetric metric, const QStyleOption* option = nullptr,
                  const QWidget* widget = nullptr) const override;

 private:
  double _scale = 1.0;
};
