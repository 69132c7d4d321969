#include "Platform/Numerals.h"

#include <string>

QString Numerals::localize_digits(const QString& text, const QLocale& locale) {
  const QString zero = locale.zeroDigit();
  if (zero == QLatin1String("0") || zero.isEmpty()) return text;
  // The zero digit may lie outside the basic plane; its successors follow it.
  const char32_t base = zero.toUcs4().value(0);
  QString out;
  for (QChar c : text) {
    if (c >= QLatin1Char('0') && c <= QLatin1Char('9')) {
      out += QString::fromUcs4(std::u32string(1, base + (c.unicode() - '0')).c_str(), 1);
    } else {
      out += c;
    }
  }
  return out;
}
