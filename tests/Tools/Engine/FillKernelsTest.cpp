/*
 * Checks the pixel routines beneath the fill tools: colour similarity, scanline flood, painting of
 * runs, masked fills and replacement, and image shift. The flood is held against a slower flood
 * kept here as the model, on hand-made, random and maze images. Flood results travel as runs, a
 * row with an inclusive left and right end, which the helpers turn into sets of pixels for
 * comparison or the paint functions turn into colour. Random cases use fixed seeds, so a failure
 * repeats, and stored digests depend on the exact sequence of random draws.
 */
#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QRandomGenerator>
#include <QSet>
#include <vector>

#include "Services/Model/DrawingAlgos.h"
#include "Tools/Engine/FillPrograms.h"
#include "Tools/Engine/FloodFill.h"
#include "Tools/Engine/ImageShift.h"

namespace {

// Rows of characters: '.' transparent, '#' opaque black, 'r' opaque red, 'g' opaque green.
QImage image_from(const QStringList& rows) {
  // The first row sets the width, so the other rows must be at least as long.
  QImage img(int(rows[0].size()), int(rows.size()), QImage::Format_RGBA8888);
  for (int y = 0; y < img.height(); ++y)
    for (int x = 0; x < img.width(); ++x) {
      const QChar c = rows[y][x];
      const QColor q = c == '#'   ? QColor(0, 0, 0)
                       : c == 'r' ? QColor(255, 0, 0)
                       : c == 'g' ? QColor(0, 255, 0)
                                  : QColor(0, 0, 0, 0);
      img.setPixelColor(x, y, q);
    }
  return img;
}

QImage mask_from(const QStringList& rows) {
  QImage m(int(rows[0].size()), int(rows.size()), QImage::Format_Grayscale8);
  // One byte per pixel, 255 inside and 0 outside. Rows are reached through scanLine because they
  // are padded to multiples of 4 bytes: a mask 3 wide takes 4 bytes per row.
  for (int y = 0; y < m.height(); ++y)
    for (int x = 0; x < m.width(); ++x) m.scanLine(y)[x] = rows[y][x] == '#' ? 255 : 0;
  return m;
}

// Both ends of a run belong to it. Runs that overlap would vanish in the set, which is why the
// random test also counts the pixels run by run.
QSet<QPoint> pixels_of(const QList<FloodFill::Run>& runs) {
  QSet<QPoint> out;
  for (const auto& r : runs)
    for (int x = r.left; x <= r.right; ++x) out.insert(QPoint(x, r.y));
  return out;
}

// The segment table with repeated passes, as first described: the behaviour the scanline
// flood must reproduce pixel for pixel.
QSet<QPoint> reference_flood(const QImage& img, QPoint start, float tol, int first, int last,
                             const QImage* drawable) {
  // One flooded stretch of a row. The first entries of the table are one head per row, at index y
  // - first; further stretches of a row are appended and chained through next. The value in next
  // is an index plus first, so next equal to first points to entry 0, always a head and never a
  // chained entry, and marks the end. The ends of -5 keep an unused head from containing any x.
  struct Seg {
    bool flooding = false, todo_above = false, todo_below = false;
    int left = -5, right = -5, y = 0, next = 0;
  };
  std::vector<Seg> segs;
  for (int r = first; r <= last; ++r) {
    Seg s;
    s.y = r;
    s.next = first;
    segs.push_back(s);
  }
  QSet<QPoint> painted;
  const uint8_t* sp = img.constScanLine(start.y()) + 4 * start.x();
  const Color src = Color::from_rgba8(sp[0], sp[1], sp[2], sp[3]);
  // Has no bounds check of its own, so callers test the position first.
  const auto similar = [&](int x, int y) {
    const uint8_t* p = img.constScanLine(y) + 4 * x;
    return DrawingAlgos::similar_colors(Color::from_rgba8(p[0], p[1], p[2], p[3]), src, tol);
  };
  // Reads the mask without a null check and may be called only when there is one. It answers false
  // outside the image, which ends the walks along a row.
  const auto drawn = [&](int x, int y) {
    return x >= 0 && x < img.width() && y >= 0 && y < img.height() && drawable->constScanLine(y)[x] != 0;
  };
  // Floods the stretch around x and returns the next x worth testing. In a row "..#.." with x = 0
  // the walk stops at -1 and 2, the stretch is 0 to 1 and the result is 3, because 2 has just
  // failed.
  const auto line = [&](int x, int y) -> int {
    if (!similar(x, y)) return x + 1;
    // Both walks begin on x itself and stop one pixel too far. If x is similar but masked out,
    // neither moves: the stretch becomes x + 1 to x - 1, which is empty, paints nothing and
    // returns x + 1.
    int w = x, e = x;
    if (drawable) {
      while (drawn(w, y) && similar(w, y)) --w;
      while (drawn(e, y) && similar(e, y)) ++e;
    } else {
      while (w >= 0 && similar(w, y)) --w;
      while (e < img.width() && similar(e, y)) ++e;
    }
    int idx = y - first;
    // The row's head is already in use, so follow the chain to its end and append a new entry
    // there.
    if (segs[idx].flooding) {
      while (segs[idx].next > first) idx = segs[idx].next - first;
      Seg s;
      segs.push_back(s);
      segs[idx].next = int(segs.size()) - 1 + first;
      idx = int(segs.size()) - 1;
    }
    // The reference is taken only now, because appending may move the whole table in memory.
    Seg& s = segs[idx];
    s.flooding = true;
    s.left = w + 1;
    s.right = e - 1;
    s.y = y;
    s.next = first;
    // Rows outside first to last are never asked for, which is how the range limits the flood.
    s.todo_above = y > first;
    s.todo_below = y < last;
    for (int px = s.left; px <= s.right; ++px) painted.insert(QPoint(px, y));
    return s.right + 2;
  };
  // Goes along a neighbouring row under or over a stretch. Parts that are already flooded are
  // jumped, the rest is handed to the line step. The result says whether that step was tried, even
  // if it painted nothing, so the caller may make one pass too many but never one too few.
  const auto check = [&](int left, int right, int y) {
    bool flooded = false;
    while (left <= right) {
      int idx = y - first;
      bool inside = false;
      while (true) {
        const Seg& s = segs[idx];
        if (left >= s.left && left <= s.right) {
          // The pixel just right of a stretch was refused when the stretch was made, so it is
          // jumped as well.
          left = s.right + 2;
          inside = true;
          break;
        }
        if (s.next <= first) break;
        idx = s.next - first;
      }
      if (!inside) {
        left = line(left, y);
        flooded = true;
      }
    }
    return flooded;
  };
  line(start.x(), start.y());
  bool changed = true;
  while (changed) {
    changed = false;
    // Entries appended during this pass wait for the next one. They can only come from a check
    // that reports true, so a next pass is certain.
    const size_t n = segs.size();
    for (size_t i = 0; i < n; ++i) {
      // The flag is cleared before the check, so each stretch looks down once and up once, and the
      // passes come to an end. Entries are addressed by index throughout, since the check may
      // enlarge the table.
      if (segs[i].todo_below) {
        segs[i].todo_below = false;
        if (check(segs[i].left, segs[i].right, segs[i].y + 1)) changed = true;
      }
      if (segs[i].todo_above) {
        segs[i].todo_above = false;
        if (check(segs[i].left, segs[i].right, segs[i].y - 1)) changed = true;
      }
    }
  }
  return painted;
}

uint8_t* px(QImage& img, int x, int y) { return img.scanLine(y) + 4 * x; }

}  // namespace

// The similarity table admits exactly what similar_colors admits, at the edges of tolerance.
TEST(FillKernelsTest, SimilarityMatchesSimilarColors) {
  // 0.003 lies just below one level, 1/255 is about 0.0039, and 0.392157 is about 100/255, so
  // rounding at the limit is put to the test from both sides.
  const float tolerances[] = {0.0f, 0.003f, 1.0f / 255.0f, 0.392157f, 0.5f, 1.0f};
  QRandomGenerator rng(7);
  for (float tol : tolerances) {
    for (int i = 0; i < 2000; ++i) {
      uint8_t a[4], b[4];
      for (int c = 0; c < 4; ++c) {
        a[c] = uint8_t(rng.bounded(256));
        // Mostly near neighbours, so the threshold is crossed often.
        b[c] = uint8_t(
            std::clamp(int(a[c]) + int(rng.bounded(-3 - int(tol * 255), 4 + int(tol * 255))), 0, 255));
      }
      const bool expected = DrawingAlgos::similar_colors(Color::from_rgba8(a[0], a[1], a[2], a[3]),
                                                         Color::from_rgba8(b[0], b[1], b[2], b[3]), tol);
      ASSERT_EQ(FloodFill::Similarity(a, tol).matches(b), expected) << tol;
    }
  }
}

// The scanline flood fills the same pixels as the segment table, on hand-made and random cases,
// with and without a drawable mask and a cut row range.
TEST(FillKernelsTest, FloodMatchesSegmentTable) {
  struct Case {
    QStringList rows;
    QPoint start;
    QStringList drawable;  // empty: none
    int first, last;
  };
  // In the fourth case only rows 1 and 2 take part. From (2, 1) the flood takes 2 to 4 in its row,
  // drops to 0 to 2 and to 4 in the row below, and climbs back to (0, 1) around the hole at (1,
  // 1): eight pixels.
  const QList<Case> cases{
      {{"....", "....", "...."}, {1, 1}, {}, 0, 2},
      // A spiral whose inside is reached only by winding around.
      {{"#######", "......#", ".####.#", ".#..#.#", ".#.##.#", ".#....#", ".######"}, {0, 1}, {}, 0, 6},
      // Black walls split the region; diagonal gaps do not connect.
      {{"..#..", ".#...", "#....", "....."}, {0, 0}, {}, 0, 3},
      // A mask with holes and the rows cut.
      {{".....", ".....", ".....", "....."}, {2, 1}, {"####.", "#.###", "###.#", "#####"}, 1, 2},
      // A start pixel of another colour than its neighbours.
      {{"rrr", "r.r", "rrr"}, {1, 1}, {}, 0, 2},
  };
  for (const Case& c : cases) {
    const QImage img = image_from(c.rows);
    const QImage mask = c.drawable.isEmpty() ? QImage() : mask_from(c.drawable);
    // No mask is passed as a null pointer. A pointer to an empty image would be a mask of the
    // wrong size, which the flood refuses.
    const QImage* m = mask.isNull() ? nullptr : &mask;
    const uint8_t* s = img.constScanLine(c.start.y()) + 4 * c.start.x();
    const auto runs = FloodFill::flood(img, c.start, FloodFill::Similarity(s, 0.0f), c.first, c.last, m);
    EXPECT_EQ(pixels_of(runs), reference_flood(img, c.start, 0.0f, c.first, c.last, m))
        << c.rows.join('|').toStdString();
  }
  QRandomGenerator rng(11);
  for (int i = 0; i < 300; ++i) {
    const int w = 1 + int(rng.bounded(12)), h = 1 + int(rng.bounded(12));
    QImage img(w, h, QImage::Format_RGBA8888);
    QImage mask(w, h, QImage::Format_Grayscale8);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        const int v = int(rng.bounded(3)) * 3;  // levels 0, 3, 6: the tolerance joins some
        uint8_t* p = px(img, x, y);
        p[0] = uint8_t(v);
        p[1] = p[2] = 0;
        p[3] = 255;
        mask.scanLine(y)[x] = rng.bounded(5) ? 255 : 0;
      }
    const QPoint start(int(rng.bounded(w)), int(rng.bounded(h)));
    const bool with_mask = i % 2 == 1;
    // The rows are drawn around the start: first from 0 to its row, last from its row to the
    // bottom, so the start is always within the range.
    const int first = with_mask ? int(rng.bounded(start.y() + 1)) : 0;
    const int last = with_mask ? start.y() + int(rng.bounded(h - start.y())) : h - 1;
    // About one mask pixel in five is closed; the start is opened so that the flood has a place to
    // begin.
    if (with_mask) mask.scanLine(start.y())[start.x()] = 255;
    // Goes through 0, 3 and 6 levels. From a start of level 0 that admits 0 alone, then 0 and 3,
    // then all three.
    const float tol = (i % 3) * 3.0f / 255.0f;
    const uint8_t* s = img.constScanLine(start.y()) + 4 * start.x();
    const QImage* m = with_mask ? &mask : nullptr;
    const auto runs = FloodFill::flood(img, start, FloodFill::Similarity(s, tol), first, last, m);
    ASSERT_EQ(pixels_of(runs), reference_flood(img, start, tol, first, last, m)) << i;
    // Every pixel belongs to one run only.
    int count = 0;
    for (const auto& r : runs) count += r.right - r.left + 1;
    ASSERT_EQ(count, pixels_of(runs).size());
  }
  // Wide, mostly uniform rows: long stretches of the source colour broken by near and far
  // colours, so the word-wise skipping meets its ends at every offset.
  for (int i = 0; i < 200; ++i) {
    const int w = 1 + int(rng.bounded(40)), h = 1 + int(rng.bounded(6));
    QImage img(w, h, QImage::Format_RGBA8888);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        // About nine pixels in ten have the main colour, which makes long even stretches; one in
        // twenty is 3 levels off and one in twenty is 6.
        const int roll = int(rng.bounded(20));
        uint8_t* p = px(img, x, y);
        p[0] = uint8_t(roll == 0 ? 6 : roll == 1 ? 3 : 0);
        p[1] = p[2] = 0;
        p[3] = 255;
      }
    const QPoint start(int(rng.bounded(w)), int(rng.bounded(h)));
    const float tol = (i % 2) * 3.0f / 255.0f;
    const uint8_t* s = img.constScanLine(start.y()) + 4 * start.x();
    const auto runs = FloodFill::flood(img, start, FloodFill::Similarity(s, tol), 0, h - 1);
    ASSERT_EQ(pixels_of(runs), reference_flood(img, start, tol, 0, h - 1, nullptr)) << "wide " << i;
  }
}

// Mazes and wide walled rows: corridors of the source colour between walls of a few colours, some of
// them within the tolerance, so every way of passing over a wall meets its ends at every offset.
// The flood and its painting are those of the segment table, and the painted cel is as it always was.
TEST(FillKernelsTest, FloodOfMazesAndWallsMatchesSegmentTable) {
  // Even rows are white corridors and odd rows are walls. The same seed gives the same maze, so
  // two cases can share one with different tolerances.
  const auto maze = [](int w, int h, quint32 seed) {
    QImage img(w, h, QImage::Format_RGBA8888);
    img.fill(Qt::white);
    QRandomGenerator rng(seed);
    for (int y = 1; y < h; y += 2) {
      auto* row = reinterpret_cast<uint32_t*>(img.scanLine(y));
      for (int x = 0; x < w; ++x) {
        const int roll = int(rng.bounded(16));
        // Mostly black walls; a few near-white pixels (inside the tolerance) and far ones.
        row[x] = roll == 0 ? 0xfffdfdfdu : roll == 1 ? 0xff0000ffu : 0xff000000u;
      }
      // Opens each wall at one end, by turns right and left: y = 1 opens at w - 1, y = 3 at 0. The
      // flood has to run the full length of every corridor to get on.
      row[(y / 2) % 2 ? 0 : w - 1] = 0xffffffffu;
    }
    return img;
  };
  struct Case {
    QImage image;
    QPoint start;
    float tolerance;
    const char* painted;  // digest of the painted cel
  };
  QRandomGenerator rng(5);
  QImage noisy(203, 37, QImage::Format_RGBA8888);
  for (int y = 0; y < noisy.height(); ++y)
    for (int x = 0; x < noisy.width(); ++x) {
      // Each third row, from row 1, is broken up: half its pixels are 3 or 9 levels off. In the
      // other rows it is one in twenty. Changing the number or order of these draws changes the
      // image and with it the digests.
      const int roll = int(rng.bounded(y % 3 == 1 ? 4 : 40));
      px(noisy, x, y)[0] = uint8_t(roll == 0 ? 9 : roll == 1 ? 3 : 0);
      px(noisy, x, y)[1] = px(noisy, x, y)[2] = 0;
      px(noisy, x, y)[3] = 255;
    }
  const Case cases[] = {
      {maze(64, 64, 1), {0, 0}, 0.0f, "a27dba0954d898255e385318f0430be4d8df3734"},     {maze(64, 64, 1), {0, 0}, 3.0f / 255.0f, "be6261d8f3eb1152eed2e109ffe826557388d394"},
      {maze(131, 71, 2), {7, 4}, 0.0f, "ee679bcca3b9e4d06558e1ad296f8d93a99dfc09"},    {maze(131, 71, 2), {130, 70}, 3.0f / 255.0f, "5c82361e64eefdf1f2c7f0691ef30c328fabc572"},
      {noisy, {0, 0}, 0.0f, "0385a2ab1603c007c88e4e769a2f71681a2369be"},               {noisy, {100, 18}, 3.0f / 255.0f, "bcf979df750ca147c192e486b88b64c7ce187001"},
      {noisy, {202, 36}, 9.0f / 255.0f, "bd345667e196c2b09129938f3b5fd67ea0a12b28"},
  };
  for (const Case& c : cases) {
    const uint8_t* s = c.image.constScanLine(c.start.y()) + 4 * c.start.x();
    const auto runs =
        FloodFill::flood(c.image, c.start, FloodFill::Similarity(s, c.tolerance), 0, c.image.height() - 1);
    const QString what = QString("%1x%2 at %3,%4 tolerance %5")
                             .arg(c.image.width())
                             .arg(c.image.height())
                             .arg(c.start.x())
                             .arg(c.start.y())
                             .arg(c.tolerance);
    EXPECT_EQ(pixels_of(runs),
              reference_flood(c.image, c.start, c.tolerance, 0, c.image.height() - 1, nullptr))
        << what.toStdString();
    // The copy shares its pixels until the paint writes to it, so the case's own image stays as it
    // was.
    QImage painted = c.image;
    FloodFill::paint_color(painted, runs, Color(1, 0, 0, 1));
    // The digest runs over the whole buffer. With 4 bytes per pixel the rows have no padding, so
    // no undefined bytes get into it.
    EXPECT_EQ(QCryptographicHash::hash(QByteArrayView(painted.constBits(), painted.sizeInBytes()),
                                       QCryptographicHash::Sha1)
                  .toHex()
                  .toStdString(),
              std::string(c.painted))
        << what.toStdString();
  }
}

TEST(FillKernelsTest, FloodRefusesBadInput) {
  const QImage img = image_from({"...", "..."});
  const uint8_t clear[4] = {0, 0, 0, 0};
  const FloodFill::Similarity sim(clear, 0.0f);
  const QImage small_mask = mask_from({"##"});
  struct Case {
    QPoint start;
    int first, last;
    const QImage* mask;
  };
  // In turn: left of the image, x equal to the width, a start row outside the rows allowed, and a
  // 2 x 1 mask for a 3 x 2 image. Each gives an empty list.
  for (const Case& c : {Case{{-1, 0}, 0, 1, nullptr}, Case{{3, 0}, 0, 1, nullptr},
                        Case{{0, 1}, 0, 0, nullptr}, Case{{0, 0}, 0, 1, &small_mask}}) {
    EXPECT_TRUE(FloodFill::flood(img, c.start, sim, c.first, c.last, c.mask).isEmpty());
  }
  // Rows past the image are cut to it.
  EXPECT_EQ(pixels_of(FloodFill::flood(img, {0, 0}, sim, -10, 50)).size(), 6);
}

TEST(FillKernelsTest, PatternOffsets) {
  // A 4 x 1 pattern of distinct reds; offset (1, 0) starts each row one pixel further along.
  QImage pattern(4, 2, QImage::Format_RGBA8888);
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 4; ++x) pattern.setPixelColor(x, y, QColor(x * 10, y * 100, 0));
  struct Case {
    QPoint offset;
    QPoint at;
    QColor expected;
  };
  // Red tells the pattern's column and green its row. The column is (x + offset x) % 4 and the row
  // (y + offset y) % 2: offset (3, 1) at (2, 0) gives column 5 % 4 = 1 and row 1, so red 10 and
  // green 100.
  const QList<Case> cases{{{0, 0}, {0, 0}, QColor(0, 0, 0)},   {{1, 0}, {0, 0}, QColor(10, 0, 0)},
                          {{1, 0}, {3, 1}, QColor(0, 100, 0)}, {{3, 1}, {2, 0}, QColor(10, 100, 0)},
                          {{0, 0}, {5, 2}, QColor(10, 0, 0)},  {{2, 1}, {4, 3}, QColor(20, 0, 0)}};
  for (const Case& c : cases) {
    QImage a(6, 4, QImage::Format_RGBA8888);
    a.fill(0);
    QImage b = a;
    // The run covers its row from 0 to 5, the full width of 6. The second image gets the same
    // pattern through the fill over the whole image, where an empty mask means no limit, and both
    // must agree at the tested pixel.
    FloodFill::paint_pattern(a, {{c.at.y(), 0, 5}}, pattern, c.offset);
    EXPECT_EQ(a.pixelColor(c.at), c.expected) << c.offset.x() << "," << c.offset.y();
    FillPrograms::pattern_fill(b, QImage(), pattern, c.offset);
    EXPECT_EQ(b.pixelColor(c.at), c.expected);
  }
}

TEST(FillKernelsTest, ColorReplaceInsideSelection) {
  QImage img = image_from({"rr#", "r.r", "rrg"});
  // A red one level off still counts with a tolerance of 1 level.
  px(img, 1, 0)[0] = 254;
  const QImage sel = mask_from({"###", "###", "#.."});
  FillPrograms::color_replace(img, sel, Color(1, 0, 0, 1), Color(0, 0, 1, 1), 1.0f / 255.0f);
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 3; ++x) {
      // The string is the expected image, three letters per row. In the last row only x = 0 is
      // selected, so the red at x = 1 stays. The pixel set to 254 is among the replaced ones, so
      // comparing the rest with a fresh image is sound.
      const bool blue = QString("bb#b.bbrg")[y * 3 + x] == 'b';
      if (blue) {
        EXPECT_EQ(img.pixelColor(x, y), QColor(0, 0, 255)) << x << "," << y;
      } else {
        EXPECT_EQ(img.pixelColor(x, y), image_from({"rr#", "r.r", "rrg"}).pixelColor(x, y)) << x << "," << y;
      }
    }
  // With a pattern, the replaced pixels take the pattern's.
  QImage img2 = image_from({"rr", "#r"});
  QImage pattern(2, 1, QImage::Format_RGBA8888);
  pattern.setPixelColor(0, 0, QColor(1, 2, 3));
  pattern.setPixelColor(1, 0, QColor(4, 5, 6));
  // Offset (1, 0) swaps the columns of a pattern 2 wide: x = 0 takes (4, 5, 6) and x = 1 takes (1,
  // 2, 3). The blue passed along is not used once a pattern is given.
  FillPrograms::color_replace(img2, QImage(), Color(1, 0, 0, 1), Color(0, 0, 1, 1), 0.0f, pattern,
                              QPoint(1, 0));
  EXPECT_EQ(img2.pixelColor(0, 0), QColor(4, 5, 6));
  EXPECT_EQ(img2.pixelColor(1, 0), QColor(1, 2, 3));
  EXPECT_EQ(img2.pixelColor(0, 1), QColor(0, 0, 0));
  EXPECT_EQ(img2.pixelColor(1, 1), QColor(1, 2, 3));
}

TEST(FillKernelsTest, ColorFillThroughMask) {
  QImage img = image_from({"...", "..."});
  FillPrograms::color_fill(img, mask_from({"#.#", ".#."}), Color(0, 1, 0, 1));
  for (int i = 0; i < 6; ++i) {
    // The two mask rows written one after the other: i = 4 is x = 1, y = 1, which is open.
    const bool on = QString("#.#.#.")[i] == '#';
    EXPECT_EQ(img.pixelColor(i % 3, i / 3).alpha(), on ? 255 : 0) << i;
  }
  // A mask of another size is refused rather than read past its end.
  QImage other = image_from({"...", "..."});
  FillPrograms::color_fill(other, mask_from({"#"}), Color(0, 1, 0, 1));
  EXPECT_EQ(other.pixelColor(0, 0).alpha(), 0);
}

TEST(FillKernelsTest, ShiftLosesWhatLeavesAndClearsWhatOpens) {
  struct Case {
    QPoint d;
    QPoint from, to;  // a pixel and where it lands
  };
  for (const Case& c :
       {Case{{3, -2}, {0, 2}, {3, 0}}, Case{{-1, 1}, {4, 0}, {3, 1}}, Case{{0, 0}, {2, 2}, {2, 2}}}) {
    QImage img(5, 4, QImage::Format_RGBA8888);
    // The constant blue of 7 and full alpha keep even the pixel at (0, 0) apart from a cleared
    // one.
    for (int y = 0; y < 4; ++y)
      for (int x = 0; x < 5; ++x) img.setPixelColor(x, y, QColor(x * 40, y * 40, 7));
    const QImage before = img;
    ImageShift::shift(img, c.d);
    EXPECT_EQ(img.pixelColor(c.to), before.pixelColor(c.from));
    for (int y = 0; y < 4; ++y)
      for (int x = 0; x < 5; ++x) {
        // Looks back from the target: with a shift of (3, -2), (3, 0) comes from (0, 2), while (0,
        // 0) would come from (-3, 2) and must be clear. A shift of (0, 0) makes each pixel its own
        // source.
        const QPoint src = QPoint(x, y) - c.d;
        const bool inside = src.x() >= 0 && src.y() >= 0 && src.x() < 5 && src.y() < 4;
        EXPECT_EQ(img.pixelColor(x, y), inside ? before.pixelColor(src) : QColor(0, 0, 0, 0))
            << x << "," << y;
      }
  }
  // Index images shift the same way.
  QImage idx(3, 1, QImage::Format_Grayscale8);
  idx.scanLine(0)[0] = 5;
  idx.scanLine(0)[1] = 6;
  idx.scanLine(0)[2] = 7;
  // One byte per pixel here: 5, 6, 7 becomes 0, 5, 6. The 7 leaves on the right and the opened
  // place is set to 0.
  ImageShift::shift(idx, {1, 0});
  EXPECT_EQ(idx.constScanLine(0)[0], 0);
  EXPECT_EQ(idx.constScanLine(0)[1], 5);
  EXPECT_EQ(idx.constScanLine(0)[2], 6);
}
