#pragma once

#include <QImage>
#include <QList>
#include <QPoint>
#include <QRect>
#include <QSize>

// A project's tile mode: whether the canvas repeats on both axes, one or none, the two lattice
// vectors of the repetition and a mask of the tile's pixels that count.
class Tiles {
 public:
  enum MODE { NONE = 0, BOTH = 1, X_AXIS = 2, Y_AXIS = 3 };

  explicit Tiles(QSize size);

  MODE mode = NONE;
  QPoint x_basis;
  QPoint y_basis;
  QSize tile_size;
  // RGBA8888 of tile_size; a pixel counts when its alpha is 255.
  QImage tile_mask;
  bool has_mask = false;

  // Offsets of the copies around the origin tile (rows -1..1, columns -1..1 on tiled axes),
  // origin excluded.
  QList<QPoint> get_tile_positions() const;
  QRect get_bounding_rect() const;
  QRect get_nearest_tile(QPoint point) const;
  QPoint get_canon_position(QPoint point) const;
  QList<QPoint> get_point_in_tiles(QPoint pixel) const;
  bool has_point(QPoint point) const;
  void reset_mask();
  // The project was resized: follows the size and, without a custom mask, resets the mask so
  // the new area can be drawn on.
  void set_tile_size(QSize size);

 private:
  bool _mask_counts(QPoint in_tile) const;
};
