#pragma once

#include <QList>
#include <QString>

#include "Tools/Engine/ShapeRaster.h"
#include "Tools/Engine/StrokeEngine.h"

// The stroke engine of the shape tools: the whole shape is written at once with the slot colour
// through the drawer's plain colour operation (the pixel takes the colour unblended), each pixel
// passing tile mode, the selection and the drawable area, and recorded as one undo step.
class ShapeStroke : public StrokeEngine {
 public:
  ShapeStroke();
  // False when there was nothing to draw into (no project, the layer can't be drawn).
  bool draw_spans(const QList<ShapeRaster::Span>& spans,
                  const QString& action = QStringLiteral("Draw Shape"));
  // Blends a finished shape image with its top-left corner at `top_left` into the selected
  // images, as an image brush is stamped (tile copies, selection, mirrors, alpha lock), as one
  // undo step. False when there was nothing to draw into.
  bool stamp_image(const QImage& image, QPoint top_left,
                   const QString& action = QStringLiteral("Draw Shape"));

 protected:
  void _draw_brush_image(const QImage& image, const QRect& src_rect, QPoint dst) override;
};
