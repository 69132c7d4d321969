#pragma once

#include <QImage>
#include <QList>
#include <QPoint>
#include <QSize>
#include <map>
#include <tuple>

// The service of pixel algorithms. It holds no document state: only its programs and one cache
// of tile-shape masks. Each group of functions below lives in its own DrawingAlgos<Topic>.cpp.
class DrawingAlgos {
 public:
  static DrawingAlgos& instance();

  // --- Layer compositing (DrawingAlgosBlend.cpp) ---

  // --- Ellipses (DrawingAlgosEllipse.cpp) ---

  // Outline of the ellipse inscribed in the rectangle at `pos` of `size` (integer error-term
  // rasteriser: one pixel thick, symmetric for even and odd sizes). Points may repeat. A size below
  // 1 on either axis gives no point.
  static QList<QPoint> get_ellipse_points(QPoint pos, QSize size);
  // The outline of the ellipse of size + (thickness - 1) followed by its interior; points may repeat.
  static QList<QPoint> get_ellipse_points_filled(QPoint pos, QSize size, int thickness = 1);

  // --- Colour similarity, Scale3x and resizing (DrawingAlgosResize.cpp) ---

  // --- Rotation and transforms (DrawingAlgosRotate.cpp) ---

  // --- Tile-shape masks (DrawingAlgosTileMasks.cpp) ---

  // Each paints the shape opaque white (255) into `image`, a Format_Grayscale8 mask of the tile
  // size cleared to 0, and touches no other pixel. Other formats are converted first. Sizes of 0
  // or less leave the image alone. Main thread only (the isometric masks are cached).
  //
  // Full isometric diamond, or with `is_gap_tile` the smaller diamond of every other row of clipped
  // tiles. Tiles 2 pixels wide or high or less have no gap variant: they get the full diamond.
  void generate_isometric_rectangle(QImage& image, bool is_gap_tile);
  // Hexagon with vertices at the top and bottom (horizontal offset axis).
  static void generate_hexagonal_pointy_top(QImage& image);
  // Hexagon with vertices at the left and right (vertical offset axis).
  static void generate_hexagonal_flat_top(QImage& image);
  // The cache keeps full and gap masks side by side, so alternating between them stays cached.
  int cached_tile_mask_count() const;
  void clear_tile_mask_cache();

  // --- Whole-project geometry (DrawingAlgosProject.cpp) ---

 private:
  DrawingAlgos() = default;

  // --- Tile-shape masks: private state (DrawingAlgosTileMasks.cpp) ---
  // Finished isometric masks by (width, height, is_gap_tile).
  std::map<std::tuple<int, int, bool>, QImage> _tile_mask_cache;
};
