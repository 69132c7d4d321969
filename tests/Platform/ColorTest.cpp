/*
 * Covers colour arithmetic and the text forms of a colour. Components are floats with straight
 * alpha, and most expected values are exact results worked out by hand. Text read back from the
 * document form must give the same floats, while conversion through hue and saturation is held to
 * a small tolerance.
 */
#include <gtest/gtest.h>

#include "Platform/Color.h"

TEST(Color, EightBitRoundsToNearestAndClamps) {
  struct Case {
    float in;
    // Rounding is to the nearest step: 0.498 * 255 is about 126.99 and gives 127, where truncation
    // would give 126. Values outside 0 to 1 end at 0 or 255.
    int out;
  } cases[] = {{0.0f, 0}, {1.0f, 255}, {0.5f, 128}, {0.498f, 127}, {-0.2f, 0}, {1.7f, 255}, {127.4f / 255, 127}};
  for (const auto& c : cases) EXPECT_EQ(Color::to_8bit(c.in), c.out) << c.in;
  // NaN fails every ordered comparison, so a plain clamp may let it through; the result here has
  // to be 0.
  EXPECT_EQ(Color::to_8bit(std::nanf("")), 0);
  // Red sits in the top byte and alpha in the lowest: 12, 34, 56, 78 are 0c, 22, 38, 4e.
  EXPECT_EQ(Color::from_rgba8(12, 34, 56, 78).to_rgba32(), 0x0c22384eu);
}

TEST(Color, HsvRoundTrip) {
  // The last sample is grey, which has no hue of its own; it must still come back from its value
  // alone.
  const Color samples[] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {0.2f, 0.4f, 0.6f}, {0.9f, 0.1f, 0.5f}, {0.3f, 0.3f, 0.3f}};
  for (const Color& c : samples) {
    const Color back = Color::from_hsv(c.h(), c.s(), c.v(), c.a);
    EXPECT_NEAR(back.r, c.r, 1e-5);
    EXPECT_NEAR(back.g, c.g, 1e-5);
    EXPECT_NEAR(back.b, c.b, 1e-5);
  }
  // Hue runs from 0 to 1 instead of 0 to 360, so blue at 240 degrees is 2/3.
  EXPECT_FLOAT_EQ(Color(0, 0, 1).h(), 2.0f / 3.0f);
  EXPECT_FLOAT_EQ(Color(0.5f, 0.5f, 0.5f).s(), 0.0f);
}

TEST(Color, HtmlText) {
  // Six digits leave the alpha opaque; eight digits carry it in the last pair, and the leading #
  // is optional.
  EXPECT_EQ(Color::from_html(QStringLiteral("#ff8000"))->to_rgba32(), 0xff8000ffu);
  EXPECT_EQ(Color::from_html(QStringLiteral("11223344"))->to_rgba32(), 0x11223344u);
  // In the short form each digit is doubled: f, 8, 0 become ff, 88, 00.
  EXPECT_EQ(Color::from_html(QStringLiteral("f80"))->to_rgba32(), 0xff8800ffu);
  EXPECT_FALSE(Color::from_html(QStringLiteral("zz0000")).has_value());
  EXPECT_FALSE(Color::from_html(QStringLiteral("12345")).has_value());
  EXPECT_EQ(Color::from_rgba8(1, 2, 3, 4).to_html(), QStringLiteral("01020304"));
  EXPECT_EQ(Color::from_rgba8(1, 2, 3, 4).to_html(false), QStringLiteral("010203"));
}

TEST(Color, BlendOverStraightAlpha) {
  // Half-transparent red over opaque blue.
  const Color out = Color(0, 0, 1, 1).blend(Color(1, 0, 0, 0.5f));
  // The receiver is the backdrop and the argument lies on top: red is 1 * 0.5, and blue keeps 1 *
  // (1 - 0.5).
  EXPECT_FLOAT_EQ(out.a, 1.0f);
  EXPECT_FLOAT_EQ(out.r, 0.5f);
  EXPECT_FLOAT_EQ(out.b, 0.5f);
  // Anything over full transparency keeps its own colour.
  const Color over_clear = Color::transparent().blend(Color(0.2f, 0.4f, 0.6f, 0.25f));
  EXPECT_FLOAT_EQ(over_clear.r, 0.2f);
  EXPECT_FLOAT_EQ(over_clear.a, 0.25f);
  // The resulting alpha is 0 here, so dividing by it would give NaN, which compares unequal even
  // to itself.
  EXPECT_EQ(Color::transparent().blend(Color::transparent()), Color::transparent());
}

TEST(Color, LerpInvertLuminance) {
  EXPECT_EQ(Color(0, 0, 0, 0).lerp(Color(1, 1, 1, 1), 0.5f), Color(0.5f, 0.5f, 0.5f, 0.5f));
  // Inverting leaves the alpha alone: 0.3 stays 0.3.
  EXPECT_EQ(Color(0.25f, 0.5f, 1, 0.3f).inverted(), Color(0.75f, 0.5f, 0, 0.3f));
  EXPECT_NEAR(Color(1, 1, 1).get_luminance(), 1.0f, 1e-6);
  EXPECT_TRUE(Color(0.1f, 0.2f, 0.3f).is_equal_approx(Color(0.1000001f, 0.2f, 0.3f)));
  EXPECT_FALSE(Color(0.1f, 0.2f, 0.3f).is_equal_approx(Color(0.11f, 0.2f, 0.3f)));
}

TEST(Color, DocumentText) {
  const Color c(0.1f, 0.5f, 1.0f, 0.333f);
  // Components are written with few digits, 0.1 and not the longer decimal expansion of the float.
  EXPECT_EQ(c.to_document_text(), QStringLiteral("(0.1, 0.5, 1, 0.333)"));
  EXPECT_EQ(Color::from_document_text(c.to_document_text()), c);
  const Color odd(1.0f / 3.0f, 2.0f / 7.0f, 0, 1);
  EXPECT_EQ(Color::from_document_text(odd.to_document_text()), odd);  // exact round trip
  EXPECT_EQ(Color::from_document_text(QStringLiteral("(1, 0, 0)")), Color(1, 0, 0, 1));
  // The brackets are required, there must be three or four components, and each has to be a finite
  // number.
  for (const char* bad : {"1, 0, 0, 1", "(1, 0)", "(a, b, c, d)", "(1, 0, 0, 1, 1)", "(nan, 0, 0, 1)", ""}) {
    EXPECT_FALSE(Color::from_document_text(QString::fromLatin1(bad)).has_value()) << bad;
  }
}
