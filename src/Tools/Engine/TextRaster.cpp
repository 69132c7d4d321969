/*
 * Turns text into a canvas-sized RGBA image and composites it over a cel. The renderer takes its
 * font and its wrapped lines from the two helpers, collects the glyph outlines of all lines in one
 * painter path and fills that path, so alignment, slant and emboldening are plain geometry. The
 * blend then expects an image of exactly the target's size and writes only the pixels that the
 * text covers. No state is kept between calls.
 */
#include "Tools/Engine/TextRaster.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <QPainterPathStroker>
#include <QStringList>
#include <QTransform>
#include <cmath>

#include "Classes/ImageExtended.h"

QFont TextRaster::sized_font(const Options& options) {
  QFont font = options.font;
  // Qt rejects pixel sizes of zero or less, so a size of 0 becomes 1.
  font.setPixelSize(std::clamp(options.size, 1, 16384));
  font.setStyleStrategy(options.antialiasing == NONE ? QFont::NoAntialias : QFont::PreferAntialias);
  return font;
}

QStringList TextRaster::wrap_lines(const QString& text, const QFont& font, double box_width) {
  const QFontMetricsF metrics(font);
  QStringList out;
  for (const QString& line : text.split(QLatin1Char('\n'))) {
    // A blank line measures 0 and is kept as it is, so it still takes up its height in the layout.
    if (box_width <= 0 || metrics.horizontalAdvance(line) <= box_width) {
      out.append(line);
      continue;
    }
    // Break at spaces; a word wider than the box keeps a line of its own.
    QString current;
    for (const QString& word : line.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
      const QString joined = current.isEmpty() ? word : current + QLatin1Char(' ') + word;
      // With a box of 50, words of 30 and 20 and a space of 5, the joined width 55 is too wide:
      // the first word is emitted and the second starts a new line. The emptiness test stops an
      // empty line from being emitted before an overlong first word.
      if (!current.isEmpty() && metrics.horizontalAdvance(joined) > box_width) {
        out.append(current);
        current = word;
      } else {
        current = joined;
      }
    }
    out.append(current);
  }
  return out;
}

QImage TextRaster::render(const QString& text, const Options& options, QPointF top_left, double box_width,
                          QSize canvas_size) {
  QImage out(canvas_size, QImage::Format_ARGB32_Premultiplied);
  if (out.isNull()) return QImage();
  // Qt leaves a new image's pixels uninitialised; zero is transparent in this format.
  out.fill(0);
  const QFont font = sized_font(options);
  const QFontMetricsF metrics(font);
  const double line_height = metrics.height();
  QPainterPath path;
  const QStringList lines = wrap_lines(text, font, box_width);
  for (int i = 0; i < lines.size(); ++i) {
    const QString& line = lines[i];
    const double baseline = top_left.y() + metrics.ascent() + i * line_height;
    const double width = metrics.horizontalAdvance(line);
    double x = top_left.x();
    if (options.alignment == CENTER) x += (box_width - width) / 2.0;
    if (options.alignment == RIGHT) x += box_width - width;
    const QStringList words = line.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    QPainterPath line_path;
    if (options.alignment == FILL && words.size() > 1) {
      // Every line of several words spans the box: the space left is shared by the gaps.
      double words_width = 0;
      for (const QString& w : words) words_width += metrics.horizontalAdvance(w);
      // Three words of 70 in all within a box of 100 get gaps of (100 - 70) / 2 = 15. The lower
      // bound of one space keeps words apart when the box is too narrow or has no width.
      const double gap = std::max(metrics.horizontalAdvance(QLatin1Char(' ')),
                                  (box_width - words_width) / double(words.size() - 1));
      for (const QString& w : words) {
        line_path.addText(QPointF(x, baseline), font, w);
        x += metrics.horizontalAdvance(w) + gap;
      }
    } else {
      line_path.addText(QPointF(x, baseline), font, line);
    }
    if (options.style & ITALIC_FLAG) {
      // Slant about the baseline: the top of a glyph leans right.
      QTransform shear(1, 0, -ITALIC_AMOUNT, 1, ITALIC_AMOUNT * baseline, 0);
      line_path = shear.map(line_path);
    }
    path.addPath(line_path);
  }
  QPainter painter(&out);
  const bool smooth = options.antialiasing != NONE;
  painter.setRenderHint(QPainter::Antialiasing, smooth);
  painter.setRenderHint(QPainter::TextAntialiasing, smooth);
  const QColor color = options.color.to_qcolor();
  painter.setPen(Qt::NoPen);
  painter.setBrush(color);
  painter.drawPath(path);
  if (options.style & BOLD_FLAG) {
    QPainterPathStroker stroker;
    // Half of a stroke falls inside the outline, hence the factor 2: size 16 gives a width of 1.2
    // and a growth of 0.6.
    stroker.setWidth(2.0 * EMBOLDEN_AMOUNT * options.size / 16.0);
    stroker.setJoinStyle(Qt::MiterJoin);
    painter.drawPath(stroker.createStroke(path));
  }
  painter.end();
  // Leaving the premultiplied format gives the straight alpha that blend_over computes with.
  return out.convertToFormat(QImage::Format_RGBA8888);
}

bool TextRaster::blend_over(ImageExtended& image, const QImage& text_in) {
  if (image.image.isNull() || text_in.size() != image.size()) return false;
  const QImage text = text_in.convertToFormat(QImage::Format_RGBA8888);
  if (image.image.format() != QImage::Format_RGBA8888)
    image.image = image.image.convertToFormat(QImage::Format_RGBA8888);
  bool any = false;
  for (int y = 0; y < text.height(); ++y) {
    const uint8_t* src = text.constScanLine(y);
    uint8_t* dst = image.image.scanLine(y);
    for (int x = 0; x < text.width(); ++x) {
      const uint8_t* s = src + 4 * x;
      // Skipping uncovered pixels also keeps oa above zero for the division below.
      if (s[3] == 0) continue;
      any = true;
      uint8_t* d = dst + 4 * x;
      // Straight-alpha "over".
      const double sa = s[3] / 255.0, da = d[3] / 255.0;
      // White at alpha 128 over opaque black gives oa = 1 and a channel of 255 * 128 / 255 = 128.
      const double oa = sa + da * (1.0 - sa);
      for (int c = 0; c < 3; ++c) {
        const double v = (s[c] * sa + d[c] * da * (1.0 - sa)) / oa;
        d[c] = uint8_t(std::clamp(std::lround(v), 0L, 255L));
      }
      d[3] = uint8_t(std::clamp(std::lround(oa * 255.0), 0L, 255L));
    }
  }
  if (!any) return false;
  if (image.is_indexed) image.convert_rgb_to_indexed();
  image.mark_changed();
  return true;
}
