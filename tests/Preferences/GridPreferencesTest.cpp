/*
 * Tests the grid page through its own controls and compares three places that must agree: the
 * stored list of grid records, the live grids of the hub and the buttons that select a record. A
 * change to a control goes into the selected record of the list stored under the one key "grids",
 * and the live grids follow. Changing the count adds or drops records at the end. Stored lists are
 * also tested with bad or too many entries, since the page reads whatever the configuration holds.
 */
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QPushButton>
#include <QVector2D>

#include "../Main/MainTestFixture.h"
#include "Platform/Widgets/ColorPicker.h"
#include "Preferences/GridPreferences.h"
#include "Preferences/RestoreDefaultButton.h"
#include "Services/Global.h"
#include "UI/Nodes/ValueSlider.h"
#include "UI/Nodes/ValueSliderV2.h"

namespace {

// Adds short ways to reach the stored value, the selector buttons and a restore button of the
// page.
class GridPreferencesTest : public main_test::MainFixture {
 protected:
  void SetUp() override {
    MainFixture::SetUp();
    Global::instance().ready();
  }
  // The raw stored value; it is invalid as long as no list was ever written.
  static QVariant stored() { return Global::instance().config_cache.get_value("preferences", "grids"); }
  static QStringList button_names(const GridPreferences& page) {
    QStringList names;
    for (QWidget* w : page.selector_buttons()) names.append(w->objectName());
    return names;
  }
  // Returns null for a setting without a button; the tests use the result unchecked, so the key
  // has to be exact.
  static RestoreDefaultButton* restore(const GridPreferences& page, const char* key) {
    for (RestoreDefaultButton* b : page.restore_buttons) {
      if (b->setting_name == QLatin1String(key)) return b;
    }
    return nullptr;
  }
};

TEST_F(GridPreferencesTest, FirstUseStoresOneDefaultGrid) {
  // Must come before the page is built, because building it writes the default list.
  EXPECT_FALSE(stored().isValid());
  GridPreferences page;
  const QList<VariantDictionary> list = GridPreferences::read_grids_list();
  ASSERT_EQ(list.size(), 1);
  EXPECT_EQ(list[0], GridPreferences::create_default_properties());
  EXPECT_TRUE(stored().isValid());
  EXPECT_EQ(button_names(page), QStringList{"0"});
}

TEST_F(GridPreferencesTest, RaisingAndLoweringTheCount) {
  Global& g = Global::instance();
  GridPreferences page;
  page.grids_count_slider->set_value(3);
  const QList<VariantDictionary> list = GridPreferences::read_grids_list();
  ASSERT_EQ(list.size(), 3);
  // A new grid has twice the size of the one before it: 4x4 is followed by 8x8.
  EXPECT_EQ(list[1].value("grid_size"), QVariant(QPoint(4, 4)));
  EXPECT_EQ(list[2].value("grid_size"), QVariant(QPoint(8, 8)));
  EXPECT_EQ(list[1].value("grid_color").value<Color>(), Color(1, 1, 1, 1));
  EXPECT_EQ(list[2].value("grid_color").value<Color>(), Color(1, 1, 0, 1));
  EXPECT_EQ(button_names(page), (QStringList{"0", "1", "2"}));
  ASSERT_EQ(g.grids.size(), 3);
  EXPECT_EQ(g.grids[2]->grid_size(), QPoint(8, 8));
  static_cast<QPushButton*>(page.selector_buttons()[2])->click();
  EXPECT_EQ(page.grid_selected(), 2);
  EXPECT_EQ(qobject_cast<ValueSliderV2*>(page.control("GridSizeValue"))->value(), QVector2D(8, 8));
  // The size differs from the default: its button can restore it.
  EXPECT_TRUE(restore(page, "grid_size")->isEnabled());
  // Drops grids 1 and 2 while grid 2 is selected, so the selection has to fall back to 0.
  page.grids_count_slider->set_value(1);
  EXPECT_EQ(GridPreferences::read_grids_list().size(), 1);
  EXPECT_EQ(button_names(page), QStringList{"0"});
  EXPECT_EQ(page.grid_selected(), 0);
  EXPECT_EQ(g.grids.size(), 1);
}

TEST_F(GridPreferencesTest, DoubledSizesStopAtTheImageLimitAndStoredListsAreChecked) {
  Global& g = Global::instance();
  VariantDictionary big = GridPreferences::create_default_properties();
  big.insert(QStringLiteral("grid_size"), QPoint(10000, 3));
  VariantDictionary list;
  // The list is stored as a dictionary keyed by index. Entry 1 is text instead of a record, so 59
  // of the 60 entries are usable, and the result is cut to MAX_GRIDS.
  list.entries.append({qint64(0), QVariant::fromValue(big)});
  list.entries.append({qint64(1), QStringLiteral("not a record")});
  for (int i = 2; i < 60; ++i) list.entries.append({qint64(i), QVariant::fromValue(GridPreferences::create_default_properties())});
  g.config_cache.set_value("preferences", "grids", QVariant::fromValue(list));
  EXPECT_EQ(GridPreferences::read_grids_list().size(), GridPreferences::MAX_GRIDS);
  VariantDictionary one;
  one.entries.append({qint64(0), QVariant::fromValue(big)});
  // A number is no record either: the entry is skipped and the page starts with one grid.
  one.entries.append({qint64(1), 5});
  g.config_cache.set_value("preferences", "grids", QVariant::fromValue(one));
  GridPreferences page;
  EXPECT_EQ(button_names(page), QStringList{"0"});
  page.grids_count_slider->set_value(2);
  // Each axis is doubled and limited by itself: 10000 becomes 20000 and is cut to 16384, while 3
  // simply becomes 6.
  EXPECT_EQ(GridPreferences::read_grids_list()[1].value("grid_size"), QVariant(QPoint(16384, 6)));
}

TEST_F(GridPreferencesTest, TheIsometricRuleAndTheExtraFlag) {
  Global& g = Global::instance();
  GridPreferences page;
  auto* type = qobject_cast<QComboBox*>(page.control("GridType"));
  auto* pixelated = qobject_cast<QCheckBox*>(page.control("GridPixelated"));
  auto* separated = qobject_cast<QCheckBox*>(page.control("GridYSeperated"));
  struct Case {
    int type;
    bool pixelated;
    bool pixelated_enabled, separated_enabled;
  };
  // The pixelated box is available only for the isometric type, and the separated box only when
  // pixelated is also ticked. The cases run in order on one page, so each starts from the state
  // the last one left.
  const Case cases[] = {{Global::CARTESIAN, false, false, false},
                        {Global::HEXAGONAL_FLAT_TOP, false, false, false},
                        {Global::ISOMETRIC, false, true, false},
                        {Global::ISOMETRIC, true, true, true},
                        {Global::CARTESIAN, true, false, false}};
  for (const Case& c : cases) {
    type->setCurrentIndex(c.type);
    // setChecked() also works on a disabled box, so the check keeps the test to what a user could
    // do. In the last case it is skipped, and the tick left from the isometric case must not
    // enable anything.
    if (pixelated->isEnabled()) pixelated->setChecked(c.pixelated);
    EXPECT_EQ(pixelated->isEnabled(), c.pixelated_enabled) << c.type;
    EXPECT_EQ(separated->isEnabled(), c.separated_enabled) << c.type;
    EXPECT_EQ(pixelated->text(), c.pixelated_enabled ? "On" : "Disabled");
    EXPECT_EQ(separated->text(), c.separated_enabled ? "On" : "Disabled");
  }
  type->setCurrentIndex(Global::ISOMETRIC);
  separated->setChecked(true);
  ASSERT_FALSE(g.grids.isEmpty());
  // The tick box ends up as an entry in the grid's special flags, not as a field of its own.
  EXPECT_TRUE(g.grids[0]->special_flags().contains("y_separated"));
  EXPECT_EQ(g.grids[0]->grid_type(), Global::ISOMETRIC);
  EXPECT_TRUE(restore(page, "grid_type")->isEnabled());
}

TEST_F(GridPreferencesTest, RestoringAFieldChangesOnlyTheSelectedRecord) {
  Global& g = Global::instance();
  GridPreferences page;
  page.grids_count_slider->set_value(2);
  auto* color = qobject_cast<widgets::ColorPickerButton*>(page.control("GridColor"));
  // Emitted by hand in place of picking a colour; grid 0 is still selected, so its record changes.
  emit color->color_changed(Color(0, 1, 0, 1));
  EXPECT_EQ(GridPreferences::read_grids_list()[0].value("grid_color").value<Color>(), Color(0, 1, 0, 1));
  restore(page, "grid_color")->click();
  EXPECT_EQ(GridPreferences::read_grids_list()[0].value("grid_color").value<Color>(), Color(0, 0, 0, 1));
  // The second grid keeps its own white, so restoring did not touch the rest of the list.
  EXPECT_EQ(GridPreferences::read_grids_list()[1].value("grid_color").value<Color>(), Color(1, 1, 1, 1));
  EXPECT_FALSE(restore(page, "grid_color")->isEnabled());
  EXPECT_EQ(color->color(), Color(0, 0, 0, 1));
  // The colour lives inside the "grids" record; a key of its own in the section would mean the
  // button had treated it as an ordinary preference.
  EXPECT_FALSE(g.config_cache.has_section_key("preferences", "grid_color"));
}

}  // namespace
