#pragma once

#include <QColor>
#include <QLineF>
#include <QPointF>
#include <QPointer>
#include <QVariantMap>
#include <optional>

#include "UI/Canvas/CanvasOverlay.h"

class Canvas;
class QWidget;
class VanishingPoint;

// A perspective line drawn over the canvas from its vanishing point: a user line (with a row in
// the point's panel row) or the point's tracker line, which follows the pointer. User lines are
// turned and lengthened by dragging them outside the image (or anywhere when guides may be moved
// on the canvas); the tracker line also carries the dragging of its point.
class PerspectiveLine : public CanvasOverlay {
  Q_OBJECT
 public:
  static constexpr double LINE_WIDTH = 2.0;  // screen pixels
  static constexpr double CIRCLE_RAD = 4.0;  // screen pixels

  PerspectiveLine(VanishingPoint* vanishing_point, QObject* parent = nullptr);
  ~PerspectiveLine() override;

  double angle = 0.0;  // degrees, clockwise on screen from +x
  double length = 19999.0;
  bool is_hidden = false;
  bool has_focus = false;
  bool track_mouse = false;
  bool change_length = false;
  QPointer<QWidget> line_button;
  VanishingPoint* vanishing_point;
  QColor color = Qt::white;

  QVariantMap serialize() const;
  void deserialize(const QVariantMap& data);
  // Attaches the line to the canvas and takes its record.
  void initiate(const QVariantMap& data, Canvas* canvas);
  void refresh();
  void draw_perspective_line();
  void hide_perspective_line();
  // Point 0 is the vanishing point; point 1 lies `length` along `angle` (or on point 0 while hidden).
  QPointF start() const;
  QPointF end() const;

  // The part of a segment inside a rectangle (Liang-Barsky); none when it misses.
  static std::optional<QLineF> clipped(const QLineF& line, const QRectF& rect);

  void paint(QPainter& painter, const View& view) override;
  bool input(QEvent* event, QPointF canvas_position) override;
  void pointer_released() override;

 private:
  bool _outside_image_or_free(QPointF point) const;
  double _zoom() const;
  QPointer<Canvas> _canvas;
  QPointF _mouse;
  bool _button_held = false;
  bool _rings = false;
};
