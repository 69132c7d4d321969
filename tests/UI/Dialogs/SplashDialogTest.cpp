/*
 * Drives the splash dialog through child buttons found by object name and checks the artwork
 * shown, the stored startup key and the commands sent. Opening a link and drawing a random index
 * go through static hooks on the dialog class, which the fixture replaces and later puts back. The
 * startup key lives in the shared Global config, so it is erased before and after each test to
 * keep the order of tests from mattering.
 */
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QDir>
#include <QImage>
#include <QPushButton>
#include <QTemporaryDir>

#include "Platform/ConfigFile.h"
#include "Services/Global.h"
#include "TestSupport/Screenshots.h"
#include "UI/Dialogs/SplashDialog.h"

namespace {

class SplashDialogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    saved_open = SplashDialog::open_url;
    saved_random = SplashDialog::random_index;
    // The hook captures the fixture, so TearDown has to put the saved one back before the fixture
    // goes away.
    SplashDialog::open_url = [this](const QUrl& url) {
      opened.append(url);
      return true;
    };
    // With index 0 drawn each time, a dialog opens on the first artwork and the tests can count
    // from there.
    SplashDialog::random_index = [](int) { return 0; };
    Global::instance().config_cache.erase_section_key("preferences", "startup");
  }
  void TearDown() override {
    SplashDialog::open_url = saved_open;
    SplashDialog::random_index = saved_random;
    Global::instance().config_cache.erase_section_key("preferences", "startup");
  }
  // Two flat artworks of known colours, so the backdrop's colour can be checked.
  QList<SplashDialog::Artwork> two_arts() {
    QList<SplashDialog::Artwork> arts;
    const QList<QColor> colours = {QColor(200, 40, 10), QColor(10, 90, 220)};
    for (int i = 0; i < 2; ++i) {
      QImage image(8, 6, QImage::Format_ARGB32);
      image.fill(colours[i]);
      const QString path = temp.filePath(QString("art%1.png").arg(i));
      image.save(path);
      // Only the first artwork has an address; the second one's empty string covers the case where
      // a click on the credit must open nothing.
      arts.append({path, QString("Artist %1").arg(i), i == 0 ? QString("https://example.org/a") : QString(),
                   Qt::white, "Licensed under MIT"});
    }
    return arts;
  }
  // Holds the generated artwork files and deletes them with the fixture, so their paths stay valid
  // for the whole test.
  QTemporaryDir temp;
  std::function<bool(const QUrl&)> saved_open;
  std::function<int(int)> saved_random;
  QList<QUrl> opened;
};

TEST_F(SplashDialogTest, ArtButtonsWrapAndTheBackdropTakesTheArtsCorner) {
  SplashDialog dialog(nullptr, two_arts());
  dialog.show();
  EXPECT_EQ(dialog.chosen_artwork, 0);
  // Going left from 0 would give -1, which wraps to 1, the last of two; going right from 1 wraps
  // back to 0.
  dialog.findChild<QPushButton*>("ChangeArtBtnLeft")->click();
  EXPECT_EQ(dialog.chosen_artwork, 1) << "left from the first shows the last";
  dialog.findChild<QPushButton*>("ChangeArtBtnRight")->click();
  EXPECT_EQ(dialog.chosen_artwork, 0);
  auto* credit = dialog.findChild<QPushButton*>("ArtistName");
  EXPECT_EQ(credit->text(), "Art by: Artist 0");
  EXPECT_EQ(credit->toolTip(), "https://example.org/a");
  // Centre: the corner colour; edge: the same at half alpha.
  const QImage ambient = dialog.ambient_image();
  ASSERT_EQ(ambient.size(), QSize(100, 100));
  EXPECT_EQ(ambient.pixelColor(50, 50).rgb(), QColor(200, 40, 10).rgb());
  // Half of 255 is about 128; the tolerance of 3 leaves room for rounding in the gradient.
  EXPECT_NEAR(ambient.pixelColor(50, 0).alpha(), 128, 3);
  credit->click();
  ASSERT_EQ(opened.size(), 1);
  EXPECT_EQ(opened[0], QUrl("https://example.org/a"));
  // No address: nothing opens.
  dialog.change_artwork(1);
  credit->click();
  EXPECT_EQ(opened.size(), 1);
}

TEST_F(SplashDialogTest, WithoutArtworksTheArtButtonsHide) {
  SplashDialog dialog(nullptr, {});
  dialog.show();
  EXPECT_FALSE(dialog.findChild<QPushButton*>("ChangeArtBtnLeft")->isVisible());
  EXPECT_FALSE(dialog.findChild<QPushButton*>("ChangeArtBtnRight")->isVisible());
  EXPECT_TRUE(dialog.art_image().isNull());
}

TEST_F(SplashDialogTest, ShowOnStartupStoresTheKeyAtOnceAndButtonsRunFileCommands) {
  SplashDialog dialog(nullptr, two_arts());
  QList<int> ran;
  dialog.file_menu_id_pressed = [&ran](int id) { ran.append(id); };
  Global::instance().config_cache.set_value("preferences", "startup", true);
  dialog.show();
  auto* box = dialog.findChild<QCheckBox*>("ShowOnStartup");
  // The box shows the opposite of the stored value: true reads as unticked, and ticking it stores
  // false.
  EXPECT_FALSE(box->isChecked());
  box->click();
  EXPECT_FALSE(Global::instance().config_cache.get_value("preferences", "startup").toBool());
  // A second ConfigFile reads the file from disk, which proves the click saved it and did not only
  // change the cache.
  ConfigFile written;
  ASSERT_TRUE(written.load(Global::CONFIG_PATH()));
  // The default is true, so a key that never reached the file fails here too.
  EXPECT_FALSE(written.get_value("preferences", "startup", true).toBool());
  // Shown again with "startup" false: the box reads ticked.
  dialog.hide();
  dialog.show();
  EXPECT_TRUE(box->isChecked());
  for (const char* name : {"NewBtn", "OpenBtn", "OpenLastBtn"}) {
    // Each button hides the dialog, so it is shown again before the next press.
    dialog.show();
    dialog.findChild<QPushButton*>(name)->click();
    EXPECT_FALSE(dialog.isVisible()) << name;
  }
  EXPECT_EQ(ran, QList<int>({0, 1, 2}));
}

TEST_F(SplashDialogTest, ShippedArtworksLoadAndCarryTheirLicences) {
  const QList<SplashDialog::Artwork> arts = SplashDialog::builtin_artworks();
  ASSERT_EQ(arts.size(), 2);
  QStringList licences;
  for (const SplashDialog::Artwork& art : arts) {
    // QImage is null when the file is missing or can't be decoded.
    EXPECT_FALSE(QImage(art.path).isNull()) << art.path.toStdString();
    EXPECT_EQ(art.text_modulation, QColor(Qt::white));
    licences.append(art.license_information);
  }
  EXPECT_TRUE(licences.contains("Licensed under CC BY-NC-ND 4.0"));
  EXPECT_TRUE(licences.contains("Licensed under MIT"));
}

// Renders the dialog into KAVLEN_SCREENSHOT_DIR when set, to look at it.
TEST_F(SplashDialogTest, Screenshot) {
  Global::instance().current_version = Global::instance().current_version.isEmpty()
                                           ? QStringLiteral("v1.0")
                                           : Global::instance().current_version;
  SplashDialog dialog;
  dialog.show();
  const QString dir = kavlen_test::screenshot_dir(temp.path());
  for (int i = 0; i < 2; ++i) {
    dialog.change_artwork(i);
    const QImage image = dialog.grab().toImage();
    ASSERT_FALSE(image.isNull());
    EXPECT_TRUE(image.save(dir + QString("/splash_%1.png").arg(i)));
  }
}

}  // namespace
