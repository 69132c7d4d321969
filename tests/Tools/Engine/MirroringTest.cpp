#include <gtest/gtest.h>

#include "Classes/Project.h"
#include "Tools/Engine/Mirroring.h"

namespace {

struct Flags {
  bool h, v, xy, xmy;
};

Mirroring mirroring(Flags f) {
  Mirroring m;
  m.horizontal_mirror = f.h;
  m.vertical_mirror = f.v;
  m.diagonal_xy_mirror = f.xy;
  m.diagonal_x_minus_y_mirror = f.xmy;
  return m;
}

}  // namespace

TEST(MirroringTest, CopiesOfOnePixelInTheirOrder) {
  Project p({}, "p", QSize(64, 64));  // axes at the centre: symmetry points 63, 63 and (32, 32)
  struct Case {
    Flags flags;
    QPoint pos;
    QList<QPoint> want;
  };
  const Case cases[] = {
      {{true, false, false, false}, QPoint(0, 5), {QPoint(63, 5)}},
      {{true, false, false, false}, QPoint(10, 5), {QPoint(53, 5)}},
      {{false, true, false, false}, QPoint(10, 5), {QPoint(10, 58)}},
      {{true, true, false, false}, QPoint(10, 5), {QPoint(53, 5), QPoint(53, 58), QPoint(10, 58)}},
      // Local (x, y) about the centre goes to (-y, -x) and (y, x): pixel (10, 5) is local
      // (-21.5, -26.5).
      {{false, false, true, false}, QPoint(10, 5), {QPoint(58, 53)}},
      {{false, false, false, true}, QPoint(10, 5), {QPoint(5, 10)}},
      // Only the diagonals: each reflection, and the first reflected across the second.
      {{false, false, true, true}, QPoint(10, 5), {QPoint(58, 53), QPoint(53, 58), QPoint(5, 10)}},
      {{true, false, true, true},
       QPoint(10, 5),
       {QPoint(53, 5), QPoint(58, 10), QPoint(5, 53), QPoint(58, 53), QPoint(5, 10)}},
      {{true, true, true, true},
       QPoint(10, 5),
       {QPoint(53, 5), QPoint(53, 58), QPoint(10, 58), QPoint(5, 53), QPoint(58, 10), QPoint(58, 53),
        QPoint(5, 10)}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(mirroring(c.flags).get_mirrored_positions(c.pos, p), c.want)
        << c.flags.h << c.flags.v << c.flags.xy << c.flags.xmy << " at " << c.pos.x() << "," << c.pos.y();
  }
}

TEST(MirroringTest, OffsetAndHalvesOfTheAxes) {
  Project p({}, "p", QSize(5, 4));  // xy point (2.5, 2): a diagonal copy can fall on a half
  // (0, 0) is local (-2, -1.5): reflected (1.5, 2) + centre - 0.5 = (3.5, 3.5), halves away from 0.
  EXPECT_EQ(Mirroring::calculate_mirror_diagonal(QPoint(0, 0), p), QPoint(4, 4));
  // Truncation toward zero for the straight axes, offset added before it.
  p.x_symmetry_point = 4.5;
  EXPECT_EQ(Mirroring::calculate_mirror_horizontal(QPoint(1, 2), p), QPoint(3, 2));
  EXPECT_EQ(Mirroring::calculate_mirror_horizontal(QPoint(6, 2), p), QPoint(-1, 2));
  EXPECT_EQ(Mirroring::calculate_mirror_horizontal(QPoint(1, 2), p, 2), QPoint(5, 2));
}

TEST(MirroringTest, MirrorArrayGivesBothThenEachAxis) {
  Project p({}, "p", QSize(8, 8));  // symmetry points 7, 7
  int operations = 0;
  const auto copies = mirroring({true, true, true, true})
                          .mirror_array({QPoint(0, 0), QPoint(1, 2)}, p, [&](QList<QPoint>& copy) {
                            ++operations;
                            copy.append(QPoint(-1, -1));
                          });
  const QList<QList<QPoint>> want{{QPoint(7, 7), QPoint(6, 5), QPoint(-1, -1)},
                                  {QPoint(7, 0), QPoint(6, 2), QPoint(-1, -1)},
                                  {QPoint(0, 7), QPoint(1, 5), QPoint(-1, -1)}};
  EXPECT_EQ(copies, want);
  EXPECT_EQ(operations, 3);
  EXPECT_TRUE(mirroring({false, false, true, true}).mirror_array({QPoint(1, 1)}, p).isEmpty());
}
