/*
 * Checks the canvas camera's zoom, rotation, offset and fitting without a window, by giving each
 * camera a viewport size and reading back its state or mapped points. The offset is the canvas
 * point shown at the viewport's centre, and zoom and offset are kept per project, so switching
 * projects swaps them. Most tests first make a project current, because the camera reads from and
 * writes to it. Zoom preferences live in the Global singleton and change how steps and sliders
 * behave, so tests that alter them hold a guard.
 */
#include <gtest/gtest.h>

#include <QKeyEvent>
#include <cmath>

#include "Platform/ShortcutManager.h"
#include "Services/Global.h"
#include "UI/Canvas/Canvas.h"
#include "UI/Canvas/CanvasCamera.h"
#include "UI/Canvas/CanvasTestUtil.h"
#include "UI/Nodes/ValueSlider.h"

namespace {

// Copies both zoom preferences when constructed and writes them back when destroyed, also when a
// failed ASSERT leaves the test early. It must be declared before the first change, or it would
// save the changed values.
struct PrefsGuard {
  bool smooth = Global::instance().smooth_zoom;
  bool integer = Global::instance().integer_zoom;
  ~PrefsGuard() {
    Global::instance().smooth_zoom = smooth;
    Global::instance().integer_zoom = integer;
  }
};

// The tolerance matters for values such as 0.15: a zoom kept in a project is rounded to float and
// can come back a few billionths off.
void expect_near(QPointF a, QPointF b, double eps = 1e-6) {
  EXPECT_NEAR(a.x(), b.x(), eps);
  EXPECT_NEAR(a.y(), b.y(), eps);
}

}  // namespace

TEST(CanvasCamera, NewProjectStartsAtDefaultView) {
  canvas_test::make_current(1, "p");
  CanvasCamera camera(CanvasCamera::SECOND);
  camera._project_switched();
  expect_near(camera.zoom(), QPointF(0.15, 0.15));
  EXPECT_EQ(camera.camera_angle(), 0.0);
  EXPECT_EQ(camera.offset(), QPointF(0, 0));
  EXPECT_EQ(camera.objectName(), QStringLiteral("Camera2D2"));
}

TEST(CanvasCamera, ZoomStepsStopAtTheLimits) {
  PrefsGuard guard;
  auto project = canvas_test::make_current(1, "p");
  Global& prefs = Global::instance();
  CanvasCamera camera;
  camera.set_viewport_size(QSizeF(200, 100));
  camera.mouse_pos = QPointF(100, 50);
  struct Case {
    bool smooth, integer;
    double start, dir, expected;
  };
  // A smooth step changes the zoom by a fifth (400 * 1.2 = 480, 0.011 * 0.8 = 0.0088), a plain one
  // by a tenth (480 * 1.1 = 528). Upward steps past the maximum are dropped in both modes.
  // Downward, a smooth step is dropped, while a plain one stops at the minimum: 0.0105 * 0.9 =
  // 0.00945 becomes 0.01.
  const Case cases[] = {
      {true, false, 450, 1, 450},        // 540 would pass 500: the step is dropped, not cut short
      {true, false, 400, 1, 480},        // within the limits
      {true, false, 0.011, -1, 0.011},   // 0.0088 would pass 0.01
      {false, false, 480, 1, 480},       // 528 > 500: not added
      {false, false, 0.0105, -1, 0.01},  // below the minimum: the minimum
      {false, true, 1, -1, 1},           // with integer zoom the floor is 1
      {false, true, 3, 1, 4},           {true, true, 1, -1, 1},  // smooth integer step to 0 is dropped
      {true, true, 2.5, 1, 3},
  };
  for (const Case& c : cases) {
    prefs.smooth_zoom = c.smooth;
    prefs.integer_zoom = c.integer;
    camera.set_zoom(QPointF(c.start, c.start));
    camera.zoom_camera(c.dir);
    // Brings a running zoom animation to its end, so the checks read the final value and not one
    // on the way.
    camera.finish_tween();
    EXPECT_NEAR(camera.zoom().x(), c.expected, 1e-9)
        << c.smooth << c.integer << " " << c.start << " " << c.dir;
    EXPECT_EQ(camera.zoom().x(), camera.zoom().y());
  }
  // A camera built without an argument is the main one, so its zoom lands in the project's MAIN
  // entry, narrowed to float.
  EXPECT_EQ(project->cameras_zoom[CanvasCamera::MAIN].x(), float(camera.zoom().x()));
}

TEST(CanvasCamera, ZoomKeepsThePixelUnderThePointer) {
  PrefsGuard guard;
  canvas_test::make_current(1, "p", QSize(64, 64));
  // Both modes must hold the pointer's pixel still, whether the zoom jumps or is animated.
  for (bool smooth : {true, false}) {
    Global::instance().smooth_zoom = smooth;
    CanvasCamera camera;
    camera.set_viewport_size(QSizeF(400, 300));
    // Offset, angle and an off-centre pointer are all non-trivial, so an error in any part of the
    // transform would move the point.
    camera.set_offset(QPointF(20, 30));
    camera.set_camera_angle(0.5);
    camera.set_zoom(QPointF(2, 2));
    const QPointF pointer(330, 40);
    const QPointF before = camera.screen_to_canvas(pointer);
    camera.zoom_camera(1, pointer);
    camera.finish_tween();
    // Without a real zoom change the next check would hold trivially.
    EXPECT_NE(camera.zoom().x(), 2.0);
    expect_near(camera.screen_to_canvas(pointer), before, 1e-6);
    expect_near(camera.camera_screen_center(), camera.offset(), 1e-9);
  }
}

TEST(CanvasCamera, FitToFrame) {
  canvas_test::make_current(1, "p");
  CanvasCamera camera;
  camera.set_viewport_size(QSizeF(100, 100));
  // The exact fit would be 100 / 10000 = 0.01, which is raised to 0.1; the offset still goes to
  // the frame's centre.
  camera.fit_to_frame(QSizeF(10000, 10000));
  EXPECT_DOUBLE_EQ(camera.zoom().x(), 0.1) << "never below 0.1";
  EXPECT_EQ(camera.offset(), QPointF(5000, 5000));

  // The tighter side decides: 100 / 50 = 2 across against 100 / 25 = 4 down.
  camera.fit_to_frame(QSizeF(50, 25));
  EXPECT_DOUBLE_EQ(camera.zoom().x(), 2.0);

  // A quarter turn fits the rotated extent.
  camera.set_viewport_size(QSizeF(100, 200));
  // Turned, the 200 x 100 frame covers 100 x 200 and fills the viewport at zoom 1. Ignoring the
  // angle would give 100 / 200 = 0.5.
  camera.set_camera_angle(M_PI / 2);
  camera.fit_to_frame(QSizeF(200, 100));
  EXPECT_NEAR(camera.zoom().x(), 1.0, 1e-9);

  // Hidden or zero-sized viewports are left alone.
  camera.set_zoom(QPointF(3, 3));
  // A fit of the 10 x 10 frame would give 10 here, so a zoom still at 3 shows that the call did
  // nothing.
  camera.viewport_visible = false;
  camera.fit_to_frame(QSizeF(10, 10));
  EXPECT_EQ(camera.zoom(), QPointF(3, 3));
  camera.viewport_visible = true;
  camera.set_viewport_size(QSizeF(0, 100));
  camera.fit_to_frame(QSizeF(10, 10));
  EXPECT_EQ(camera.zoom(), QPointF(3, 3));
}

TEST(CanvasCamera, Zoom100CentresTheCanvasRoundedDown) {
  canvas_test::make_current(1, "p", QSize(65, 33));
  CanvasCamera camera;
  camera.set_viewport_size(QSizeF(301, 201));
  // The centre of 65 x 33 is (32.5, 16.5), and both halves are dropped to give (32, 16).
  camera.zoom_100();
  EXPECT_EQ(camera.zoom(), QPointF(1, 1));
  EXPECT_EQ(camera.offset(), QPointF(32, 16));
  // The middle of the 301 x 201 viewport maps to the offset.
  expect_near(camera.screen_to_canvas(QPointF(150.5, 100.5)), QPointF(32, 16));
}

TEST(CanvasCamera, RotationWrapsAndTurnsTheView) {
  canvas_test::make_current(1, "p");
  CanvasCamera camera;
  camera.set_viewport_size(QSizeF(100, 100));
  // The start is about 179.43 degrees; adding 2 passes half a turn, so the angle wraps to about
  // -178.57.
  camera.set_camera_angle(M_PI - 0.01);
  camera.rotate_camera(2);
  EXPECT_NEAR(camera.camera_angle_degrees(), (M_PI - 0.01) * 180 / M_PI + 2 - 360, 1e-9);
  EXPECT_LT(camera.camera_angle(), 0);

  // Rotating about a point keeps that point where it is on screen.
  camera.set_camera_angle(0);
  camera.set_zoom(QPointF(1, 1));
  camera.set_offset(QPointF(0, 0));
  // The pivot lies away from the offset, so turning the angle alone would move it on screen; the
  // offset has to change as well.
  const QPointF pivot(10, 0);
  const QPointF on_screen = camera.canvas_transform().map(pivot);
  camera._rotate_camera_around_point(90, pivot);
  expect_near(camera.canvas_transform().map(pivot), on_screen, 1e-9);
}

TEST(CanvasCamera, StateFollowsTheProjectSwitch) {
  auto first = canvas_test::make_current(1, "p");
  auto second = model_test::make_project(1, "p");
  Global& g = Global::instance();
  g.projects.append(second);
  CanvasCamera camera;
  // These values are stored with the current project, the first one, and are what the switch back
  // must restore.
  camera.set_zoom(QPointF(4, 4));
  camera.set_offset(QPointF(7, 9));
  g.set_current_project_index(1);
  expect_near(camera.zoom(), QPointF(0.15, 0.15));
  g.set_current_project_index(0);
  EXPECT_EQ(camera.zoom(), QPointF(4, 4));
  EXPECT_EQ(camera.offset(), QPointF(7, 9));
}

TEST(CanvasCamera, TopBarSlidersDriveAndFollowTheMainCamera) {
  PrefsGuard guard;
  Global::instance().smooth_zoom = false;
  canvas_test::make_current(1, "p", QSize(64, 32));
  CanvasCamera camera;
  camera.set_viewport_size(QSizeF(200, 200));
  ValueSlider zoom_slider, rotation_slider;
  // The wide range and fine step keep the sliders from clamping negative angles or rounding the
  // values under test.
  for (ValueSlider* s : {&zoom_slider, &rotation_slider}) {
    s->set_min_value(-100000);
    s->set_max_value(100000);
    s->set_step(0.0001);
  }
  camera.connect_sliders(&zoom_slider, &rotation_slider);
  // The slider counts in percent: 250 is zoom 2.5, and zoom 4 reads back as 400.
  zoom_slider.set_value(250);
  EXPECT_DOUBLE_EQ(camera.zoom().x(), 2.5);
  camera.set_zoom(QPointF(4, 4));
  EXPECT_DOUBLE_EQ(zoom_slider.value(), 400);

  camera.set_offset(QPointF(42, 16));
  // The slider and the camera angle have opposite signs. The offset starts 10 to the right of the
  // centre, and a turn by -90 degrees takes (10, 0) to (0, -10), hence (32, 6).
  rotation_slider.set_value(90);
  EXPECT_NEAR(camera.camera_angle(), -M_PI / 2, 1e-9);
  // The offset turned by the same angle about the canvas centre (32, 16).
  expect_near(camera.offset(), QPointF(32, 6), 1e-9);
  camera.set_camera_angle(M_PI / 4);
  EXPECT_NEAR(rotation_slider.value(), -45, 1e-3);
}

TEST(CanvasCamera, IntegerZoomSnapsTheMainZoomSlider) {
  PrefsGuard guard;
  Global& prefs = Global::instance();
  prefs.smooth_zoom = false;
  prefs.integer_zoom = false;
  canvas_test::make_current(1, "p", QSize(64, 32));
  CanvasCamera camera;
  camera.set_viewport_size(QSizeF(200, 200));
  CanvasCamera second(CanvasCamera::SECOND);
  ValueSlider zoom_slider, other_slider;
  for (ValueSlider* s : {&zoom_slider, &other_slider}) {
    s->set_min_value(1);
    s->set_max_value(50000);
    s->set_step(1);
  }
  // A camera may be connected to a zoom slider alone, with null for the rotation slider.
  camera.connect_sliders(&zoom_slider, nullptr);
  second.connect_sliders(&other_slider, nullptr);
  zoom_slider.set_value(260);
  other_slider.set_value(150);
  EXPECT_DOUBLE_EQ(camera.zoom().x(), 2.6);

  // The setter, not a write to the field, is used here; it updates sliders that are already
  // connected. The value 260 snaps to the nearest hundred, 300, and the camera moves from 2.6 to
  // 3.
  prefs.set_integer_zoom(true);
  EXPECT_DOUBLE_EQ(zoom_slider.min_value(), 100);
  EXPECT_DOUBLE_EQ(zoom_slider.step(), 100);
  EXPECT_DOUBLE_EQ(zoom_slider.snap_step(), 100);
  EXPECT_DOUBLE_EQ(zoom_slider.value(), 300) << "assigned again, the value snaps";
  EXPECT_DOUBLE_EQ(camera.zoom().x(), 3.0) << "and the camera follows it";
  // Snapping also holds for new values: 420 becomes 400, so the zoom stays whole.
  zoom_slider.set_value(420);
  EXPECT_DOUBLE_EQ(camera.zoom().x(), 4.0);
  EXPECT_DOUBLE_EQ(other_slider.value(), 150) << "only the main camera's slider";

  prefs.set_integer_zoom(false);
  EXPECT_DOUBLE_EQ(zoom_slider.min_value(), 1);
  EXPECT_DOUBLE_EQ(zoom_slider.step(), 1);
  EXPECT_DOUBLE_EQ(zoom_slider.snap_step(), 1);
  // With a step of 1 again, the same 420 is kept.
  zoom_slider.set_value(420);
  EXPECT_DOUBLE_EQ(camera.zoom().x(), 4.2);

  // A slider connected while integer zoom is on starts snapped.
  prefs.set_integer_zoom(true);
  CanvasCamera later;
  ValueSlider later_slider;
  // The maximum is raised first, so that the range leaves room for 260 and for 300 after snapping.
  later_slider.set_max_value(50000);
  later_slider.set_value(260);
  later.connect_sliders(&later_slider, nullptr);
  EXPECT_DOUBLE_EQ(later_slider.step(), 100);
  EXPECT_DOUBLE_EQ(later_slider.value(), 300);
}

TEST(CanvasCamera, ArrowKeyPanningUnlessASelectionToolHoldsASelection) {
  auto project = canvas_test::make_current(1, "p");
  ShortcutManager manager;
  manager.add_group("canvas");
  manager.add_action("camera_right", "canvas", {}, true,
                     {ShortcutManager::Binding::from_key(QKeySequence(Qt::Key_Right))});
  // The manager is set on the class, not on one camera, so it stays in use until it is replaced.
  CanvasCamera::use_shortcut_manager(&manager);
  CanvasCamera camera;
  camera.process_input = true;
  camera.set_zoom(QPointF(2, 2));
  QKeyEvent press(QEvent::KeyPress, Qt::Key_Right, Qt::NoModifier);
  // The manager must see the key first, because the camera pans by which actions are held.
  manager.handle_event(&press);
  ASSERT_TRUE(manager.is_action_held("camera_right"));
  camera.handle_input(&press);
  // A pan step is divided by the zoom, so at zoom 2 the offset moves by half the rate and the
  // speed on screen stays the same.
  EXPECT_NEAR(camera.offset().x(), CanvasCamera::CAMERA_SPEED_RATE / 2, 1e-9);

  // The second half step brings the offset to the full rate: a selection tool alone doesn't stop
  // the panning.
  camera.selection_tool_in_slot = [] { return true; };
  camera.handle_input(&press);
  EXPECT_NEAR(camera.offset().x(), CanvasCamera::CAMERA_SPEED_RATE, 1e-9) << "no selection: still pans";
  // With both a selection and a selection tool the arrow key no longer pans, so the offset stays
  // at the full rate.
  project->has_selection = true;
  camera.handle_input(&press);
  EXPECT_NEAR(camera.offset().x(), CanvasCamera::CAMERA_SPEED_RATE, 1e-9);
  // The manager is a local object, so the class must let go of it before it is destroyed.
  CanvasCamera::use_shortcut_manager(nullptr);
}

// Files opened before the view is laid out (several from the command line) are fitted when
// their tab is first shown, and only then: a view the user zoomed afterwards is kept.
TEST(CanvasCamera, ProjectsOpenedWithoutAViewAreFittedWhenFirstShown) {
  PrefsGuard guard;
  Global::instance().integer_zoom = false;
  auto speck = canvas_test::make_current(1, "p", QSize(4, 4));
  Canvas canvas;
  CanvasCamera camera;
  Global& g = Global::instance();
  auto sprite = model_test::make_project(1, "p", QSize(32, 32));
  g.projects.append(sprite);
  g.set_current_project_index(0);
  // Each project asks for its fit while the viewport is empty, so both requests have to wait.
  canvas.camera_zoom();  // opened while the view has no size yet
  g.set_current_project_index(1);
  canvas.camera_zoom();
  camera.set_viewport_size(QSizeF(400, 400));
  canvas.camera_zoom();  // the window has shown: the current tab gets its fit
  // The fit is 400 / 32 = 12.5 for the current project; the other one is still waiting.
  expect_near(camera.zoom(), QPointF(12.5, 12.5));
  camera.set_zoom(QPointF(3, 3));
  // The first switch back to the 4 x 4 project gives it its late fit, 400 / 4 = 100, centred on
  // (2, 2).
  g.set_current_project_index(0);
  expect_near(camera.zoom(), QPointF(100, 100));
  expect_near(camera.offset(), QPointF(2, 2));
  // The 32 x 32 project has already had its fit, so returning to it restores the zoom of 3 and not
  // 12.5.
  g.set_current_project_index(1);
  expect_near(camera.zoom(), QPointF(3, 3));
}
