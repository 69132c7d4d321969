/*
 * Exercises the preferences dialog as a whole: rows bound to fields of the hub, their restore
 * buttons, the search, the resets and the steps that wait for an apply button or for closing. A
 * changed control normally sets the hub field and stores the value in the configuration, and the
 * row's restore button is enabled while the value differs from its default. Restart-only rows go
 * to a separate override file instead. The tests open the dialog with open() first, since the
 * lookup helpers use it unchecked. Palette, style and scale belong to the application, so the
 * tests put them back.
 */
#include <gtest/gtest.h>

#include <memory>

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSignalSpy>
#include <QStyleFactory>

#include "../Main/MainTestFixture.h"
#include "Platform/Widgets/ColorPicker.h"
#include "Preferences/GridPreferences.h"
#include "Preferences/PreferenceControl.h"
#include "Themes/ThemesPreferences.h"
#include "Preferences/PreferencesDialog.h"
#include "Preferences/RestoreDefaultButton.h"
#include "Services/Global.h"
#include "Services/OpenSave.h"
#include "Themes/ScaledStyle.h"
#include "Themes/Themes.h"
#include "UI/Nodes/ValueSlider.h"

namespace {

// Holds the dialog so that it can be destroyed ahead of the base fixture.
class PreferencesDialogTest : public main_test::MainFixture {
 protected:
  void SetUp() override {
    MainFixture::SetUp();
    // Themes can change the application palette, which would otherwise carry over into later
    // tests.
    saved_palette = QApplication::palette();
  }
  void TearDown() override {
    // The dialog goes first, while the objects of the base fixture still exist.
    dialog.reset();
    QApplication::setPalette(saved_palette);
    MainFixture::TearDown();
  }
  // start() has to run before the dialog is built, because the controls are filled from the hub at
  // that point.
  PreferencesDialog& open() {
    start();
    dialog = std::make_unique<PreferencesDialog>();
    return *dialog;
  }
  template <class T>
  T* control(const char* path) {
    // Null when the path finds nothing or the widget is of another type, so a wrong path shows up
    // in the test's own check.
    return qobject_cast<T*>(dialog->find_control(QLatin1String(path)));
  }
  // The key must belong to a row with a restore button; the result is not checked.
  bool button_enabled(const char* key) { return dialog->restore_button(QLatin1String(key))->isEnabled(); }
  std::unique_ptr<PreferencesDialog> dialog;
  QPalette saved_palette;
};

TEST_F(PreferencesDialogTest, EveryRowIsAPreferenceOfTheHubAndFindsItsControl) {
  PreferencesDialog& d = open();
  ASSERT_EQ(d.preferences.size(), 68);
  QStringList unbound;
  for (const auto& pref : d.preferences) {
    EXPECT_TRUE(Global::has_preference(pref.prop_name)) << pref.prop_name.toStdString();
    // A row may have no control on this system; such rows are collected and compared by name
    // below.
    QWidget* c = d.find_control(pref.node_path);
    if (!c) {
      unbound.append(pref.prop_name);
      continue;
    }
    // Label, restore-default button, control (or its row) stand in one row.
    RestoreDefaultButton* b = d.restore_button(pref.prop_name);
    ASSERT_TRUE(b) << pref.prop_name.toStdString();
    // The button has to watch the very control of its row, or restoring would act on another one.
    EXPECT_EQ(b->node, c);
    // Filled from the hub; at their defaults every button is disabled.
    EXPECT_FALSE(b->isEnabled()) << pref.prop_name.toStdString();
  }
  // This system has no tablet drivers and no screen orientation.
  EXPECT_EQ(unbound, (QStringList{"screen_orientation", "tablet_driver"}));
  EXPECT_FALSE(d.page("Drivers"));
  EXPECT_EQ(d.content_list.first(), "Startup");
  EXPECT_TRUE(d.content_list.contains("Extensions"));
}

TEST_F(PreferencesDialogTest, OptionListsStoreTheItemIdWhateverTheOrder) {
  PreferencesDialog& d = open();
  Global& g = Global::instance();
  struct Case {
    const char* key;
    const char* path;
    qint64 id;
  };
  const Case cases[] = {{"icon_color_from", "Interface/ButtonOptions/IconColorOptionButton", Global::CUSTOM},
                        {"tool_button_size", "Interface/ButtonOptions/ToolButtonSizeOptionButton", Global::BIG},
                        {"clear_color_from", "Canvas/BackgroundOptions/ColorOptionButton", Global::CUSTOM}};
  for (const Case& c : cases) {
    auto* combo = control<QComboBox>(c.path);
    ASSERT_TRUE(combo) << c.key;
    // The items in reverse order: positions no longer equal ids.
    QList<QPair<QString, QVariant>> items;
    for (int i = 0; i < combo->count(); ++i) items.prepend({combo->itemText(i), combo->itemData(i)});
    {
      // Clearing and refilling the box changes its current index, and each change would otherwise
      // be stored as a choice of the user.
      const QSignalBlocker block(combo);
      combo->clear();
      for (const auto& [text, id] : items) combo->addItem(text, id);
      // The first item added becomes current by itself, so the default is selected again to match
      // the stored state.
      combo->setCurrentIndex(PreferenceControl::index_of_id(combo, d.preference(c.key)->default_value));
    }
    // Signals work again here, so this counts as a real choice and must store the id, not the
    // position.
    combo->setCurrentIndex(PreferenceControl::index_of_id(combo, c.id));
    EXPECT_EQ(g.get_preference(c.key), QVariant(c.id)) << c.key;
    EXPECT_EQ(g.config_cache.get_value("preferences", c.key), QVariant(c.id)) << c.key;
    EXPECT_TRUE(button_enabled(c.key)) << c.key;
    // Restoring selects the default's item, not position 0.
    d.restore_button(c.key)->click();
    EXPECT_EQ(combo->currentData(), d.preference(c.key)->default_value) << c.key;
    EXPECT_FALSE(button_enabled(c.key)) << c.key;
  }
}

TEST_F(PreferencesDialogTest, ValuesAreReadBackForTheRestoreButtons) {
  open();
  Global& g = Global::instance();
  // A colour off only by 8-bit rounding counts as the default.
  auto* guide = control<widgets::ColorPickerButton>("Canvas/GuideOptions/GuideColor");
  ASSERT_TRUE(guide);
  Color near = g.guide_color;
  // 0.3 of one 8-bit step, less than rounding to 8 bits can tell apart.
  near.r += 0.3f / 255.0f;
  guide->set_color(near);
  // The signal is sent by hand, as if the colour had been picked.
  emit guide->color_changed(near);
  EXPECT_FALSE(button_enabled("guide_color"));
  const Color far(0.1f, 0.2f, 0.3f, 1);
  emit guide->color_changed(far);
  EXPECT_EQ(g.guide_color, far);
  EXPECT_TRUE(button_enabled("guide_color"));
  // A value the setter refuses (no native pointer without a display) leaves the field and the button.
  auto* native = control<QCheckBox>("Cursors/CursorsContainer/NativeCursorsCheckbox");
  native->setChecked(true);
  EXPECT_FALSE(g.native_cursors);
  EXPECT_FALSE(button_enabled("native_cursors"));
  // A slider's number becomes a whole-numbered field's whole value, which a reload applies.
  auto* width = control<ValueSlider>("Image/ImageOptions/ImageDefaultWidth");
  width->set_value(123);
  EXPECT_EQ(g.default_width, 123);
  // The slider's number must be stored as an integer; the comparison is with a qint64 value.
  EXPECT_EQ(g.config_cache.get_value("preferences", "default_width"), QVariant(qint64(123)));
  ASSERT_TRUE(dialog->write_config());
  // Reads the file just written and applies it, so the value has to survive the whole round trip.
  g.load_settings();
  g.apply_stored_preferences();
  EXPECT_EQ(g.default_width, 123);
}

TEST_F(PreferencesDialogTest, RestartOnlyRowsGoToTheOverrideFileAndAskForARestart) {
  PreferencesDialog& d = open();
  Global& g = Global::instance();
  auto* toggle = control<QCheckBox>("Performance/PerformanceContainer/WindowTransparency");
  ASSERT_TRUE(toggle);
  // The dialog is not shown, so isVisible() would be false in any case; isHidden() tells whether
  // the notice itself is hidden.
  EXPECT_TRUE(d.must_restart->isHidden());
  toggle->setChecked(true);
  EXPECT_FALSE(d.must_restart->isHidden());
  // The value must not be in the ordinary configuration as well, or two places could disagree at
  // the next start.
  EXPECT_FALSE(g.config_cache.has_section_key("preferences", "window_transparency"));
  QFile override_file(Global::OVERRIDE_FILE());
  ASSERT_TRUE(override_file.open(QIODevice::ReadOnly));
  EXPECT_TRUE(override_file.readAll().contains("per_pixel_transparency/allowed=true"));
  override_file.close();
  d.restore_button("window_transparency")->click();
  EXPECT_FALSE(toggle->isChecked());
  EXPECT_FALSE(g.window_transparency);
  EXPECT_FALSE(g.config_cache.has_section_key("preferences", "window_transparency"));
}

TEST_F(PreferencesDialogTest, SearchMatchesSubsequencesOfNamesAndLabels) {
  PreferencesDialog& d = open();
  // The letters must occur in order but not side by side, whatever their case: o and p from Open,
  // l from Last, p from Project. A further x is found nowhere, so the next check fails.
  EXPECT_TRUE(PreferencesDialog::is_subsequence("oplp", "OpenLastProject"));
  EXPECT_FALSE(PreferencesDialog::is_subsequence("oplpx", "OpenLastProject"));
  d.show();
  d.search_line_edit->setText("oplp");
  QWidget* open_last = d.find_control("Startup/StartupContainer/OpenLastProject");
  // isVisibleTo() asks whether the row would show if the dialog did, so the state of the window
  // itself plays no part.
  EXPECT_TRUE(open_last->isVisibleTo(&d));
  EXPECT_FALSE(d.find_control("Startup/StartupContainer/FFMPEGPath")->isVisibleTo(&d));
  EXPECT_FALSE(d.find_control("Canvas/GuideOptions/GuideColor")->isVisibleTo(&d));
  // These pages have no matching row, so the search hides them whole.
  for (const char* page : {"Language", "Shortcuts", "Extensions", "Reset"}) EXPECT_FALSE(d.page(page)->isVisibleTo(&d));
  EXPECT_FALSE(d.themes->isVisibleTo(&d));
  // The grid page joins the search; a label's text matches too.
  d.search_line_edit->setText("grid type");
  EXPECT_TRUE(d.grid_preferences->control("GridType")->isVisibleTo(&d));
  EXPECT_FALSE(d.grid_preferences->control("GridColor")->isVisibleTo(&d));
  // A row with an apply button shows as a whole.
  d.search_line_edit->setText("fontsize");
  EXPECT_TRUE(d.find_control("%FontSizeSlider")->isVisibleTo(&d));
  EXPECT_TRUE(d.find_control("%FontSizeApplyButton")->isVisibleTo(&d));
  // Choosing a page empties the field and shows that page alone.
  d.list->setCurrentRow(int(d.content_list.indexOf("Canvas")));
  EXPECT_TRUE(d.search_line_edit->text().isEmpty());
  EXPECT_TRUE(d.page("Canvas")->isVisibleTo(&d));
  EXPECT_FALSE(d.page("Startup")->isVisibleTo(&d));
  EXPECT_TRUE(d.find_control("Canvas/GuideOptions/GuideColor")->isVisibleTo(&d));
}

TEST_F(PreferencesDialogTest, ResetsClearWhatIsTickedAlone) {
  PreferencesDialog& d = open();
  Global& g = Global::instance();
  OpenSave& os = OpenSave::instance();
  // Sets each box and not just the named one, so ticks from an earlier step are cleared.
  const auto tick_only = [&](const char* name) {
    for (QCheckBox* box : d.page("Reset")->findChildren<QCheckBox*>()) box->setChecked(box->objectName() == name);
  };
  // Fills several sections, so that a reset which clears too much is noticed.
  g.config_cache.set_value("timeline", "cel_size", qint64(50));
  g.config_cache.set_value("data", "recent_projects", QVariantList{"/a.kvl"});
  g.config_cache.set_value("data", "last_project_path", "/a.kvl");
  g.config_cache.set_value("data", "other", true);
  // The list also exists in memory, apart from the configuration, and both copies have to be
  // emptied.
  os.recent_projects = {"/a.kvl"};
  control<QCheckBox>("Canvas/ZoomOptions/IntegerZoom")->setChecked(true);
  QSignalSpy recent(&os, &OpenSave::recent_projects_changed);
  tick_only("ClearRecentFiles");
  // The slot is called directly, so no message box has to be answered.
  d._on_reset_options_confirmation_confirmed();
  EXPECT_TRUE(os.recent_projects.isEmpty());
  EXPECT_EQ(recent.count(), 1);
  EXPECT_FALSE(g.config_cache.has_section_key("data", "recent_projects"));
  EXPECT_FALSE(g.config_cache.has_section_key("data", "last_project_path"));
  // Only the two keys about recent projects go; the rest of their section stays.
  EXPECT_TRUE(g.config_cache.has_section_key("data", "other"));
  EXPECT_TRUE(g.config_cache.has_section_key("timeline", "cel_size"));
  EXPECT_TRUE(g.config_cache.has_section_key("preferences", "integer_zoom"));
  EXPECT_TRUE(g.integer_zoom);
  // Checks the file on disk too: the reset has to be written and not just made in memory.
  EXPECT_FALSE(saved_config().has_section_key("data", "recent_projects"));

  Themes::instance().ready();
  // Theme and font size are moved off their defaults first, otherwise the checks after the full
  // reset would pass without it.
  Themes::instance().change_theme(3);
  g.font_size = 30;
  for (QCheckBox* box : d.page("Reset")->findChildren<QCheckBox*>()) box->setChecked(true);
  d._on_reset_options_confirmation_confirmed();
  EXPECT_FALSE(g.config_cache.has_section("preferences"));
  EXPECT_FALSE(g.config_cache.has_section("timeline"));
  // Clearing the section is not enough: the live field, its check box and its restore button must
  // return to the default as well.
  EXPECT_FALSE(g.integer_zoom);
  EXPECT_FALSE(control<QCheckBox>("Canvas/ZoomOptions/IntegerZoom")->isChecked());
  EXPECT_FALSE(button_enabled("integer_zoom"));
  EXPECT_EQ(Themes::instance().theme_index, 0);
  EXPECT_EQ(g.font_size, 16);
  // The size has to reach the themes too, not just the field of the hub.
  EXPECT_EQ(Themes::instance().get_font_size(), 16);
}

TEST_F(PreferencesDialogTest, TheBackupLimitAppliesOnClosingAndKeepsThisRunsFolder) {
  PreferencesDialog& d = open();
  Global& g = Global::instance();
  OpenSave& os = OpenSave::instance();
  QDir backups(os.backups_directory());
  for (const char* name : {"2020_01_01_00_00_00", "2020_01_02_00_00_00"}) {
    backups.mkpath(name);
    // A file in each folder makes sure that removal copes with folders that are not empty.
    QFile f(backups.filePath(QString(name) + "/x"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  }
  const int before = int(backups.entryList(QDir::Dirs | QDir::NoDotAndDotDot).size());
  // Zero is no limit to store: at least this run's folder stays.
  EXPECT_FALSE(g.set_preference("max_backed_sessions", 0.0));
  auto* slider = control<ValueSlider>("Backup/AutosaveContainer/MaxStoredSessions");
  slider->set_value(0);
  EXPECT_EQ(g.max_backed_sessions, 1.0);
  // Lowering the limit must not delete anything yet, since the user may still change it before
  // closing.
  EXPECT_EQ(int(backups.entryList(QDir::Dirs | QDir::NoDotAndDotDot).size()), before);
  // Qt sends a hide event only to a widget that was shown, so the dialog has to appear before
  // closing can have an effect.
  d.show();
  d.hide();
  // With a limit of 1 both old folders go, and the one that stays is the folder this run writes
  // to.
  EXPECT_EQ(backups.entryList(QDir::Dirs | QDir::NoDotAndDotDot),
            QStringList{QFileInfo(os.current_session_backup).fileName()});
}

TEST_F(PreferencesDialogTest, AFailedConfigurationWriteIsShown) {
  PreferencesDialog& d = open();
  Global& g = Global::instance();
  // The file has to go first, because a directory cannot be made where a file stands. With a
  // directory at that path the write must fail, whatever the rights of the user running the test.
  QFile::remove(Global::CONFIG_PATH());
  ASSERT_TRUE(QDir().mkpath(Global::CONFIG_PATH()));
  QSignalSpy errors(&g, &Global::error_popup_requested);
  EXPECT_FALSE(d.write_config());
  EXPECT_EQ(errors.count(), 1);
  // Takes the directory away again, so that later writes to this path can succeed.
  QDir().rmdir(Global::CONFIG_PATH());
}

TEST_F(PreferencesDialogTest, TheLanguageStoresTheResolvedLocale) {
  PreferencesDialog& d = open();
  Global& g = Global::instance();
  ASSERT_TRUE(d.language_group->button(1));
  EXPECT_EQ(d.language_group->button(1)->objectName(), "System Language");
  d.language_group->button(1)->click();
  // What is stored is the locale the choice leads to, not a marker for the system language.
  const QString stored = g.config_cache.get_value("preferences", "locale").toString();
  EXPECT_EQ(stored, g.current_locale());
  // en_US is accepted by itself, as it need not be among the loaded locales.
  EXPECT_TRUE(g.loaded_locales.contains(stored) || stored == "en_US");
}

}  // namespace

namespace {

TEST_F(PreferencesDialogTest, TheScaleAndFontSizeApplyOnlyThroughTheirButtons) {
  PreferencesDialog& d = open();
  Global& g = Global::instance();
  // The style is replaced for the whole application, so its name is kept to build it again at the
  // end.
  const QString style_name = QApplication::style()->name();
  auto* shrink = control<ValueSlider>("%ShrinkSlider");
  auto* font_size = control<ValueSlider>("%FontSizeSlider");
  ASSERT_TRUE(shrink && font_size);
  shrink->set_value(2);
  font_size->set_value(20);
  // The hub takes both values at once, while the themes keep the old scale until the button is
  // pressed.
  EXPECT_EQ(g.shrink, 2.0);
  EXPECT_EQ(g.font_size, 20);
  EXPECT_EQ(Themes::instance().scale(), 1.0);
  EXPECT_TRUE(button_enabled("font_size"));
  d.findChild<QPushButton*>("ShrinkApplyButton")->click();
  EXPECT_EQ(Themes::instance().scale(), 2.0);
  auto* scaled = qobject_cast<ScaledStyle*>(QApplication::style());
  ASSERT_TRUE(scaled);
  // Compared with a fresh, unscaled Fusion style, so the test needs no fixed pixel size.
  EXPECT_EQ(scaled->pixelMetric(QStyle::PM_IndicatorWidth),
            2 * std::unique_ptr<QStyle>(QStyleFactory::create("Fusion"))->pixelMetric(QStyle::PM_IndicatorWidth));
  d.findChild<QPushButton*>("FontSizeApplyButton")->click();
  EXPECT_EQ(Themes::instance().get_font_size(), 20);
  // Small headings are 2 above the base size here: 20 gives 22, and the scale of 2 makes that the
  // 44 pixels expected in the sheet below.
  EXPECT_EQ(Themes::instance().window_theme()->get_font_size("font_size", "HeaderSmall"), 22);
  // A heading of the window has the generated sheet at the scaled size.
  QLabel* heading = nullptr;
  for (QLabel* l : d.findChildren<QLabel*>()) {
    if (l->property("theme_type").toString() == "HeaderSmall") heading = l;
  }
  ASSERT_TRUE(heading);
  EXPECT_TRUE(heading->styleSheet().contains("font-size: 44px"));
  // Undoes the changes to the whole application; the fixture restores only the palette. The scaled
  // style is replaced here, so the pointer to it must not be used afterwards.
  Themes::instance().apply_scale(1.0);
  QApplication::setStyle(QStyleFactory::create(style_name));
}

}  // namespace
