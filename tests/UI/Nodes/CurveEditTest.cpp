/*
 * Drives a CurveEdit by synthetic mouse events, its preset menu and its buttons, then reads the
 * result back from the curve and from the handles. Curve values run from 0 to 1 with y pointing
 * up, while drags are in pixels with y pointing down, so expected slopes are scaled by the size of
 * the drawing area. Handles can be replaced when the editor updates, so the tests look them up
 * again by index and flush pending deletions where they need the new set.
 */
#include <gtest/gtest.h>

#include <QMenu>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>
#include <memory>

#include "EditorsTestSupport.h"
#include "UI/Nodes/CurveEdit.h"
#include "UI/Nodes/CurveEditControlPoint.h"
#include "UI/Nodes/CurveEditTangentPoint.h"

using namespace editors_test;

namespace {

class CurveEditTest : public ::testing::Test {
 protected:
  void SetUp() override {
    edit = std::make_unique<CurveEdit>();
    edit->resize(240, 200);
    edit->show();
    // Lets the show and resize events arrive first, so that update_controls places the handles for
    // the final size.
    QCoreApplication::processEvents();
    edit->update_controls();
  }
  CurveEditControlPoint* point(int i) { return edit->control_points().at(i); }
  QWidget* area() { return edit->drawing_area(); }
  // Drags point handle i by a screen vector.
  void drag_point(int i, QPointF by) {
    // The same handle is used for the whole gesture, so it has to outlive the drag. The grip (2,
    // 2) is kept as an offset in the start position. The release point is mapped back from the
    // global end position, because a handle stopped by its limits no longer sits under the
    // pointer.
    CurveEditControlPoint* h = point(i);
    const QPointF start = h->position() + QPointF(2, 2);
    press(h, QPointF(2, 2));
    drag_to(h, area(), start + by);
    release(h, h->mapFromGlobal(area()->mapToGlobal(start + by)));
  }
  std::unique_ptr<CurveEdit> edit;
};

TEST_F(CurveEditTest, BuildsItsChildrenAndPresetMenu) {
  EXPECT_EQ(edit->presets_button()->text(), "Presets");
  EXPECT_EQ(edit->invert_button()->text(), "Invert");
  ASSERT_EQ(edit->presets_menu()->actions().size(), 7);
  EXPECT_EQ(edit->presets_menu()->actions().at(4)->text(), "Sawtooth");
  EXPECT_GE(edit->minimumHeight(), 150);
  EXPECT_GT(edit->available_size().height(), 100);
  // The drawing area starts at the editor's top-left and takes the spare height.
  EXPECT_EQ(area()->pos(), QPoint(0, 0));
  EXPECT_EQ(area()->width(), 240);
}

TEST_F(CurveEditTest, SawtoothMiddlePointMovesOnlyBetweenItsNeighbours) {
  edit->presets_menu()->actions().at(4)->trigger();
  ASSERT_EQ(edit->curve()->get_point_count(), 3);
  ASSERT_EQ(edit->control_points().size(), 3);
  const QSizeF size = edit->available_size();
  // A thousand pixels overshoots the 240 pixel wide area on either side, so the point ends at its
  // limit: one pixel away from the neighbour. In curve units that is 1 / width, about 0.004 for a
  // width of 240.
  drag_point(1, QPointF(-1000, 0));
  flush_deletes();
  EXPECT_NEAR(point(1)->centre().x(), 1.0, 1e-9);
  EXPECT_NEAR(edit->curve()->get_point_position(1).x(), 1.0 / size.width(), 1e-9);
  drag_point(1, QPointF(1000, 0));
  EXPECT_NEAR(point(1)->centre().x(), size.width() - 1.0, 1e-9);
  // The ends move only vertically, within the area.
  drag_point(0, QPointF(50, -1000));
  // The 50 pixels sideways are ignored for an end point, and the 1000 pixels upwards stop at the
  // value 1.
  EXPECT_DOUBLE_EQ(edit->curve()->get_point_position(0).x(), 0.0);
  EXPECT_NEAR(edit->curve()->get_point_position(0).y(), 1.0, 1e-9);
  EXPECT_EQ(edit->curve()->get_point_count(), 3);
}

TEST_F(CurveEditTest, RightPressRemovesAnyPointButTheFirst) {
  edit->choose_preset(4);
  // The press alone does the removing, with no release needed. On the first point it has no
  // effect, so the count stays at 3.
  press(point(0), QPointF(2, 2), Qt::RightButton);
  EXPECT_EQ(edit->curve()->get_point_count(), 3);
  press(point(2), QPointF(2, 2), Qt::RightButton);
  ASSERT_EQ(edit->curve()->get_point_count(), 2);
  flush_deletes();
  // The point before becomes the last: fixed at its own x, its right handle hidden.
  ASSERT_EQ(edit->control_points().size(), 2);
  // An empty range between the two limits is what pins the point horizontally.
  EXPECT_DOUBLE_EQ(point(1)->min_x(), point(1)->max_x());
  EXPECT_TRUE(point(1)->right_slope()->isHidden());
  EXPECT_FALSE(point(1)->left_slope()->isHidden());
}

TEST_F(CurveEditTest, InvertingLinearFlipsValuesAndTangents) {
  edit->choose_preset(0);
  edit->invert_button()->click();
  const auto c = edit->curve();
  ASSERT_EQ(c->get_point_count(), 2);
  // Each y becomes 1 - y, so (0, 0) and (1, 1) turn into (0, 1) and (1, 0), and the slope 1
  // between them becomes -1. The outer tangents are 0 and stay so.
  EXPECT_EQ(c->get_point_position(0), QPointF(0, 1));
  EXPECT_EQ(c->get_point_position(1), QPointF(1, 0));
  EXPECT_DOUBLE_EQ(c->get_point_right_tangent(0), -1.0);
  EXPECT_DOUBLE_EQ(c->get_point_left_tangent(1), -1.0);
  EXPECT_DOUBLE_EQ(c->get_point_left_tangent(0), 0.0);
  EXPECT_DOUBLE_EQ(c->get_point_right_tangent(1), 0.0);
}

TEST_F(CurveEditTest, HandlesSitOnTheSlopesAndDraggingThemSetsTangents) {
  edit->choose_preset(0);
  const QSizeF size = edit->available_size();
  CurveEditTangentPoint* right = point(0)->right_slope();
  // Slope 1 on screen is the direction (width, -height), 30 px long.
  const QPointF rel = right->relative_position();
  EXPECT_NEAR(std::hypot(rel.x(), rel.y()), 30.0, 1e-9);
  EXPECT_NEAR(rel.y() / rel.x(), -size.height() / size.width(), 1e-9);
  EXPECT_LT(point(1)->left_slope()->relative_position().x(), 0.0);

  // Drag the right handle straight up and right at 45 degrees on screen.
  QSignalSpy spy(edit.get(), &CurveEdit::value_changed);
  // Drag targets are given from here because the handle's relative position is measured from this
  // point: a drag to base itself gives the zero vector.
  const QPointF base = point(0)->position();
  press(right, QPointF(1, 1));
  drag_to(right, area(), base + QPointF(20, -20));
  // tangent = -(sy/h) / (sx/w) = w/h for a 45 degree screen vector
  EXPECT_NEAR(edit->curve()->get_point_right_tangent(0), size.width() / size.height(), 1e-9);
  EXPECT_GE(spy.count(), 1);
  // Pointing left is folded to the right; a zero vector leaves the tangent alone.
  drag_to(right, area(), base + QPointF(-20, 20));
  // (-20, 20) mirrored through the point is (20, -20), the vector of the first drag, so the
  // tangent is unchanged.
  EXPECT_NEAR(edit->curve()->get_point_right_tangent(0), size.width() / size.height(), 1e-9);
  const double before = edit->curve()->get_point_right_tangent(0);
  drag_to(right, area(), base);
  EXPECT_EQ(right->relative_position(), QPointF());
  EXPECT_DOUBLE_EQ(edit->curve()->get_point_right_tangent(0), before);
  release(right, QPointF(0, 0));
}

TEST_F(CurveEditTest, CtrlMirrorsTheOppositeHandleAndDoubleClickAims) {
  edit->choose_preset(2);  // middle point (0.5, 0.5) with slope 3 both sides
  CurveEditControlPoint* mid = point(1);
  CurveEditTangentPoint* right = mid->right_slope();
  const QPointF base = mid->position();
  press(right, QPointF(1, 1));
  drag_to(right, area(), base + QPointF(30, 0), Qt::ControlModifier);
  // A level vector means slope 0. Without Ctrl only the right side would change and the left one
  // would keep its 3.
  EXPECT_NEAR(edit->curve()->get_point_right_tangent(1), 0.0, 1e-9);
  EXPECT_NEAR(edit->curve()->get_point_left_tangent(1), 0.0, 1e-9);
  release(right, QPointF(0, 0));

  edit->update_controls();
  // Looked up again, since the update may have replaced the handle that mid pointed to.
  mid = point(1);
  // The left handle aimed at the previous point (0, 0): the slope of the chord, 1.
  double_click(mid->left_slope(), QPointF(1, 1));
  EXPECT_NEAR(edit->curve()->get_point_left_tangent(1), 1.0, 1e-9);
  // Aiming one handle leaves the opposite one as the drag set it.
  EXPECT_NEAR(edit->curve()->get_point_right_tangent(1), 0.0, 1e-9);
}

TEST_F(CurveEditTest, EveryEditReportsTheCurve) {
  QSignalSpy spy(edit.get(), &CurveEdit::value_changed);
  auto expect_report = [&](const char* what, auto&& action) {
    // Counting from just before each action keeps signals of earlier steps from passing for this
    // one. More than one signal is accepted.
    const qsizetype before = spy.count();
    action();
    EXPECT_GT(spy.count(), before) << what;
  };
  expect_report("preset", [&] { edit->choose_preset(1); });
  expect_report("invert", [&] { edit->invert(); });
  expect_report("drag", [&] { drag_point(1, QPointF(3, 4)); });
  expect_report("add", [&] { double_click(area(), QPointF(200, 20)); });
  EXPECT_EQ(edit->curve()->get_point_count(), 4);
  // The double click took the curve from three points to four, so index 3 is the last point, which
  // may be removed.
  expect_report("remove", [&] { press(point(3), QPointF(2, 2), Qt::RightButton); });
  expect_report("resize", [&] { edit->resize(300, 220); });
}

TEST(CurveEditStaticTest, TextureAndPresetsWithoutAnEditor) {
  auto curve = std::make_shared<Curve>();
  CurveEdit::set_curve_preset(curve, 5);
  EXPECT_EQ(curve->get_point_count(), 5);
  EXPECT_DOUBLE_EQ(curve->get_point_left_tangent(4), -5.0);
  // An unknown preset number leaves the curve as it was, so the five points of preset 5 remain.
  CurveEdit::set_curve_preset(curve, 99);
  EXPECT_EQ(curve->get_point_count(), 5);
  // Without a width the texture is 256 pixels wide; the curve is laid out along a single row.
  EXPECT_EQ(CurveEdit::to_texture(curve)->get_image().size(), QSize(256, 1));
  EXPECT_EQ(CurveEdit::to_texture(curve, 16)->width(), 16);
}

}  // namespace
