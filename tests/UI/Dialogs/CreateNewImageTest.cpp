/*
 * Drives the new-image dialog the way a user does, by typing sizes, choosing entries and pressing
 * OK, and checks the project that comes out. The size fields, ratio lock, orientation buttons and
 * template lists all act on the same width and height, so most tests change one of them and look
 * at the others. OK stores the size as a recent one, makes the project and hides the dialog, which
 * has to be shown again for the next round.
 */
#include <gtest/gtest.h>

#include <QComboBox>
#include <QDialogButtonBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include "Classes/Cels/PixelCel.h"
#include "Classes/ImageExtended.h"
#include "Classes/ModelTestUtil.h"
#include "Platform/Widgets/ColorPicker.h"
#include "Services/Global.h"
#include "UI/Dialogs/CreateNewImage.h"

namespace {

class CreateNewImageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    model_test::reset_global();
    Global& g = Global::instance();
    // The recent sizes are kept in this section; left in place, they would carry over from one
    // test to the next.
    g.config_cache.erase_section("templates");
    g.default_width = 64;
    g.default_height = 64;
    g.default_fill_color = Color::transparent();
    // Built last, after the defaults are set to known values.
    dialog = std::make_unique<CreateNewImage>();
    dialog->show();
  }
  void TearDown() override {
    // The dialog goes before the global state it works on is reset.
    dialog.reset();
    model_test::reset_global();
    Global::instance().config_cache.erase_section("templates");
  }
  void type_size(int w, int h) {
    set_field(dialog->width_value, w);
    set_field(dialog->height_value, h);
  }
  // Selecting everything first makes the digits replace the old number. They arrive one by one, so
  // 100 passes through 1 and 10, and whatever depends on the field has to cope with these steps.
  static void set_field(QSpinBox* field, int value) {
    field->selectAll();
    QTest::keyClicks(field, QString::number(value));
  }
  void press_ok() {
    auto* box = dialog->findChild<QDialogButtonBox*>();
    QTest::mouseClick(box->button(QDialogButtonBox::Ok), Qt::LeftButton);
  }
  // Qt sends activated() for a user's choice but not for setCurrentIndex(), so it is sent by hand.
  void choose(QComboBox* list, int index) {
    list->setCurrentIndex(index);
    emit list->activated(index);
  }
  QSize size() const { return {dialog->width_value->value(), dialog->height_value->value()}; }
  QStringList recent() const {
    QStringList out;
    for (int i = 0; i < dialog->recent_templates->count(); ++i)
      out.append(dialog->recent_templates->itemText(i));
    return out;
  }
  std::unique_ptr<CreateNewImage> dialog;
};

TEST_F(CreateNewImageTest, TemplatesHaveTheirLabelsInOrder) {
  const auto& t = CreateNewImage::templates();
  ASSERT_EQ(t.size(), 52);
  // Entry 0 is the default size, so template n of the list, counted from 0, stands at entry n + 1.
  ASSERT_EQ(dialog->templates_options->count(), 53);
  struct Case {
    int entry;
    const char* label;
  } cases[] = {{1, "16x16"},
               {5, "160x144 - GB"},
               {21, "620x480 - DOS SVGA"},
               {28, "640x200 - Amiga OCS HiRes  (NTSC)"},
               {30, "1280x200 - Amiga ECS Super-HiRes  (NTSC)"},
               {39, "48x48 - Tile Maps/1:1 Presets"},
               {42, "320x320 - Tile Maps/1:1 Presets"},
               {50, "480x270 - 16:9 Presets"},
               {52, "210x297 - A5 Portrait"}};
  for (const Case& c : cases) EXPECT_EQ(dialog->templates_options->itemText(c.entry), c.label) << c.entry;
}

TEST_F(CreateNewImageTest, RecentSizesAreNewestFirstWithoutRepeatsAndAtMostTen) {
  type_size(32, 32);
  press_ok();
  dialog->show();
  type_size(32, 32);
  press_ok();
  dialog->show();
  EXPECT_EQ(recent(), QStringList{"32x32"});
  // Eleven new sizes after 32x32 make twelve. The ten newest stay, 11x7 down to 2x7, and both 1x7
  // and 32x32 drop out. Index 2 is therefore 9x7.
  for (int i = 1; i <= 11; ++i) {
    type_size(i, 7);
    press_ok();
    dialog->show();
  }
  ASSERT_EQ(recent().size(), 10);
  EXPECT_EQ(recent().first(), "11x7");
  EXPECT_FALSE(recent().contains("32x32"));
  EXPECT_FALSE(recent().contains("1x7"));
  // Choosing a recent size takes it.
  choose(dialog->recent_templates, 2);
  EXPECT_EQ(size(), QSize(9, 7));
}

TEST_F(CreateNewImageTest, NamesThatAreNoFileNameGiveUntitled) {
  struct Case {
    const char* typed;
    const char* name;
  } cases[] = {
      {"my/art", "untitled"}, {"", "untitled"}, {"art ", "untitled"}, {"a:b", "untitled"}, {"hero", "hero"}};
  for (const Case& c : cases) {
    dialog->name_input->setText(c.typed);
    press_ok();
    ASSERT_NE(Global::instance().current_project(), nullptr);
    EXPECT_EQ(Global::instance().current_project()->name(), c.name) << c.typed;
    dialog->show();
  }
}

TEST_F(CreateNewImageTest, RatioLockKeepsTheRatioAlsoAfterATemplate) {
  type_size(128, 64);
  QTest::mouseClick(dialog->aspect_ratio_button, Qt::LeftButton);
  ASSERT_TRUE(dialog->aspect_ratio_button->isChecked());
  // The locked ratio is 128:64, so 100 gives 50. It has to be remembered from the moment of
  // locking: at the first digit the width is 1, and a ratio taken from such rounded sizes would be
  // lost.
  set_field(dialog->width_value, 100);
  EXPECT_EQ(size(), QSize(100, 50));
  choose(dialog->templates_options, 5);  // GB
  // A template sets both sides in spite of the lock, and its ratio becomes the locked one: 72 *
  // 160 / 144 = 80.
  EXPECT_EQ(size(), QSize(160, 144));
  EXPECT_TRUE(dialog->aspect_ratio_button->isChecked());
  set_field(dialog->height_value, 72);
  EXPECT_EQ(size(), QSize(80, 72));
  // Entry 0 is the default size as it is now.
  Global::instance().default_width = 20;
  Global::instance().default_height = 10;
  QTest::mouseClick(dialog->aspect_ratio_button, Qt::LeftButton);
  // The dialog was built with a default of 64x64, so 20x10 shows that the defaults are read at the
  // moment of choice.
  choose(dialog->templates_options, 0);
  EXPECT_EQ(size(), QSize(20, 10));
}

TEST_F(CreateNewImageTest, OrientationButtonsSwapAndFollowTheSize) {
  type_size(128, 64);
  EXPECT_TRUE(dialog->landscape_button->isChecked());
  QTest::mouseClick(dialog->portrait_button, Qt::LeftButton);
  EXPECT_EQ(size(), QSize(64, 128));
  EXPECT_TRUE(dialog->portrait_button->isChecked());
  EXPECT_FALSE(dialog->landscape_button->isChecked());
  // A click on the orientation already shown cannot release it.
  QTest::mouseClick(dialog->portrait_button, Qt::LeftButton);
  EXPECT_EQ(size(), QSize(64, 128));
  EXPECT_TRUE(dialog->portrait_button->isChecked());
  // A square is neither portrait nor landscape, so both buttons have to be released.
  type_size(64, 64);
  EXPECT_FALSE(dialog->portrait_button->isChecked());
  EXPECT_FALSE(dialog->landscape_button->isChecked());
}

TEST_F(CreateNewImageTest, SidesStayWithinRange) {
  type_size(99999, 0);
  // Bounds and not exact values, because a spin box can refuse a digit that would exceed its range
  // and keep a smaller number.
  EXPECT_LE(dialog->width_value->value(), 16384);
  EXPECT_GE(dialog->height_value->value(), 1);
}

TEST_F(CreateNewImageTest, OkMakesTheProjectWithModeAndFill) {
  struct Case {
    int mode;
    Color fill;
    bool indexed;
    int alpha;
  } cases[] = {
      {0, Color(1, 0, 0, 1), false, 255}, {1, Color(0, 0, 1, 1), true, -1}, {0, Color(1, 0, 0, 0), false, 0}};
  // Each OK adds a project and keeps the earlier ones, so the count rises by one per round, and
  // the new project is the current one.
  int tabs = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode * 10 + c.alpha);
    type_size(5, 3);
    dialog->color_mode->setCurrentIndex(c.mode);
    dialog->fill_color->set_color(c.fill);
    press_ok();
    EXPECT_FALSE(dialog->isVisible());
    Global& g = Global::instance();
    ASSERT_EQ(g.projects.size(), ++tabs);
    Project* p = g.current_project();
    EXPECT_EQ(p, g.projects.last().get());
    EXPECT_EQ(p->size(), QSize(5, 3));
    EXPECT_EQ(p->is_indexed(), c.indexed);
    ASSERT_EQ(p->layers.size(), 1);
    ASSERT_EQ(p->frames.size(), 1);
    EXPECT_FALSE(p->has_changed());
    auto* cel = static_cast<PixelCel*>(p->frames[0]->cels[0].get());
    // An indexed fill takes the palette's colours, which this test has none of.
    if (c.alpha >= 0) {
      // Pixel (4, 2) is the last corner of a 5x3 image, so the fill has to reach the whole area.
      EXPECT_EQ(qAlpha(cel->image()->image.pixel(4, 2)), c.alpha);
    }
    dialog->show();
  }
}

}  // namespace
