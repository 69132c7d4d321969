/*
 * Runs JavaScript snippets against the objects the extension API hands out and compares the
 * answers with the program's own singletons (Global, Themes, Palettes) or with the open project.
 * Script variables declared in one snippet, such as g, c, d, t or s, are used by later snippets of
 * the same test, so the order of the calls matters. Refused calls are checked by their return
 * value or by unchanged state, and often by the console lines caught in a ConsoleCapture that
 * lives for one block.
 */
#include <gtest/gtest.h>

#include "Classes/Palette.h"
#include "Classes/Palettes.h"
#include "Classes/Project.h"
#include "Platform/UndoRedo.h"
#include "Services/ExtensionsApi/ExtensionServicesTestSupport.h"
#include "Services/Global.h"
#include "Themes/Themes.h"

using extensions_test::ConsoleCapture;
using services_test::ScriptFixture;

namespace {

class ProgramObjectsTest : public ScriptFixture {};

// What each factory of the interface hands out.
const char* const kFactories[] = {
    "api.general.get_global()",
    "api.general.get_config_file()",
    "api.general.get_drawing_algos()",
    "api.general.get_new_shader_image_effect()",
    "api.theme.service",
    "api.import.import_service",
    "api.import.open_save_service",
    "api.tools.service",
    "api.export.service",
    "api.palette.service",
};

}  // namespace

// What a factory hands out offers its own list only: a script reaches none of the program's
// signals (it could emit the quit notice, the error popup, a save that never happened) nor the
// hub's settings calls.
TEST_F(ProgramObjectsTest, FacadesOfferOnlyTheirList) {
  make(1, "p");
  const char* hidden[] = {"kavlen_about_to_close",
                          "error_popup_requested",
                          "main_window_modulate_requested",
                          "project_created",
                          "cel_switched",
                          "config_cache",
                          "load_settings",
                          "save_config"};
  for (const char* factory : kFactories) {
    // Needed before the inner loop: a plain object without the hidden names would pass that loop
    // as well.
    EXPECT_TRUE(run(QString::fromLatin1(factory)).isQObject()) << factory;
    for (const char* name : hidden) {
      // typeof on a missing member gives the string "undefined" instead of raising an error, so
      // one text comparison covers signals, methods and properties. A typical snippet is "typeof
      // api.theme.service.config_cache".
      EXPECT_EQ(text(QStringLiteral("typeof %1.%2").arg(QLatin1String(factory), QLatin1String(name))),
                "undefined")
          << factory << " " << name;
    }
  }
}

// The session through get_global: the open projects as handles, preferences by name, checked.
TEST_F(ProgramObjectsTest, GlobalSession) {
  make(2, "p");
  Global& hub = Global::instance();
  // The hub is a singleton that outlives the test, so both preferences are kept here and put back
  // at the end.
  const int checker = hub.checker_size;
  const Color guide = hub.guide_color;
  EXPECT_EQ(text("var g = api.general.get_global(); g.current_project.name"), project().name());
  EXPECT_EQ(run("g.projects.length").toInt(), Global::instance().projects.size());
  EXPECT_EQ(text("g.current_version"), Global::instance().current_version);
  struct Case {
    const char* call;
    bool set;
  };
  // The order matters: 'big' is tried after 12 was accepted, so the later check for 12 also shows
  // that the refused value changed nothing. The colour is given as text and must arrive as a
  // Color.
  const Case cases[] = {
      {"g.set_preference('checker_size', 12)", true},
      {"g.set_preference('checker_size', 'big')", false},
      {"g.set_preference('guide_color', '00ff00ff')", true},
      {"g.set_preference('no_such_preference', 1)", false},
  };
  for (const Case& c : cases) EXPECT_EQ(run(c.call).toBool(), c.set) << c.call;
  EXPECT_EQ(Global::instance().checker_size, 12);
  EXPECT_EQ(run("g.get_preference('checker_size')").toInt(), 12);
  EXPECT_TRUE(run("g.get_preference('no_such_preference')").isUndefined());
  // With alpha included the text is red, green, blue, alpha, so this is opaque green, the same
  // form the script passed in.
  EXPECT_EQ(hub.guide_color.to_html(true), "00ff00ff");
  hub.set_checker_size(checker);
  hub.set_guide_color(guide);
}

// The settings cache key by key; only plain data goes in.
TEST_F(ProgramObjectsTest, ConfigFileKeys) {
  make(1, "p");
  // A reference to the live cache, so what the script sets can be read here without saving or
  // loading a file.
  ConfigFile& config = Global::instance().config_cache;
  // Leftovers in this section could satisfy the checks below, so it is emptied first.
  config.erase_section(QStringLiteral("script_test"));
  run("var c = api.general.get_config_file(); c.set_value('script_test', 'size', 5);"
      "c.set_value('script_test', 'names', ['a', 'b']);");
  EXPECT_EQ(config.get_value("script_test", "size").toInt(), 5);
  EXPECT_EQ(run("c.get_value('script_test', 'names')[1]").toString(), "b");
  // The third argument is the fallback for a key that does not exist.
  EXPECT_EQ(run("c.get_value('script_test', 'missing', 7)").toInt(), 7);
  EXPECT_TRUE(run("c.get_section_keys('script_test').indexOf('size') >= 0").toBool());
  {
    ConsoleCapture console;
    // Two refusals, one console line each: the api object is not plain data, and the second call
    // has an empty section name.
    run("c.set_value('script_test', 'obj', api); c.set_value('', 'k', 1);");
    EXPECT_FALSE(config.has_section_key("script_test", "obj"));
    EXPECT_EQ(ConsoleCapture::lines().size(), 2);
  }
  run("c.erase_section_key('script_test', 'size')");
  EXPECT_FALSE(config.has_section_key("script_test", "size"));
  // 'names' is still stored at this point; erasing the whole section leaves nothing behind in the
  // shared cache.
  config.erase_section(QStringLiteral("script_test"));
}

// Pixel algorithms on the script's own images, and the project geometry commands as one undo
// step each; sizes outside 1..16384 are refused.
TEST_F(ProgramObjectsTest, DrawingAlgos) {
  make(1, "p");
  run("var d = api.general.get_drawing_algos();");
  struct Case {
    const char* expression;
    const char* result;
  };
  // The first case declares src, which the next ones use, so it has to stay first. 16385 is one
  // past the largest side and 99 is no interpolation; === null makes sure that the answer is null
  // and not undefined. An ellipse box with no width gives an empty list, not an error.
  const Case cases[] = {
      {"var src = api.project.get_current_cel().get_image();"
       "var big = d.resize_image(src, 4, 6, d.Interpolation.NEAREST); big.get_size().x + 'x' + "
       "big.get_size().y",
       "4x6"},
      {"d.resize_image(src, 16385, 2, 0) === null", "true"},
      {"d.resize_image(src, 4, 4, 99) === null", "true"},
      {"d.scale_3x(src).get_size().x === src.get_size().x * 3", "true"},
      {"d.get_ellipse_points({x: 0, y: 0}, {x: 5, y: 5}).length > 0", "true"},
      {"d.get_ellipse_points({x: 0, y: 0}, {x: 0, y: 5}).length", "0"},
      {"d.similar_colors('ff0000ff', [1, 0, 0, 1])", "true"},
      {"d.similar_colors('ff0000ff', '00ff00ff')", "false"},
      {"var f = d.blend_layers(0); f.get_size().x === api.project.current_project.get_size().x", "true"},
  };
  for (const Case& c : cases) EXPECT_EQ(text(c.expression), c.result) << c.expression;

  // Counted after the image cases, so that only the project commands below can move the number.
  const int steps = project().undo_redo->get_history_count();
  {
    ConsoleCapture console;
    // One side below the range and one above it; each call is refused with one line.
    run("d.scale_project(0, 5, 0); d.resize_canvas(16385, 4, 0, 0);");
    EXPECT_EQ(ConsoleCapture::lines().size(), 2);
  }
  EXPECT_EQ(project().undo_redo->get_history_count(), steps);
  run("d.scale_project(7, 5, d.Interpolation.NEAREST)");
  EXPECT_EQ(project().size(), QSize(7, 5));
  // The step count shows that the whole resize, to 7 x 5, can be undone at once.
  EXPECT_EQ(project().undo_redo->get_history_count(), steps + 1);
}

// The theme list and switch through ThemeAPI.service; the brush loader's file-name check.
TEST_F(ProgramObjectsTest, ThemeAndImportServices) {
  make(1, "p");
  Themes& themes = Themes::instance();
  EXPECT_EQ(run("var t = api.theme.service; t.themes.length").toInt(), themes.themes.size());
  EXPECT_EQ(text("t.themes[0].name"), themes.themes[0]->resource_name);
  const int index = themes.theme_index;
  {
    // Valid indexes run from 0 to size - 1, so -1 and size are the nearest wrong values on either
    // side.
    ConsoleCapture console;
    EXPECT_FALSE(run("t.change_theme(-1)").toBool());
    EXPECT_FALSE(run(QStringLiteral("t.change_theme(%1)").arg(themes.themes.size())).toBool());
    EXPECT_EQ(ConsoleCapture::count("No theme found at index:"), 2);
  }
  EXPECT_EQ(themes.theme_index, index);
  EXPECT_EQ(run("t.theme_index").toInt(), index);
  // The upper-case ending shows that the check ignores case.
  EXPECT_TRUE(run("api.import.import_service.is_png('brush.PNG')").toBool());
  EXPECT_FALSE(run("api.import.import_service.is_png('brush.gif')").toBool());
}

// A renderer of its own: a shader that does not compile leaves the image as it was and says why.
TEST_F(ProgramObjectsTest, ShaderImageEffectRefusesBrokenShader) {
  make(1, "p");
  // The red pixel is a marker: it must still be there after the failed run, read back below as
  // "1,0" for red and green.
  run("var s = api.general.get_new_shader_image_effect(); var im = api.project.get_current_cel().get_image();"
      "im.set_pixel(0, 0, 'ff0000ff');");
  EXPECT_FALSE(run("s.generate_image(im, 'void fragment() { COLOR = nonsense; }', {})").toBool());
  EXPECT_FALSE(text("s.last_error()").isEmpty());
  EXPECT_EQ(text("var p = im.get_pixel(0, 0); p.r + ',' + p.g"), "1,0");
  // The api object is not an image, and the call answers false for it.
  EXPECT_FALSE(run("s.generate_image(api, '', {})").toBool());
}

// The tool slots and the palettes through their services: unknown names are refused.
TEST_F(ProgramObjectsTest, ToolAndPaletteServices) {
  make(1, "p");
  EXPECT_TRUE(run("api.tools.service.tool_names.indexOf('Pencil') >= 0").toBool());
  {
    ConsoleCapture console;
    // Three refusals, one console line each: an unknown tool, a known tool with slot number 3, and
    // an unknown palette.
    EXPECT_FALSE(run("api.tools.service.assign_tool('NoSuchTool', 1)").toBool());
    EXPECT_FALSE(run("api.tools.service.assign_tool('Pencil', 3)").toBool());
    EXPECT_FALSE(run("api.palette.service.select_palette('No Such Palette')").toBool());
    EXPECT_EQ(ConsoleCapture::lines().size(), 3);
  }
  // The palette created last becomes the current one, so "Second" is expected before 'First' is
  // selected by name.
  run("api.palette.create_palette_from_data('First', {colors: []}, false);"
      "api.palette.create_palette_from_data('Second', {colors: []}, false);");
  EXPECT_EQ(text("api.palette.service.current_palette"), "Second");
  EXPECT_TRUE(run("var names = api.palette.service.palette_names; names.indexOf('First') >= 0").toBool());
  EXPECT_TRUE(run("api.palette.service.select_palette('First')").toBool());
  // Read from the singleton, to show that the script's choice changed the program and not just the
  // service's own answer.
  EXPECT_EQ(Palettes::instance().current_palette->name, "First");
  EXPECT_EQ(run("api.export.service.custom_file_formats.PNG").isUndefined(), true);
}
