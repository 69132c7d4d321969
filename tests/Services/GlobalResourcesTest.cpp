/*
 * Loads each offered catalogue from the program's resources with its own PoTranslator, then checks
 * that the Global hub reaches the same texts and its built-in font.
 */
#include <gtest/gtest.h>

#include <QDir>

#include "Platform/InterfaceLocales.h"
#include "Platform/PoTranslator.h"
#include "Services/Global.h"

// The catalogues ship as resources of the program: one per offered locale, each readable.
TEST(GlobalResourcesTest, EveryLocaleHasAReadableCatalogue) {
  ASSERT_EQ(InterfaceLocales::catalogue_folder(), ":/assets/Translations");
  for (const QString& code : InterfaceLocales::codes()) {
    PoTranslator po;
    EXPECT_TRUE(po.load_po(InterfaceLocales::catalogue_path(code)))
        << code.toStdString() << ": " << po.error_string().toStdString();
  }
  PoTranslator de;
  // German is also checked by content, since a catalogue can load and still lack a text.
  ASSERT_TRUE(de.load_po(InterfaceLocales::catalogue_path("de_DE")));
  EXPECT_EQ(de.translate("Global", "untitled"), "unbenannt");
}

TEST(GlobalResourcesTest, TheHubReadsTheBuiltInCataloguesAndFont) {
  Global& g = Global::instance();
  EXPECT_EQ(Global::user_data_dir(), QDir::cleanPath(qEnvironmentVariable("KAVLEN_USER_DATA_DIR")));
  // The regional code de_CH must end up with German texts, and switching to en_US must bring the
  // source text back.
  ASSERT_TRUE(g.set_locale("de_CH"));
  EXPECT_EQ(QCoreApplication::translate("Global", "untitled"), "unbenannt");
  ASSERT_TRUE(g.set_locale("en_US"));
  EXPECT_EQ(QCoreApplication::translate("Global", "untitled"), "untitled");
  // Fatal, because the next line indexes entry 1.
  ASSERT_GE(g.loaded_fonts.size(), 2);
  EXPECT_EQ(g.loaded_fonts[1].family(), "Roboto");
}
