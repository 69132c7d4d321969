#pragma once

#include <QColor>
#include <QMetaType>
#include <QString>
#include <QtGlobal>
#include <cstdint>
#include <optional>

// A colour of four floats, straight (not premultiplied) alpha, nominally in [0, 1] but not
// clamped: effects and blend formulas may pass through values outside that range.
struct Color {
  float r = 0.0f;
  float g = 0.0f;
  float b = 0.0f;
  float a = 1.0f;

  constexpr Color() = default;
  constexpr Color(float r_, float g_, float b_, float a_ = 1.0f) : r(r_), g(g_), b(b_), a(a_) {}

  static constexpr Color transparent() { return Color(0, 0, 0, 0); }

  // From and to 8-bit channels; the conversion to 8 bits clamps and rounds to nearest.
  static Color from_rgba8(int r8, int g8, int b8, int a8 = 255);
  static Color from_rgba32(uint32_t rgba);  // 0xRRGGBBAA
  uint32_t to_rgba32() const;               // 0xRRGGBBAA
  static uint8_t to_8bit(float v);
  uint8_t r8() const { return to_8bit(r); }
  uint8_t g8() const { return to_8bit(g); }
  uint8_t b8() const { return to_8bit(b); }
  uint8_t a8() const { return to_8bit(a); }

  static Color from_qcolor(const QColor& c);
  QColor to_qcolor() const;

  // HSV with h, s, v in [0, 1] (h wraps).
  static Color from_hsv(float h, float s, float v, float alpha = 1.0f);
  float h() const;
  float s() const;
  float v() const;

  // HTML text: "rrggbb" or "rrggbbaa", with or without '#'; also "rgb"/"rgba" short forms.
  static std::optional<Color> from_html(const QString& text);
  // "rrggbbaa", or "rrggbb" when with_alpha is false.
  QString to_html(bool with_alpha = true) const;

  Color lerp(const Color& to, float weight) const;
  // Straight-alpha "over": `over` is drawn on top of this colour.
  Color blend(const Color& over) const;
  Color inverted() const;  // alpha kept
  float get_luminance() const;  // Rec. 709 weights on the stored values
  bool is_equal_approx(const Color& other) const;

  // The project document's text form "(r, g, b, a)".
  QString to_document_text() const;
  // Reads "(r, g, b, a)" or "(r, g, b)"; std::nullopt when the text is not that form.
  static std::optional<Color> from_document_text(const QString& text);

  bool operator==(const Color& o) const { return r == o.r && g == o.g && b == o.b && a == o.a; }
  bool operator!=(const Color& o) const { return !(*this == o); }
};

Q_DECLARE_METATYPE(Color)
