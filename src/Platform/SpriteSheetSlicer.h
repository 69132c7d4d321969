#pragma once

#include <QImage>
#include <QList>
#include <QRect>
#include <QSize>

// Finds the sprites of a sheet: the areas of used pixels (alpha above 0, diagonal neighbours
// joined), then merges what belongs together, and gives one frame size that holds every area.
//
// - merge_dist: two areas whose gap (the empty pixels between them along x or y, whichever is
//   larger) is at most this many pixels become one; 0 merges only touching or overlapping areas.
// - threshold: an area whose longer side is shorter than this many pixels (a stray speck, a
//   detached highlight) joins the nearest other area; with no other area it stays.
//
// Areas come sorted by their top edge, then their left edge. An empty or fully transparent image
// gives no area and an empty frame size.
class SpriteSheetSlicer {
 public:
  struct Result {
    QList<QRect> rects;
    QSize frame_size;
  };

  static Result slice(const QImage& image, int threshold, int merge_dist);

  // The bounding rectangles of the used areas only, in one pass over the pixels (union-find
  // over the runs of used pixels of each row); in no particular order.
  static QList<QRect> used_areas(const QImage& image);

  // The gap between two rectangles: 0 when they touch or overlap.
  static int gap(const QRect& a, const QRect& b);
};
