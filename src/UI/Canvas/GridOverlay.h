#pragma once

#include <QColor>
#include <QHash>
#include <QImage>
#include <QLineF>
#include <QList>
#include <QPair>
#include <QPoint>
#include <QPointF>
#include <QRect>
#include <QSet>

#include "UI/Canvas/CanvasOverlay.h"

class Grid;

// The grids of Global::grids over the canvas ("Grid"), last grid first so the first lies on top.
// Each grid's lines are one batch of hairlines in its colour. The batches depend on the grids,
// the tiles and the current cel only, so they are kept until one of those changes; each view
// keeps its picture of them until they or its camera change (pointer motion rebuilds nothing).
class GridOverlay : public CanvasOverlay {
  Q_OBJECT
 public:
  struct Batch {
    QColor color;
    QList<QLineF> segments;
  };

  explicit GridOverlay(QObject* parent = nullptr);

  // The batches of the current project, in drawing order; rebuilt after invalidate().
  const QList<Batch>& batches();
  // The grids, tiles or current cel changed.
  void invalidate();
  // How many times the batches were built (tests and benchmarks).
  int build_count() const { return _builds; }

  void paint(QPainter& painter, const View& view) override;

  // The pixel-stepped outline of one isometric cell whose bounding box starts at `point`, as
  // points taken in pairs; only parts inside `bound` are given.
  static QList<QPointF> get_isometric_polyline(QPointF point, QPointF tile_size, const QRect& bound,
                                               bool is_stacked = false);

  // The batches for a target built from scratch (the pass without the cache).
  static QList<Batch> build(const Project& project, const QList<const Grid*>& grids);

 private:
  // Each view's picture of the batches, redrawn when they or the view's camera change.
  struct ViewCache {
    QImage image;
    QTransform transform;
    QRect view_rect;
    int build = -1;
  };
  QHash<int, ViewCache> _views;
  QList<Batch> _batches;
  bool _valid = false;
  int _builds = 0;
};
