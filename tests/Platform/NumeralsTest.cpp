/*
 * Checks that digits take the locale's own forms while other characters, like px, stay put.
 */
#include <gtest/gtest.h>

#include "Platform/Numerals.h"

TEST(Numerals, DigitsFollowTheLanguage) {
  EXPECT_EQ(Numerals::localize_digits("12.5px", QLocale(QLocale::English)), "12.5px");
  EXPECT_EQ(Numerals::localize_digits("109px", QLocale(QLocale::Arabic, QLocale::Egypt)),
            QString::fromUtf8("\u0661\u0660\u0669px"));
}
