#include <gtest/gtest.h>

#include <QSet>

#include "Platform/InterfaceLocales.h"

namespace {

QStringList sorted_codes() {
  QStringList codes = InterfaceLocales::codes();
  codes.sort();
  return codes;
}

}  // namespace

TEST(InterfaceLocalesTest, TableHasTheOfferedLocalesOnce) {
  const QStringList codes = InterfaceLocales::codes();
  EXPECT_EQ(codes.size(), 26);
  EXPECT_EQ(QSet<QString>(codes.begin(), codes.end()).size(), 26);
  EXPECT_EQ(codes.first(), "en_US");
  EXPECT_EQ(codes.last(), "th_TH");
  ASSERT_NE(InterfaceLocales::find("nb_NO"), nullptr);
  EXPECT_EQ(InterfaceLocales::find("nb_NO")->english_name, QString::fromUtf8("Norwegian Bokmål"));
  EXPECT_EQ(InterfaceLocales::find("xx_XX"), nullptr);
}

TEST(InterfaceLocalesTest, NearestLocale) {
  struct Case {
    const char* requested;
    const char* expected;
  };
  const Case cases[] = {
      {"de_DE", "de_DE"},        // offered: unchanged
      {"de_AT", "de_DE"},        // same language, other country
      {"de", "de_DE"},           // bare language
      {"pt", "pt_BR"},           // ties go to the first in sorted order
      {"pt_PT", "pt_PT"},        //
      {"pt_AO", "pt_BR"},        // neither country matches: the first again
      {"zh_HK", "zh_TW"},        // implied traditional script beats the country-less tie
      {"zh_Hans_SG", "zh_CN"},   // explicit script
      {"zh", "zh_CN"},           // bare Chinese is written in the simplified script
      {"en_GB", "en_US"},        //
      {"fr-CA", "fr_FR"},        // dash separator
      {"ru_RU.UTF-8", "ru_RU"},  // encoding suffix
      {"nb", "nb_NO"},           //
      {"sw_KE", "en_US"},        // language not offered
      {"", "en_US"},             //
      {"C", "en_US"},            //
      {"??_!!", "en_US"},        //
  };
  const QStringList available = sorted_codes();
  for (const Case& c : cases) {
    EXPECT_EQ(InterfaceLocales::find_nearest(available, c.requested), c.expected) << c.requested;
  }
}

TEST(InterfaceLocalesTest, SimilarityOrdersLanguageScriptCountry) {
  EXPECT_EQ(InterfaceLocales::similarity("de_DE", "fr_FR"), 0);
  EXPECT_GT(InterfaceLocales::similarity("de_AT", "de_DE"), 0);
  EXPECT_GT(InterfaceLocales::similarity("de_DE", "de_DE"), InterfaceLocales::similarity("de_AT", "de_DE"));
  EXPECT_GT(InterfaceLocales::similarity("zh_HK", "zh_TW"), InterfaceLocales::similarity("zh_HK", "zh_CN"));
  EXPECT_EQ(InterfaceLocales::similarity("pt", "pt_BR"), InterfaceLocales::similarity("pt", "pt_PT"));
  EXPECT_EQ(InterfaceLocales::similarity("en_US", "de_DE"), InterfaceLocales::similarity("de_DE", "en_US"));
}
