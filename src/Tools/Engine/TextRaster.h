#pragma once

#include <QFont>
#include <QImage>
#include <QPointF>
#include <QString>
#include <QStringList>

#include "Platform/Color.h"

class ImageExtended;

// The text tool's rendering: the text alone on a transparent canvas-sized image, then blended
// over the cel only where it covers, so the cel's other pixels (half-transparent ones too) stay
// exactly as they were.
class TextRaster {
 public:
  enum Style { BOLD_FLAG = 1, ITALIC_FLAG = 2 };
  enum Alignment { LEFT = 0, CENTER = 1, RIGHT = 2, FILL = 3 };
  enum Antialiasing { NONE = 0, GREY = 1, SUBPIXEL = 2 };
  static constexpr double EMBOLDEN_AMOUNT = 0.6;
  static constexpr double ITALIC_AMOUNT = 0.2;

  struct Options {
    QFont font;
    int size = 16;
    int style = 0;
    int alignment = LEFT;
    // Sub-pixel anti-aliasing has no meaning in an image with alpha: it renders as grey.
    int antialiasing = NONE;
    Color color = Color(0, 0, 0, 1);
  };

  // The font at the text size, with the anti-aliasing strategy set.
  static QFont sized_font(const Options& options);
  // The text's lines, each wrapped at spaces to `box_width` (no wrapping when it is not above 0).
  static QStringList wrap_lines(const QString& text, const QFont& font, double box_width);
  // The text laid out from `top_left` (canvas pixels) in wrapped lines of the font's height, each
  // aligned within `box_width`; FILL spreads the words of every line of several words over the
  // whole width. Bold grows the outlines by EMBOLDEN_AMOUNT pixels per 16 of size, italic slants them
  // by ITALIC_AMOUNT.
  static QImage render(const QString& text, const Options& options, QPointF top_left, double box_width,
                       QSize canvas_size);
  // Blends `text` (straight alpha, the image's size) over the image where its alpha is above 0;
  // re-indexes an indexed image. False when nothing was covered.
  static bool blend_over(ImageExtended& image, const QImage& text);
};
