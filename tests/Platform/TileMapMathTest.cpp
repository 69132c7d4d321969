/*
 * Checks the conversions of TileMapMath between pixel positions and cells, and its neighbour
 * lists. For diamonds and hexagons it runs through the layouts and both axes, comparing
 * local_to_map() with map_to_local() and with a separate formula for the cell's shape. Square
 * cells get a few fixed values, and a last test draws the grids for inspection by eye.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFont>
#include <QPainter>
#include <QSet>
#include <QTemporaryDir>
#include <cmath>

#include "Platform/TileMapMath.h"

namespace {

struct Config {
  int shape;
  QSize size;
};

// The region test of the shapes, in the frame where rows are offset (horizontal axis).
double shape_norm(int shape, QSize size, int axis, QPointF d) {
  // With a vertical axis, width and height swap along with x and y, so that one formula serves
  // both directions.
  const double w = axis == TileMapMath::VERTICAL ? size.height() : size.width();
  const double h = axis == TileMapMath::VERTICAL ? size.width() : size.height();
  const double dx = axis == TileMapMath::VERTICAL ? d.y() : d.x();
  const double dy = axis == TileMapMath::VERTICAL ? d.x() : d.y();
  const double u = std::abs(dx) / (w / 2);
  const double v = std::abs(dy) / (h / 2);
  // The result is 1 on the cell's border and less inside. For a 16 x 14 hexagon the tip (0, 7)
  // gives max(0, 1) = 1 and the corner (8, 3.5) gives max(1, 0.5 + 0.5) = 1.
  return shape == TileMapMath::HEXAGON ? std::max(u, v + u / 2) : u + v;
}

// The odd sizes bring in half extents that are not whole pixels, such as 3.5 and 2.5 for 7 x 5.
const QList<Config> kConfigs{{TileMapMath::ISOMETRIC, QSize(16, 8)},
                             {TileMapMath::HEXAGON, QSize(16, 14)},
                             {TileMapMath::ISOMETRIC, QSize(7, 5)},
                             {TileMapMath::HEXAGON, QSize(9, 12)}};

TEST(TileMapMathTest, PixelsLieInTheirCellCentresMapBackNeighboursAreMutual) {
  for (const Config& c : kConfigs) {
    for (int layout = 0; layout <= 5; ++layout) {
      for (int axis = 0; axis <= 1; ++axis) {
        const TileMapMath math(c.size, c.shape, layout, axis);
        const QString where = QString("shape %1 %2x%3 layout %4 axis %5")
                                  .arg(c.shape)
                                  .arg(c.size.width())
                                  .arg(c.size.height())
                                  .arg(layout)
                                  .arg(axis);
        QHash<QPoint, int> area;
        for (int y = -40; y < 40; ++y) {
          for (int x = -40; x < 40; ++x) {
            // Pixel centres are tested. One lying on a border has a norm of 1, which rounding may
            // push slightly higher, hence the 1e-9 allowed below.
            const QPointF p(x + 0.5, y + 0.5);
            const QPoint cell = math.local_to_map(p);
            // The one cell found holds the pixel: no other cell's region is closer.
            EXPECT_LE(shape_norm(c.shape, c.size, axis, p - math.map_to_local(cell)), 1.0 + 1e-9)
                << where.toStdString() << " pixel " << x << "," << y;
            area[cell] += 1;
          }
        }
        // Negative cells are included because rounding towards zero instead of down would show
        // only there.
        for (int b = -3; b <= 3; ++b) {
          for (int a = -3; a <= 3; ++a) {
            const QPoint cell(a, b);
            EXPECT_EQ(math.local_to_map(math.map_to_local(cell)), cell) << where.toStdString();
            const QList<QPoint> around = math.neighbours(cell);
            EXPECT_EQ(around.size(), c.shape == TileMapMath::HEXAGON ? 6 : 4);
            // A set drops duplicates, so equal sizes mean that no neighbour is listed twice.
            EXPECT_EQ(QSet<QPoint>(around.begin(), around.end()).size(), around.size());
            for (const QPoint& n : around) {
              EXPECT_NE(n, cell);
              // Being neighbours must hold both ways, also between offset and unshifted rows.
              EXPECT_TRUE(math.neighbours(n).contains(cell)) << where.toStdString();
            }
          }
        }
        // Cells near the middle have the shape's area (diamond w*h/2, hexagon 3/4 w*h).
        const double expected = c.shape == TileMapMath::HEXAGON ? 0.75 * c.size.width() * c.size.height()
                                                                : 0.5 * c.size.width() * c.size.height();
        // Takes the cell under the middle of the sampled window, far enough from its edges to be
        // counted whole. Pixels only approximate the shape, so the count may be off by a quarter
        // plus 2: a 16 x 14 hexagon expects 168, give or take 44.
        const int got = area.value(math.local_to_map(QPointF(0.5, 0.5)));
        EXPECT_NEAR(got, expected, expected * 0.25 + 2) << where.toStdString();
      }
    }
  }
}

TEST(TileMapMathTest, SquareCellsUseWholeTiles) {
  // Cells are centred on multiples of their size, so cell (0, 0) covers x from -8 up to but not
  // including 8. That puts -8 in column 0 and -8.5 in column -1, and the centre of (2, -1) at (32,
  // -8).
  const TileMapMath math(QSize(16, 8));
  EXPECT_EQ(math.local_to_map(QPointF(-8, -4)), QPoint(0, 0));
  EXPECT_EQ(math.local_to_map(QPointF(-8.5, 3.9)), QPoint(-1, 0));
  EXPECT_EQ(math.map_to_local(QPoint(2, -1)), QPointF(32, -8));
  EXPECT_EQ(math.neighbours(QPoint(0, 0)).size(), 4);
}

// Draws the grids with their coordinates; set KAVLEN_SCREENSHOT_DIR to keep the picture.
TEST(TileMapMathTest, PictureOfIsometricAndHexagonalGrids) {
  // The temporary directory is deleted when the test ends, so the picture outlasts it only with
  // the variable set.
  QTemporaryDir temp;
  const QString env = qEnvironmentVariable("KAVLEN_SCREENSHOT_DIR");
  const QString dir = env.isEmpty() ? temp.path() : env;
  QDir().mkpath(dir);
  const QList<std::pair<Config, int>> grids{
      {{TileMapMath::ISOMETRIC, QSize(64, 32)}, TileMapMath::HORIZONTAL},
      {{TileMapMath::HEXAGON, QSize(56, 64)}, TileMapMath::HORIZONTAL},
      {{TileMapMath::HEXAGON, QSize(64, 56)}, TileMapMath::VERTICAL}};
  // One 320-pixel square for each combination: three grids across, two layouts down.
  QImage picture(3 * 320, 2 * 320, QImage::Format_RGB32);
  picture.fill(Qt::white);
  QPainter painter(&picture);
  QFont font = painter.font();
  font.setPixelSize(9);
  painter.setFont(font);
  for (int g = 0; g < grids.size(); ++g) {
    for (int row = 0; row < 2; ++row) {
      const int layout = row == 0 ? TileMapMath::DIAMOND_DOWN : TileMapMath::STACKED;
      const TileMapMath math(grids[g].first.size, grids[g].first.shape, layout, grids[g].second);
      // Local (0, 0) sits in the middle of the square; drawing 150 pixels each way leaves a margin
      // of 10.
      const QPoint origin(g * 320 + 160, row * 320 + 160);
      for (int y = -150; y < 150; ++y) {
        for (int x = -150; x < 150; ++x) {
          const QPoint cell = math.local_to_map(QPointF(x + 0.5, y + 0.5));
          // All pixels of a cell share a hue. Two adjoining cells may get similar ones, so the
          // black borders are what separates them reliably.
          const uint hue = uint(qHash(cell)) % 360;
          picture.setPixelColor(origin + QPoint(x, y), QColor::fromHsv(int(hue), 60, 245));
          // Borders: a pixel whose right or lower neighbour lies in another cell.
          if (math.local_to_map(QPointF(x + 1.5, y + 0.5)) != cell ||
              math.local_to_map(QPointF(x + 0.5, y + 1.5)) != cell)
            picture.setPixelColor(origin + QPoint(x, y), Qt::black);
        }
      }
      for (int b = -4; b <= 4; ++b) {
        for (int a = -4; a <= 4; ++a) {
          const QPointF centre = math.map_to_local(QPoint(a, b));
          // Skips labels whose centre is near or beyond the edge of the drawn area.
          if (std::abs(centre.x()) > 140 || std::abs(centre.y()) > 140) continue;
          painter.drawText(QRectF(origin + centre - QPointF(20, 6), QSizeF(40, 12)), Qt::AlignCenter,
                           QString("%1,%2").arg(a).arg(b));
        }
      }
    }
  }
  // Painting has to be finished before the image is saved.
  painter.end();
  // Only the saving is checked; whether the grids look right is left to the viewer.
  EXPECT_TRUE(picture.save(QDir(dir).filePath("tile_map_math_grids.png")));
}

}  // namespace
