#pragma once

#include <QColor>
#include <QList>
#include <QObject>
#include <QPixmap>
#include <QPointF>
#include <QRectF>
#include <array>

#include "Platform/Color.h"

class QPainter;
class QTransform;

// The checkerboard behind transparent pixels. It holds its rectangle in canvas pixels and the
// parameters of the pattern; the view paints it. The pattern is anchored to the viewport
// unless it follows the view's movement and scale.
class TransparentChecker : public QObject {
  Q_OBJECT
 public:
  // main: the checker of the main canvas (reached as transparent_checker of Global), which
  // also spans the tile-mode copies and refreshes the preview checkers.
  explicit TransparentChecker(bool main = false, QObject* parent = nullptr);
  ~TransparentChecker() override;

  // The checkers in the viewports of the node group "CanvasPreviews".
  static QList<TransparentChecker*> preview_checkers();
  void set_in_preview(bool in_preview);

  bool is_main() const { return _main; }
  // True for a checker that lies directly in a canvas viewport: update_rect sizes it to the
  // project. A checker inside an interface control keeps its rectangle.
  bool in_canvas_viewport = true;

  // The shader parameters.
  int size = 10;
  Color color1{0.47f, 0.47f, 0.47f, 1.0f};
  Color color2{0.34f, 0.35f, 0.34f, 1.0f};
  bool follow_movement = false;
  bool follow_scale = false;
  QPointF offset;
  QPointF scale{1, 1};
  double alpha = 1.0;
  // Whether the parent viewport and the window draw a transparent background.
  bool transparent_background = false;

  QRectF rect() const { return _rect; }

  void update_rect();
  void update_offset(QPointF offset, QPointF canvas_scale);
  void set_bounds(QPointF bounds);
  void fit_rect(const QRectF& rect);
  void update_transparency(double value);

  // Paints the rectangle through canvas_to_view; clip limits the work to what is visible.
  void paint(QPainter& painter, const QTransform& canvas_to_view) const;

 signals:
  void changed();

 private:
  void _push_preferences();
  bool _main = false;
  bool _in_preview = false;
  QRectF _rect;
  mutable QPixmap _tile;
  mutable int _tile_side = 0;
  mutable std::array<QColor, 2> _tile_colors;
};
