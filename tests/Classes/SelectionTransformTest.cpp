/*
 * Checks the geometry of dragging a selection box: scaling, skewing and rotating by handles,
 * limiting the result, choosing a resize cursor and finding the top-left pixel. The functions take
 * the current transform and the drag, and hand back a new value, so the tests need no fixture.
 * Handle positions are fractions of the box, pivots are in box coordinates, and drags are in
 * canvas coordinates. Canvas y points down, so a positive angle turns from right towards bottom.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "Classes/SelectionTransform.h"

namespace st = SelectionTransform;

namespace {
constexpr double PI = 3.14159265358979323846;

bool finite(const QTransform& t) {
  for (double v : {t.m11(), t.m12(), t.m21(), t.m22(), t.dx(), t.dy()}) {
    if (!std::isfinite(v)) return false;
  }
  return true;
}
}  // namespace

TEST(SelectionTransform, HandleTableAndAnchors) {
  const auto& h = st::handles();
  EXPECT_EQ(h[0].type, st::TransformHandle::PIVOT);
  // The order of the table is part of the contract, since other tests here pick handles by index:
  // 5 is the bottom-right corner and 14 the right skew handle. The anchor is the opposite point of
  // the box, (0, 0) for the corner (1, 1).
  EXPECT_EQ(h[5].pos, QPointF(1, 1));
  EXPECT_EQ(h[5].anchor(), QPointF(0, 0));
  EXPECT_EQ(h[2].anchor(), QPointF(0.5, 1));
  EXPECT_EQ(h[9].type, st::TransformHandle::ROTATE);
  EXPECT_EQ(h[16].type, st::TransformHandle::SKEW);
  EXPECT_EQ(h[16].direction(), QPointF(-1, 0));
}

// Thin extents grow to one pixel; a collapsed, non-finite or oversized transform is refused.
TEST(SelectionTransform, ClampTable) {
  const QSizeF size(10, 10);
  struct Case {
    const char* name;
    QTransform t;
    bool taken;
    QSizeF extent;  // of the result's bounds when taken
  };
  // Thin and collapsed differ: a scale of 0.004 makes 10 pixels 0.04 wide, which can still be
  // widened to 1, but a scale of 0 has no direction left to stretch. The shear maps y to 0 and so
  // has no height. A scale of 2000 gives 20000 pixels, past the limit.
  const Case cases[] = {
      {"identity", QTransform(), true, {10, 10}},
      {"0.04 wide -> 1 px", QTransform(0.004, 0, 0, 1, 0, 0), true, {1, 10}},
      {"0.4 tall -> 1 px", QTransform(1, 0, 0, 0.04, 0, 0), true, {10, 1}},
      {"zero width", QTransform(0, 0, 0, 1, 0, 0), false, {}},
      {"90 degree shear", QTransform(1, 0, 1, 0, 0, 0), false, {}},
      {"NaN", QTransform(std::nan(""), 0, 0, 1, 0, 0), false, {}},
      {"beyond 16384", QTransform(2000, 0, 0, 1, 0, 0), false, {}},
      {"mirrored", QTransform(-1, 0, 0, 1, 10, 0), true, {10, 10}},
  };
  for (const Case& c : cases) {
    const auto out = st::clamp(c.t, size);
    ASSERT_EQ(out.has_value(), c.taken) << c.name;
    if (!out) continue;
    const QRectF b = st::transformed_bounds(size, *out);
    EXPECT_NEAR(b.width(), c.extent.width(), 1e-9) << c.name;
    EXPECT_NEAR(b.height(), c.extent.height(), 1e-9) << c.name;
  }
}

// Dragging the bottom-right handle past its anchor mirrors the box; the anchor stays put.
TEST(SelectionTransform, ScaleDragKeepsTheAnchorAndMirrorsPastIt) {
  const QSizeF size(8, 4);
  const QTransform start = QTransform::fromTranslate(10, 20);
  const auto& br = st::handles()[5];
  struct Case {
    QPointF delta;
    QPointF scale;
  };
  // The box spans (10, 20) to (18, 24). A drag by (-16, -8) puts the corner at (2, 16), so the
  // width goes from 8 to 2 - 10 = -8 and the scale is -1.
  for (const Case& c : {Case{{8, 4}, {2, 2}}, Case{{-16, -8}, {-1, -1}}, Case{{-4, 0}, {0.5, 1}}}) {
    const QTransform t = st::resize_handle(start, size, br, QPointF(18, 24), c.delta);
    EXPECT_NEAR(t.m11(), c.scale.x(), 1e-9);
    EXPECT_NEAR(t.m22(), c.scale.y(), 1e-9);
    EXPECT_EQ(t.map(QPointF(0, 0)), QPointF(10, 20)) << "the top-left anchor moved";
  }
  // Centre and aspect: with both held every handle follows sy (here 2, while x alone gives 1.25).
  const QTransform t = st::resize_handle(start, size, br, QPointF(18, 24), QPointF(2, 4), true, true);
  EXPECT_NEAR(t.m11(), 2, 1e-9);
  EXPECT_NEAR(t.m22(), 2, 1e-9);
  // Now the centre is held instead of the corner: (4, 2) still maps to (10 + 4, 20 + 2).
  EXPECT_EQ(t.map(QPointF(4, 2)), QPointF(14, 22));
}

// The skew direction comes from where the handle lies from the pivot; 135 and 225 shear
// horizontally.
TEST(SelectionTransform, SkewAtTheRangeEnds) {
  const QSizeF size(10, 10);
  const QPointF pivot(5, 5);
  struct Case {
    double degrees;
    bool horizontal;
  };
  for (const Case& c : {Case{0, false}, Case{90, true}, Case{135, true}, Case{180, false}, Case{225, true},
                        Case{270, true}, Case{315, false}}) {
    // A handle at the given angle from the pivot: rotate the box so that the right skew handle
    // (direction 0 degrees) points there.
    const QTransform rot = st::rotate_to(QTransform(), pivot, c.degrees * PI / 180.0);
    // The drag has equal x and y parts, so either shear direction has something to respond to.
    const QTransform t = st::skew_handle(rot, size, pivot, st::handles()[14], QPointF(3, 3));
    ASSERT_TRUE(finite(t));
    // Horizontal shears keep canvas y; vertical ones keep canvas x.
    const QPointF a = rot.map(QPointF(0, 0)), b = t.map(QPointF(0, 0));
    if (c.horizontal)
      EXPECT_NEAR(a.y(), b.y(), 1e-9) << c.degrees;
    else
      EXPECT_NEAR(a.x(), b.x(), 1e-9) << c.degrees;
  }
}

TEST(SelectionTransform, RotationAndShearAboutThePivot) {
  const QTransform start = QTransform::fromTranslate(4, 4);
  const QPointF pivot(2, 2);
  const QTransform r = st::rotate_to(start, pivot, PI / 2);
  EXPECT_NEAR(st::rotation(r), PI / 2, 1e-9);
  EXPECT_NEAR((r.map(pivot) - start.map(pivot)).manhattanLength(), 0, 1e-9) << "the pivot moved";
  const QTransform s = st::shear_to(r, 0.3);
  EXPECT_NEAR(st::skew(s), 0.3, 1e-9);
  EXPECT_NEAR(st::rotation(s), PI / 2, 1e-9);
  EXPECT_NEAR(st::rotate_drag_angle(start, pivot, QPointF(10, 6), QPointF(6, 10), false), PI / 2, 1e-9);
  // The pivot lies at (6, 6) on the canvas. Turning from the right to the top is a quarter turn
  // back, reported as 3 * PI / 2 and not as a negative angle.
  EXPECT_NEAR(st::rotate_drag_angle(start, pivot, QPointF(10, 6), QPointF(6, 2), false), 3 * PI / 2, 1e-9);
  // The raw angle is atan(1 / 4), about 14 degrees; snapping takes it to 22.5, the nearest step.
  EXPECT_NEAR(st::rotate_drag_angle(start, pivot, QPointF(10, 6), QPointF(10, 7), true), PI / 8, 1e-9);
}

TEST(SelectionTransform, CursorSectorsWithTheMirrorSwap) {
  using C = st::ResizeCursor;
  struct Case {
    double deg;
    C plain, mirrored;
  };
  // Sectors are 45 degrees wide and include their lower end: 22.4 is still horizontal, 22.5 is
  // diagonal. They repeat after half a turn, and -45 counts as 315. Mirroring swaps the two
  // diagonals and leaves the straight cursors alone.
  for (const Case& c : {Case{0, C::HORIZONTAL, C::HORIZONTAL}, Case{337.5, C::HORIZONTAL, C::HORIZONTAL},
                        Case{22.4, C::HORIZONTAL, C::HORIZONTAL}, Case{22.5, C::FDIAG, C::BDIAG},
                        Case{90, C::VERTICAL, C::VERTICAL}, Case{135, C::BDIAG, C::FDIAG},
                        Case{202.4, C::HORIZONTAL, C::HORIZONTAL}, Case{225, C::FDIAG, C::BDIAG},
                        Case{-45, C::BDIAG, C::FDIAG}, Case{270, C::VERTICAL, C::VERTICAL}}) {
    EXPECT_EQ(st::resize_cursor(c.deg, false), c.plain) << c.deg;
    EXPECT_EQ(st::resize_cursor(c.deg, true), c.mirrored) << c.deg;
  }
}

TEST(SelectionTransform, TopLeftRoundsUp) {
  EXPECT_EQ(st::transform_top_left(QSizeF(4, 4), QTransform::fromTranslate(2.2, -1.5)), QPoint(3, -1));
  // The mirrored box covers x 6 to 10, so the result comes from its bounds and not from the mapped
  // origin at x 10.
  EXPECT_EQ(st::transform_top_left(QSizeF(4, 4), QTransform(-1, 0, 0, 1, 10, 0)), QPoint(6, 0));
}
