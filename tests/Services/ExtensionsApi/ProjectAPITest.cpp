#include <gtest/gtest.h>

#include "Classes/Cels/CelTileMap.h"
#include "Classes/Cels/PixelCel.h"
#include "Classes/Layers/GroupLayer.h"
#include "Classes/Layers/LayerTileMap.h"
#include "Classes/Project.h"
#include "Platform/UndoRedo.h"
#include "Services/ExtensionsApi/ExtensionServicesTestSupport.h"
#include "Services/Global.h"

using extensions_test::ConsoleCapture;
using services_test::ScriptFixture;

namespace {

class ProjectAPITest : public ScriptFixture {};

}  // namespace

// Sizes are rounded down, a side below 1 giving 1 x 1; names that cannot be file names become
// "untitled"; the new project joins the session without becoming current.
TEST_F(ProjectAPITest, NewProjectSizesAndNames) {
  make(3, "pp");
  struct Case {
    const char* call;
    QString size;  // "w x h", or empty when refused
    QString name;
  };
  const Case cases[] = {
      {"api.project.new_project([], 'a', {x: 0, y: 10})", "1 x 1", "a"},
      {"api.project.new_project([], 'b', {x: 0.5, y: 10})", "1 x 1", "b"},
      {"api.project.new_project([], 'c', {x: 3.9, y: 2.2})", "3 x 2", "c"},
      {"api.project.new_project([], 'd', {x: -4, y: -4})", "1 x 1", "d"},
      {"api.project.new_project([], 'e/f', {x: 8, y: 8})", "8 x 8", "untitled"},
      {"api.project.new_project([], ' lead', {x: 8, y: 8})", "8 x 8", "untitled"},
      {"api.project.new_project()", "64 x 64", "untitled"},
      {"api.project.new_project([], 'big', {x: 16385, y: 1})", "", ""},
  };
  for (const Case& c : cases) {
    const qsizetype before = Global::instance().projects.size();
    ConsoleCapture console;
    const QJSValue p = run(QStringLiteral("var p = %1; p").arg(c.call));
    if (c.size.isEmpty()) {
      EXPECT_TRUE(p.isNull()) << c.call;
      EXPECT_FALSE(ConsoleCapture::lines().isEmpty()) << c.call;
      EXPECT_EQ(Global::instance().projects.size(), before) << c.call;
      continue;
    }
    EXPECT_EQ(text("p.get_size().x + ' x ' + p.get_size().y"), c.size) << c.call;
    EXPECT_EQ(text("p.name"), c.name) << c.call;
    EXPECT_EQ(text("p.get_frame_count() + ',' + p.get_layer_count()"), "1,1") << c.call;
    EXPECT_EQ(Global::instance().projects.size(), before + 1) << c.call;
    EXPECT_EQ(Global::instance().current_project(), &project()) << "not made current: " << c.call;
  }
}

// Given frames are copied, never shared with their project; a frame that does not hold exactly
// one cel is refused.
TEST_F(ProjectAPITest, NewProjectCopiesGivenFrames) {
  make(2, "p");
  run("var src = api.project.current_project;"
      "var p = api.project.new_project([src.get_frame(1)], 'copy', {x: 4, y: 4});");
  EXPECT_EQ(text("p.get_frame_count()"), "2") << "the given frame, then the new empty one";
  EXPECT_EQ(text("p.get_frame(0).get_cel(0).is_same(src.get_frame(1).get_cel(0))"), "false");
  EXPECT_EQ(text("p.get_frame(0).get_cel(0).get_class_name()"), "PixelCel");

  make(1, "pp");
  ConsoleCapture console;
  EXPECT_TRUE(run("api.project.new_project([api.project.current_project.get_frame(0)], 'two')").isNull());
  EXPECT_TRUE(ConsoleCapture::has("exactly one cel"));
}

// Pairs are clamped, repeats dropped and the last pair becomes the current cel; without a valid
// pair the current cel stays.
TEST_F(ProjectAPITest, SelectCels) {
  make(3, "pp");
  struct Case {
    const char* array;
    const char* selected;
    QPoint current;
  };
  const Case cases[] = {
      {"[[99, 99], [0, 0], [0, 0]]", "2,1,0,0", {0, 0}},
      {"[[1, -5]]", "1,0", {1, 0}},
      {"[[2, 1], ['a', 0], [1], 5]", "2,1", {2, 1}},
      {"[]", "2,1", {2, 1}},
      {"[['x', 'y']]", "2,1", {2, 1}},
      {"undefined", "0,0", {0, 0}},
  };
  for (const Case& c : cases) {
    run(QStringLiteral("api.project.select_cels(%1)").arg(c.array));
    EXPECT_EQ(text("String(api.project.current_project.get_selected_cels())"), c.selected) << c.array;
    EXPECT_EQ(QPoint(project().current_frame, project().current_layer), c.current) << c.array;
  }
}

// Numbers are clamped into the project; a project without frames or layers has no cel, and the
// calls that need one say so instead of reaching index -1.
TEST_F(ProjectAPITest, CelLookupAndEmptyProjects) {
  make(3, "pp");
  EXPECT_EQ(text("var p = api.project.current_project;"
                 "api.project.get_cel_at(p, -4, -9).is_same(p.get_frame(0).get_cel(0))"),
            "true");
  EXPECT_EQ(text("api.project.get_cel_at(p, 99, 99).is_same(p.get_frame(2).get_cel(1))"), "true");
  EXPECT_EQ(text("api.project.get_current_cel().is_same(p.get_frame(0).get_cel(0))"), "true");

  run("var e = api.project.new_empty_project('void');");
  EXPECT_EQ(text("e.get_frame_count() + ',' + e.get_layer_count() + ',' + e.name"), "0,0,void");
  EXPECT_TRUE(run("api.project.get_cel_at(e, 0, 0)").isNull());
  run("api.project.current_project = e;");
  ASSERT_EQ(Global::instance().current_project()->name(), "void");
  ConsoleCapture console;
  run("api.project.select_cels([[0, 0]]);"
      "api.project.set_pixelcel_image(api.project.new_image_extended(2, 2), 0, 0);");
  EXPECT_EQ(ConsoleCapture::count("has no cels"), 2);
  EXPECT_TRUE(run("api.project.get_current_cel()").isNull());
}

// A project that is not open is not switched to.
TEST_F(ProjectAPITest, CurrentProjectOnlyFromTheSession) {
  make(1, "p");
  run("var p = api.project.new_project([], 'other');");
  auto gone = Global::instance().projects.last();
  Global::instance().projects.removeAll(gone);
  ConsoleCapture console;
  run("api.project.current_project = p;");
  EXPECT_EQ(Global::instance().current_project(), &project());
  EXPECT_EQ(text("p.name"), "other") << "the facade still answers while a script holds the project";
  gone.reset();
  EXPECT_EQ(text("p.alive + ',' + p.name"), "false,") << "a dropped project answers nothing";
}

// Images: a cel's image is a copy; raw data must hold exactly the bytes of its size and format;
// sides over 16384 are refused.
TEST_F(ProjectAPITest, ImagesAndSetPixelcelImage) {
  make(2, "pp");
  run("var img = api.project.get_current_cel().get_image();"
      "img.set_pixel(0, 0, {r: 1, g: 0, b: 0, a: 1});");
  auto cel = std::dynamic_pointer_cast<PixelCel>(project().frames[0]->cels[0]);
  EXPECT_EQ(cel->image()->image.pixelColor(0, 0).alpha(), 0) << "the handle wrote into its own copy";

  struct Case {
    const char* call;
    bool made;
  };
  const Case cases[] = {
      {"api.project.new_image_extended(2, 1, false, 17, false, new Uint8Array([255,0,0,255, "
       "0,0,255,255]).buffer)",
       true},
      {"api.project.new_image_extended(2, 1, false, 17, false, new Uint8Array([255,0,0,255]).buffer)", false},
      {"api.project.new_image_extended(2, 1, false, 17, false, new Uint8Array(12).buffer)", false},
      {"api.project.new_image_extended(16385, 1)", false},
      {"api.project.new_image_extended(0, 4)", false},
      {"api.project.new_image_extended(3, 3, false, 9999)", false},
  };
  for (const Case& c : cases) {
    ConsoleCapture console;
    const QJSValue image = run(QStringLiteral("var made = %1; made").arg(c.call));
    EXPECT_EQ(!image.isNull(), c.made) << c.call;
    EXPECT_EQ(ConsoleCapture::lines().isEmpty(), c.made) << c.call;
  }
  EXPECT_EQ(text("var made = api.project.new_image_extended(2, 1, false, 17, false,"
                 " new Uint8Array([255,0,0,255, 0,0,255,255]).buffer); var c = made.get_pixel(1, 0);"
                 " c.r + ',' + c.b + ',' + made.get_data().byteLength"),
            "0,1,8");

  const int steps = project().undo_redo->get_history_count();
  run("api.project.set_pixelcel_image(made, 1, 1);");
  EXPECT_EQ(project().undo_redo->get_history_count(), steps + 1) << "one undo step";
  auto target = std::dynamic_pointer_cast<PixelCel>(project().frames[1]->cels[1]);
  EXPECT_EQ(target->image()->image.pixelColor(1, 0), QColor(0, 0, 255, 255));
  project().undo_redo->undo();
  EXPECT_EQ(target->image()->image.pixelColor(1, 0).alpha(), 0);
}

// Only a plain pixel cel takes an image: a tilemap cel is a pixel cel by class, yet refused.
TEST_F(ProjectAPITest, SetPixelcelImageRefusesOtherCels) {
  make(1, "pg");
  auto tilemap = std::make_shared<LayerTileMap>(&project());
  tilemap->index = 2;
  project().layers.append(tilemap);
  project().frames[0]->cels.append(
      std::make_shared<CelTileMap>(tilemap->tileset, ImageExtended::create_custom(8, 8)));
  const int steps = project().undo_redo->get_history_count();
  for (int layer : {1, 2, 7}) {
    ConsoleCapture console;
    run(QStringLiteral("api.project.set_pixelcel_image(api.project.new_image_extended(2, 2), 0, %1)")
            .arg(layer));
    EXPECT_TRUE(ConsoleCapture::has(
        QStringLiteral("cel at frame 0, layer %1 is not a PixelCel").arg(std::min(layer, 2))))
        << layer;
  }
  EXPECT_EQ(project().undo_redo->get_history_count(), steps);
}

// Adding keeps the previously current frame and layer current by identity; numbers out of
// range are refused with their messages.
TEST_F(ProjectAPITest, AddNewFrameAndLayer) {
  make(2, "pg");
  project().layers[0]->parent = project().layers[1].get();
  project().change_cel(1, 0);
  const auto frame = project().frames[1];
  const auto layer = project().layers[0];
  struct Case {
    const char* call;
    const char* message;
  };
  const Case refused[] = {
      {"api.project.add_new_frame(2)", "invalid (after_frame): 2"},
      {"api.project.add_new_frame(-1)", "invalid (after_frame): -1"},
      {"api.project.add_new_layer(5)", "invalid (above_layer) 5"},
      {"api.project.add_new_layer(0, 'x', 7)", "invalid (type): 7"},
  };
  for (const Case& c : refused) {
    ConsoleCapture console;
    run(c.call);
    EXPECT_TRUE(ConsoleCapture::has(c.message)) << c.call;
    EXPECT_EQ(project().frames.size(), 2);
    EXPECT_EQ(project().layers.size(), 2);
    EXPECT_EQ(project().current_layer, 0) << c.call;
  }

  // The script hears one switch per add: the add's own and the switch back are one change.
  run("var switches = 0; api.signals.signal_cel_switched(function () { switches++; });");
  run("api.project.add_new_frame(0)");
  ASSERT_EQ(project().frames.size(), 3);
  EXPECT_EQ(project().frames[project().current_frame], frame) << "the previous frame stays current";
  EXPECT_EQ(project().frames[2], frame);
  EXPECT_EQ(run("switches").toInt(), 1);

  run("switches = 0; api.project.add_new_layer(1, 'inside', 0)");
  ASSERT_EQ(project().layers.size(), 3);
  EXPECT_EQ(project().layers[project().current_layer], layer) << "the previous layer stays current";
  EXPECT_EQ(run("switches").toInt(), 1);
  const auto group = project().layers.last();
  EXPECT_NE(group->name(), "inside") << "the group keeps its name";
  bool named_inside = false;
  for (const auto& l : project().layers) named_inside |= (l->name() == "inside" && l->parent == group.get());
  EXPECT_TRUE(named_inside) << "the new layer sits in the group with the name";
}

// The project's document as a script dictionary.
TEST_F(ProjectAPITest, ProjectInfo) {
  make(2, "p");
  EXPECT_EQ(text("var info = api.project.get_project_info(api.project.current_project);"
                 "info.frames.length + ',' + info.layers.length + ',' + info.size_x"),
            "2,1," + QString::number(project().size().width()));
}
