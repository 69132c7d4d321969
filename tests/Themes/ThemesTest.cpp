/*
 * Checks the theme list, the reader of theme files and the way a theme's colours, font sizes and
 * icon tint reach windows and buttons. Themes and Global are singletons shared by the tests, so
 * the fixture keeps the theme list, the index and the application palette and puts them back after
 * each test. Some tests only read a theme or ask a static function for a colour, while others
 * switch, add or remove themes and look at the widgets.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QFile>
#include <QFrame>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>

#include "../Main/MainTestFixture.h"
#include "Preferences/RestoreDefaultButton.h"
#include "Services/Global.h"
#include "Themes/ThemeReader.h"
#include "Themes/Themes.h"
#include "Themes/ThemesPreferences.h"
#include "UI/Nodes/IconButton.h"
#include "UI/Nodes/IconImage.h"
#include "UI/Nodes/IconTintGroup.h"

namespace {

// Holds a single item, so whatever else a test finds in the theme read from it must have come from
// the fallback.
const char* kSmallTheme = R"({"name": "mini", "colors": {"Icons": {"modulate_color": "#102030"}}})";

// Puts the themes and the application's palette back as they were.
class ThemesTest : public main_test::MainFixture {
 protected:
  void SetUp() override {
    MainFixture::SetUp();
    saved_palette = QApplication::palette();
    // This copies the list but shares the themes: one that a test removes stays alive here, while
    // a change made inside a built-in theme would not be undone.
    saved_themes = Themes::instance().themes;
    saved_index = Themes::instance().theme_index;
  }
  void TearDown() override {
    Themes& t = Themes::instance();
    // The fields are assigned directly, without going through change_theme(), and before the base
    // fixture takes down its own state.
    t.themes = saved_themes;
    t.theme_index = saved_index;
    QApplication::setPalette(saved_palette);
    MainFixture::TearDown();
  }
  // Has a name and no colours or boxes, so a test adds just the items it is about.
  static std::shared_ptr<Theme> theme_named(const QString& name) {
    auto theme = std::make_shared<Theme>();
    theme->resource_name = name;
    return theme;
  }
  QPalette saved_palette;
  QList<std::shared_ptr<Theme>> saved_themes;
  int saved_index = 0;
};

TEST_F(ThemesTest, TheSevenBuiltInThemesComeInOrderWithTheirItems) {
  const Themes& t = Themes::instance();
  ASSERT_EQ(t.themes.size(), 7);
  for (int i = 0; i < 7; ++i) {
    const Theme& theme = *t.themes[i];
    EXPECT_EQ(theme.resource_name, Themes::BUILTIN_NAMES[i]);
    EXPECT_TRUE(theme.has_color("modulate_color", "Icons")) << i;
    EXPECT_TRUE(theme.has_color("clear_color", "Misc")) << i;
    EXPECT_TRUE(Themes::preview_colors(theme).first.isValid()) << i;
  }
  // Dark and light themes are told apart by their window colour.
  EXPECT_LT(Themes::palette_for(*t.themes[0]).color(QPalette::Window).lightness(), 100);
  // Lightness runs from 0 to 255, and the band from 100 to 150 is left free so that neither theme
  // passes by a narrow margin.
  EXPECT_GT(Themes::palette_for(*t.themes[4]).color(QPalette::Window).lightness(), 150);
}

TEST_F(ThemesTest, UntrustedThemeFilesAreRefusedWithAMessage) {
  const QByteArray big = "{\"name\": \"x\", \"colors\": {\"A\": {\"b\": \"" + QByteArray(10 * 1024 * 1024, 'f') + "\"}}}";
  struct Case {
    const char* what;
    QByteArray data;
  };
  // Each entry breaks one rule, with the text in front naming it on failure. The truncated one is
  // cut after 30 bytes, inside the key "Icons", so its JSON never closes.
  const Case refused[] = {
      {"truncated", QByteArray(kSmallTheme).left(30)},
      {"a colour that is a number", R"({"name": "a", "colors": {"Icons": {"modulate_color": 12}}})"},
      {"a colour without #", R"({"name": "a", "colors": {"Icons": {"modulate_color": "102030"}}})"},
      {"a font size too large", R"({"name": "a", "font_size": 200})"},
      {"a font size not whole", R"({"name": "a", "font_sizes": {"HeaderSmall": {"font_size": 12.5}}})"},
      {"a font size past any integer", R"({"name": "a", "font_sizes": {"HeaderSmall": {"font_size": 6e95}}})"},
      {"no name", R"({"colors": {}})"},
      {"an unknown key (style-sheet text)", R"({"name": "a", "stylesheet": "QWidget {}"})"},
      {"a style box of no known kind", R"({"name": "a", "styleboxes": {"Panel": {"panel": {"type": "round"}}}})"},
      {"ten megabytes", big},
  };
  for (const Case& c : refused) {
    QString error;
    EXPECT_FALSE(ThemeReader::read(c.data, nullptr, &error)) << c.what;
    EXPECT_FALSE(error.isEmpty()) << c.what;
  }
  // The same limit holds for a file.
  QTemporaryDir dir;
  QFile f(dir.filePath("big.json"));
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write(big);
  // Closing writes out what is still buffered, so the reader meets the full ten megabytes.
  f.close();
  QString error;
  EXPECT_FALSE(ThemeReader::read_file(f.fileName(), nullptr, &error));
  // The colour in this file also lacks its #, so a refusal alone would not prove the size limit;
  // the unit in the message does.
  EXPECT_TRUE(error.contains("KiB"));
}

TEST_F(ThemesTest, MissingItemsComeFromThemeZero) {
  const Theme& dark = *Themes::instance().themes[0];
  QString error;
  // Theme zero is handed in as the fallback here, where the refusal cases pass null.
  const auto theme = ThemeReader::read(kSmallTheme, &dark, &error);
  ASSERT_TRUE(theme) << error.toStdString();
  EXPECT_EQ(theme->get_color("modulate_color", "Icons"), QColor(0x10, 0x20, 0x30));
  EXPECT_EQ(theme->get_color("clear_color", "Misc"), dark.get_color("clear_color", "Misc"));
  EXPECT_EQ(theme->get_stylebox("panel", "PanelContainer"), dark.get_stylebox("panel", "PanelContainer"));
}

TEST_F(ThemesTest, AStoredThemeOutsideTheListStartsThemeZeroAndStaysStored) {
  Global& g = Global::instance();
  struct Case {
    QVariant stored;
    int expected;
  };
  // Only a whole number from 0 to 6 counts. 2.5 and the text "4" could be converted to a valid
  // index but still give 0, just as -1 and 9 do.
  const Case cases[] = {{qint64(-1), 0}, {qint64(9), 0}, {2.5, 0}, {QStringLiteral("4"), 0}, {QVariant(), 0},
                        {qint64(3), 3}, {qint64(6), 6}};
  for (const Case& c : cases) {
    // The invalid QVariant stands for a preference never stored, so the key is erased instead of
    // being set to an empty value.
    if (c.stored.isValid()) {
      g.config_cache.set_value("preferences", "theme", c.stored);
    } else {
      g.config_cache.erase_section_key("preferences", "theme");
    }
    EXPECT_EQ(Themes::instance().stored_theme_id(), c.expected) << c.stored.toString().toStdString();
  }
  g.config_cache.set_value("preferences", "theme", qint64(-1));
  Themes::instance().ready();
  drain();
  EXPECT_EQ(Themes::instance().theme_index, 0);
  // Starting with theme zero must not write 0 over the stored -1.
  EXPECT_EQ(g.config_cache.get_value("preferences", "theme"), QVariant(qint64(-1)));
}

TEST_F(ThemesTest, ClearColorFallsBackToThePanelBoxThenGrey) {
  Theme flat;
  // With no clear colour set, the fill of the flat panel box is the answer.
  flat.set_stylebox("panel", "PanelContainer", {Theme::StyleBox::Kind::Flat, QColor(1, 2, 3), {}, {}, {}});
  EXPECT_EQ(Themes::clear_color_of(flat), QColor(1, 2, 3));
  // Opaque black is what the toolkit answers for a missing colour.
  flat.set_color("clear_color", "Misc", QColor(0, 0, 0));
  EXPECT_EQ(Themes::clear_color_of(flat), QColor(1, 2, 3));
  Theme line;
  line.set_stylebox("panel", "PanelContainer", {Theme::StyleBox::Kind::Line, {}, {}, {}, QColor(9, 9, 9)});
  // The line box has a colour too, but it is passed over: only a flat box lends its fill, so the
  // fixed grey comes out.
  EXPECT_EQ(Themes::clear_color_of(line), QColor(0xbe, 0xbe, 0xbe));
  line.set_color("clear_color", "Misc", QColor(5, 6, 7));
  EXPECT_EQ(Themes::clear_color_of(line), QColor(5, 6, 7));
}

TEST_F(ThemesTest, ASwitchKeepsCustomColoursFontSizeAndWritesBeforeItSignals) {
  Main& w = start();
  Global& g = Global::instance();
  CanvasView* view = w.findChild<CanvasView*>(QStringLiteral("CanvasView"));
  ASSERT_TRUE(view);
  Themes& t = Themes::instance();
  t.ready();
  drain();
  EXPECT_EQ(view->clear_color, Themes::clear_color_of(*t.themes[0]));

  g.set_preference("modulate_clear_color", QVariant::fromValue(Color(0.2f, 0.4f, 0.6f, 1)));
  g.set_preference("clear_color_from", qint64(Global::CUSTOM));
  g.set_preference("custom_icon_color", QVariant::fromValue(Color(1, 0, 0, 1)));
  g.set_preference("icon_color_from", qint64(Global::CUSTOM));
  g.font_size = 20;
  bool stored_first = false;
  // The check runs inside the signal, the one moment that shows whether the preference was saved
  // first; after change_theme() returns, either order would look the same.
  const auto c = QObject::connect(&t, &Themes::theme_switched, [&] {
    stored_first = saved_config().get_value("preferences", "theme") == QVariant(qint64(2));
  });
  t.change_theme(2);
  // The lambda refers to a local variable while the singleton outlives the test, so a connection
  // left in place would write to a dead variable on a later switch.
  QObject::disconnect(c);
  EXPECT_TRUE(stored_first);
  EXPECT_EQ(view->clear_color, Color(0.2f, 0.4f, 0.6f, 1).to_qcolor());
  EXPECT_EQ(g.modulate_icon_color, Color(1, 0, 0, 1));
  EXPECT_EQ(IconTintGroup::icon_color(), Color(1, 0, 0, 1).to_qcolor());
  EXPECT_EQ(t.get_font_size(), 20);
  // The small header is two above the base size, 20 + 2 = 22, and the style sheet multiplies by
  // the scale afterwards: 22 x 2.0 = 44.
  EXPECT_EQ(t.window_theme()->get_font_size("font_size", "HeaderSmall"), 22);
  EXPECT_TRUE(Themes::style_sheet_for(*t.window_theme(), 20, 1.0).contains("font-size: 22px"));
  EXPECT_TRUE(Themes::style_sheet_for(*t.window_theme(), 20, 2.0).contains("font-size: 44px"));

  // Back to the theme's colours: the switch installed its tint.
  g.set_preference("clear_color_from", qint64(Global::THEME));
  g.set_preference("icon_color_from", qint64(Global::THEME));
  // Theme 2 was chosen while custom colours were on, so its own colours show up only now.
  EXPECT_EQ(view->clear_color, Themes::clear_color_of(*t.themes[2]));
  EXPECT_EQ(g.modulate_icon_color.to_qcolor(), t.themes[2]->get_color("modulate_color", "Icons"));
}

TEST_F(ThemesTest, RemovingThemesKeepsTheIndexOnItsTheme) {
  Themes& t = Themes::instance();
  start();
  t.ready();
  t.change_theme(5);
  // A theme before the current one goes, so the index has to drop from 5 to 4 to stay on "purple".
  t.remove_theme(t.themes[1]);
  EXPECT_EQ(t.theme_index, 4);
  EXPECT_EQ(t.themes[t.theme_index]->resource_name, "purple");
  // Now the current theme itself goes, and the window falls back to theme zero instead of taking
  // the neighbour that moved into its place.
  t.remove_theme(t.themes[t.theme_index]);
  EXPECT_EQ(t.theme_index, 0);
  EXPECT_EQ(t.window_theme(), t.themes[0].get());
}

TEST_F(ThemesTest, ThePageFollowsAdditionsAndRemovals) {
  Themes& t = Themes::instance();
  start();
  t.ready();
  auto extra = theme_named("extra");
  extra->set_stylebox("panel", "Panel", {Theme::StyleBox::Kind::Flat, QColor(1, 1, 1), {}, {}, {}});
  extra->set_stylebox("panel", "PanelContainer", {Theme::StyleBox::Kind::Flat, QColor(2, 2, 2), {}, {}, {}});
  // The page is built before the themes are added, so it has to follow the changes and cannot rely
  // on the list it first saw.
  ThemesPreferences page;
  t.add_theme(extra);
  t.add_theme(theme_named("no preview"));
  // Seven built-in themes and two new ones give nine boxes but eight previews, as the theme
  // without panel boxes gets none.
  EXPECT_EQ(page.buttons_container->findChildren<QCheckBox*>().size(), 9);
  EXPECT_EQ(page.colors_container->findChildren<QFrame*>("ThemeColorPreview").size(), 8);
  t.remove_theme(t.themes[1]);
  // Counted straight after the removal with no events run in between, so a box merely waiting for
  // deleteLater() under the container would still be found.
  const QList<QCheckBox*> boxes = page.buttons_container->findChildren<QCheckBox*>();
  ASSERT_EQ(boxes.size(), 8);
  EXPECT_FALSE(page.buttons_container->findChild<QCheckBox*>("gray"));
  EXPECT_EQ(page.colors_container->findChildren<QFrame*>("ThemeColorPreview").size(), 7);
  // Every remaining box still switches to its own theme.
  for (const char* name : {"rose", "extra", "dark"}) {
    // The removal moved the later themes up one place, so a box tied to a place instead of its
    // theme would switch to the wrong one.
    page.buttons_container->findChild<QCheckBox*>(name)->click();
    EXPECT_EQ(t.window_theme()->resource_name, name);
    EXPECT_TRUE(page.buttons_container->findChild<QCheckBox*>(name)->isChecked());
  }
}

TEST_F(ThemesTest, DisabledIconsAreDimmedButRestoreButtonsStayOpaque) {
  Global& g = Global::instance();
  g.modulate_icon_color = Color(0.2f, 0.6f, 1.0f, 1);
  QWidget host;
  auto* icon_button = new IconButton(&host);
  IconTintGroup::add(icon_button);
  auto* restore = new RestoreDefaultButton(&host);
  auto* push = new QPushButton(&host);
  auto* background = new IconImage(push);
  background->setObjectName("Background");
  auto* icon = new IconImage(push);
  IconTintGroup::add(push);
  for (QWidget* b : {static_cast<QWidget*>(icon_button), static_cast<QWidget*>(restore), static_cast<QWidget*>(push)})
    b->setEnabled(false);
  Themes::instance().change_icon_colors();
  const QColor tint = g.modulate_icon_color.to_qcolor();
  EXPECT_EQ(restore->icon_color(), tint);
  // rgb() ignores the icon's alpha, so the hue is compared here and the dimming on its own below.
  EXPECT_EQ(icon->icon_color().rgb(), tint.rgb());
  EXPECT_NEAR(icon->icon_color().alphaF(), 0.5, 0.01);
  // The image named "Background" sits in the same disabled button but is not dimmed to half like
  // the icon.
  EXPECT_NE(background->icon_color().alphaF(), 0.5f);
  // The icon button takes the tint and is drawn at half alpha while disabled.
  EXPECT_EQ(icon_button->icon_color(), tint);
  icon_button->resize(9, 6);
  QImage img(9, 6, QImage::Format_ARGB32);
  // On a transparent image the alpha read back is that of the icon alone: half of 255 is about
  // 128, with 8 allowed either way.
  img.fill(Qt::transparent);
  icon_button->render(&img, QPoint(), QRegion(), {});
  EXPECT_NEAR(qAlpha(img.pixel(4, 1)), 128, 8);
  push->setEnabled(true);
  // The tint is applied again after enabling, and the icon must return to full alpha instead of
  // keeping the dimmed colour.
  Themes::instance().change_icon_colors();
  EXPECT_EQ(icon->icon_color(), tint);
}

}  // namespace
