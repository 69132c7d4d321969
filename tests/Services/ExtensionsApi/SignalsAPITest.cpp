#include <gtest/gtest.h>

#include "Classes/Cels/BaseCel.h"
#include "Classes/Project.h"
#include "Services/ExtensionsApi/ExtensionServicesTestSupport.h"
#include "Services/Global.h"
#include "Tools/Tools.h"

using extensions_test::ConsoleCapture;
using services_test::ScriptFixture;

namespace {

class SignalsAPITest : public ScriptFixture {};

}  // namespace

// One connection and one record per callable and signal, however often it is connected;
// disconnecting what is not connected records nothing.
TEST_F(SignalsAPITest, OneConnectionPerCallable) {
  make(2, "p");
  run("var calls = 0; var f = function () { calls += 1; }; var g = function () { calls += 100; };"
      "api.signals.signal_cel_switched(f); api.signals.signal_cel_switched(f);"
      "api.signals.signal_cel_switched(g, true);");
  EXPECT_EQ(history(), QStringList{"SignalsAPI/cel_switched"});
  emit Global::instance().cel_switched();
  EXPECT_EQ(text("calls"), "1");
  run("api.signals.signal_cel_switched(f, true); api.signals.signal_cel_switched(f, true);");
  EXPECT_TRUE(history().isEmpty());
  emit Global::instance().cel_switched();
  EXPECT_EQ(text("calls"), "1");
}

// Each signal reaches its callable with its arguments as script values.
TEST_F(SignalsAPITest, ArgumentsReachTheScript) {
  make(1, "p");
  run("var got = [];"
      "api.signals.signal_project_switched(function () { got.push('switched'); });"
      "api.signals.signal_kavlen_opened(function () { got.push('opened'); });"
      "api.signals.signal_project_data_changed(function (p) { got.push('data:' + p.name); });"
      "api.signals.signal_tool_color_changed(function (info, button) {"
      "  got.push('color:' + info.index + ':' + button); });");
  Global& g = Global::instance();
  emit g.project_switched();
  emit g.kavlen_opened();
  emit g.project_data_changed(&project());
  emit Tools::instance().color_changed(QVariantMap{{"index", 3}, {"color", QColor(Qt::red)}}, 1);
  EXPECT_EQ(text("got.join('|')"), "switched|opened|data:test|color:3:1");
  EXPECT_EQ(history().size(), 4);
}

// The texture relay follows the current cel: after a switch, the previous cel's edits no
// longer reach the script.
TEST_F(SignalsAPITest, TextureRelayFollowsTheCurrentCel) {
  make(2, "p");
  run("var textures = 0; api.signals.signal_current_cel_texture_changed(function () { textures += 1; });");
  const auto first = project().frames[0]->cels[0];
  const auto second = project().frames[1]->cels[0];
  emit first->texture_changed();
  EXPECT_EQ(text("textures"), "1");
  project().change_cel(1, 0);
  emit first->texture_changed();
  EXPECT_EQ(text("textures"), "1") << "the previous cel is no longer relayed";
  emit second->texture_changed();
  EXPECT_EQ(text("textures"), "2");
}

// A handler that throws is reported with its place and does not stop the others.
TEST_F(SignalsAPITest, ThrowingHandlerIsReported) {
  make(1, "p");
  run("var ok = 0; api.signals.signal_cel_switched(function () { throw new Error('boom'); });"
      "api.signals.signal_cel_switched(function () { ok += 1; });");
  ConsoleCapture console;
  emit Global::instance().cel_switched();
  EXPECT_TRUE(ConsoleCapture::has("boom"));
  EXPECT_EQ(text("ok"), "1");
}
