/*
 * Performs the pixel work behind the selection tools on 8-bit masks, where 0 is unselected and 255
 * selected. MaskWriter borrows a map's image for its lifetime and applies the combination rule to
 * row spans; lasso_fill feeds it an outline and its interior. color_select works apart from it and
 * builds a new mask by comparing colours.
 */
#include "Tools/SelectionTools/SelectionMaskOps.h"

#include <algorithm>

#include "Tools/Engine/FloodFill.h"

namespace selection_ops {

MaskWriter::MaskWriter(SelectionMap& map, Combine combine, const SelectionMap& previous)
    : _map(map), _combine(combine), _previous(previous), _image(map.image()) {
  // The map lets go of its image first, so that bits() finds a single owner and doesn't make a
  // deep copy.
  map.set_image(QImage());
  // Detached once here: the rows are written through these without asking the image again.
  _bits = _image.isNull() ? nullptr : _image.bits();
  _stride = _image.bytesPerLine();
  _width = _image.width();
  _height = _image.height();
}

// Hands the written image back; until then the map has none.
MaskWriter::~MaskWriter() { _map.set_image(_image); }

void MaskWriter::set_span(int y, int x0, int x1) {
  if (y < 0 || y >= _height) return;
  // Clips to the row: with a width of 10, a span from -3 to 12 becomes 0 to 9.
  x0 = std::max(x0, 0);
  x1 = std::min(x1, _width - 1);
  if (x0 > x1) return;
  uchar* row = _bits + qsizetype(y) * _stride;
  if (_combine != Combine::INTERSECT) {
    std::fill(row + x0, row + x1 + 1, _combine == Combine::SUBTRACT ? 0 : 255);
    return;
  }
  // `previous` may be smaller than the mask; pixels beyond its edge count as unselected and are
  // cleared.
  const uchar* prev = y < _previous.height() ? _previous.image().constScanLine(y) : nullptr;
  for (int x = x0; x <= x1; ++x) row[x] = (prev && x < _previous.width() && prev[x]) ? 255 : 0;
}

void lasso_fill(MaskWriter& writer, const QList<QPoint>& points) {
  const QSize mask_size = writer.size();
  if (points.isEmpty()) return;
  QPoint lo = points.first(), hi = points.first();
  QList<QPointF> polygon;
  polygon.reserve(points.size());
  // Writing each point itself keeps the outline selected on the last row and column, which the
  // fill leaves out.
  for (const QPoint& p : points) {
    lo = QPoint(std::min(lo.x(), p.x()), std::min(lo.y(), p.y()));
    hi = QPoint(std::max(hi.x(), p.x()), std::max(hi.y(), p.y()));
    polygon.append(QPointF(p));
    writer.set_pixel(p);
  }
  // The scan skips the box's last row and column; past the mask they are cut away anyway.
  const QRect box = QRect(lo, hi) & QRect(QPoint(0, 0), mask_size + QSize(1, 1));
  if (box.isEmpty()) return;
  ShapeRaster::polygon_fill_each(polygon, box, [&](int y, int x0, int x1) { writer.set_span(y, x0, x1); });
}

QList<ShapeRaster::Span> ellipse_spans(QSize size) { return ShapeRaster::ellipse_filled(size, 1); }

QImage color_select(const QImage& source, QPoint color_pixel, float tolerance, int operation,
                    const QImage* selection) {
  const QImage image =
      source.format() == QImage::Format_RGBA8888 ? source : source.convertToFormat(QImage::Format_RGBA8888);
  QImage out(image.size(), QImage::Format_Grayscale8);
  if (out.isNull()) return out;
  out.fill(0);
  // A start pixel outside the image gives an all-zero mask, whatever the operation.
  if (!QRect(QPoint(0, 0), image.size()).contains(color_pixel)) return out;
  const uint8_t* source_pixel = image.constScanLine(color_pixel.y()) + 4 * color_pixel.x();
  const FloodFill::Similarity similar(source_pixel, tolerance);
  // A selection of another size or format is ignored, and the matches alone form the result.
  const bool combining =
      selection && selection->size() == image.size() && selection->format() == QImage::Format_Grayscale8;
  for (int y = 0; y < image.height(); ++y) {
    const uint8_t* px = image.constScanLine(y);
    const uchar* sel = combining ? selection->constScanLine(y) : nullptr;
    uchar* dst = out.scanLine(y);
    for (int x = 0; x < image.width(); ++x, px += 4) {
      // For a selected pixel that matches, adding and intersecting give 255 and subtracting gives
      // 0.
      const bool match = similar.matches(px);
      bool on = match;
      if (sel) {
        const bool was = sel[x] != 0;
        if (operation == 1)
          on = was && !match;
        else if (operation == 2)
          on = was && match;
        else
          on = was || match;
      }
      dst[x] = on ? 255 : 0;
    }
  }
  return out;
}

}  // namespace selection_ops
