/*
 * Checks how text is wrapped and aligned by measuring font metrics and scanning rendered pixels,
 * so no stored picture is needed. The wrapping test compares the returned lines directly, while
 * the alignment test renders text into a fixed box and uses ink_columns() to find where each line
 * begins and ends. Both take their font settings from options(), so the cases differ just in
 * alignment and style.
 */
#include <gtest/gtest.h>

#include <QFontMetricsF>

#include "Services/Global.h"
#include "Tools/Engine/TextRaster.h"

namespace {

TextRaster::Options options(int alignment, int style = 0) {
  TextRaster::Options o;
  o.font = Global::instance().find_font_from_name(QStringLiteral("Roboto"));
  o.size = 16;
  o.alignment = alignment;
  o.style = style;
  return o;
}

// Leftmost and rightmost inked columns of the rows [top, bottom).
std::pair<int, int> ink_columns(const QImage& img, int top, int bottom) {
  // Starting at width and -1 means a band without ink returns {width, -1}, so a caller can tell it
  // by a negative second value. Bands reaching past the image are cut to its rows.
  int lo = img.width(), hi = -1;
  for (int y = std::max(0, top); y < std::min(bottom, img.height()); ++y)
    for (int x = 0; x < img.width(); ++x)
      if (qAlpha(img.pixel(x, y)) > 0) {
        lo = std::min(lo, x);
        hi = std::max(hi, x);
      }
  return {lo, hi};
}

}  // namespace

TEST(TextRasterTest, LinesWrapAtSpacesToTheBoxWidth) {
  const QFont font = TextRaster::sized_font(options(TextRaster::LEFT));
  const QFontMetricsF m(font);
  // The width is measured rather than written down, so the cases hold for the font's real
  // advances. The one pixel added in the cases keeps rounding from pushing the second word off the
  // line.
  const double two_words = m.horizontalAdvance(QStringLiteral("aaaa bbbb"));
  struct Case {
    const char* name;
    QString text;
    double width;
    QStringList lines;
  };
  const QList<Case> cases{
      {"fits", "aaaa bbbb", two_words + 1, {"aaaa bbbb"}},
      {"third word wraps", "aaaa bbbb cccc", two_words + 1, {"aaaa bbbb", "cccc"}},
      {"a word wider than the box keeps its own line", "aaaabbbbcccc dd", two_words, {"aaaabbbbcccc", "dd"}},
      {"hard breaks stay", "aaaa\nbbbb cccc dddd", two_words + 1, {"aaaa", "bbbb cccc", "dddd"}},
      {"no width, no wrapping", "aaaa bbbb cccc dddd", 0, {"aaaa bbbb cccc dddd"}},
  };
  for (const Case& c : cases) EXPECT_EQ(TextRaster::wrap_lines(c.text, font, c.width), c.lines) << c.name;
}

TEST(TextRasterTest, AlignmentsPlaceEachLineInTheBox) {
  const QSize canvas(200, 80);
  const double box = 180;
  const double left_edge = 10;
  const QFontMetricsF m(TextRaster::sized_font(options(TextRaster::LEFT)));
  // Truncating a fractional height shifts the second band up by less than a pixel.
  const int line = int(m.height());
  // Two lines, the last one of several words too: fill spreads both over the box.
  const QString text = QStringLiteral("ab cd\nef gh");
  struct Case {
    const char* name;
    int alignment;
    int style;
    bool reaches_right;
    bool starts_left;
  };
  const QList<Case> cases{
      {"left", TextRaster::LEFT, 0, false, true},
      {"right", TextRaster::RIGHT, 0, true, false},
      {"fill", TextRaster::FILL, 0, true, true},
      {"fill italic", TextRaster::FILL, TextRaster::ITALIC_FLAG, true, true},
  };
  QHash<QString, QImage> images;
  for (const Case& c : cases) {
    const QImage img =
        TextRaster::render(text, options(c.alignment, c.style), QPointF(left_edge, 0), box, canvas);
    images[c.name] = img;
    for (int l = 0; l < 2; ++l) {
      const auto [lo, hi] = ink_columns(img, l * line, (l + 1) * line);
      ASSERT_GE(hi, 0) << c.name << " line " << l;
      // The box spans x 10 to 190, so a line reaches right with ink past 184 and starts left with
      // ink before 14. The slack of 6 and 4 pixels leaves room for the blank margins of glyphs.
      EXPECT_EQ(hi > left_edge + box - 6, c.reaches_right) << c.name << " line " << l << " ends at " << hi;
      EXPECT_EQ(lo < left_edge + 4, c.starts_left) << c.name << " line " << l << " starts at " << lo;
    }
  }
  EXPECT_NE(images["fill italic"], images["fill"]) << "italic slants filled lines too";
  // A wrapped text fills the lines it wraps into.
  const QImage wrapped =
      TextRaster::render(QStringLiteral("aaaa bbbb cccc"), options(TextRaster::LEFT), QPointF(left_edge, 0),
                         m.horizontalAdvance(QStringLiteral("aaaa bbbb")) + 1, canvas);
  // The text holds no hard break and its letters have no descenders, so ink in the second band has
  // to come from wrapping.
  EXPECT_GE(ink_columns(wrapped, line, 2 * line).second, 0) << "the third word goes to a second line";
}
