#pragma once

#include <QImage>
#include <QList>
#include <QPoint>
#include <QRect>

#include "UI/Canvas/CanvasOverlay.h"

class Canvas;
class Tiles;

// The tile-mode copies ("TileMode"): the composited current frame drawn again at every tile
// position, colour and alpha both multiplied by tilemode_opacity.
class TileMode : public CanvasOverlay {
  Q_OBJECT
 public:
  explicit TileMode(Canvas* canvas, QObject* parent = nullptr);

  // None: the current project's tiles. Not owned (the offsets dialog's preview gives its own).
  Tiles* tiles = nullptr;
  // Also draws the canvas itself at the origin (the dialog's preview).
  bool draw_center = false;

  // Rows -1..1 (outer) and columns -1..1 on the tiled axes; the origin only with draw_center.
  QList<QPoint> get_tile_positions() const;
  void paint(QPainter& painter, const View& view) override;
  // The frame as the copies show it (premultiplied): the canvas's own display image at an
  // opacity of 1, else the modulated one, refreshed only where the frame changed.
  const QImage& modulated_frame();

 private:
  Tiles* _tiles() const;
  Canvas* _canvas;
  QImage _modulated;
  double _modulated_opacity = -1.0;
  QRect _stale;
};
