/*
 * The tests drive guides, symmetry axes, mouse guides and rulers over a small project. Most input
 * goes through Canvas::handle_input with positions in canvas coordinates, while guides pulled from
 * a ruler are fed directly. A drag is a press, a move and a release: the press gives a guide the
 * focus and turns Global::can_draw off, and the release undoes both. Outcomes are read from the
 * guides' points, the project's records and symmetry points, the repaint signals and rendered
 * pixels. Global is shared by all tests, so the fixture saves the flags it changes and restores
 * them.
 */
#include <gtest/gtest.h>

#include <QMouseEvent>
#include <QPainter>
#include <QSignalSpy>
#include <QTest>
#include <cmath>
#include <memory>

#include "Classes/Edits/PropertyEdit.h"
#include "Classes/Project.h"
#include "Platform/FrameScheduler.h"
#include "Platform/UndoRedo.h"
#include "Services/Global.h"
#include "Services/Model/DrawingAlgos.h"
#include "UI/Canvas/Canvas.h"
#include "UI/Canvas/CanvasCamera.h"
#include "UI/Canvas/CanvasTestUtil.h"
#include "UI/Canvas/CanvasView.h"
#include "UI/Canvas/Guide.h"
#include "UI/Canvas/GuideLayer.h"
#include "UI/Canvas/HorizontalRuler.h"
#include "UI/Canvas/MouseGuide.h"
#include "UI/Canvas/SymmetryGuide.h"
#include "UI/Canvas/VerticalRuler.h"

namespace {

// The positions are zero because the receivers take the canvas position as a separate argument. A
// move names no button of its own, only the held ones.
QMouseEvent mouse(QEvent::Type type, Qt::MouseButtons held) {
  const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
  return QMouseEvent(type, QPointF(0, 0), QPointF(0, 0), button, held, Qt::NoModifier);
}

// A 64 x 64 project shown in a 640 x 480 view at zoom 4, centred.
class GuidesTest : public ::testing::Test {
 protected:
  // The guard, the scheduler and the saved flags are initialised before SetUp runs, so they hold
  // the state from before the fixture's changes.
  canvas_test::ViewSettingsGuard guard;
  FrameScheduler scheduler;
  Global& g = Global::instance();
  bool show_guides = g.show_guides, show_mouse = g.show_mouse_guides,
       move_on_canvas = g.move_guides_on_canvas;
  bool axes[4] = {g.show_x_symmetry_axis, g.show_y_symmetry_axis, g.show_xy_symmetry_axis,
                  g.show_x_minus_y_symmetry_axis};
  std::shared_ptr<Project> project;
  std::unique_ptr<Canvas> canvas;
  std::unique_ptr<CanvasView> view;

  void SetUp() override {
    // The project must be current before the canvas is built, since the tests expect its symmetry
    // axes to exist right after this setup.
    project = canvas_test::make_current(1, "p", QSize(64, 64));
    g.show_guides = true;
    g.show_mouse_guides = false;
    g.move_guides_on_canvas = true;
    g.show_x_symmetry_axis = g.show_y_symmetry_axis = g.show_xy_symmetry_axis =
        g.show_x_minus_y_symmetry_axis = false;
    g.can_draw = true;
    canvas = std::make_unique<Canvas>();
    view = std::make_unique<CanvasView>(canvas.get());
    view->resize(640, 480);
    // The view is not shown here, so the camera is told the viewport size by hand.
    view->camera()->set_viewport_size(QSizeF(640, 480));
    view->camera()->set_zoom(QPointF(4, 4));
    view->camera()->set_offset(QPointF(32, 32));
    // Cleared last, so that a set mark later comes from the test's own actions.
    project->set_has_changed(false);
  }
  void TearDown() override {
    // The view was built on a pointer to the canvas, so it goes first.
    view.reset();
    canvas.reset();
    g.show_guides = show_guides;
    g.show_mouse_guides = show_mouse;
    g.move_guides_on_canvas = move_on_canvas;
    g.show_x_symmetry_axis = axes[0], g.show_y_symmetry_axis = axes[1];
    g.show_xy_symmetry_axis = axes[2], g.show_x_minus_y_symmetry_axis = axes[3];
    g.projects.clear();
    g.set_current_project(nullptr);
  }
  // A resting guide as loading makes it.
  Guide* add_guide(Guide::Types type, double pos) {
    // The record goes in together with the guide, because a drag is expected to update or remove
    // the record that belongs to it.
    project->document_guides.append(QVariantMap{{"type", int(type)}, {"pos", pos}});
    auto* guide = new Guide(canvas.get());
    guide->type = type;
    // Loaded guides rest; one pulled out of a ruler is held at once.
    guide->has_focus = false;
    if (type == Guide::HORIZONTAL) {
      guide->add_point({-Guide::LOADED_EXTENT, pos});
      guide->add_point({Guide::LOADED_EXTENT, pos});
    } else {
      guide->add_point({pos, -Guide::LOADED_EXTENT});
      guide->add_point({pos, Guide::LOADED_EXTENT});
    }
    guide->ready(canvas.get());
    return guide;
  }
  void send(QEvent::Type type, QPointF at, Qt::MouseButtons held = Qt::LeftButton) {
    // Qt lists the buttons still down after the event, so a release holds none whatever the caller
    // passed.
    QMouseEvent e = mouse(type, type == QEvent::MouseButtonRelease ? Qt::NoButton : held);
    canvas->handle_input(&e, at, true);
  }
  void drag(QPointF from, QPointF to) {
    send(QEvent::MouseButtonPress, from);
    send(QEvent::MouseMove, to);
    send(QEvent::MouseButtonRelease, to);
  }
  // Takes the axis by pointer to member, so one helper serves all four. The result is null when
  // the member is empty or holds another type.
  SymmetryGuide* axis(QPointer<QObject> Project::*socket) {
    return qobject_cast<SymmetryGuide*>((project.get()->*socket).data());
  }
};

}  // namespace

// The position is rounded to half pixels first and then judged. 64.2 becomes 64, which is still on
// the edge and kept, while 64.3 becomes 64.5 and is removed.
TEST_F(GuidesTest, DraggingRoundsToHalfPixelsAndReleasingOffTheCanvasRemoves) {
  struct Case {
    double to;
    bool kept;
    double lands;
  } cases[] = {{10.3, true, 10.5}, {10.2, true, 10.0}, {0.0, true, 0.0},
               {-0.5, false, 0},   {64.2, true, 64.0}, {64.3, false, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.to);
    // Emptying both lists leaves exactly one guide and one record per case, so the size checks
    // below hold.
    project->guides.clear();
    project->document_guides.clear();
    // A QPointer turns null when its object is deleted, which shows the moment of the deferred
    // deletion.
    QPointer<Guide> guide = add_guide(Guide::HORIZONTAL, 20);
    project->set_has_changed(false);
    drag({30, 20}, {30, c.to});
    EXPECT_TRUE(g.can_draw);
    EXPECT_TRUE(project->has_changed()) << "a moved or removed guide is a change to save";
    if (c.kept) {
      ASSERT_TRUE(guide);
      EXPECT_FALSE(guide->has_focus);
      EXPECT_DOUBLE_EQ(guide->points[0].y(), c.lands);
      EXPECT_DOUBLE_EQ(guide->points[1].y(), c.lands);
      ASSERT_EQ(project->document_guides.size(), 1);
      EXPECT_DOUBLE_EQ(project->document_guides[0].toMap()["pos"].toDouble(), c.lands);
    } else {
      EXPECT_FALSE(project->guides.contains(guide.data()));
      EXPECT_TRUE(project->document_guides.isEmpty());
      ASSERT_TRUE(guide) << "freed at the end of the frame, not at once";
      scheduler.drain();
      EXPECT_FALSE(guide);
    }
  }
}

// With move_guides_on_canvas off, a press inside the image leaves the guide alone: (30, 20) is
// right on the line and still not grabbed. A press at x = -0.5 still counts as inside, one at -2
// as outside. With the flag on the image is no obstacle, but the press must be near the line, and
// 4.5 pixels away is too far.
TEST_F(GuidesTest, ADrawingToolGrabsAGuideOnlyOutsideTheImage) {
  struct Case {
    bool pan;
    QPointF press;
    bool grabbed;
  } cases[] = {{false, {30, 20}, false}, {false, {-2, 20}, true},  {false, {-0.5, 20}, false},
               {true, {30, 20}, true},   {false, {30, 23}, false}, {true, {30, 24.5}, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.pan << " " << c.press.x() << "," << c.press.y());
    project->guides.clear();
    project->document_guides.clear();
    Guide* guide = add_guide(Guide::HORIZONTAL, 20);
    g.move_guides_on_canvas = c.pan;
    send(QEvent::MouseButtonPress, c.press);
    EXPECT_EQ(guide->has_focus, c.grabbed);
    EXPECT_EQ(g.can_draw, !c.grabbed);
    send(QEvent::MouseButtonRelease, c.press);
    EXPECT_TRUE(g.can_draw);
    // Deleted so that the next case's press meets a single guide at y = 20.
    delete guide;
  }
}

TEST_F(GuidesTest, LineQueriesAndTheCanvasEdges) {
  Guide* h = add_guide(Guide::HORIZONTAL, 10);
  // The reach is 4 canvas pixels, with the limit included: 10 + 4 = 14 hits and 14.1 misses.
  EXPECT_TRUE(h->is_pos_over_line({5, 14}));
  EXPECT_FALSE(h->is_pos_over_line({5, 14.1}));
  EXPECT_EQ(h->get_direction(), QPointF(1, 0));
  Guide dot;
  // Both ends are equal, so the line has no length and the distance counts from the point: 7 - 3 =
  // 4 hits, 4.5 misses.
  dot.points = {{3, 3}, {3, 3}};
  EXPECT_TRUE(dot.is_pos_over_line({3, 7}));
  EXPECT_FALSE(dot.is_pos_over_line({3, 7.5}));
  struct Case {
    Guide::Types type;
    double pos;
    bool outside;
  } cases[] = {{Guide::HORIZONTAL, 0, false}, {Guide::HORIZONTAL, 64, false}, {Guide::HORIZONTAL, -0.5, true},
               {Guide::VERTICAL, 64, false},  {Guide::VERTICAL, 64.5, true},  {Guide::VERTICAL, -1, true}};
  // The edges themselves, 0 and 64, belong to the canvas; half a pixel beyond is outside.
  for (const Case& c : cases) {
    Guide* guide = add_guide(c.type, c.pos);
    EXPECT_EQ(guide->_outside_canvas(), c.outside) << c.type << " " << c.pos;
    delete guide;
  }
}

TEST_F(GuidesTest, RecordsFollowTheGuidesInListOrderWithoutTheAxes) {
  Project other(QList<std::shared_ptr<Frame>>{}, "other", QSize(64, 64));
  other.document_guides = {QVariantMap{{"type", 1}, {"pos", 12.5}}, QVariantMap{{"type", 0}, {"pos", 3.0}}};
  // The project lives on the stack, so the shared pointer gets a deleter that does nothing. It has
  // to leave g.projects before the test returns.
  auto shared = std::shared_ptr<Project>(&other, [](Project*) {});
  g.projects.append(shared);
  g.set_current_project_index(int(g.projects.size()) - 1);
  // Shown for the first time: the axes and one guide per record, resting, at +-99999.
  ASSERT_TRUE(other.x_symmetry_axis && other.diagonal_x_minus_y_symmetry_axis);
  // Four symmetry axes come first, then one guide for each of the two records, so index 4 is the
  // first record's guide.
  ASSERT_EQ(other.guides.size(), 6);
  auto* vertical = qobject_cast<Guide*>(other.guides[4].data());
  ASSERT_TRUE(vertical);
  EXPECT_EQ(vertical->type, Guide::VERTICAL);
  EXPECT_FALSE(vertical->has_focus);
  EXPECT_EQ(vertical->points, (QList<QPointF>{{12.5, -99999}, {12.5, 99999}}));
  EXPECT_TRUE(vertical->is_shown());
  // Equal to the two original records, in order: the four axes in the same list are skipped.
  EXPECT_EQ(GuideLayer::records_of(other), other.document_guides);
  // A guide of a project that is not current stays hidden with guides on.
  g.set_current_project_index(0);
  EXPECT_FALSE(vertical->is_shown());
  EXPECT_TRUE(vertical->property("points").toList().size() == 2);
  // Removed while other still exists, so that Global keeps no pointer to a dead stack object.
  g.projects.removeAll(shared);
  for (const auto& guide : other.guides) delete guide.data();
}

// A guide fresh from the ruler has no record yet. Dropped at y = -3 it goes without marking the
// project as changed; dropped at 9.7 it lands on 9.5 inside the image, gains a record and sets the
// mark.
TEST_F(GuidesTest, ARulerGuideReleasedOutsideLeavesTheMarkAlone) {
  auto* ruler = new HorizontalRuler;
  auto* vertical = new VerticalRuler;
  ruler->vertical_ruler = vertical;
  ruler->set_view(view.get(), view.get());
  vertical->set_view(view.get(), view.get());
  struct Case {
    QPointF release;
    bool kept;
  } cases[] = {{{20, -3}, false}, {{20, 9.7}, true}};
  for (const Case& c : cases) {
    project->set_has_changed(false);
    const int before = int(project->guides.size());
    // Above the image, as when the pointer is over the ruler; the new guide starts at this y.
    canvas->current_pixel = {20, -5};
    ruler->create_guide();
    ASSERT_EQ(project->guides.size(), before + 1);
    auto* guide = qobject_cast<Guide*>(project->guides.last().data());
    ASSERT_TRUE(guide && guide->has_focus);
    EXPECT_FALSE(g.can_draw);
    EXPECT_EQ(guide->type, Guide::HORIZONTAL);
    // A pulled guide begins at -19999, a loaded one at -99999, so tests on the end points must
    // know where the guide came from.
    EXPECT_EQ(guide->points[0], QPointF(-19999, -5));
    QMouseEvent moved = mouse(QEvent::MouseMove, Qt::LeftButton);
    guide->force_input(&moved, c.release);
    QMouseEvent up = mouse(QEvent::MouseButtonRelease, Qt::NoButton);
    guide->force_input(&up, c.release);
    EXPECT_TRUE(g.can_draw);
    EXPECT_EQ(project->has_changed(), c.kept);
    EXPECT_EQ(project->document_guides.size(), c.kept ? 1 : 0);
  }
  // Turned by 90 degrees the horizontal ruler runs along the canvas's y axis.
  view->camera()->set_camera_angle(M_PI / 2);
  canvas->current_pixel = {7, 8};
  ruler->create_guide();
  auto* turned = qobject_cast<Guide*>(project->guides.last().data());
  ASSERT_TRUE(turned);
  EXPECT_EQ(turned->type, Guide::VERTICAL);
  // The guide takes x from the current pixel (7, 8), since it is now a vertical one.
  EXPECT_EQ(turned->points[0], QPointF(7, -19999));
  QMouseEvent up = mouse(QEvent::MouseButtonRelease, Qt::NoButton);
  turned->force_input(&up, {7, 8});
  // A press in the corner square pulls out a crossing of two guides that follow one drag.
  view->camera()->set_camera_angle(0);
  ruler->resize(656, 16);
  // Remembered because one press appends two guides: the vertical one at this index and the
  // horizontal one after it.
  const qsizetype crossing_from = project->guides.size();
  QTest::mousePress(ruler, Qt::LeftButton, {}, QPoint(5, 8));
  ASSERT_EQ(project->guides.size(), crossing_from + 2);
  auto* first = qobject_cast<Guide*>(project->guides[crossing_from].data());
  auto* second = qobject_cast<Guide*>(project->guides[crossing_from + 1].data());
  ASSERT_TRUE(first && second);
  EXPECT_EQ(first->type, Guide::VERTICAL);
  EXPECT_EQ(second->type, Guide::HORIZONTAL);
  QMouseEvent held = mouse(QEvent::MouseMove, Qt::LeftButton);
  for (Guide* guide : {first, second}) guide->force_input(&held, {12.2, 30.4});
  // Both guides get the same position and each uses only its own coordinate: 12.2 rounds to 12 and
  // 30.4 to 30.5.
  EXPECT_EQ(first->points[0].x(), 12.0);
  EXPECT_EQ(second->points[0].y(), 30.5);
  // The release goes to the ruler, which must end the drag of both guides.
  QTest::mouseRelease(ruler, Qt::LeftButton, {}, QPoint(5, 8));
  EXPECT_TRUE(g.can_draw);
  EXPECT_FALSE(first->has_focus || second->has_focus);
  // With guides hidden a press makes nothing.
  g.show_guides = false;
  const qsizetype count = project->guides.size();
  ruler->create_guide();
  vertical->create_guide();
  EXPECT_EQ(project->guides.size(), count);
  delete ruler;
  delete vertical;
}

TEST_F(GuidesTest, TheFocusedLabelReadsThePointerAndSitsOnTheViewEdges) {
  Guide* guide = add_guide(Guide::VERTICAL, 20);
  send(QEvent::MouseButtonPress, {20, 30});
  send(QEvent::MouseMove, {12.3, 30});
  // The label follows the pointer rounded to half pixels, 12.3 to 12.5, and is empty once the
  // guide has lost the focus.
  EXPECT_EQ(guide->label_text(), "12.5px");
  send(QEvent::MouseButtonRelease, {12.3, 30});
  EXPECT_EQ(guide->label_text(), "");
  const QPolygonF view_corners{{0, 0}, {100, 0}, {100, 50}, {0, 50}};
  // Text width and font height decide the offsets. On the left the text starts 5 past the line; on
  // the right it must end 5 before it, so x = -30 - 5 = -35. Near the top it is lowered by the
  // font height of 12, near the bottom raised by 7.
  const double tw = 30, fh = 12;
  struct Case {
    QLineF line;
    QPointF at, offset;
  } cases[] = {
      {{20, -999, 20, 999}, {20, 0}, {5, fh}},        // top edge, near the top-left
      {{80, -999, 80, 999}, {80, 0}, {-tw - 5, fh}},  // top edge, near the top-right
      {{-999, 40, 999, 40}, {0, 40}, {5, -7}},        // left edge, near the bottom-left
      {{-999, 10, 999, 10}, {0, 10}, {5, fh}},        // left edge, near the top-left
      {{60, 10, 999, 10}, {100, 10}, {-tw - 5, fh}},  // right edge only, near the top-right
      {{60, 40, 999, 40}, {100, 40}, {-tw - 5, -7}},  // right edge only, near the bottom-right
      {{200, 200, 300, 300}, {0, 0}, {5, fh}},        // nowhere: the top-left corner
  };
  for (const Case& c : cases) {
    // A static function of line, corners and text size, so it is tested on a plain 100 x 50
    // rectangle without a camera.
    const Guide::LabelSpot spot = Guide::label_spot(c.line, view_corners, tw, fh);
    EXPECT_EQ(spot.at, c.at) << c.line.x1() << "," << c.line.y1();
    EXPECT_EQ(spot.offset, c.offset) << c.line.x1() << "," << c.line.y1();
  }
}

TEST_F(GuidesTest, AtZoom500TheLineAndLabelArePaintedInsideTheView) {
  Guide* guide = add_guide(Guide::VERTICAL, 20);
  view->camera()->set_zoom(QPointF(500, 500));
  view->camera()->set_offset(QPointF(20.2, 30));
  send(QEvent::MouseButtonPress, {20.0, 30});
  send(QEvent::MouseMove, {20.4, 30});
  ASSERT_TRUE(guide->has_focus);
  EXPECT_DOUBLE_EQ(guide->points[0].x(), 20.5);
  const QImage shot = canvas_test::render(*view);
  // The line falls at view x = 320 + (20.5 - 20.2) * 500 = 470. The two assertions after this make
  // sure that the columns sampled below stay inside the picture.
  const QPointF x = view->camera()->canvas_transform().map(QPointF(20.5, 30));
  ASSERT_GT(x.x(), 1);
  ASSERT_LT(x.x(), 638);
  const QColor expected = g.guide_color.to_qcolor();
  // The 2-pixel line at both ends of the view's height.
  for (int y : {1, 240, 478}) {
    bool found = false;
    for (int dx = -2; dx <= 1; ++dx)
      found = found || shot.pixelColor(int(x.x()) + dx, y).rgb() == expected.rgb();
    EXPECT_TRUE(found) << y;
  }
  // The label at the top: the line crosses the top edge nearer its right end, so the text
  // stands left of the line.
  const QColor text = QGuiApplication::palette().color(QPalette::WindowText);
  // Counts pixels of the text colour in the top 60 rows, split at the line. A zero on the right
  // proves that the label does not cross it.
  int left = 0, right = 0;
  for (int yy = 0; yy < 60; ++yy)
    for (int xx = 0; xx < 640; ++xx)
      if (shot.pixelColor(xx, yy).rgb() == text.rgb()) ++(xx < x.x() ? left : right);
  EXPECT_GT(left, 10);
  EXPECT_EQ(right, 0);
  send(QEvent::MouseButtonRelease, {20.4, 30});
}

TEST_F(GuidesTest, EachLineRepaintsOnlyItsOldAndNewStrips) {
  Guide* guide = add_guide(Guide::HORIZONTAL, 20);
  (void)guide;
  // One signal asks for a full redraw, the other names a strip. A moving line may use only the
  // second, so both are counted.
  QSignalSpy whole(canvas.get(), &Canvas::redraw_requested);
  QSignalSpy strips(canvas.get(), &Canvas::overlay_strip_changed);
  send(QEvent::MouseButtonPress, {30, 20});
  // The press may send signals of its own; clearing here leaves those of the move alone.
  whole.clear();
  strips.clear();
  send(QEvent::MouseMove, {30, 25});
  EXPECT_EQ(whole.count(), 0);
  ASSERT_GE(strips.count(), 2);
  // The first strip is where the line was and the last where it went; the label may add strips
  // between them.
  const QRectF old_strip = strips[0][0].toRectF(), new_strip = strips[strips.count() - 1][0].toRectF();
  EXPECT_LE(old_strip.height(), 40) << "the label may join the strip, never the whole canvas";
  send(QEvent::MouseButtonRelease, {30, 25});
  // Mouse guides: one strip left and one entered per line.
  g.show_mouse_guides = true;
  // This first move only places the two lines, so that the next one has old strips to leave. Both
  // coordinates then change after rounding: 3 to 5 and 8 to 10.
  send(QEvent::MouseMove, {3.2, 7.8}, Qt::NoButton);
  whole.clear();
  strips.clear();
  send(QEvent::MouseMove, {5.2, 9.8}, Qt::NoButton);
  EXPECT_EQ(whole.count(), 0);
  EXPECT_EQ(strips.count(), 4);
  for (const auto& s : strips) {
    const QRectF r = s[0].toRectF();
    // A strip is the line itself without thickness, so one of its sides is zero.
    EXPECT_TRUE(r.width() == 0 || r.height() == 0);
  }
  (void)new_strip;
}

TEST_F(GuidesTest, MouseGuidesFollowThePointerInsideTheCanvas) {
  auto lines = canvas->mouse_guide_container->findChildren<MouseGuide*>();
  ASSERT_EQ(lines.size(), 2);
  // findChildren is not relied on for the order, so the lines are told apart by type.
  MouseGuide* vertical = lines[0]->type == MouseGuide::VERTICAL ? lines[0] : lines[1];
  MouseGuide* horizontal = vertical == lines[0] ? lines[1] : lines[0];
  g.show_mouse_guides = true;
  // The pointer is rounded first and then tested: 63.8 becomes 64, which is off the canvas and
  // hides the lines, while 63.6 becomes 63.5 and shows them. From above, -0.2 becomes 0 and is
  // still inside. For hidden lines the expected x and y are placeholders and are not compared.
  struct Case {
    QPointF at;
    bool can_draw, on, shown;
    double x, y;
  } cases[] = {{{3.2, 7.8}, true, true, true, 3.0, 8.0}, {{64, 5}, true, true, false, 0, 0},
               {{63.8, 5}, true, true, false, 0, 0},     {{63.6, -0.2}, true, true, true, 63.5, 0},
               {{10, 10}, false, true, false, 0, 0},     {{10, 10}, true, false, false, 0, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.at.x() << "," << c.at.y());
    g.can_draw = c.can_draw;
    g.show_mouse_guides = c.on;
    QMouseEvent e = mouse(QEvent::MouseMove, Qt::NoButton);
    vertical->input(&e, c.at);
    horizontal->input(&e, c.at);
    EXPECT_EQ(vertical->shown, c.shown);
    EXPECT_EQ(horizontal->shown, c.shown);
    if (c.shown) {
      EXPECT_EQ(vertical->points[0].x(), c.x);
      EXPECT_EQ(vertical->points[1].x(), c.x);
      EXPECT_EQ(horizontal->points[0].y(), c.y);
    }
  }
  g.can_draw = true;
}

TEST_F(GuidesTest, SymmetryAxesClampAndWriteTheirPoints) {
  g.show_x_symmetry_axis = g.show_y_symmetry_axis = true;
  // The names cross over: y_symmetry_axis is the vertical line, and its place is stored in
  // x_symmetry_point. The horizontal line goes with y_symmetry_point.
  SymmetryGuide* vertical = axis(&Project::y_symmetry_axis);
  SymmetryGuide* horizontal = axis(&Project::x_symmetry_axis);
  ASSERT_TRUE(vertical && horizontal);
  EXPECT_DOUBLE_EQ(vertical->points[0].x(), 32);
  // The line is held within 0 and 64, and the stored point is twice the line less one. A drag to
  // 90 stops at 64 and stores 127; 10.4 rounds to 10.5 and stores 20; -5 stops at 0 and stores -1.
  struct Case {
    SymmetryGuide* guide;
    QPointF to;
    double line, point;
  } cases[] = {{vertical, {90, 70}, 64, 127},
               {vertical, {10.4, 70}, 10.5, 20},
               {vertical, {-5, 70}, 0, -1},
               {horizontal, {70, 90}, 64, 127},
               {horizontal, {-9, 4.7}, 4.5, 8}};
  for (const Case& c : cases) {
    const bool is_vertical = c.guide == vertical;
    // The bool factors pick the coordinate across the line, x for the vertical axis and y for the
    // horizontal. The drag must start where the previous case left the line.
    const double at = c.guide->points[0].x() * is_vertical + c.guide->points[0].y() * !is_vertical;
    project->set_has_changed(false);
    // From outside the image: drawn tools may grab it there.
    g.move_guides_on_canvas = true;
    drag(is_vertical ? QPointF(at, -3) : QPointF(-3, at), c.to);
    const double line = is_vertical ? c.guide->points[0].x() : c.guide->points[0].y();
    EXPECT_DOUBLE_EQ(line, c.line) << c.to.x() << "," << c.to.y();
    EXPECT_DOUBLE_EQ(is_vertical ? project->x_symmetry_point : project->y_symmetry_point, c.point);
    EXPECT_TRUE(project->guides.contains(c.guide)) << "never removed, also when released outside";
    EXPECT_TRUE(project->has_changed()) << "the axis points are saved";
  }
  EXPECT_TRUE(project->document_guides.isEmpty()) << "axes are no records";
  // A point set elsewhere is replaced at the next input event while the axis shows.
  project->x_symmetry_point = 3;
  send(QEvent::MouseMove, {1, 1}, Qt::NoButton);
  // The vertical axis was last left at 0, so the 3 gives way to -1.
  EXPECT_DOUBLE_EQ(project->x_symmetry_point, 2 * vertical->points[0].x() - 1);
}

TEST_F(GuidesTest, DiagonalAxesRunAt45DegreesThroughTheirPoints) {
  g.show_xy_symmetry_axis = g.show_x_minus_y_symmetry_axis = true;
  project->xy_symmetry_point = QPointF(10, 20);
  project->x_minus_y_symmetry_point = QPointF(5, 7);
  PropertyEdit edit(*project, QString(), Project::PROJECT_PROPERTIES);
  // Both steps are empty: applying the edit is what makes the axes take up the points written
  // directly above.
  edit.add_step([] {}, [] {});
  edit.apply_without_history();
  for (auto socket : {&Project::diagonal_xy_symmetry_axis, &Project::diagonal_x_minus_y_symmetry_axis}) {
    SymmetryGuide* guide = axis(socket);
    ASSERT_TRUE(guide);
    const QPointF p = socket == &Project::diagonal_xy_symmetry_axis ? project->xy_symmetry_point
                                                                    : project->x_minus_y_symmetry_point;
    const QPointF d = guide->get_direction();
    // Equal run in x and y means 45 degrees, whichever way the line leans.
    EXPECT_NEAR(std::abs(d.x()), std::abs(d.y()), 1e-9);
    // p lies on the line: its cross product with the direction is zero.
    const QPointF v = p - guide->points[0];
    EXPECT_NEAR(v.x() * d.y() - v.y() * d.x(), 0, 1e-6);
  }
  // The derived foot point of the XY axis through (10, 20): n (n . m), n = (1, 1) / sqrt 2.
  send(QEvent::MouseMove, {1, 1}, Qt::NoButton);
  // With m = (10, 20), n . m is 30 / sqrt 2, and multiplying by n again gives 30 / 2 = 15 for both
  // coordinates.
  EXPECT_NEAR(project->xy_symmetry_point.x(), 15, 1e-4);
  EXPECT_NEAR(project->xy_symmetry_point.y(), 15, 1e-4);
}

TEST_F(GuidesTest, ScaleMovesTheAxisLinesAndUndoPutsThemBack) {
  SymmetryGuide* vertical = axis(&Project::y_symmetry_axis);
  SymmetryGuide* horizontal = axis(&Project::x_symmetry_axis);
  ASSERT_TRUE(vertical && horizontal);
  EXPECT_DOUBLE_EQ(vertical->points[0].x(), 32);
  DrawingAlgos::scale_project(128, 128, 0, project.get());
  // The point doubles from 63 to 126 and the line from 32 to 64. Computed from the new point the
  // line would be (126 + 1) / 2 = 63.5, so the two must be scaled separately.
  EXPECT_DOUBLE_EQ(project->x_symmetry_point, 126);
  EXPECT_DOUBLE_EQ(vertical->points[0].x(), 64);
  EXPECT_DOUBLE_EQ(vertical->points[1].x(), 64);
  EXPECT_DOUBLE_EQ(horizontal->points[0].y(), 64);
  EXPECT_EQ(vertical->points[0].y(), -19999) << "only the axis coordinate follows";
  // Another property change after it does not lay the lines anew from the points.
  PropertyEdit edit(*project, QString(), Project::PROJECT_PROPERTIES);
  edit.add_step([] {}, [] {});
  edit.apply_without_history();
  EXPECT_DOUBLE_EQ(vertical->points[0].x(), 64);
  // The empty edit left no history, so a single undo takes back the scaling, both the lines and
  // the point.
  ASSERT_TRUE(project->undo_redo->undo());
  EXPECT_DOUBLE_EQ(vertical->points[0].x(), 32);
  EXPECT_DOUBLE_EQ(horizontal->points[0].y(), 32);
  EXPECT_DOUBLE_EQ(project->x_symmetry_point, 63);
  ASSERT_TRUE(project->undo_redo->redo());
  EXPECT_DOUBLE_EQ(vertical->points[0].x(), 64);
}

TEST_F(GuidesTest, MovedPointsLayTheLinesAndTheVisibleRuleFollowsTheFlags) {
  SymmetryGuide* vertical = axis(&Project::y_symmetry_axis);
  ASSERT_TRUE(vertical);
  // The mirror menu's change: the points move and the lines follow.
  PropertyEdit edit(*project, QString(), Project::PROJECT_PROPERTIES);
  // The point moves inside the step, so the axes are laid after the new value is in place: (20 +
  // 1) / 2 = 10.5.
  edit.add_step([this] { project->x_symmetry_point = 20; }, [] {});
  edit.apply_without_history();
  EXPECT_DOUBLE_EQ(vertical->points[0].x(), 10.5);
  struct Case {
    bool guides, flag, shown;
  } cases[] = {{true, true, true}, {false, true, false}, {true, false, false}, {false, false, false}};
  // Both flags must be on for the axis to show. The visible property has to agree with is_shown in
  // each case.
  for (const Case& c : cases) {
    g.show_guides = c.guides;
    g.show_y_symmetry_axis = c.flag;
    EXPECT_EQ(vertical->is_shown(), c.shown);
    EXPECT_EQ(vertical->property("visible").toBool(), c.shown);
  }
  // Hidden, it takes no input: its point stays.
  g.show_guides = false;
  // An axis on show would overwrite this value at the next input event.
  project->x_symmetry_point = 3;
  send(QEvent::MouseMove, {1, 1}, Qt::NoButton);
  EXPECT_DOUBLE_EQ(project->x_symmetry_point, 3);
}

TEST(CanvasRulerTest, MajorSpacingAndLabels) {
  struct Case {
    double zoom, spacing;
  } cases[] = {{1, 100}, {2, 50},    {1.5, 250},        {3, 50},      {10, 10},    {15, 25},
               {100, 1}, {200, 0.5}, {500, 0.5},        {0.5, 500},   {0.1, 1000}, {0.01, 10000},
               {0, 0},   {-2, 0},    {std::nan(""), 0}, {INFINITY, 0}};
  // Spacing is in canvas pixels, and for the positive finite zooms listed the major ticks end up
  // at least 100 screen pixels apart: 1.5 * 250 = 375, 200 * 0.5 = 100. A zoom that is zero,
  // negative, infinite or not a number gives 0.
  for (const Case& c : cases) EXPECT_DOUBLE_EQ(CanvasRuler::major_spacing(c.zoom), c.spacing) << c.zoom;
  struct Label {
    double value;
    const char* text;
  } labels[] = {{5, "5"},     {0.5, "0.5"}, {-10, "-10"},    {12.54, "12.5"},
                {-0.04, "0"}, {2.96, "3"},  {10000, "10000"}};
  // Labels keep one decimal and drop it when it is zero, so 2.96 reads 3. A small negative value
  // that rounds to zero loses its minus sign.
  for (const Label& l : labels) EXPECT_EQ(CanvasRuler::label_text(l.value), l.text) << l.value;
}

TEST_F(GuidesTest, RulerTicksFollowTheZoomAndReachLeftOfTheCanvas) {
  HorizontalRuler ruler;
  ruler.resize(656, 16);
  ruler.set_view(view.get(), view.get());
  struct Case {
    double zoom;
    double labels_apart;
    QString first_labels;
  } cases[] = {{1, 100, "0 100 200"}, {1.5, 375, "0 250"}};
  for (const Case& c : cases) {
    view->camera()->set_zoom(QPointF(c.zoom, c.zoom));
    // The canvas's left edge at 200 pixels into the view.
    view->camera()->set_offset(QPointF(120 / c.zoom, 32));
    const QList<CanvasRuler::Tick> ticks = ruler.ticks();
    QStringList labels;
    QList<double> at;
    for (const auto& t : ticks) {
      // Kind 0 is a major tick, and only those labels are gathered.
      if (t.kind != 0) continue;
      labels << t.label;
      at << t.at;
    }
    ASSERT_GE(labels.size(), 2) << labels.join(' ').toStdString();
    const int zero = int(labels.indexOf("0"));
    // At zoom 1 the 200 pixels left of the canvas have room for a major tick at -100. At 1.5 the
    // majors are 375 apart, so none is required there.
    ASSERT_GE(zero, c.zoom == 1 ? 1 : 0) << labels.join(' ').toStdString();
    EXPECT_TRUE(labels.mid(zero).join(' ').startsWith(c.first_labels)) << labels.join(' ').toStdString();
    EXPECT_NEAR(at[zero + 1] - at[zero], c.labels_apart, 1e-6);
    EXPECT_NEAR(at[zero], 216, 1e-6) << "the corner square shifts the ticks by 16";
    if (c.zoom == 1) {
      // Eight steps divide a major spacing: 100 / 8 = 12.5.
      EXPECT_NEAR(ticks[1].at - ticks[0].at, 12.5, 1e-9);
      // Left of the canvas: negative labels in the same pattern.
      EXPECT_EQ(labels[zero - 1], "-100");
      int minor = 0, half = 0;
      // The added value is 0 for a major tick, so majors count in neither sum.
      for (const auto& t : ticks) (t.kind == 1 ? half : minor) += t.kind != 0;
      EXPECT_GT(minor, half);
    }
  }
  view->camera()->set_zoom(QPointF(0, 0));
  // The camera may refuse a zoom of 0. Either it kept a positive zoom or the ruler has to return
  // no ticks.
  EXPECT_TRUE(ruler.ticks().isEmpty() || view->camera()->zoom().x() > 0);
}

// The cached strips copied into the repainted rectangles give the pixels the dot-by-dot laying
// gives under the same clip, at fractional offsets and zooms, for regions of strips and the whole
// view, and again when a strip laid earlier is reused.
TEST_F(GuidesTest, MouseGuideStripsPaintTheSamePixelsAsLayingEachDot) {
  auto lines = canvas->mouse_guide_container->findChildren<MouseGuide*>();
  ASSERT_EQ(lines.size(), 2);
  g.show_mouse_guides = true;
  struct Case {
    double zoom;
    QPointF offset;
    QList<QPointF> pointer;
  } cases[] = {{1, {32.3, 32.3}, {{10.2, 20.7}, {11.6, 20.2}, {10.2, 20.7}}},
               {4, {32, 32}, {{0.2, 63.7}, {63.6, 0.1}}},
               {1.37, {20.11, 40.73}, {{5.3, 5.8}, {40.4, 33.3}, {5.3, 5.8}}},
               {500, {10.3, 12.7}, {{10.2, 12.8}, {10.7, 12.3}}},
               {0.31, {3.3, 7.9}, {{1.4, 62.6}}}};
  const QSize size(640, 480);
  for (const Case& c : cases) {
    view->camera()->set_zoom(QPointF(c.zoom, c.zoom));
    view->camera()->set_offset(c.offset);
    const QTransform t = view->camera()->canvas_transform();
    for (const QPointF& at : c.pointer) {
      SCOPED_TRACE(testing::Message() << "zoom " << c.zoom << " at " << at.x() << "," << at.y());
      QMouseEvent e = mouse(QEvent::MouseMove, Qt::NoButton);
      for (MouseGuide* line : lines) line->input(&e, at);
      // Hidden lines would leave both pictures blank and the comparison empty.
      ASSERT_TRUE(lines[0]->shown);
      const QPointF v = t.map(at);
      // The strips a motion repaints (with a changed square), and the whole view.
      QRegion strips = QRegion(QRect(0, int(v.y()) - 5, 640, 11)) + QRegion(QRect(int(v.x()) - 5, 0, 11, 480)) +
                       QRegion(QRect(100, 100, 16, 16)) + QRegion(QRect(0, int(v.y()) + 40, 640, 7));
      for (const QRegion& region : {strips, QRegion(QRect(QPoint(0, 0), size))}) {
        QImage images[2];
        // The first way uses paint with its cached strips, the second paint_direct; background,
        // clip and transform are the same for both.
        for (int way = 0; way < 2; ++way) {
          images[way] = QImage(size, QImage::Format_ARGB32_Premultiplied);
          images[way].fill(QColor(40, 60, 80));
          QPainter painter(&images[way]);
          painter.setClipRegion(region);
          painter.setTransform(t);
          CanvasOverlay::View view_of;
          view_of.project = project.get();
          view_of.scale = c.zoom;
          view_of.canvas_to_view = t;
          view_of.viewport = QRect(QPoint(0, 0), size);
          view_of.view_rect = region.boundingRect();
          // The region is filled in only when it has several rectangles; for the whole view,
          // view_rect alone describes the area.
          if (region.rectCount() > 1) view_of.region = region;
          for (MouseGuide* line : lines) {
            if (way == 0)
              line->paint(painter, view_of);
            else
              line->paint_direct(painter, view_of);
          }
        }
        // Proves that the direct way painted something, so that the equality below does not
        // compare two blank pictures.
        EXPECT_NE(images[1], [&] {
          QImage blank(size, QImage::Format_ARGB32_Premultiplied);
          blank.fill(QColor(40, 60, 80));
          return blank;
        }());
        EXPECT_EQ(images[0], images[1]);
      }
    }
  }
}
