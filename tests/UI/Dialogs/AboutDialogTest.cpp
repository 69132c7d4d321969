/*
 * Checks the about dialog's lists, licence texts, links and colours. The fixture swaps the
 * dialog's static name lists, its link opener and the program version for known values, and puts
 * the old ones back after each test. Showing the dialog fills the groups, authors and translators
 * and hiding empties them, so tests that look up a group have to show it first. The donors and
 * licence texts are there from construction on.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>

#include "Services/Global.h"
#include "TestSupport/Screenshots.h"
#include "UI/Dialogs/AboutDialog.h"

namespace {

// Reads the first column of the top-level items; children are not visited. The expected texts
// begin with two spaces because the dialog puts them into the item text.
QStringList rows(QTreeWidget* tree) {
  QStringList out;
  for (int i = 0; i < tree->topLevelItemCount(); ++i) out.append(tree->topLevelItem(i)->text(0));
  return out;
}

// Searches by the key stored under Qt::UserRole and not by the visible text. It gives null when no
// item has the key, which is also the case while the dialog is hidden and the list is empty.
QTreeWidgetItem* group(AboutDialog& dialog, const QString& key) {
  QTreeWidget* groups = dialog.groups();
  for (int i = 0; i < groups->topLevelItemCount(); ++i) {
    if (groups->topLevelItem(i)->data(0, Qt::UserRole).toString() == key) return groups->topLevelItem(i);
  }
  return nullptr;
}

// The replaced values are static members or belong to a singleton and thus outlive a dialog.
// Without the saved copies, one test's names would reach the next.
class AboutDialogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    saved_authors = AboutDialog::AUTHORS;
    saved_donors = AboutDialog::DONORS;
    saved_translators = AboutDialog::TRANSLATORS_DICTIONARY;
    saved_open = AboutDialog::open_url;
    // Set before a test builds its dialog, because the donors are read at construction and would
    // otherwise show the real list.
    AboutDialog::AUTHORS = {"Ada (ada)", "Brin"};
    AboutDialog::DONORS = {"Cleo", "Dov"};
    AboutDialog::TRANSLATORS_DICTIONARY = {
        {"Eli", {"Spanish", "Catalan"}}, {"Fen", {"French"}}, {"Gus", {"French", "German", "Italian"}}};
    // Records the address and reports success, so no browser starts. The lambda holds a pointer to
    // this fixture, therefore TearDown has to put the old function back before the fixture is
    // gone.
    AboutDialog::open_url = [this](const QUrl& url) {
      opened.append(url);
      return true;
    };
    saved_version = Global::instance().current_version;
    Global::instance().current_version = QStringLiteral("v1.2");
  }
  void TearDown() override {
    Global::instance().current_version = saved_version;
    AboutDialog::AUTHORS = saved_authors;
    AboutDialog::DONORS = saved_donors;
    AboutDialog::TRANSLATORS_DICTIONARY = saved_translators;
    AboutDialog::open_url = saved_open;
  }
  QStringList saved_authors, saved_donors;
  QString saved_version;
  QList<QPair<QString, QStringList>> saved_translators;
  std::function<bool(const QUrl&)> saved_open;
  QList<QUrl> opened;
};

TEST_F(AboutDialogTest, LanguageListsJoinWithCommasAndAnd) {
  // The last two names are joined by "and" without a comma before it. One name stands alone, and
  // an empty list gives an empty text.
  const struct {
    QStringList languages;
    QString text;
  } cases[] = {
      {{"Spanish", "Catalan"}, "Spanish and Catalan"},
      {{"French"}, "French"},
      {{"French", "German", "Italian"}, "French, German and Italian"},
      {{}, ""},
  };
  for (const auto& c : cases) EXPECT_EQ(AboutDialog::language_list_text(c.languages), c.text);
}

TEST_F(AboutDialogTest, ShowingBuildsTitleAndListsOnceEachTime) {
  AboutDialog dialog;
  // Read before the first show(), which proves that the donors do not wait for it.
  EXPECT_EQ(rows(dialog.donors_tree()), (QStringList{"  Cleo", "  Dov"}));
  // The second round would find doubled rows if showing added to lists that hiding had not
  // emptied.
  for (int round = 0; round < 2; ++round) {
    dialog.show();
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("About Kavlen v1.2"));
    // The two leading rows come from constants of the dialog; the replaced AUTHORS follow them in
    // their own order.
    EXPECT_EQ(rows(dialog.authors_tree()),
              (QStringList{"  " + AboutDialog::LEAD_DEVELOPER + " - Lead Developer",
                           "  " + AboutDialog::UI_DESIGNER + " - UI Designer", "  Ada (ada)", "  Brin"}));
    EXPECT_EQ(rows(dialog.translators_tree()), (QStringList{"  Eli - Spanish and Catalan", "  Fen - French",
                                                            "  Gus - French, German and Italian"}));
    EXPECT_EQ(dialog.groups()->topLevelItemCount(), 6);
    // Each opening starts on the authors again, whatever was selected before.
    EXPECT_EQ(dialog.groups()->currentItem()->data(0, Qt::UserRole).toString(), QStringLiteral("Authors"));
    EXPECT_TRUE(dialog.authors_tree()->isVisible());
    dialog.hide();
    EXPECT_EQ(dialog.groups()->topLevelItemCount(), 0);
    EXPECT_EQ(dialog.authors_tree()->topLevelItemCount(), 0);
    EXPECT_EQ(dialog.translators_tree()->topLevelItemCount(), 0);
    EXPECT_EQ(dialog.donors_tree()->topLevelItemCount(), 2);  // built once, kept
  }
}

TEST_F(AboutDialogTest, EachGroupShowsOnlyItsContainer) {
  AboutDialog dialog;
  dialog.show();
  const struct {
    QString key;
    QWidget* container;
  } cases[] = {
      {"Authors", dialog.authors_tree()},
      {"Donors", dialog.donors_tree()},
      {"Translators", dialog.translators_tree()},
      {"License", dialog.license_container()},
      {AboutDialog::ENGINE_LICENSES_KEY, dialog.engine_licenses_container()},
      {AboutDialog::THIRD_PARTY_LICENSES_KEY, dialog.third_party_licenses_container()},
  };
  const QList<QWidget*> all{dialog.authors_tree(),
                            dialog.donors_tree(),
                            dialog.translators_tree(),
                            dialog.license_container(),
                            dialog.engine_licenses_container(),
                            dialog.third_party_licenses_container()};
  for (const auto& c : cases) {
    QTreeWidgetItem* item = group(dialog, c.key);
    ASSERT_NE(item, nullptr) << c.key.toStdString();
    // The rectangle is in the viewport's coordinates, so the click has to go to the viewport and
    // not to the tree itself.
    const QRect rect = dialog.groups()->visualItemRect(item);
    QTest::mouseClick(dialog.groups()->viewport(), Qt::LeftButton, {}, rect.center());
    // Compares the visibility of all six containers, so one left over from the group clicked
    // before is caught too.
    for (QWidget* w : all) EXPECT_EQ(w->isVisible(), w == c.container) << c.key.toStdString();
  }
}

TEST_F(AboutDialogTest, LicenceTabsShowTheirTexts) {
  AboutDialog dialog;
  // Tab n shows licenses[n], so the number of tabs and the order of that list have to change
  // together.
  ASSERT_EQ(dialog.third_party_license_tabs()->count(), 9);
  EXPECT_EQ(dialog.third_party_license_text_box()->toPlainText(), dialog.licenses.first());
  dialog.third_party_license_tabs()->setCurrentIndex(5);
  EXPECT_EQ(dialog.third_party_license_text_box()->toPlainText(), dialog.licenses[5]);

  ASSERT_GE(dialog.engine_license_tabs()->count(), 1);
  EXPECT_TRUE(dialog.engine_license_text_box()->toPlainText().startsWith("Qt\n\nFiles:\n\t*\n© "));
  // An index outside the list keeps the shown text.
  const QString before = dialog.engine_license_text_box()->toPlainText();
  // Called directly, because QTabBar ignores an index it does not have and would never pass 99 on.
  dialog._on_engine_license_tabs_tab_changed(99);
  EXPECT_EQ(dialog.engine_license_text_box()->toPlainText(), before);
}

TEST_F(AboutDialogTest, EngineTextAppendsEveryLicenceNamedInThePart) {
  // The first part names two licences, so both texts follow it in the order of the name. "Other"
  // has no text and leaves just its name, and the GPL text stays out because no part names it.
  const AboutDialog::CreditComponent component{
      "Lib", {{{"a.c", "b.c"}, {"Alice", "Bob"}, "Expat or Zlib"}, {{"c.c"}, {"Carol"}, "Other"}}};
  const QString text = AboutDialog::engine_license_text(
      component, {{"Expat", "EXPAT TEXT"}, {"Zlib", "ZLIB TEXT"}, {"GPL", "GPL TEXT"}});
  EXPECT_EQ(
      text,
      "Lib\n\nFiles:\n\ta.c\n\tb.c\n© Alice\n© Bob\nLicense: Expat or Zlib\n\nEXPAT TEXT\n\nZLIB TEXT\n\n"
      "Files:\n\tc.c\n© Carol\nLicense: Other\n\n");
}

TEST_F(AboutDialogTest, ButtonsOpenOnlyTheProgramsOwnAddressesAndCloseHides) {
  AboutDialog dialog;
  dialog.show();
  QTest::mouseClick(dialog.website_button(), Qt::LeftButton);
  QTest::mouseClick(dialog.github_button(), Qt::LeftButton);
  // The order of the clicks is checked as well: the website first, then the source.
  EXPECT_EQ(opened, (QList<QUrl>{AboutDialog::WEBSITE_URL, AboutDialog::SOURCE_URL}));
  EXPECT_TRUE(AboutDialog::WEBSITE_URL.isValid() && AboutDialog::WEBSITE_URL.scheme() == "https");
  EXPECT_TRUE(AboutDialog::SOURCE_URL.isValid() && AboutDialog::SOURCE_URL.scheme() == "https");
  dialog.close();
  EXPECT_FALSE(dialog.isVisible());
}

TEST_F(AboutDialogTest, ThemeChangeRecoloursSloganAndNotice) {
  AboutDialog dialog;
  QPalette p = dialog.palette();
  p.setColor(QPalette::WindowText, QColor(200, 10, 10));
  // Setting the palette sends a change event at once, so the labels follow without the dialog
  // being shown.
  dialog.setPalette(p);
  EXPECT_EQ(dialog.slogan_label()->palette().color(QPalette::WindowText), QColor(200, 10, 10));
  EXPECT_EQ(dialog.notice_label()->palette().color(QPalette::WindowText), QColor(200, 10, 10));
}

// Renders the window into KAVLEN_SCREENSHOT_DIR when set, to look at it.
TEST_F(AboutDialogTest, Screenshot) {
  AboutDialog dialog;
  dialog.show();
  QTemporaryDir temp;
  // The temporary folder is handed over for the case that no other one is set. It is removed at
  // the end of the test.
  const QString dir = kavlen_test::screenshot_dir(temp.path());
  for (const QString& key : {QStringLiteral("Translators"), AboutDialog::ENGINE_LICENSES_KEY}) {
    dialog.groups()->setCurrentItem(group(dialog, key));
    QImage image = dialog.grab().toImage();
    ASSERT_FALSE(image.isNull());
    // replace() changes the string in place, so it works on a copy; the key itself is const.
    QString name = key;
    EXPECT_TRUE(image.save(dir + "/about_" + name.replace(' ', '_') + ".png"));
  }
}

}  // namespace
