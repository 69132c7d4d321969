/*
 * Drives the extensions page with simulated mouse clicks and compares its rows, buttons and
 * message boxes with the state of the extension manager. The fixture writes three packages before
 * the manager starts, then shows a page bound to that manager. Rows are identified by the package
 * file name stored in the item data, while clicks go by row position, so the order of the list
 * matters throughout. Trash and folder opening are replaced by callbacks, which keeps the tests
 * off the real desktop.
 */
#include <QFileDialog>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QUrl>

#include "../HandleExtensions/ExtensionsTestSupport.h"
#include "Preferences/ExtensionsPreferences.h"
#include "Services/MainWindowBase.h"
#include "TestSupport/RecordingBridge.h"

using namespace extensions_test;

namespace {

// Owns the page under test; the manager and the package folder come from the base fixture.
class ExtensionsPreferencesTest : public ExtensionsFixture {
 protected:
  // The packages must be in the folder before start(), and the page is built last because it takes
  // the running manager.
  void SetUp() override {
    ExtensionsFixture::SetUp();
    for (const QString& name : QStringList{"one", "two"}) {
      write_package(
          QDir(folder()).filePath(name + ".zip"),
          package(name, manifest(name, "\"version\": \"2\", \"author\": \"Au\", \"nodes\": [\"Main.js\"]"),
                  {{"Main.js", "function _ready() {}"}}));
    }
    // This manifest has a name and nothing else, which gives the tests a row without display text.
    write_package(QDir(folder()).filePath("plain.zip"), package("plain", "{\"name\": \"plain\"}"));
    start();
    page = std::make_unique<ExtensionsPreferences>(nullptr, manager.get());
    page->resize(500, 400);
    page->show();
    // Clicks are aimed at item rectangles, so the window has to be on screen and laid out first.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(page.get()));
  }
  void TearDown() override {
    // The page was given a bare pointer to the manager, so it goes before the base fixture is torn
    // down.
    page.reset();
    ExtensionsFixture::TearDown();
  }
  QListWidget* list() const { return page->installed_extensions(); }
  // Returns the file names in display order; the visible text would not do, as it can be empty.
  QStringList rows() const {
    QStringList out;
    for (int i = 0; i < list()->count(); ++i) out.append(list()->item(i)->data(Qt::UserRole).toString());
    return out;
  }
  // visualItemRect() is in viewport coordinates, so the click goes to the viewport and not to the
  // list itself.
  void click_row(int row) {
    const QRect rect = list()->visualItemRect(list()->item(row));
    QTest::mouseClick(list()->viewport(), Qt::LeftButton, {}, rect.center());
  }
  void click(QAbstractButton* button) { QTest::mouseClick(button, Qt::LeftButton); }
  QAbstractButton* box_button(QMessageBox* box, QMessageBox::StandardButton which) {
    return box->button(which);
  }

  std::unique_ptr<ExtensionsPreferences> page;
};

}  // namespace

TEST_F(ExtensionsPreferencesTest, RowsShowTheTableAndFollowInstallsAndUninstalls) {
  ASSERT_EQ(rows(), (QStringList{"one.zip", "plain.zip", "two.zip"}));
  EXPECT_EQ(list()->item(0)->text(), "one shown");
  // Fields the manifest leaves out keep their line with an empty value.
  EXPECT_EQ(list()->item(0)->toolTip(), "\nVersion: 2\nAuthor: Au\nDescription: \nLicense: \n");
  EXPECT_EQ(list()->item(1)->text(), "") << "no display_name, an empty row";
  EXPECT_FALSE(page->enable_button()->isEnabled());
  EXPECT_FALSE(page->uninstall_button()->isEnabled());

  // A reinstall removes the row and adds it again at the end; a new package goes at the end.
  manager->install_extension(QDir(folder()).filePath("one.zip"));
  // The old row goes at once, but the new one appears only after the frames below have run.
  EXPECT_EQ(rows(), (QStringList{"plain.zip", "two.zip"}));
  frames(2);
  EXPECT_EQ(rows(), (QStringList{"plain.zip", "two.zip", "one.zip"}));
  // Written outside the extensions folder, so the page has to bring the package in rather than
  // find it there.
  const QString outside =
      write_package(QDir(data_dir.path()).filePath("new.zip"), package("new", manifest("new")));
  page->_on_AddExtensionFileDialog_files_selected({outside});
  EXPECT_EQ(rows().last(), "new.zip");

  // Has to exist before the call whose message it is to catch.
  ConsoleCapture console;
  page->_extension_uninstalled("nothing.zip");
  EXPECT_TRUE(ConsoleCapture::has("Failed to find extension nothing.zip"));
}

// Disabling needs no confirmation; enabling does, and the confirmation enables the extension of
// the last press only.
TEST_F(ExtensionsPreferencesTest, EnableAsksFirstAndDisableDoesNot) {
  click_row(0);
  EXPECT_EQ(manager->extension_selected, 0);
  EXPECT_TRUE(page->enable_button()->isEnabled());
  EXPECT_TRUE(page->uninstall_button()->isEnabled());
  EXPECT_EQ(page->enable_button()->text(), "Enable");
  click(page->enable_button());
  QMessageBox* confirm = page->enable_extension_confirmation();
  ASSERT_TRUE(confirm->isVisible());
  EXPECT_TRUE(confirm->text().contains("one shown"));
  EXPECT_TRUE(confirm->text().contains("code will run"));
  click(box_button(confirm, QMessageBox::Cancel));
  EXPECT_FALSE(manager->extension("one.zip")->enabled());

  // The rows are one, plain, two, so row 2 is two.zip; the cancelled request for one.zip must not
  // come back with this confirmation.
  click_row(2);
  click(page->enable_button());
  ASSERT_TRUE(confirm->isVisible());
  click(box_button(confirm, QMessageBox::Ok));
  EXPECT_FALSE(manager->extension("one.zip")->enabled());
  EXPECT_TRUE(manager->extension("two.zip")->enabled());
  EXPECT_EQ(page->enable_button()->text(), "Disable");
  EXPECT_EQ(enabled_in_config("two"), QVariant(true));
  // The flag and the stored setting change at once, while the extension's node is expected only
  // after a frame.
  frames(1);
  EXPECT_EQ(ExtensionsApi::instance().get_main_nodes("two").size(), 1);

  click(page->enable_button());
  EXPECT_FALSE(confirm->isVisible()) << "disabling asks nothing";
  EXPECT_FALSE(manager->extension("two.zip")->enabled());
  EXPECT_EQ(page->enable_button()->text(), "Enable");
  EXPECT_TRUE(ExtensionsApi::instance().get_main_nodes("two").isEmpty());
  EXPECT_EQ(enabled_in_config("two"), QVariant(false));
}

TEST_F(ExtensionsPreferencesTest, UninstallDeletesOrTrashesAndDisablesTheButtons) {
  QStringList trashed;
  // Stands in for the system trash: it notes the path and deletes the file. The list is captured
  // by reference, so the callback is valid only during this test.
  manager->move_to_trash = [&](const QString& p, int*) {
    trashed.append(p);
    return QFile::remove(p);
  };
  click_row(0);
  click(page->uninstall_button());
  QMessageBox* confirm = page->delete_extension_confirmation();
  ASSERT_TRUE(confirm->isVisible());
  // The trash button is an extra one without a standard role, so it is looked up by object name.
  auto* trash = confirm->findChild<QPushButton*>("MoveToTrashButton");
  ASSERT_NE(trash, nullptr);
  EXPECT_EQ(trash->property("action").toString(), ExtensionManager::BIN_ACTION);
  click(box_button(confirm, QMessageBox::Ok));
  EXPECT_EQ(rows(), (QStringList{"plain.zip", "two.zip"}));
  EXPECT_FALSE(QFile::exists(QDir(folder()).filePath("one.zip")));
  // Ok deletes the file directly; the trash callback must not have been called.
  EXPECT_TRUE(trashed.isEmpty());
  EXPECT_FALSE(page->enable_button()->isEnabled());
  EXPECT_FALSE(page->uninstall_button()->isEnabled());
  EXPECT_EQ(manager->extension_selected, -1);

  // With one.zip gone the rows are plain, two, so two.zip has moved up to row 1.
  click_row(1);
  click(page->uninstall_button());
  ASSERT_TRUE(confirm->isVisible());
  click(trash);
  EXPECT_FALSE(confirm->isVisible());
  EXPECT_EQ(rows(), QStringList{"plain.zip"});
  EXPECT_EQ(trashed, QStringList{QDir(folder()).absoluteFilePath("two.zip")});
}

TEST_F(ExtensionsPreferencesTest, EmptyClickClearsTheSelectionAndTheFolderButtonOpensTheFolder) {
  click_row(0);
  ASSERT_TRUE(page->enable_button()->isEnabled());
  // Five pixels above the bottom edge lies below the three rows, so the click hits no item.
  QTest::mouseClick(list()->viewport(), Qt::LeftButton, {}, QPoint(10, list()->viewport()->height() - 5));
  EXPECT_FALSE(page->enable_button()->isEnabled());
  EXPECT_FALSE(page->uninstall_button()->isEnabled());
  EXPECT_TRUE(list()->selectedItems().isEmpty());

  QUrl opened;
  // Catches the address instead of opening a file manager.
  page->open_url = [&](const QUrl& url) { opened = url; };
  click(page->open_folder_button());
  EXPECT_EQ(opened, QUrl::fromLocalFile(QDir(folder()).absolutePath()));

  click(page->add_extension_button());
  EXPECT_TRUE(page->add_extension_file_dialog()->isVisible());
  page->add_extension_file_dialog()->reject();
}

TEST_F(ExtensionsPreferencesTest, BrowserBuildCannotAddPackages) {
  kavlen_test::RecordingBridge bridge;
  // The bridge is set only while the second page is built. The button must stay disabled after the
  // reset, so the page decides this in its constructor; the fixture's page, built without a
  // bridge, keeps its button.
  BrowserBridge::set_instance(&bridge);
  ExtensionsPreferences in_browser(nullptr, manager.get());
  BrowserBridge::set_instance(nullptr);
  EXPECT_FALSE(in_browser.add_extension_button()->isEnabled());
  EXPECT_TRUE(page->add_extension_button()->isEnabled());
}

// Without a manager given, the page finds the main window's child "Extensions".
TEST_F(ExtensionsPreferencesTest, FindsTheManagerOfTheMainWindow) {
  Global& g = Global::instance();
  MainWindowBase window;
  auto* child = new Extensions(&window);
  child->ready();
  MainWindowBase* previous = g.control;
  // The main window is swapped in just for the constructor, which is where the page looks up its
  // manager, and the previous one is put back right after.
  g.control = &window;
  ExtensionsPreferences found(nullptr);
  g.control = previous;
  QStringList keys;
  for (int i = 0; i < found.installed_extensions()->count(); ++i)
    keys.append(found.installed_extensions()->item(i)->data(Qt::UserRole).toString());
  EXPECT_EQ(keys, child->extension_keys());
  // Two empty lists would also be equal, so the comparison above needs this to mean anything.
  EXPECT_FALSE(keys.isEmpty());
}
