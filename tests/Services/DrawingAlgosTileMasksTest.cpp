#include <gtest/gtest.h>

#include <QImage>
#include <QStringList>
#include <functional>

#include "Services/Model/DrawingAlgos.h"

namespace {

QImage blank(QSize size) {
  QImage image(size, QImage::Format_Grayscale8);
  image.fill(0);
  return image;
}

// Rows of the mask as text: '#' for 255, '.' for 0, '?' for anything else.
QStringList rows_of(const QImage& mask) {
  QStringList rows;
  for (int y = 0; y < mask.height(); ++y) {
    QString row;
    for (int x = 0; x < mask.width(); ++x) {
      const uchar v = mask.constScanLine(y)[x];
      row += v == 255 ? '#' : (v == 0 ? '.' : '?');
    }
    rows << row;
  }
  return rows;
}

// Rows each holding the inclusive column span [from, to], or none when from > to.
QStringList spans(int width, const QList<QPair<int, int>>& columns) {
  QStringList rows;
  for (const auto& [from, to] : columns) {
    QString row(width, '.');
    for (int x = from; x <= to; ++x) row[x] = '#';
    rows << row;
  }
  return rows;
}

QImage isometric(QSize size, bool gap) {
  QImage mask = blank(size);
  DrawingAlgos::instance().generate_isometric_rectangle(mask, gap);
  return mask;
}

QImage transposed(const QImage& image) {
  QImage out = blank(image.size().transposed());
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) out.scanLine(x)[y] = image.constScanLine(y)[x];
  return out;
}

class DrawingAlgosTileMasks : public ::testing::Test {
 protected:
  void SetUp() override { DrawingAlgos::instance().clear_tile_mask_cache(); }
};

}  // namespace

TEST_F(DrawingAlgosTileMasks, IsometricDiamonds) {
  struct Case {
    QSize size;
    bool gap;
    QStringList rows;
  };
  const Case cases[] = {
      {{16, 8}, false, spans(16, {{6, 9}, {4, 11}, {2, 13}, {0, 15}, {0, 15}, {2, 13}, {4, 11}, {6, 9}})},
      {{7, 5}, false, spans(7, {{3, 3}, {1, 5}, {0, 6}, {1, 5}, {3, 3}})},
      {{7, 5}, true, spans(7, {{1, 0}, {3, 4}, {1, 6}, {1, 6}, {3, 4}})},
  };
  for (const Case& c : cases)
    EXPECT_EQ(rows_of(isometric(c.size, c.gap)), c.rows)
        << c.size.width() << "x" << c.size.height() << " gap " << c.gap;
}

// For W = 2H with H even the gap tile is the full diamond of (W - 4, H - 2) placed at (2, 1).
TEST_F(DrawingAlgosTileMasks, GapTileIsTheSmallerDiamondInside) {
  for (const QSize size : {QSize(32, 16), QSize(8, 4), QSize(16, 8), QSize(64, 32), QSize(100, 50)}) {
    if (size.height() % 2) continue;
    const QImage inner = isometric(size - QSize(4, 2), false);
    QImage expected = blank(size);
    for (int y = 0; y < inner.height(); ++y)
      for (int x = 0; x < inner.width(); ++x) expected.scanLine(y + 1)[x + 2] = inner.constScanLine(y)[x];
    const QImage gap = isometric(size, true);
    EXPECT_EQ(rows_of(gap), rows_of(expected)) << size.width() << "x" << size.height();
  }
  const QStringList rows = rows_of(isometric({32, 16}, true));
  EXPECT_EQ(rows.first(), QString(32, '.'));
  EXPECT_EQ(rows.last(), QString(32, '.'));
}

TEST_F(DrawingAlgosTileMasks, Hexagons) {
  const QStringList pointy = spans(16, {{7, 8},
                                        {5, 10},
                                        {3, 12},
                                        {1, 14},
                                        {0, 15},
                                        {0, 15},
                                        {0, 15},
                                        {0, 15},
                                        {0, 15},
                                        {0, 15},
                                        {0, 15},
                                        {0, 15},
                                        {1, 14},
                                        {3, 12},
                                        {5, 10},
                                        {7, 8}});
  QImage mask = blank({16, 16});
  DrawingAlgos::generate_hexagonal_pointy_top(mask);
  EXPECT_EQ(rows_of(mask), pointy);

  // The flat-top hexagon is the pointy-top one on its side.
  mask = blank({16, 16});
  DrawingAlgos::generate_hexagonal_flat_top(mask);
  EXPECT_EQ(rows_of(transposed(mask)), pointy);

  // Sizes that are not multiples of 4: the lower half comes from its own lines, one row short.
  mask = blank({16, 18});
  DrawingAlgos::generate_hexagonal_pointy_top(mask);
  const QStringList rows = rows_of(mask);
  for (int y = 0; y < 18; ++y) EXPECT_EQ(rows[y] == QString(16, '#'), y >= 4 && y <= 12) << "row " << y;
}

// Painting touches no pixel outside the shape, and sizes of 0 or less are left alone.
TEST_F(DrawingAlgosTileMasks, PaintsOnlyInsideAndIgnoresEmptySizes) {
  const std::function<void(QImage&)> painters[] = {
      [](QImage& m) { DrawingAlgos::instance().generate_isometric_rectangle(m, false); },
      [](QImage& m) { DrawingAlgos::instance().generate_isometric_rectangle(m, true); },
      DrawingAlgos::generate_hexagonal_pointy_top,
      DrawingAlgos::generate_hexagonal_flat_top,
  };
  for (const auto& paint : painters) {
    QImage reference = blank({12, 6});
    paint(reference);
    QImage mask(QSize(12, 6), QImage::Format_Grayscale8);
    mask.fill(7);
    paint(mask);
    QStringList expected = rows_of(reference);
    for (QString& row : expected) row.replace('.', '?');
    EXPECT_EQ(rows_of(mask), expected);
    QImage empty;
    paint(empty);
    EXPECT_TRUE(empty.isNull());
    for (const QSize tiny : {QSize(1, 1), QSize(2, 2), QSize(1, 5), QSize(5, 2)}) {
      QImage small = blank(tiny);
      paint(small);  // must not crash; the shape is the implementer's choice
      EXPECT_EQ(small.size(), tiny);
    }
  }
}

// Full and gap masks of one size are kept side by side: alternating requests are served from the
// cache and give the same masks as fresh computations.
TEST_F(DrawingAlgosTileMasks, CacheSurvivesAlternatingRequests) {
  DrawingAlgos& algos = DrawingAlgos::instance();
  const QStringList full = rows_of(isometric({32, 16}, false));
  const QStringList gap = rows_of(isometric({32, 16}, true));
  const QStringList other = rows_of(isometric({16, 8}, true));
  EXPECT_EQ(algos.cached_tile_mask_count(), 3);
  for (int round = 0; round < 3; ++round) {
    EXPECT_EQ(rows_of(isometric({32, 16}, false)), full);
    EXPECT_EQ(rows_of(isometric({32, 16}, true)), gap);
    EXPECT_EQ(rows_of(isometric({16, 8}, true)), other);
  }
  EXPECT_EQ(algos.cached_tile_mask_count(), 3);
  EXPECT_NE(full, gap);
  algos.clear_tile_mask_cache();
  EXPECT_EQ(rows_of(isometric({32, 16}, true)), gap);
  EXPECT_EQ(algos.cached_tile_mask_count(), 1);
}
