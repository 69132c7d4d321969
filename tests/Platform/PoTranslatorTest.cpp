/*
 * Parses gettext catalogues from strings and from a file and checks what PoTranslator makes of
 * them. Good text must give the right translation by context, source and count; damaged text must
 * fail with a message and leave the object empty. The last test installs the translator, so that a
 * lookup runs through QCoreApplication::translate() to its entries.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTemporaryDir>

#include "Platform/PoTranslator.h"

namespace {

const char* const kCatalogue = R"po(# A comment
msgid ""
msgstr ""
"Content-Type: text/plain; charset=UTF-8\n"
"Language: de_DE\n"

#: src/Main.cpp:10
msgid "Save"
msgstr "Speichern"

msgid "Multi"
"line"
msgstr "Mehr"
"zeilig \"zitiert\"\n"

msgid "Untranslated"
msgstr ""

#, fuzzy
msgid "Guess"
msgstr "Vermutung"

msgctxt "Menu"
msgid "Open"
msgstr "Öffnen (Menü)"

msgid "Open"
msgstr "Öffnen"

msgid "%n file"
msgid_plural "%n files"
msgstr[0] "%n Datei"
msgstr[1] "%n Dateien"
)po";

}  // namespace

TEST(PoTranslatorTest, ReadsEntriesAndLooksThemUp) {
  PoTranslator po;
  ASSERT_TRUE(po.parse(QByteArray(kCatalogue))) << po.error_string().toStdString();
  // Of the eight msgid entries the header, the one with an empty msgstr and the fuzzy one do not
  // count: 8 - 3 = 5. The two Open entries count apart, since the context is part of the key.
  EXPECT_EQ(po.entry_count(), 5);
  EXPECT_EQ(po.translate("Any", "Save"), "Speichern");
  // The strings after a keyword are joined without a separator, so the key is "Multi" + "line". A
  // null context finds entries that have none.
  EXPECT_EQ(po.translate(nullptr, "Multiline"), QString::fromUtf8("Mehrzeilig \"zitiert\"\n"));
  // Empty and fuzzy translations give nothing, so Qt shows the English source.
  EXPECT_TRUE(po.translate("Any", "Untranslated").isNull());
  EXPECT_TRUE(po.translate("Any", "Guess").isNull());
  EXPECT_TRUE(po.translate("Any", "Unknown").isNull());
  // A context entry wins for its context; other contexts use the context-less entry.
  EXPECT_EQ(po.translate("Menu", "Open"), QString::fromUtf8("Öffnen (Menü)"));
  EXPECT_EQ(po.translate("Dialog", "Open"), QString::fromUtf8("Öffnen"));
  EXPECT_EQ(po.translate("Any", "%n file", nullptr, 1), "%n Datei");
  EXPECT_EQ(po.translate("Any", "%n file", nullptr, 3), "%n Dateien");
}

TEST(PoTranslatorTest, DamagedCataloguesFailAndStayEmpty) {
  const char* const damaged[] = {
      "msgid \"a\"\n",                                       // no msgstr
      "msgstr \"a\"\n",                                      // no msgid
      "msgid \"a\nmsgstr \"b\"\n",                           // unterminated
      "msgid \"a\"\nmsgstr \"b\" trailing\n",                // text after the string
      "\"floating\"\n",                                      // continuation of nothing
      "msgid \"a\"\nmsgstr[1] \"b\"\n",                      // plural without msgid_plural
      "msgid \"a\"\nmsgid_plural \"b\"\nmsgstr[1] \"c\"\n",  // forms out of order
      "msgid \"a\"\nmsgid_plural \"b\"\nmsgstr[99999999999] \"c\"\n",
      "bogus \"a\"\n",
      "msgid\n",
  };
  for (const char* text : damaged) {
    PoTranslator po;
    // A good parse comes first, so that isEmpty() below proves the failed parse dropped the old
    // entry too, not just that a new object starts empty.
    ASSERT_TRUE(po.parse("msgid \"x\"\nmsgstr \"y\"\n"));
    EXPECT_FALSE(po.parse(QByteArray(text))) << text;
    EXPECT_FALSE(po.error_string().isEmpty()) << text;
    EXPECT_TRUE(po.isEmpty()) << text;
  }
}

TEST(PoTranslatorTest, InstalledCatalogueTranslatesTr) {
  QTemporaryDir dir;
  const QString path = dir.filePath("de_DE.po");
  {
    // The inner scope closes the file, which writes its buffer out before load_po() reads it.
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("msgid \"Quit\"\nmsgstr \"Beenden\"\n");
  }
  PoTranslator po;
  ASSERT_TRUE(po.load_po(path));
  EXPECT_FALSE(po.load_po(dir.filePath("missing.po")));
  ASSERT_TRUE(po.load_po(path));
  QCoreApplication::installTranslator(&po);
  EXPECT_EQ(QCoreApplication::translate("Global", "Quit"), "Beenden");
  EXPECT_EQ(QCoreApplication::translate("Global", "Stay"), "Stay");
  QCoreApplication::removeTranslator(&po);
  EXPECT_EQ(QCoreApplication::translate("Global", "Quit"), "Quit");
}
