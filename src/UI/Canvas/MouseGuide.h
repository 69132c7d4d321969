#pragma once

#include <QColor>
#include <QList>
#include <QPointF>
#include <QPointer>
#include <QRectF>

#include "UI/Canvas/CanvasOverlay.h"

class Canvas;

// One of the two dotted lines that cross at the pointer while "Show Mouse Guides" is on
// (children of the canvas's "MouseGuideContainer"). Each pointer move repaints only the strips
// the line leaves and enters.
class MouseGuide : public CanvasOverlay {
  Q_OBJECT
 public:
  // The reverse order of the guides' enumeration.
  enum Types { VERTICAL = 0, HORIZONTAL = 1 };
  static constexpr double EXTENT = 19999.0;

  MouseGuide(Canvas* canvas, int type, QObject* parent);

  int type = VERTICAL;
  QList<QPointF> points;
  QColor default_color;
  // Screen pixels.
  double width = 2.0;
  // Shown by the last input event (the View flag is read again when painting).
  bool shown = false;

  bool input(QEvent* event, QPointF canvas_position) override;
  void paint(QPainter& painter, const View& view) override;

 private:
  void _set(bool shown, QPointF at);
  QRectF _strip() const;
  QPointer<Canvas> _canvas;
  bool _outside = true;
};
