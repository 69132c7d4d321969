/*
 * Paints one palette slot from a plain record and keeps that record's two button marks. paint
 * works in layers, each over the one before: background, left mark, right mark, then the number.
 * The helpers draw with filled rectangles, so edges land on whole pixels.
 */
#include "Palette/PaletteSwatch.h"

#include <QPainter>
#include <QPainterPath>

void PaletteSwatch::show_selected_highlight(bool new_value, int mouse_button) {
  if (empty) return;
  if (mouse_button == Qt::LeftButton) show_left_highlight = new_value;
  if (mouse_button == Qt::RightButton) show_right_highlight = new_value;
}

namespace {

void _checker(QPainter& painter, const QRect& rect) {
  // The floor of 2 also keeps the loops finite, as a cell of 0 would hold y * cell at 0. A rect 20
  // wide gets cells of 5.
  const int cell = std::max(2, rect.width() / 4);
  painter.fillRect(rect, QColor(255, 255, 255));
  painter.save();
  // Cells can overhang the rect: at width 21 the cell is 5 and the last one spans 20 to 25.
  painter.setClipRect(rect);
  for (int y = 0; y * cell < rect.height(); ++y)
    for (int x = (y & 1); x * cell < rect.width(); x += 2)
      painter.fillRect(QRect(rect.x() + x * cell, rect.y() + y * cell, cell, cell), QColor(204, 204, 204));
  painter.restore();
}

void _frame(QPainter& painter, const QRect& r, const QColor& color) {
  // A one-pixel frame along the inside of r.
  painter.fillRect(QRect(r.left(), r.top(), r.width(), 1), color);
  painter.fillRect(QRect(r.left(), r.bottom(), r.width(), 1), color);
  painter.fillRect(QRect(r.left(), r.top(), 1, r.height()), color);
  painter.fillRect(QRect(r.right(), r.top(), 1, r.height()), color);
}

}  // namespace

void PaletteSwatch::paint(QPainter& painter, const QRect& rect, const PaletteSwatch& swatch, bool show_index,
                          const QColor& empty_color, const QColor& text_color, const QFont& font) {
  if (swatch.empty) {
    painter.fillRect(rect, empty_color);
  } else {
    if (swatch.color.a < 1.0f) _checker(painter, rect);
    painter.fillRect(rect, swatch.color.to_qcolor());
    _frame(painter, rect, Qt::black);
  }
  if (swatch.show_left_highlight) {
    // White replaces the outer frame, and black one pixel further in keeps the mark visible on
    // light and dark colours.
    _frame(painter, rect, Qt::white);
    _frame(painter, rect.adjusted(1, 1, -1, -1), Qt::black);
  }
  if (swatch.show_right_highlight) {
    const int dx = rect.width() / 4, dy = rect.height() / 4;
    // A 20 x 20 rect gives an inner square of 10 x 10.
    const QRect inner = rect.adjusted(dx, dy, -dx, -dy);
    _frame(painter, inner.adjusted(-1, -1, 1, 1), Qt::white);
    _frame(painter, inner, Qt::black);
  }
  if (show_index && swatch.color_index >= 0) {
    QFont f = font;
    f.setPixelSize(std::max(1, rect.width() / 2));
    QPainterPath path;
    path.addText(QPointF(rect.center().x(), rect.bottom() + 1 - 2), f,
                 QString::number(swatch.color_index + 1));
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    const QColor outline(255 - text_color.red(), 255 - text_color.green(), 255 - text_color.blue());
    // The stroke goes first, so the fill covers its inner half and leaves about one pixel of
    // outline.
    painter.strokePath(path, QPen(outline, 2));
    painter.fillPath(path, text_color);
    painter.restore();
  }
}
