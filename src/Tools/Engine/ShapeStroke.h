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
};
