#pragma once

#include <QImage>
#include <QList>
#include <QPoint>
#include <QRect>
#include <QSize>

#include "Classes/SelectionMap.h"
#include "Tools/Engine/ShapeRaster.h"

// The mask writes the selection tools share, free of widgets. Tools work in canvas pixels; the mask
// starts at the selection offset when that is negative (a moved or cancelled paste leaves one), so
// every write and read goes through to_mask.
namespace selection_ops {

// How a new shape combines with the selection of the press.
enum class Combine { REPLACE_OR_ADD, SUBTRACT, INTERSECT };

// A canvas pixel in mask coordinates.
inline QPoint to_mask(QPoint canvas, QPoint selection_offset) {
  return canvas - QPoint(std::min(0, selection_offset.x()), std::min(0, selection_offset.y()));
}

// Writes into a mask by the combination rule: intersecting keeps a pixel exactly when `previous`
// had it; otherwise it is selected, or deselected when subtracting. Pixels outside the mask are
// skipped. The mask's image is taken out while the writer lives, so writes never copy it.
class MaskWriter {
 public:
  MaskWriter(SelectionMap& map, Combine combine, const SelectionMap& previous);
  ~MaskWriter();
  MaskWriter(const MaskWriter&) = delete;
  MaskWriter& operator=(const MaskWriter&) = delete;

  // The mask's size (the map itself reads empty while the writer lives).
  QSize size() const { return _image.size(); }
  void set_pixel(QPoint mask_pixel) { set_span(mask_pixel.y(), mask_pixel.x(), mask_pixel.x()); }
  // Row run x0..x1 (inclusive) of mask row y, clipped to the mask.
  void set_span(int y, int x0, int x1);

 private:
  SelectionMap& _map;
  Combine _combine;
  const SelectionMap& _previous;
  QImage _image;
  uchar* _bits = nullptr;
  qsizetype _stride = 0;
  int _width = 0;
  int _height = 0;
};

// The filled ellipse of `size` as row spans relative to (0, 0): the pixels of
// DrawingAlgos::get_ellipse_points_filled, one span per row.
QList<ShapeRaster::Span> ellipse_spans(QSize size);

// The closed polygon through `points` (mask coordinates, in order): every point itself, then
// every pixel of the points' bounding box inside the polygon, the box's last column and row
// excluded. Only rows and columns of the mask are scanned.
void lasso_fill(MaskWriter& writer, const QList<QPoint>& points);

// Colour select on the CPU: `image` (RGBA8888) against the colour at `color_pixel` within the
// per-channel tolerance. operation 0 adds, 1 subtracts, 2 intersects with `selection` (Grayscale8 of
// the image's size; null = replace). Gives a Grayscale8 mask of the image's size (255 selected).
QImage color_select(const QImage& image, QPoint color_pixel, float tolerance, int operation,
                    const QImage* selection);

}  // namespace selection_ops
