/*
 * Registers tools written in script through the extension API and follows them from the tool
 * button to the slots and the drawing hooks. The fixture writes a zip package, mounts it for the
 * extension "tooler" and evaluates code in that extension's engine. Each accepted add_tool leaves
 * a record in the action history, and remove_tool takes it away again. The last test needs none of
 * this and checks the path rule alone.
 */
#include <gtest/gtest.h>

#include <QJSEngine>
#include <QTemporaryDir>

#include "HandleExtensions/ExtensionResources.h"
#include "HandleExtensions/ExtensionRuntime.h"
#include "HandleExtensions/ExtensionsTestSupport.h"
#include "Platform/ZipWriter.h"
#include "Services/ExtensionsApi/ExtensionApiHandle.h"
#include "Services/ExtensionsApi/ScriptTool.h"
#include "Tools/ToolsTestFixture.h"

using extensions_test::ConsoleCapture;
using tools_test::ToolsFixture;

namespace {

// Each hook writes to a global array named events, which the script does not declare. A test that
// puts the tool into a slot has to run "var events = [];" first, or _ready fails on an unknown
// name.
const char* const kToolScript = R"(
function _ready() { events.push('ready'); }
function draw_start(p) { events.push('start ' + p.x + ',' + p.y); }
function draw_move(p) { events.push('move ' + p.x + ',' + p.y); }
function draw_end(p) { events.push('end ' + p.x + ',' + p.y); }
)";

// The manager made ready over its panels, and the engine of the extension "tooler" whose
// package holds a tool scene.
class ToolAPITest : public ToolsFixture {
 protected:
  void SetUp() override {
    ToolsFixture::SetUp();
    // The history belongs to a singleton, so records of earlier tests are dropped before and after
    // each test.
    ExtensionsApi::instance()._action_history.clear();
    make_ready();
    const QString path = dir.filePath("tooler.zip");
    ZipWriter writer(path);
    writer.add_entry("src/Extensions/tooler/extension.json", R"({"name": "tooler"})");
    writer.add_entry("src/Extensions/tooler/Stamp.js", kToolScript);
    // The same script also sits in another extension's folder, so a refusal of that path is about
    // the folder and not about a missing file.
    writer.add_entry("src/Extensions/other/Stamp.js", kToolScript);
    // The archive has to be committed before it can be mounted, and mounted before the runtime is
    // made over these resources.
    ASSERT_TRUE(writer.commit());
    ASSERT_TRUE(resources.mount_file(path, "tooler").ok);
    runtime = std::make_unique<ExtensionRuntime>("tooler", resources);
  }
  void TearDown() override {
    // The engine and its script objects go before the base fixture takes down the tools and
    // panels.
    runtime.reset();
    ExtensionsApi::instance()._action_history.clear();
    ToolsFixture::TearDown();
  }
  // Refused API calls must return normally: a script error is recorded as a test failure here,
  // though the test goes on with the returned error value.
  QJSValue run(const QString& code) {
    const QJSValue result = runtime->engine()->evaluate(code);
    EXPECT_FALSE(result.isError()) << code.toStdString() << " -> " << result.toString().toStdString();
    return result;
  }
  // An absent key gives an empty list, so isEmpty() holds both before the first record and after
  // the last one is gone.
  QStringList history() const { return ExtensionsApi::instance()._action_history.value("tooler"); }

  QTemporaryDir dir;
  // Declared before runtime, so it is destroyed after the runtime that was built over it.
  ExtensionResources resources;
  std::unique_ptr<ExtensionRuntime> runtime;
};

}  // namespace

// Built-in names and scenes outside the extension's own folder are refused.
TEST_F(ToolAPITest, RefusedTools) {
  // In order: a built-in name, another extension's folder, the same folder reached through "..", a
  // file that does not exist in the own folder, and an absolute path.
  const char* refused[] = {
      "api.tools.add_tool('Pencil', 'P', 'src/Extensions/tooler/Stamp.js')",
      "api.tools.add_tool('Stamp', 'S', 'src/Extensions/other/Stamp.js')",
      "api.tools.add_tool('Stamp', 'S', 'src/Extensions/tooler/../other/Stamp.js')",
      "api.tools.add_tool('Stamp', 'S', 'res://src/Extensions/tooler/Missing.js')",
      "api.tools.add_tool('Stamp', 'S', '/etc/passwd')",
  };
  const QStringList before = buttons->button_names();
  for (const char* call : refused) {
    ConsoleCapture console;
    EXPECT_FALSE(run(call).toBool()) << call;
    EXPECT_FALSE(ConsoleCapture::lines().isEmpty()) << call;
  }
  // Comparing the full list also catches a button that was added and then left behind by a refused
  // call.
  EXPECT_EQ(buttons->button_names(), before);
  EXPECT_TRUE(history().isEmpty());
  ConsoleCapture console;
  run("api.tools.remove_tool('Pencil'); api.tools.remove_tool('Eraser');");
  EXPECT_TRUE(Tools::instance().find_tool("Pencil"));
  EXPECT_TRUE(Tools::instance().find_tool("Eraser"));
  EXPECT_EQ(ConsoleCapture::count("built-in tool"), 2);
}

// The tool's button goes last for a position past the end; choosing it runs its scene, whose
// hooks get the pointer; removing it gives its slots "Pencil" and "Eraser".
TEST_F(ToolAPITest, AddUseAndRemove) {
  run("var events = [];");
  ASSERT_TRUE(run("api.tools.add_tool('Stamp', 'Stamp tool', 'res://src/Extensions/tooler/Stamp.js', [0], '',"
                  " 'stamp', [], 999)")
                  .toBool());
  EXPECT_EQ(buttons->button_names().last(), "Stamp");
  EXPECT_EQ(history(), QStringList{"ToolAPI/add_tool"});

  Tools& tools = Tools::instance();
  // Each slot gets its own instance of the scene, which is why "ready" appears twice in events.
  // The drawing calls go to the left one alone, so start, move and end appear once.
  tools.assign_tool("Stamp", Tools::LEFT);
  tools.assign_tool("Stamp", Tools::RIGHT);
  auto* tool = dynamic_cast<ScriptTool*>(tools.tool_node(Tools::LEFT));
  ASSERT_NE(tool, nullptr);
  tool->draw_start(QPoint(2, 3));
  tool->draw_move(QPoint(3, 3));
  tool->draw_end(QPoint(4, 3));
  EXPECT_EQ(run("events.join('|')").toString(), "ready|ready|start 2,3|move 3,3|end 4,3");

  // The second call finds no such tool any more and must still return without a script error.
  run("api.tools.remove_tool('Stamp'); api.tools.remove_tool('Stamp');");
  drain();
  // Objects waiting for deferred deletion are normally freed by the event loop, which does not run
  // here, so their delete events are delivered by hand before the slots are checked.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_EQ(tool_in(Tools::LEFT), "Pencil");
  EXPECT_EQ(tool_in(Tools::RIGHT), "Eraser");
  EXPECT_FALSE(tools.find_tool("Stamp"));
  EXPECT_FALSE(buttons->button_names().contains("Stamp"));
  EXPECT_TRUE(history().isEmpty());
}

// A slot that held another tool keeps it when an extension's tool goes.
TEST_F(ToolAPITest, RemovingLeavesOtherSlotsAlone) {
  run("var events = [];");
  // Position 0 puts the button first, the opposite end from the 999 used above.
  ASSERT_TRUE(
      run("api.tools.add_tool('Stamp', 'Stamp tool', 'src/Extensions/tooler/Stamp.js', [], '', '', [], 0)")
          .toBool());
  EXPECT_EQ(buttons->button_names().first(), "Stamp");
  Tools& tools = Tools::instance();
  tools.assign_tool("Bucket", Tools::LEFT);
  tools.assign_tool("Stamp", Tools::RIGHT);
  // Only the right slot held the tool, so it alone falls back to "Eraser", while "Bucket" stays on
  // the left.
  run("api.tools.remove_tool('Stamp');");
  EXPECT_EQ(tool_in(Tools::LEFT), "Bucket");
  EXPECT_EQ(tool_in(Tools::RIGHT), "Eraser");
}

// Scene paths resolve only inside the extension's own folder.
TEST(ScriptToolPaths, OnlyInsideTheExtension) {
  struct Case {
    const char* path;
    const char* resolved;
  };
  const Case cases[] = {
      {"src/Extensions/a/t.js", "src/Extensions/a/t.js"},
      {"res://src/Extensions/a/sub/t.js", "src/Extensions/a/sub/t.js"},
      {"src/Extensions/a/./t.js", "src/Extensions/a/t.js"},
      {"src/Extensions/a/../b/t.js", ""},
      {"src/Extensions/ab/t.js", ""},
      {"src/Extensions/a", ""},
      {"src\\Extensions\\a\\t.js", ""},
      {"/src/Extensions/a/t.js", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(ScriptTool::resolve_scene_path("a", c.path), c.resolved) << c.path;
}
