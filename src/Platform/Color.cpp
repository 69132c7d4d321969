/*
 * Converts float colours to and from 8-bit, packed, HSV, HTML and document text forms, and mixes
 * them. The packed and HTML forms and to_qcolor pass through to_8bit, so they clamp and round,
 * while the document text keeps each finite float exactly. The arithmetic methods do not clamp
 * their results, so values outside 0 to 1 survive until an 8-bit conversion.
 */
#include "Platform/Color.h"

#include <QRegularExpression>
#include <QStringList>
#include <algorithm>
#include <cmath>

uint8_t Color::to_8bit(float v) {
  if (!(v > 0.0f)) return 0;  // also NaN
  if (v >= 1.0f) return 255;
  // Halves round up: 0.5 * 255 = 127.5 becomes 128.
  return uint8_t(std::lround(v * 255.0f));
}

Color Color::from_rgba8(int r8, int g8, int b8, int a8) {
  return Color(r8 / 255.0f, g8 / 255.0f, b8 / 255.0f, a8 / 255.0f);
}

Color Color::from_rgba32(uint32_t rgba) {
  return from_rgba8(int((rgba >> 24) & 0xff), int((rgba >> 16) & 0xff), int((rgba >> 8) & 0xff), int(rgba & 0xff));
}

uint32_t Color::to_rgba32() const {
  return (uint32_t(r8()) << 24) | (uint32_t(g8()) << 16) | (uint32_t(b8()) << 8) | uint32_t(a8());
}

Color Color::from_qcolor(const QColor& c) {
  return Color(float(c.redF()), float(c.greenF()), float(c.blueF()), float(c.alphaF()));
}

QColor Color::to_qcolor() const { return QColor(r8(), g8(), b8(), a8()); }

Color Color::from_hsv(float h, float s, float v, float alpha) {
  // Keeps only the fraction, so 1.0 becomes 0 and -0.25 becomes 0.75.
  h = h - std::floor(h);
  if (s <= 0.0f) return Color(v, v, v, alpha);
  const float hh = h * 6.0f;
  // A tiny negative hue can round to exactly 1.0 above, making hh 6; the modulo brings that back
  // to sector 0.
  const int i = int(std::floor(hh)) % 6;
  const float f = hh - std::floor(hh);
  const float p = v * (1.0f - s);
  const float q = v * (1.0f - s * f);
  const float t = v * (1.0f - s * (1.0f - f));
  // Each sixth of the circle holds one channel at v and one at p while the third moves along q or
  // t. Hue 0.5 with s = v = 1 gives i = 3, f = 0, p = 0 and q = 1, which is cyan (0, 1, 1).
  switch (i) {
    case 0: return Color(v, t, p, alpha);
    case 1: return Color(q, v, p, alpha);
    case 2: return Color(p, v, t, alpha);
    case 3: return Color(p, q, v, alpha);
    case 4: return Color(t, p, v, alpha);
    default: return Color(v, p, q, alpha);
  }
}

float Color::h() const {
  const float mx = std::max({r, g, b});
  const float mn = std::min({r, g, b});
  const float delta = mx - mn;
  // A grey has no hue; returning here also avoids dividing by zero.
  if (delta == 0.0f) return 0.0f;
  float hue;
  if (r == mx) {
    hue = (g - b) / delta;
  } else if (g == mx) {
    hue = 2.0f + (b - r) / delta;
  } else {
    hue = 4.0f + (r - g) / delta;
  }
  hue /= 6.0f;
  // Reds that lean to blue come out negative: (1, 0, 0.5) gives -0.5 / 6 = -0.083, which wraps to
  // 0.917.
  if (hue < 0.0f) hue += 1.0f;
  return hue;
}

float Color::s() const {
  const float mx = std::max({r, g, b});
  const float mn = std::min({r, g, b});
  return mx == 0.0f ? 0.0f : (mx - mn) / mx;
}

float Color::v() const { return std::max({r, g, b}); }

std::optional<Color> Color::from_html(const QString& text) {
  QString t = text.trimmed();
  if (t.startsWith(QLatin1Char('#'))) t.remove(0, 1);
  if (t.size() == 3 || t.size() == 4) {
    QString expanded;
    // Each short digit is doubled, so "f80" becomes "ff8800".
    for (QChar c : t) expanded += QString(2, c);
    t = expanded;
  }
  if (t.size() != 6 && t.size() != 8) return std::nullopt;
  bool ok = false;
  const uint32_t value = t.toUInt(&ok, 16);
  if (!ok) return std::nullopt;
  // Six digits carry no alpha, so the value moves up a byte and is made opaque: 0xff8800 becomes
  // 0xff8800ff.
  if (t.size() == 6) return from_rgba32((value << 8) | 0xffu);
  return from_rgba32(value);
}

QString Color::to_html(bool with_alpha) const {
  const uint32_t v = to_rgba32();
  if (with_alpha) return QStringLiteral("%1").arg(v, 8, 16, QLatin1Char('0'));
  return QStringLiteral("%1").arg(v >> 8, 6, 16, QLatin1Char('0'));
}

Color Color::lerp(const Color& to, float w) const {
  // The weight is not clamped, so a w outside 0 to 1 extrapolates past either colour.
  return Color(r + (to.r - r) * w, g + (to.g - g) * w, b + (to.b - b) * w, a + (to.a - a) * w);
}

Color Color::blend(const Color& over) const {
  const float sa = 1.0f - over.a;
  const float out_a = a * sa + over.a;
  // Both colours are fully transparent here, and the division below would be 0 / 0.
  if (out_a == 0.0f) return Color(0, 0, 0, 0);
  // Channels are weighted by alpha, summed, then divided by the new alpha to make them straight
  // again: white at alpha 0.5 over opaque black gives out_a = 1 and 0.5 / 1 = 0.5.
  return Color((r * a * sa + over.r * over.a) / out_a, (g * a * sa + over.g * over.a) / out_a,
               (b * a * sa + over.b * over.a) / out_a, out_a);
}

Color Color::inverted() const { return Color(1.0f - r, 1.0f - g, 1.0f - b, a); }

float Color::get_luminance() const { return 0.2126f * r + 0.7152f * g + 0.0722f * b; }

bool Color::is_equal_approx(const Color& o) const {
  auto near = [](float x, float y) {
    // Relative to this colour's channel, with a floor so that values near zero can still match.
    const float tolerance = std::max(0.00001f, std::abs(x) * 0.00001f);
    return std::abs(x - y) < tolerance;
  };
  return near(r, o.r) && near(g, o.g) && near(b, o.b) && near(a, o.a);
}

static QString shortest_float(float v) {
  // Shortest text that reads back to the same float.
  for (int precision = 6; precision <= 9; ++precision) {
    const QString s = QString::number(double(v), 'g', precision);
    if (s.toFloat() == v) return s;
  }
  // Nine digits restore every finite float, so only NaN, which never equals itself, gets this far.
  return QString::number(double(v), 'g', 9);
}

QString Color::to_document_text() const {
  return QStringLiteral("(%1, %2, %3, %4)")
      .arg(shortest_float(r), shortest_float(g), shortest_float(b), shortest_float(a));
}

std::optional<Color> Color::from_document_text(const QString& text) {
  QString t = text.trimmed();
  if (!t.startsWith(QLatin1Char('(')) || !t.endsWith(QLatin1Char(')'))) return std::nullopt;
  const QStringList parts = t.mid(1, t.size() - 2).split(QLatin1Char(','));
  if (parts.size() != 3 && parts.size() != 4) return std::nullopt;
  // Alpha stays 1 when the text has only three parts.
  float values[4] = {0, 0, 0, 1};
  for (int i = 0; i < parts.size(); ++i) {
    bool ok = false;
    values[i] = parts[i].trimmed().toFloat(&ok);
    // "inf" and "nan" parse as floats, so they have to be refused separately.
    if (!ok || !std::isfinite(values[i])) return std::nullopt;
  }
  return Color(values[0], values[1], values[2], values[3]);
}
