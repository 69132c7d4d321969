/*
 * Writes the stored index over the pixels of an indexed cel. labels picks the pixels and places
 * their numbers, and paint draws that list; an empty list, as when the overlay is off or the zoom
 * too low, paints nothing.
 */
#include "UI/Canvas/ColorIndex.h"

#include <QFont>
#include <QLocale>
#include <QPainter>
#include <QTransform>

#include "Classes/Cels/PixelCel.h"
#include "Classes/ImageExtended.h"
#include "Classes/Project.h"
#include "Services/Global.h"

ColorIndex::ColorIndex(QObject* parent) : QObject(parent) { setObjectName(QStringLiteral("ColorIndex")); }

void ColorIndex::set_enabled(bool value) {
  _enabled = value;
  queue_redraw();
}

QList<ColorIndex::Label> ColorIndex::labels(const Project& project, double main_zoom,
                                            const QRect& visible) const {
  QList<Label> out;
  if (!_enabled) return out;
  // The threshold is a percentage: zoom 8 is compared as 800.
  if (100.0 * main_zoom < Global::instance().pixel_grid_show_at_zoom) return out;
  auto cel = std::dynamic_pointer_cast<PixelCel>(project.get_current_cel());
  if (!cel || !cel->image()) return out;
  const ImageExtended& image = *cel->image();
  // The equal sizes keep the loops below inside the index image.
  if (!image.is_indexed || image.indices_image.size() != project.size()) return out;
  const QImage& indices = image.indices_image;
  const int width = indices.width();
  const bool mirror = Global::instance().mirror_view;
  QRect area(0, 0, width, indices.height());
  if (!visible.isNull()) {
    // The visible rectangle is in displayed pixels; with the mirror on they come from mirrored columns.
    QRect v = visible;
    // In a project 64 wide, shown columns 0 to 9 come from stored columns 54 to 63.
    if (mirror) v = QRect(width - visible.right() - 1, visible.top(), visible.width(), visible.height());
    area &= v;
  }
  if (area.isEmpty()) return out;
  for (int x = area.left(); x <= area.right(); ++x) {
    for (int y = area.top(); y <= area.bottom(); ++y) {
      const int value = indices.constScanLine(y)[x];
      if (value == 0) continue;
      const int shown_x = mirror ? width - x - 1 : x;
      // Pixel (3, 2) gets its baseline at (60, 56). Values from 100 up have three digits and take
      // the smaller font to fit 20 units.
      out.append(Label{QPointF(shown_x * 20.0, y * 20.0 + FONT_SIZE), value, value < 100 ? FONT_SIZE : 10});
    }
  }
  return out;
}

void ColorIndex::paint(QPainter& painter, const Project& project, double main_zoom,
                       const QTransform& canvas_to_view, const QRect& visible) const {
  const QList<Label> list = labels(project, main_zoom, visible);
  if (list.isEmpty()) return;
  painter.save();
  QTransform t = canvas_to_view;
  // Applied before the camera's mapping, so 20 label units make one canvas pixel.
  t.scale(0.05, 0.05);
  painter.setTransform(t);
  painter.setPen(Qt::white);
  QFont font = painter.font();
  const QLocale locale;
  int current_size = -1;
  for (const Label& label : list) {
    if (label.font_size != current_size) {
      current_size = label.font_size;
      font.setPixelSize(current_size);
      painter.setFont(font);
    }
    painter.drawText(label.anchor, locale.toString(label.value));
  }
  painter.restore();
}
