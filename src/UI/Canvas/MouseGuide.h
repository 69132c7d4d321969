#pragma once

#include <QColor>
#include <QImage>
#include <QLineF>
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
  // The same pixels laid dot by dot (the reference for the cached strip, and the path for a
  // turned view, a translucent colour or a scaled device).
  void paint_direct(QPainter& painter, const View& view);

 private:
  // The dotted line laid once into an image a few pixels across and as long as the view; a
  // motion then copies only the pieces inside the repainted region. Laid again only when the
  // view's length, the pattern's phase, the line's fraction of a pixel, the width or the colour
  // change (a motion at zoom 1 alternates between two fractions, hence a few kept).
  struct Strip {
    int length = 0;
    double anchor = 0;
    double across = 0;
    double width = 0;
    QRgb color = 0;
    QImage image;
  };
  const QImage& _strip_image(int length, const QLineF& v, double across, int thickness);
  QList<Strip> _strips;
  void _set(bool shown, QPointF at);
  QRectF _strip() const;
  QPointer<Canvas> _canvas;
  bool _outside = true;
};
