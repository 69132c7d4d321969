/*
 * Drives the selection and palette calls of the extension API from script and checks the results
 * on the project's selection map, its undo history and the Palettes singleton. Both fixtures point
 * KAVLEN_USER_DATA_DIR at a temporary folder before they make the project, and put the old value
 * back after the base teardown. The selection tests also keep a SelectionNode alive, whose
 * transform state they read. The palette tests have to detach what they created, because Palettes
 * outlives them.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>

#include "Classes/Palette.h"
#include "Classes/Palettes.h"
#include "Classes/Project.h"
#include "Classes/SelectionMap.h"
#include "Platform/UndoRedo.h"
#include "Services/ExtensionsApi/ExtensionServicesTestSupport.h"
#include "Services/Global.h"
#include "UI/Canvas/SelectionNode.h"

using extensions_test::ConsoleCapture;
using services_test::ScriptFixture;

namespace {

// Gives each selection test a one-frame project with one pixel layer and a SelectionNode that
// exists for the length of the test.
class SelectionAPITest : public ScriptFixture {
 protected:
  void SetUp() override {
    previous_data_dir = qgetenv("KAVLEN_USER_DATA_DIR");
    qputenv("KAVLEN_USER_DATA_DIR", dir.path().toUtf8());
    make(1, "p");
    node = std::make_unique<SelectionNode>(nullptr);
  }
  void TearDown() override {
    // The node goes first, so it is no longer alive while the base fixture cleans up the session.
    node.reset();
    ScriptFixture::TearDown();
    qputenv("KAVLEN_USER_DATA_DIR", previous_data_dir);
  }
  // The used rectangle is relative to the selection map; adding the project's selection offset
  // gives the box in project coordinates, which is what the script calls are given.
  QRect used() const {
    return project().selection_map->get_used_rect().translated(project().selection_offset());
  }
  Project& project() const { return *session->project; }
  QTemporaryDir dir;
  QByteArray previous_data_dir;
  std::unique_ptr<SelectionNode> node;
};

}  // namespace

// The rectangle operations, each one "Select"; moving and resizing land the box where asked.
TEST_F(SelectionAPITest, RectanglesMovesAndSizes) {
  const int steps = project().undo_redo->get_history_count();
  run("api.selection.select_rect({x: 1, y: 1, width: 4, height: 3});");
  EXPECT_EQ(used(), QRect(1, 1, 4, 3));
  EXPECT_EQ(project().undo_redo->get_current_action_name(), "Select");
  // Operation 1 subtracts. The box covers x 1 to 4 and y 1 to 3; taking away everything from x = 3
  // on leaves x 1 to 2 with all three rows, so 2 x 3 at (1, 1).
  run("api.selection.select_rect({x: 3, y: 0, width: 9, height: 9}, 1);");
  EXPECT_EQ(used(), QRect(1, 1, 2, 3)) << "subtracted";
  EXPECT_EQ(project().undo_redo->get_history_count(), steps + 2);

  ConsoleCapture console;
  // Three refusals, one line each: a rectangle without width and height, operation number 3, and a
  // side one past 16384.
  run("api.selection.select_rect({x: 0, y: 0}); api.selection.select_rect({x: 0, y: 0, width: 1, height: 1}, "
      "3);"
      "api.selection.resize_selection({x: 16385, y: 2});");
  EXPECT_EQ(ConsoleCapture::lines().size(), 3) << ConsoleCapture::lines().join('\n').toStdString();
  EXPECT_EQ(used(), QRect(1, 1, 2, 3)) << "refused calls change nothing";

  // The point is the new top left corner, not a distance: the box goes from (1, 1) to (4, 2) and
  // keeps its 2 x 3 size.
  run("api.selection.move_selection({x: 4, y: 2}, false);");
  EXPECT_EQ(used(), QRect(4, 2, 2, 3));
  EXPECT_FALSE(node->is_transforming());
  run("api.selection.resize_selection({x: 4, y: 5}, false);");
  EXPECT_EQ(used().size(), QSize(4, 5));
  run("api.selection.move_selection({x: 0, y: 0}, false, true);");
  EXPECT_TRUE(node->is_transforming()) << "standby leaves the transform open";
  // Closes the transform that standby left open, so that none is pending when TearDown destroys
  // the node.
  node->transform_content_confirm();
}

// The enclosed image is the selected pixels, none without a selection.
TEST_F(SelectionAPITest, EnclosedImage) {
  EXPECT_TRUE(run("api.selection.get_enclosed_image()").isNull());
  run("api.selection.select_rect({x: 2, y: 2, width: 3, height: 2});");
  EXPECT_EQ(text("var s = api.selection.get_enclosed_image().get_size(); s.x + ',' + s.y"), "3,2");
  run("api.selection.clear_selection();");
  EXPECT_FALSE(project().has_selection);
}

namespace {

// Ties the Palettes singleton to the test's project and undoes that tie afterwards.
class PaletteAPITest : public ScriptFixture {
 protected:
  void SetUp() override {
    previous_data_dir = qgetenv("KAVLEN_USER_DATA_DIR");
    qputenv("KAVLEN_USER_DATA_DIR", dir.path().toUtf8());
    // Settings are loaded after the variable has changed, and once more in TearDown after it is
    // restored, so the shared hub does not keep this test's state.
    Global::instance().load_settings();
    make(1, "p");
    Palettes::instance().set_project(session->project.get());
  }
  void TearDown() override {
    // The singleton lets go of the project, of the palettes made here and of the current selection
    // before the base fixture tears the session down.
    Palettes& palettes = Palettes::instance();
    palettes.set_project(nullptr);
    for (const auto& p : made) palettes.unparent_palette(p);
    palettes.select_palette(nullptr);
    ScriptFixture::TearDown();
    qputenv("KAVLEN_USER_DATA_DIR", previous_data_dir);
    Global::instance().load_settings();
  }
  QTemporaryDir dir;
  QByteArray previous_data_dir;
  // Palettes created by a test must be added here, or TearDown will not detach them. The shared
  // pointers also keep them alive until then.
  QList<std::shared_ptr<Palette>> made;
};

}  // namespace

// A project palette is stored by the project, so the project is marked changed; colours come as
// script colours or in the palette file's text form.
TEST_F(PaletteAPITest, ProjectPaletteMarksTheProjectChanged) {
  // Cleared first, so that the flag checked below can only come from creating the palette.
  session->project->set_has_changed(false);
  const int steps = session->project->undo_redo->get_history_count();
  EXPECT_TRUE(run("api.palette.create_palette_from_data('Mine', {width: 2, height: 1, colors: ["
                  "{index: 0, color: {r: 1, g: 0, b: 0, a: 1}}, {index: 1, color: '(0, 0, 1, 1)'}]}, false)")
                  .toBool());
  Palettes& palettes = Palettes::instance();
  // Stops the test here if nothing is current, since the lines below dereference the pointer.
  ASSERT_TRUE(palettes.current_palette);
  made << palettes.current_palette;
  EXPECT_EQ(palettes.current_palette->name, "Mine");
  EXPECT_TRUE(palettes.current_palette->is_project_palette);
  EXPECT_TRUE(session->project->palettes.contains("Mine"));
  EXPECT_TRUE(session->project->has_changed());
  EXPECT_EQ(session->project->undo_redo->get_history_count(), steps) << "no undo step";
  // get_color gives an optional, so an empty slot fails the comparison just as a wrong colour
  // does.
  EXPECT_EQ(palettes.current_palette->get_color(0), std::optional<Color>(Color(1, 0, 0, 1)));
  EXPECT_EQ(palettes.current_palette->get_color(1), std::optional<Color>(Color(0, 0, 1, 1)));

  // A second one of the same name gets a free name.
  EXPECT_TRUE(run("api.palette.create_palette_from_data('Mine', {}, false)").toBool());
  // The second palette is now the current one, and it needs detaching too.
  made << palettes.current_palette;
  EXPECT_NE(palettes.current_palette->name, "Mine");
  ConsoleCapture console;
  EXPECT_FALSE(run("api.palette.create_palette_from_data('Bad', {width: -3}, false)").toBool());
}
