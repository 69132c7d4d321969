#pragma once

#include <QLocale>
#include <QString>

// Digits of a number written in the numeral system of a language (Arabic-Indic, Devanagari, ...).
class Numerals {
 public:
  // Every ASCII digit of `text` becomes the locale's digit of the same value; the rest stays.
  static QString localize_digits(const QString& text, const QLocale& locale = QLocale());
};
