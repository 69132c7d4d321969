/*
 * Checks the record ExtensionsApi keeps of what each extension has added and not yet removed, fed
 * from script through an ExtensionApiHandle and from C++ with or without a caller. A last test
 * registers a sub-interface and reads it from script. All tests share the one instance, so the
 * fixture clears the history around each of them; the registered sub-interface stays.
 */
#include <gtest/gtest.h>

#include <QJSEngine>

#include "HandleExtensions/ExtensionsTestSupport.h"
#include "Services/ExtensionsApi/ExtensionApiHandle.h"

using extensions_test::ConsoleCapture;

namespace {

class ExtensionsApiTest : public ::testing::Test {
 protected:
  void SetUp() override { api._action_history.clear(); }
  void TearDown() override { api._action_history.clear(); }
  ExtensionsApi& api = ExtensionsApi::instance();
};

}  // namespace

// The history through an extension's own `api`: the engine's name is the caller.
TEST_F(ExtensionsApiTest, HistoryOfTheCallingExtension) {
  QJSEngine engine;
  ExtensionApiHandle handle("menus", &engine);
  engine.globalObject().setProperty("api", engine.newQObject(&handle));
  // Equal actions are kept as separate entries and a removal takes out one of them: two add_menu
  // minus one leaves one, and add_tab is gone.
  ASSERT_FALSE(engine
                   .evaluate("api.add_action('MenuAPI', 'add_menu');"
                             "api.add_action('MenuAPI', 'add_menu');"
                             "api.add_action('PanelAPI', 'add_tab');"
                             "api.remove_action('MenuAPI', 'add_menu');"
                             "api.remove_action('PanelAPI', 'add_tab');")
                   .isError());
  EXPECT_EQ(api._action_history.value("menus"), QStringList{"MenuAPI/add_menu"});
  {
    ConsoleCapture console;
    api.check_sanity("menus");
    EXPECT_EQ(ConsoleCapture::lines(),
              QStringList{
                  "Extension: menus contains actons: [\"MenuAPI/add_menu\"] which are not removed properly"});
    EXPECT_EQ(api._action_history.value("menus").size(), 1) << "the history stays";
  }
  // The first call removes the last entry; the second finds none and has no effect.
  engine.evaluate("api.remove_action('MenuAPI', 'add_menu'); api.remove_action('MenuAPI', 'add_menu');");
  {
    ConsoleCapture console;
    api.check_sanity("menus");
    api.check_sanity("never_seen");
    EXPECT_TRUE(ConsoleCapture::lines().isEmpty()) << "everything removed: no warning";
  }
  api.add_action("MenuAPI", "add_menu", "menus");
  // Clearing drops the extension's key itself, not just its entries, as the next check shows.
  api.clear_history("menus");
  EXPECT_FALSE(api._action_history.contains("menus"));
}

// The program's own calls have no caller and change nothing.
TEST_F(ExtensionsApiTest, CallsFromTheProgramAreNotRecorded) {
  api.add_action("x", "y", "ext");
  api.add_action("MenuAPI", "add_menu");
  // Without a caller this removal does not touch the equal entry "x/y" recorded for "ext".
  api.remove_action("x", "y");
  // Passing UNKNOWN_CALLER explicitly is treated like leaving the caller out.
  api.add_action("MenuAPI", "add_menu", ExtensionsApi::UNKNOWN_CALLER);
  EXPECT_EQ(api._action_history.keys(), QStringList{"ext"});
  EXPECT_EQ(api._action_history.value("ext"), QStringList{"x/y"});
}

// A sub-interface registered later shows up as a field of every `api` made after.
TEST_F(ExtensionsApiTest, SubInterfacesJoinEveryApi) {
  // The function receives the handle of the `api` being built, so the probe can carry that
  // extension's name: "subs" gives "subs-probe".
  api.add_sub_interface("probe_field", [](ExtensionApiHandle* handle) {
    auto* probe = new QObject;
    probe->setObjectName(handle->extension_name() + "-probe");
    return probe;
  });
  QJSEngine engine;
  ExtensionApiHandle handle("subs", &engine);
  QJSValue value = engine.newQObject(&handle);
  // This call is what puts the registered fields on the script value; the history test leaves it
  // out because it uses only the handle's own methods.
  handle.add_sub_interfaces(value);
  engine.globalObject().setProperty("api", value);
  EXPECT_EQ(engine.evaluate("api.probe_field.objectName").toString(), "subs-probe");
}
