#pragma once

#include <QImage>
#include <QList>
#include <QPoint>
#include <QPointF>
#include <QRect>
#include <QRectF>
#include <QSize>
#include <QTransform>
#include <QVariantMap>
#include <map>
#include <memory>
#include <tuple>

#include "Platform/Color.h"

class ImageExtended;
class Project;
class UndoSnapshot;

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

  // Ids of resize_image; 0 to 4 are the image container's own filters (ImageOps), in the order of
  // the scale dialog's list, which passes the item's position as the id.
  struct Interpolation {
    enum : int { NEAREST, BILINEAR, CUBIC, TRILINEAR, LANCZOS, SCALE3X, CLEANEDGE, OMNISCALE };
  };

  // True when the colours are equal (within 0.00001 per component) or, with tol above 0, when no
  // component differs by more than tol. The default admits 100 levels of 255 and refuses 101.
  static bool similar_colors(const Color& c1, const Color& c2, float tol = 0.392157f);
  // Scale3x with a tolerance: three times as wide and high; source pixel (x, y) becomes the block
  // of columns 3x..3x+2 and rows 3y..3y+2 whose centre is the pixel itself. Only RGBA8888 (other
  // formats are converted); a null image, or a result wider or higher than 16384, gives null.
  static QImage scale_3x(const QImage& sprite, float tol = 0.196078f);
  // A resized copy. Sizes of 0 or less, above 16384, or an unknown id give a null image. SCALE3X
  // runs the fewest passes whose factor 3^n reaches the enlargement (as many as fit in 16384),
  // then nearest neighbour to the exact size.
  static QImage resize_image(const QImage& image, int width, int height, int interpolation);
  // The same for a cel image: a new ImageExtended with the source's is_indexed, palette and mipmap
  // flag, its indices derived again from the new colours; null when refused as above.
  static std::shared_ptr<ImageExtended> resize_image(const ImageExtended& image, int width, int height,
                                                     int interpolation);

  // --- Rotation and transforms (DrawingAlgosRotate.cpp) ---

  // Ids shared by the rotate dialog and the selection transform. 0 to 3 were GPU programs once;
  // here every one is a CPU kernel, and type_is_shader only tells which parameter contract applies.
  struct RotationAlgorithm {
    enum : int { ROTXEL_SMEAR, CLEANEDGE, OMNISCALE, NNS, NN, ROTXEL, URD };
  };

  static bool type_is_shader(int algorithm);
  // Rotates `image` in place. params may hold "transformation_matrix" (QTransform, identity when
  // absent) and "pivot" (QPointF or QVector2D in pixels, default the size halved, rounded down).
  // For ids 0 to 3 params is rewritten: the matrix without scale, the pivot as fractions of the
  // size; used_rect's size, when not zero, is then the size of the result. Angles in radians.
  static void transform_image_with_algorithm(QImage& image, QVariantMap& params, int algorithm,
                                             const QRect& used_rect = QRect());
  // Applies transform_matrix about pivot (pixels); the image takes the size of the result: the
  // region used_rect of the rendered bounds, or, when used_rect is empty, its visible pixels.
  static void transform_image_with_viewport(QImage& image, const QTransform& transform_matrix,
                                            const QPointF& pivot, int algorithm,
                                            const QRect& used_rect = QRect());
  // Both on a cel image: an indexed image then derives its indices from the new colours.
  static void transform_image_with_algorithm(ImageExtended& image, QVariantMap& params, int algorithm,
                                             const QRect& used_rect = QRect());
  static void transform_image_with_viewport(ImageExtended& image, const QTransform& transform_matrix,
                                            const QPointF& pivot, int algorithm,
                                            const QRect& used_rect = QRect());
  static QRectF get_transformed_bounds(const QSizeF& image_size, const QTransform& transform);
  // Rotation and skew kept; scale and translation dropped.
  static QTransform transform_remove_scale(const QTransform& t);
  // Rotate in place about pivot (pixels); the size stays, what falls outside becomes transparent.
  static void rotxel(QImage& sprite, double angle, const QPointF& pivot);
  static void nn_rotate(QImage& sprite, double angle, const QPointF& pivot);
  static void fake_rotsprite(QImage& sprite, double angle, const QPointF& pivot);

  // The four programs of ids 0 to 3 as CPU kernels. Each renders an out_w x out_h image whose
  // pixel centre c maps to the source point inverse.map(c) (pixel (i, j) of the source covers
  // [i, i + 1) x [j, j + 1)); outside the source is transparent. Straight alpha in and out.
  static QImage clean_edge(const QImage& src, int out_w, int out_h, const QTransform& inverse);
  static QImage omniscale(const QImage& src, int out_w, int out_h, const QTransform& inverse);
  static QImage smear_rotxel(const QImage& src, int out_w, int out_h, const QTransform& inverse);
  static QImage nearest_neighbour(const QImage& src, int out_w, int out_h, const QTransform& inverse);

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

  // Each command changes every pixel cel of `project` (Global's current project when null) as one
  // undo action, recorded through Project's pixel-edit snapshots and refreshed by
  // Global::undo_or_redo. The action names are not translated: the history matches image
  // actions by name; only the notice is. Linked cels share one image, which changes once. Sizes
  // of 0 or less, or above 16384, record nothing. Undo gives back every cel's pixels (and
  // indices), the size, the symmetry points and the selection map; redo applies them again.
  //
  // "Center Frames": the content of each listed frame, all its cels by the same amount, to the
  // middle of the canvas; frames without drawn pixels stay, and the action is recorded anyway.
  static void center(const QList<int>& indices, Project* project = nullptr);
  // "Scale": every cel through resize_image.
  static void scale_project(int width, int height, int interpolation, Project* project = nullptr);
  // "Scale" to the selection's bounding box, or to the union of the drawn pixels of all cels;
  // nothing is recorded without a selection or without any drawn pixel.
  static void crop_to_selection(Project* project = nullptr);
  static void crop_to_content(Project* project = nullptr);
  // "Scale" to width x height with each cel's top-left corner at the offset (negative cuts).
  static void resize_canvas(int width, int height, int offset_x, int offset_y, Project* project = nullptr);
  // Records and performs the size change with the given pixel records (the cel images keyed to
  // their new content, and as they are now): the symmetry points follow the size ratio, the
  // selection map is cut or extended at its top-left corner.
  static void general_do_and_undo_scale(int width, int height, const UndoSnapshot& redo_data,
                                        const UndoSnapshot& undo_data, Project* project = nullptr);

 private:
  DrawingAlgos() = default;

  // --- Tile-shape masks: private state (DrawingAlgosTileMasks.cpp) ---
  // Finished isometric masks by (width, height, is_gap_tile).
  std::map<std::tuple<int, int, bool>, QImage> _tile_mask_cache;
};
