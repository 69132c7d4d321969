#pragma once

#include <QLineF>
#include <QList>

#include "UI/Canvas/CanvasOverlay.h"

// The outline of every pixel ("PixelGrid") over the tile-mode area once the main camera is
// zoomed in far enough.
class PixelGrid : public CanvasOverlay {
  Q_OBJECT
 public:
  explicit PixelGrid(QObject* parent = nullptr);

  // The segments a view at `main_zoom` (1 = 100 %) shows; `visible` limits them (null: all).
  static QList<QLineF> segments(const Project& project, double main_zoom, const QRect& visible = QRect());
  void paint(QPainter& painter, const View& view) override;
};
