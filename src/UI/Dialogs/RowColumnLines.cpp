/*
 * Computes the dividing lines of a grid laid over an image fitted and centred in the widget, and
 * paints them. show_preview stores the counts and asks for a repaint, which calls lines() again,
 * so no line positions are cached across a resize.
 */
#include "UI/Dialogs/RowColumnLines.h"

#include <QPainter>

RowColumnLines::RowColumnLines(QWidget* picture) : QWidget(picture) {
  setObjectName(QStringLiteral("RowColumnLines"));
  setAttribute(Qt::WA_TransparentForMouseEvents);
}

void RowColumnLines::show_preview(int spritesheet_vertical, int spritesheet_horizontal) {
  _rows = spritesheet_vertical;
  _columns = spritesheet_horizontal;
  update();
}

QList<QLineF> RowColumnLines::lines() const {
  QList<QLineF> out;
  const double w = _image_size.width(), h = _image_size.height();
  if (w <= 0 || h <= 0) return out;
  const double W = width(), H = height();
  const double shown_w = w > h ? W : w / (h / H);
  const double shown_h = w > h ? h / (w / W) : H;
  const double x = (W - shown_w) / 2, y = (H - shown_h) / 2;
  // Starts at 1 because the outer border is not drawn: 4 rows give 3 lines, and 0 or 1 rows give
  // none.
  for (int k = 1; k < _rows; ++k) {
    const double ly = y + k * shown_h / _rows;
    out.append(QLineF(x, ly, x + shown_w, ly));
  }
  for (int k = 1; k < _columns; ++k) {
    const double lx = x + k * shown_w / _columns;
    out.append(QLineF(lx, y, lx, y + shown_h));
  }
  return out;
}

void RowColumnLines::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setPen(QPen(QColor(0x66, 0x80, 0xff), 1));
  painter.drawLines(lines());
}
