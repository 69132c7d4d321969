#include <gtest/gtest.h>

#include <QAction>
#include <QMenu>
#include <QMenuBar>

#include "Services/ExtensionsApi/ExtensionServicesTestSupport.h"
#include "Services/ExtensionsApi/MenuAPI.h"
#include "Services/Global.h"
#include "TestSupport/TestPaths.h"
#include "Themes/Theme.h"
#include "Themes/Themes.h"

using extensions_test::ConsoleCapture;
using services_test::ScriptFixture;

namespace {

// A menu bar like the main window's: a File menu of nine built-in items and an Edit menu.
class MenuAPITest : public ScriptFixture {
 protected:
  void SetUp() override {
    make(1, "p");
    bar = std::make_unique<QMenuBar>();
    bar->setObjectName("TopMenuContainer");
    file = bar->addMenu("File");
    file->setObjectName("FileMenu");
    for (int i = 0; i < 9; ++i) file->addAction(QString("Built-in %1").arg(i));
    bar->addMenu("Edit")->setObjectName("EditMenu");
    Global::instance().top_menu_container = bar.get();
  }
  void TearDown() override {
    Global::instance().top_menu_container = nullptr;
    bar.reset();
    ScriptFixture::TearDown();
  }
  QAction* item(int id) const {
    for (QAction* a : file->actions()) {
      if (a->property(MenuAPI::ID_PROPERTY).isValid() && a->property(MenuAPI::ID_PROPERTY).toInt() == id)
        return a;
    }
    return nullptr;
  }
  std::unique_ptr<QMenuBar> bar;
  QMenu* file = nullptr;
};

}  // namespace

// Ids: -1 takes the smallest free id from the item count on (never one an item carries, also
// after a removal); a taken id and a menu that does not exist are refused.
TEST_F(MenuAPITest, IdsAndRefusals) {
  run("var clicks = []; function handler(name) { return {menu_item_clicked: function () { clicks.push(name); "
      "}}; }");
  struct Case {
    const char* call;
    int id;
  };
  const Case cases[] = {
      {"api.menu.add_menu_item(api.menu.FILE, 'A', handler('A'))", 9},
      {"api.menu.add_menu_item(api.menu.FILE, 'B', handler('B'))", 10},
      {"api.menu.remove_menu_item(api.menu.FILE, 9); api.menu.add_menu_item(api.menu.FILE, 'C', "
       "handler('C'))",
       11},
      {"api.menu.add_menu_item(api.menu.FILE, 'D', handler('D'), 3)", -1},
      {"api.menu.add_menu_item(api.menu.FILE, 'E', handler('E'), 10)", -1},
      {"api.menu.add_menu_item(api.menu.FILE, 'F', handler('F'), 40)", 40},
      {"api.menu.add_menu_item(8, 'G', handler('G'))", -1},
      {"api.menu.add_menu_item(api.menu.WINDOW, 'H', handler('H'))", -1},
  };
  for (const Case& c : cases) {
    ConsoleCapture console;
    EXPECT_EQ(run(c.call).toInt(), c.id) << c.call;
    EXPECT_EQ(ConsoleCapture::lines().isEmpty(), c.id != -1) << c.call;
  }
  EXPECT_EQ(file->actions().size(), 12);
  ConsoleCapture console;
  run("api.menu.add_menu_item(8, 'x', null)");
  EXPECT_TRUE(ConsoleCapture::has("Menu of type: 8 does not exist."));

  // Each item calls its own handler.
  item(10)->trigger();
  item(11)->trigger();
  item(40)->trigger();
  EXPECT_EQ(run("clicks.join(',')").toString(), "B,C,F");
  EXPECT_EQ(history().size(), 3) << "four added, one removed";
}

// An item of another extension can be removed; the removal is one record of the caller.
TEST_F(MenuAPITest, RemovingAnotherExtensionsItem) {
  QJSEngine other;
  auto* other_handle = new ExtensionApiHandle("other", &other, &other);
  QJSValue other_api = other.newQObject(other_handle);
  other_handle->add_sub_interfaces(other_api);
  other.globalObject().setProperty("api", other_api);
  const int id = other.evaluate("api.menu.add_menu_item(0, 'Theirs', {})").toInt();
  ASSERT_NE(item(id), nullptr);
  run(QString("api.menu.remove_menu_item(0, %1)").arg(id));
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_EQ(item(id), nullptr);
  EXPECT_EQ(ExtensionsApi::instance()._action_history.value("other"), QStringList{"MenuAPI/add_menu"});
}

namespace {

class ThemeAPITest : public ScriptFixture {
 protected:
  void SetUp() override {
    make(1, "p");
    Global& g = Global::instance();
    saved_fonts = g.loaded_fonts;
    saved_index = g.theme_font_index;
    saved_theme = Themes::instance().theme_index;
  }
  void TearDown() override {
    Global& g = Global::instance();
    g.loaded_fonts = saved_fonts;
    g.set_theme_font_index(saved_index);
    Themes::instance().change_theme(saved_theme);
    ScriptFixture::TearDown();
  }
  QList<QFont> saved_fonts;
  int saved_index = 1;
  int saved_theme = 0;
};

}  // namespace

// Indices outside the list are refused; a colour table read and written back changes nothing;
// a debug write prints the table indented with tabs.
TEST_F(ThemeAPITest, ThemesAndColours) {
  Themes& themes = Themes::instance();
  ASSERT_FALSE(themes.themes.isEmpty());
  const int n = int(themes.themes.size());
  const int before = themes.theme_index;
  for (int idx : {-1, n}) {
    ConsoleCapture console;
    EXPECT_FALSE(run(QString("api.theme.set_theme(%1)").arg(idx)).toBool());
    EXPECT_TRUE(ConsoleCapture::has(QString("No theme found at index: %1").arg(idx)));
    EXPECT_EQ(themes.theme_index, before);
  }
  EXPECT_EQ(run("api.theme.find_theme_index(api.theme.get_theme())").toInt(), before);

  const QString table =
      run("var t = api.theme.get_theme(); JSON.stringify(api.theme.get_theme_colors(t))").toString();
  ASSERT_GT(table.size(), 2);
  run("api.theme.set_theme_colors(t, api.theme.get_theme_colors(t))");
  EXPECT_EQ(run("JSON.stringify(api.theme.get_theme_colors(t))").toString(), table);

  // One colour changed through an "RRGGBBAA" text; a bad text and a bad key are skipped.
  const QString key = run("Object.keys(api.theme.get_theme_colors(t))[0]").toString();
  ConsoleCapture console;
  run(QString("var d = {}; d['%1'] = '11223344'; d['x:y:z:w'] = '11223344'; d['%1:'] = 'zz';"
              "api.theme.set_theme_colors(t, d, true)")
          .arg(key));
  EXPECT_EQ(run(QString("api.theme.get_theme_colors(t)['%1']").arg(key)).toString(), "11223344");
  EXPECT_TRUE(ConsoleCapture::has("clean data: {\n\t\""));
  run("api.theme.set_theme_colors(t, JSON.parse('" + table + "'))");
}

// Removing the interface font gives the default font; removing one before it keeps the
// interface font (its position moves down).
TEST_F(ThemeAPITest, RemovingFonts) {
  Global& g = Global::instance();
  g.loaded_fonts = {QFont("Fallback"), QFont("Default"), QFont("Early"), QFont("Chosen")};
  g.set_theme_font_index(3);
  run("api.theme.remove_font('Early')");
  EXPECT_EQ(g.loaded_fonts.value(g.theme_font_index).family(), "Chosen");
  run("api.theme.remove_font('Chosen')");
  EXPECT_EQ(g.theme_font_index, 1);
  run("api.theme.remove_font('Never loaded'); api.theme.add_font('Added'); api.theme.set_font('Added')");
  EXPECT_EQ(g.loaded_fonts.value(g.theme_font_index).family(), "Added");
}

// The shared error dialog shows the script's text.
TEST_F(ThemeAPITest, DialogShowsErrors) {
  QStringList shown;
  QObject receiver;
  QObject::connect(&Global::instance(), &Global::error_popup_requested, &receiver,
                   [&shown](const QString& text) { shown.append(text); });
  run("api.dialog.show_error('Broken')");
  EXPECT_EQ(shown, QStringList{"Broken"});
}

// A theme file of the package joins the list and leaves it again, one record meanwhile; a path
// outside the package's folder is refused.
TEST_F(ThemeAPITest, AddAndRemoveThemes) {
  QFile blue(kavlen_test::data_path("../../assets/themes/blue.json"));
  ASSERT_TRUE(blue.open(QIODevice::ReadOnly));
  services_test::PackageRuntime ext("themer", {{"Sea.json", blue.readAll().replace("\"blue\"", "\"sea\"")}});
  Themes& themes = Themes::instance();
  const qsizetype before = themes.themes.size();
  {
    ConsoleCapture console;
    EXPECT_TRUE(ext.run("api.theme.add_theme('src/Extensions/other/Sea.json')").isNull());
  }
  ext.run("var sea = api.theme.add_theme('src/Extensions/themer/Sea.json');");
  ASSERT_EQ(themes.themes.size(), before + 1);
  EXPECT_EQ(ext.run("sea.name + ' ' + api.theme.find_theme_index(sea)").toString(),
            QString("sea %1").arg(before));
  EXPECT_EQ(ExtensionsApi::instance()._action_history.value("themer"), QStringList{"ThemeAPI/add_theme"});
  ext.run("api.theme.remove_theme(sea); api.theme.remove_theme(sea);");
  EXPECT_EQ(themes.themes.size(), before);
  EXPECT_TRUE(ExtensionsApi::instance()._action_history.value("themer").isEmpty());
}
