/*
 * Checks the selection mask: selecting, inverting, moving, cropping, outlining and wrapped
 * lookups. Masks are drawn and compared as rows of text, so a failure prints a readable picture.
 * Outlines are also compared with a slow reference that searches the whole brush around each
 * pixel, and wrapped lookups with repetitions painted as real images. Random masks come from fixed
 * seeds, so a failing one can be built again. A mask may be larger than the canvas; an offset of
 * zero or less then says where its top-left corner lies on the canvas.
 */
#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <QRandomGenerator>
#include <QStringList>

#include "Classes/SelectionMap.h"

namespace {

// A mask drawn as rows of text: '#' selected, '.' not.
SelectionMap mask_of(const QStringList& rows) {
  // The first row sets the width, so the list must not be empty and the rows should be equally
  // long.
  SelectionMap map(QSize(rows.first().size(), rows.size()));
  for (int y = 0; y < rows.size(); ++y)
    for (int x = 0; x < rows[y].size(); ++x)
      if (rows[y][x] == '#') map.select_pixel({x, y});
  return map;
}

// The reverse of mask_of. Passing false reads plain mask coordinates; the move test passes true
// and an offset to read canvas coordinates instead.
QStringList rows_of(const SelectionMap& map) {
  QStringList rows;
  for (int y = 0; y < map.height(); ++y) {
    QString row;
    for (int x = 0; x < map.width(); ++x) row += map.is_pixel_selected({x, y}, false) ? '#' : '.';
    rows << row;
  }
  return rows;
}

// The same seed gives the same mask. The draw lies in 0 to 99, so 0 percent selects nothing and
// 100 percent selects everything.
SelectionMap random_mask(QSize size, int percent, quint32 seed) {
  QRandomGenerator random(seed);
  SelectionMap map(size);
  for (int y = 0; y < size.height(); ++y)
    for (int x = 0; x < size.width(); ++x)
      if (int(random.bounded(100)) < percent) map.select_pixel({x, y});
  return map;
}

bool in_brush(int dx, int dy, int width, SelectionMap::BrushShape brush) {
  switch (brush) {
    case SelectionMap::DIAMOND:
      return std::abs(dx) + std::abs(dy) <= width;
    case SelectionMap::CIRCLE:
      // The limit is the integer form of a radius of width + 0.5, whose square is width * width +
      // width + 0.25. At width 2 it is 6, so (2, 1) with 5 is inside and (2, 2) with 8 is not.
      return dx * dx + dy * dy <= width * width + width;
    case SelectionMap::SQUARE:
      return std::max(std::abs(dx), std::abs(dy)) <= width;
  }
  return false;
}

// The outline contract by brute force: a pixel is near when a pixel of the other kind (inside the
// mask) lies within the brush.
enum class Op { EXPAND, SHRINK, BORDER };
SelectionMap reference_outline(const SelectionMap& map, int width, SelectionMap::BrushShape brush, Op op) {
  SelectionMap out = map;
  // Expanding looks for selected pixels nearby, shrinking and bordering for unselected ones. The
  // search reads map while the results go into out, so changed pixels do not influence their
  // neighbours.
  const bool feature = op == Op::EXPAND;
  for (int y = 0; y < map.height(); ++y)
    for (int x = 0; x < map.width(); ++x) {
      bool near = false;
      for (int v = std::max(0, y - width); v <= std::min(map.height() - 1, y + width) && !near; ++v)
        for (int u = std::max(0, x - width); u <= std::min(map.width() - 1, x + width) && !near; ++u)
          near = map.is_pixel_selected({u, v}, false) == feature && in_brush(u - x, v - y, width, brush);
      if (op == Op::EXPAND && near) out.select_pixel({x, y});
      if (op == Op::SHRINK && near) out.select_pixel({x, y}, false);
      // An unselected pixel finds itself and counts as near, but it is already unselected in the
      // copy. What remains is the selected pixels with an unselected one within reach.
      if (op == Op::BORDER && !near) out.select_pixel({x, y}, false);
    }
  return out;
}

}  // namespace

TEST(SelectionMap, SelectInvertAndUsedRect) {
  SelectionMap map(QSize(6, 4));
  EXPECT_TRUE(map.is_empty());
  EXPECT_TRUE(map.get_used_rect().isEmpty());
  map.invert();  // an empty mask inverts to everything
  EXPECT_EQ(rows_of(map), QStringList({"######", "######", "######", "######"}));
  map.clear();
  map.select_rect(QRect(1, 1, 3, 2));
  map.select_pixel({2, 2}, false);
  map.select_pixel({9, 9});  // outside: ignored
  // Clipped to the mask: columns -3 to 0 and rows 3 to 11 leave just the pixel (0, 3). That
  // stretches the used rect to columns 0 to 3 and rows 1 to 3.
  map.select_rect(QRect(-3, 3, 4, 9));
  EXPECT_EQ(rows_of(map), QStringList({"......", ".###..", ".#.#..", "#....."}));
  EXPECT_EQ(map.get_used_rect(), QRect(0, 1, 4, 3));
  EXPECT_EQ(map.get_selection_rect({-2, -1}), QRect(-2, 0, 4, 3));
  map.invert();
  EXPECT_EQ(rows_of(map), QStringList({"######", "#...##", "#.#.##", ".#####"}));
  for (int y = 0; y < map.height(); ++y)
    for (int x = 0; x < map.width(); ++x) {
      const uchar v = map.image().constScanLine(y)[x];
      EXPECT_TRUE(v == 0 || v == 255);
    }
  EXPECT_EQ(map.image().format(), QImage::Format_Grayscale8);
}

// Dragged 5 pixels past the left edge: the offset becomes -5, the mask grows by 5 and canvas x 0
// reads the region's sixth column; the cropped copy drops the five columns left of the canvas.
TEST(SelectionMap, MovePastTheLeftEdgeAndCroppedCopy) {
  const QSize canvas(12, 4);
  SelectionMap map = mask_of({"########....", "#####.##....", "#.#.#.#.....", "............"});
  const QStringList region_columns_5_to_7 = {"###", ".##", ".#.", "..."};
  const QPoint offset = map.move_bitmap_values(canvas, {-5, 0});
  EXPECT_EQ(offset, QPoint(-5, 0));
  EXPECT_EQ(map.size(), QSize(17, 4));
  EXPECT_EQ(map.get_selection_rect(offset), QRect(-5, 0, 8, 3));
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 3; ++x)
      EXPECT_EQ(map.is_pixel_selected({x, y}, true, offset), region_columns_5_to_7[y][x] == '#')
          << x << "," << y;
  // Canvas x 12 reads mask column 12 + 5 = 17, one past the last column of the 17 wide mask, and
  // must count as unselected.
  EXPECT_FALSE(map.is_pixel_selected({12, 0}, true, offset));

  const SelectionMap copy = map.return_cropped_copy(offset, canvas);
  EXPECT_EQ(rows_of(copy), QStringList({"###.........", ".##.........", ".#..........", "............"}));
  // Cut and extended from the top-left corner.
  EXPECT_EQ(rows_of(map.return_cropped_copy({0, 0}, {3, 5})),
            QStringList({"###", "###", "#.#", "...", "..."}));
  EXPECT_TRUE(map.return_cropped_copy(offset, {0, 4}).image().isNull());
}

TEST(SelectionMap, MoveBitmapValuesCases) {
  struct Case {
    const char* name;
    QSize mask;
    QRect region;  // mask coordinates
    QPoint offset;
    bool move_offset;
    QSize mask_after;
    QRect region_after;
    QPoint offset_after;
  };
  const QSize canvas(16, 8);
  // The mask grows just enough to hold the region and the canvas: at offset (-2, -3) it becomes 16
  // + 2 by 8 + 3. In "back inside" the region at mask x 7 with offset -5 lies at canvas x 2, so
  // the mask returns to canvas size, the region moves to x 2 and the offset to 0.
  const Case cases[] = {
      {"inside", {16, 8}, {3, 2, 4, 3}, {0, 0}, true, {16, 8}, {3, 2, 4, 3}, {0, 0}},
      {"up and left", {16, 8}, {0, 0, 4, 3}, {-2, -3}, true, {18, 11}, {0, 0, 4, 3}, {-2, -3}},
      {"past the right", {20, 8}, {14, 1, 6, 2}, {0, 0}, true, {20, 8}, {14, 1, 6, 2}, {0, 0}},
      {"back inside", {21, 8}, {7, 0, 4, 2}, {-5, 0}, true, {16, 8}, {2, 0, 4, 2}, {0, 0}},
      {"pasting keeps the offset", {16, 8}, {0, 0, 4, 3}, {-2, 0}, false, {18, 8}, {0, 0, 4, 3}, {-2, 0}},
      {"nothing selected", {20, 9}, {}, {-4, -1}, true, {16, 8}, {}, {0, 0}},
  };
  for (const Case& c : cases) {
    SelectionMap map(c.mask);
    map.select_rect(c.region);
    EXPECT_EQ(map.move_bitmap_values(canvas, c.offset, c.move_offset), c.offset_after) << c.name;
    EXPECT_EQ(map.size(), c.mask_after) << c.name;
    EXPECT_EQ(map.get_used_rect(), c.region_after) << c.name;
  }
}

TEST(SelectionMap, EnsureSelectionFits) {
  struct Case {
    QRect rect;
    QPoint offset;
    QSize size;
  };
  // The new size covers both the 10 by 8 mask and the rect. For (-2, -5, 14, 20) that is x from -2
  // to 12 and y from -5 to 15, hence 14 by 20. Only overhang to the left or top gives an offset;
  // overhang to the right or bottom just adds size.
  const Case cases[] = {
      {{2, 2, 4, 4}, {0, 0}, {10, 8}},   // inside: offset reset, no resize
      {{0, 0, 10, 8}, {0, 0}, {10, 8}},  // exactly the mask
      {{-3, 1, 4, 4}, {-3, 0}, {13, 8}}, {{-2, -5, 14, 20}, {-2, -5}, {14, 20}},
      {{8, 6, 5, 5}, {0, 0}, {13, 11}},
  };
  for (const Case& c : cases) {
    SelectionMap map(QSize(10, 8));
    map.select_rect(QRect(1, 1, 2, 2));
    EXPECT_EQ(map.ensure_selection_fits(c.rect), c.offset);
    EXPECT_EQ(map.size(), c.size);
    EXPECT_EQ(map.get_used_rect(), QRect(1, 1, 2, 2));  // content stays at the top left
  }
}

TEST(SelectionMap, CenterBlitAndResize) {
  SelectionMap map = mask_of({"##.....", "#......", "......."});
  map.center();
  // Odd gaps round down: the 2 by 2 content goes to x (7 - 2) / 2 = 2 and y (3 - 2) / 2 = 0.
  EXPECT_EQ(rows_of(map), QStringList({"..##...", "..#....", "......."}));
  SelectionMap empty(QSize(5, 5));
  empty.center();
  EXPECT_TRUE(empty.is_empty());

  SelectionMap target(QSize(7, 3));
  target.select_all();
  // The target starts fully selected to show that the blit replaces the whole mask: pixels outside
  // the pasted rect end up unselected too.
  target.blit_rect_custom(map, QRect(2, 0, 2, 2), {0, 1});
  EXPECT_EQ(rows_of(target), QStringList({".......", "##.....", "#......"}));

  map.crop_or_extend({5, 4});
  EXPECT_EQ(rows_of(map), QStringList({"..##.", "..#..", ".....", "....."}));
}

TEST(SelectionMap, FrozenSelectionRect) {
  SelectionMap map(QSize(8, 8));
  map.select_rect(QRect(1, 1, 2, 2));
  map.lock_selection_rect({-1, 0}, true);
  map.select_rect(QRect(5, 5, 3, 3));
  // The locked rect is still the first one, (1, 1, 2, 2) moved by the offset, although more has
  // been selected since. Unlocking brings back the rect around both areas.
  EXPECT_EQ(map.get_selection_rect({-1, 0}), QRect(0, 1, 2, 2));
  map.lock_selection_rect({-1, 0}, false);
  EXPECT_EQ(map.get_selection_rect({-1, 0}), QRect(0, 1, 7, 7));
}

TEST(SelectionMap, OutlineShapesOnOnePixel) {
  struct Case {
    SelectionMap::BrushShape brush;
    QStringList rows;
  };
  // At width 2 the circle takes dx * dx + dy * dy up to 6. Two rows from the centre that leaves dx
  // of at most 1, three pixels; one row away dx may be 2, five pixels.
  const Case cases[] = {
      {SelectionMap::DIAMOND, {".......", "...#...", "..###..", ".#####.", "..###..", "...#...", "......."}},
      {SelectionMap::CIRCLE, {".......", "..###..", ".#####.", ".#####.", ".#####.", "..###..", "......."}},
      {SelectionMap::SQUARE, {".......", ".#####.", ".#####.", ".#####.", ".#####.", ".#####.", "......."}},
  };
  for (const Case& c : cases) {
    SelectionMap map(QSize(7, 7));
    map.select_pixel({3, 3});
    map.expand(2, c.brush);
    EXPECT_EQ(rows_of(map), c.rows) << "brush " << c.brush;
    // Shrinking the expanded shape by the same width leaves the one pixel for the symmetric brushes.
    map.shrink(2, c.brush);
    EXPECT_EQ(map.get_used_rect(), QRect(3, 3, 1, 1)) << "brush " << c.brush;
  }
  SelectionMap block(QSize(7, 6));
  block.select_rect(QRect(1, 1, 5, 4));
  // The ring lies inside the old selection: a border removes the 3 by 2 pixels that have no
  // unselected neighbour and never adds any.
  block.border(1, SelectionMap::SQUARE);
  EXPECT_EQ(rows_of(block), QStringList({".......", ".#####.", ".#...#.", ".#...#.", ".#####.", "......."}));
}

// The distance kernels give exactly the brute-force contract for every brush, operation and width.
TEST(SelectionMap, OutlineKernelsMatchBruteForce) {
  const SelectionMap::BrushShape brushes[] = {SelectionMap::DIAMOND, SelectionMap::CIRCLE,
                                              SelectionMap::SQUARE};
  quint32 seed = 1;
  // Sparse, even and nearly full masks: at 3 percent selected pixels are rare and at 97 percent
  // holes are, which leaves long distances for expanding and for shrinking.
  for (const int percent : {3, 50, 97}) {
    for (const SelectionMap::BrushShape brush : brushes) {
      for (const int width : {1, 2, 3, 6}) {
        const SelectionMap source = random_mask({37, 23}, percent, seed++);
        for (const Op op : {Op::EXPAND, Op::SHRINK, Op::BORDER}) {
          SelectionMap map = source;
          if (op == Op::EXPAND) map.expand(width, brush);
          if (op == Op::SHRINK) map.shrink(width, brush);
          if (op == Op::BORDER) map.border(width, brush);
          EXPECT_EQ(rows_of(map), rows_of(reference_outline(source, width, brush, op)))
              << "brush " << brush << " width " << width << " op " << int(op) << " fill " << percent;
        }
      }
    }
  }
}

TEST(SelectionMap, OutlineEdgesOfTheMask) {
  SelectionMap all(QSize(9, 5));
  all.select_all();
  all.shrink(2, SelectionMap::SQUARE);  // the mask's border is not an edge of the selection
  EXPECT_EQ(rows_of(all), QStringList(5, QString(9, '#')));
  // With nothing unselected inside the mask no pixel is near an edge, so the border of a full mask
  // is empty.
  all.border(2, SelectionMap::CIRCLE);
  EXPECT_TRUE(all.is_empty());
  SelectionMap one(QSize(5, 5));
  one.select_pixel({2, 2});
  const SelectionMap before = one;
  for (const int width : {0, -3}) {
    one.expand(width, SelectionMap::SQUARE);
    one.shrink(width, SelectionMap::SQUARE);
    one.border(width, SelectionMap::SQUARE);
  }
  EXPECT_EQ(one, before);
  // A width far past the mask selects everything.
  one.expand(1000000, SelectionMap::CIRCLE);
  // The square of 1000000 does not fit a 32-bit int, so the distance limit must not be computed in
  // one. The reference has that limit itself, which is why the expected rows are written out here.
  EXPECT_EQ(rows_of(one), QStringList(5, QString(5, '#')));
}

TEST(SelectionMap, WrapStrokesOff) {
  SelectionMap map(QSize(8, 8));
  map.select_rect(QRect(2, 2, 3, 3));
  EXPECT_EQ(map.get_point_in_tile_mode({9, -4}, false), QList<QPoint>({{9, -4}}));
  EXPECT_EQ(map.get_canon_position({9, -4}, false, {8, 8}), QPoint(9, -4));
  EXPECT_EQ(map.get_nearest_position({1, 1}, false, {8, 8}), QPoint(0, 0));
}

// The nine repetitions are tested arithmetically; the result equals building each repetition as an
// image of the canvas size and reading the pixel.
TEST(SelectionMap, NearestPositionMatchesImageRepetitions) {
  const QSize canvas(14, 11);
  SelectionMap map = mask_of({"..............", "..............", "...###........", "...#.##.......",
                              "....###.......", "..............", "..............", "..............",
                              "..............", "..............", ".............."});
  const QRect used = map.get_used_rect();
  ASSERT_EQ(used, QRect(3, 2, 4, 3));
  // The steps are the size of the used rect, 4 across and 3 down, not the canvas size. The order
  // matters to the comparison: x runs in the outer loop, y in the inner one.
  EXPECT_EQ(map.get_point_in_tile_mode({5, 5}, true),
            QList<QPoint>({{1, 2}, {1, 5}, {1, 8}, {5, 2}, {5, 5}, {5, 8}, {9, 2}, {9, 5}, {9, 8}}));

  const QImage content = map.image().copy(used);
  // Returns the shift of the repetition that has the pixel selected. The nine copies touch but do
  // not overlap, so at most one can match. Pixels outside the canvas, or in no copy, give a zero
  // shift.
  auto by_images = [&](QPoint pixel) {
    for (const int x : {used.x() - used.width(), used.x(), used.x() + used.width()})
      for (const int y : {used.y() - used.height(), used.y(), used.y() + used.height()}) {
        QImage repetition(canvas, QImage::Format_Grayscale8);
        repetition.fill(0);
        QPainter painter(&repetition);
        painter.drawImage(QPoint(x, y), content);
        painter.end();
        if (!repetition.rect().contains(pixel)) continue;
        if (repetition.pixelColor(pixel).value() > 0) return QPoint(x, y) - used.topLeft();
      }
    return QPoint(0, 0);
  };
  // Counts the pixels with a non-zero shift, so that the loop cannot pass by comparing zeros
  // alone.
  int wrapped = 0;
  for (int y = -2; y < canvas.height() + 2; ++y)
    for (int x = -2; x < canvas.width() + 2; ++x) {
      const QPoint expected = by_images({x, y});
      EXPECT_EQ(map.get_nearest_position({x, y}, true, canvas), expected) << x << "," << y;
      EXPECT_EQ(map.get_canon_position({x, y}, true, canvas), QPoint(x, y) - expected);
      wrapped += expected != QPoint(0, 0);
    }
  EXPECT_GT(wrapped, 0);
  // The copy shifted by 4 covers x 7 to 10. Pixel (7, 3) reads the first column of "#.##" there
  // and is selected, while (8, 3) falls on the gap and gets no shift.
  EXPECT_EQ(map.get_nearest_position({7, 3}, true, canvas), QPoint(4, 0));
  EXPECT_EQ(map.get_nearest_position({8, 3}, true, canvas), QPoint(0, 0));  // the hole repeats too
  EXPECT_EQ(SelectionMap(canvas).get_nearest_position({3, 3}, true, canvas), QPoint(0, 0));
}

TEST(SelectionMap, EmptySizes) {
  // A zero or negative side gives a null image, and each operation has to leave it alone without
  // failing. Only crop_or_extend turns it into a real mask, with nothing selected.
  for (const QSize size : {QSize(0, 5), QSize(5, 0), QSize(-2, -2)}) {
    SelectionMap map(size);
    EXPECT_TRUE(map.image().isNull());
    map.select_all();
    map.invert();
    map.expand(3, SelectionMap::CIRCLE);
    map.border(3, SelectionMap::DIAMOND);
    map.center();
    EXPECT_TRUE(map.is_empty());
    EXPECT_EQ(map.get_nearest_position({0, 0}, true, {4, 4}), QPoint(0, 0));
    map.crop_or_extend({3, 2});
    EXPECT_EQ(map.size(), QSize(3, 2));
    EXPECT_TRUE(map.is_empty());
  }
}

// Masks large enough to be split across threads give the same pixels.
TEST(SelectionMap, LargeMasksSplitAcrossThreads) {
  const SelectionMap source = random_mask({640, 480}, 40, 99);
  const SelectionMap::BrushShape brushes[] = {SelectionMap::DIAMOND, SelectionMap::CIRCLE,
                                              SelectionMap::SQUARE};
  for (const SelectionMap::BrushShape brush : brushes) {
    SelectionMap map = source;
    map.border(2, brush);
    EXPECT_EQ(map, reference_outline(source, 2, brush, Op::BORDER)) << "brush " << brush;
  }
  SelectionMap inverted = source;
  inverted.invert();
  for (int y = 0; y < source.height(); y += 7)
    for (int x = 0; x < source.width(); x += 5)
      ASSERT_NE(inverted.is_pixel_selected({x, y}, false), source.is_pixel_selected({x, y}, false));
}
