#pragma once

#include <QByteArray>
#include <QHash>
#include <QImage>
#include <QList>
#include <QObject>
#include <QPoint>
#include <QPointF>
#include <QRect>
#include <QRectF>
#include <QSet>
#include <QSize>
#include <QString>
#include <QTransform>
#include <QVariantMap>
#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <tuple>

#include "Platform/Color.h"

class BaseCel;
class BaseLayer;
class Frame;
class GpuContext;
class GroupLayer;
class ImageExtended;
class LayerEffect;
class Project;
class ShaderImageEffect;
class UndoSnapshot;

// The service of pixel algorithms. It holds no document state: only its programs and one cache
// of tile-shape masks. Each group of functions below lives in its own DrawingAlgos<Topic>.cpp.
class QThreadPool;

class DrawingAlgos {
 public:
  static DrawingAlgos& instance();

  // --- Layer compositing (DrawingAlgosBlend.cpp) ---
  //
  // One CPU compositor serves every caller (canvas, previews, groups, merge, export, command
  // line), so a frame looks the same everywhere. It keeps the contract of the blend pass: slices
  // in drawing order (slice 0 at the bottom) and one metadata column per slice. The formulas of
  // the modes are in Services/Model/BlendModes.h. The pixels are computed by rows on the thread pool.
  // Different frames of one project may be composited at the same time from several threads
  // while nobody edits the project, as long as can_blend_frames_concurrently says so: a blend
  // reads the document only, and the group caches are behind a lock. Layer effects run on the
  // GPU context of the main thread, so a project that would run an effect pass is main thread only.

  // Not used by the program; kept for extensions.
  enum GradientDirection { TOP, BOTTOM, LEFT, RIGHT };

  // Row 3 of a metadata column. Clipping and "blended by a group ancestor" are kept apart so that
  // a clipping mask inside a blending group still clips.
  static constexpr double CLIPPING_MARKER = 1.0;
  static constexpr double ANCESTOR_MARKER = 0.2;
  static constexpr double CLIPPING_AND_ANCESTOR_MARKER = 0.6;

  // How one slice takes part in a blend: one metadata column, decoded.
  struct SliceBlend {
    int blend_mode = 0;  // BaseLayer::BlendModes; PASS_THROUGH draws as NORMAL
    double opacity = 1.0;
    // Move-preview shift in pixels: the slice is drawn moved by it.
    QPoint offset;
    // Shows only where its base has alpha: the nearest slice below that is neither a clipping
    // mask nor a PASS_THROUGH group and lies at the same level (same blended_by_ancestor). A
    // clipping mask without a base shows nothing.
    bool clipping_mask = false;
    bool blended_by_ancestor = false;
    bool operator==(const SliceBlend&) const = default;
  };

  // Composites `frame` of `project` (default: the current one) and blends the result over
  // `image` with its top-left corner at `origin`; what falls outside `image` is cut off. Drawing
  // order: layer index plus the cel's z-index (ties: smaller z-index first). Layers blended by a
  // group ancestor reach the frame through the group, except with only_selected_cels or
  // only_selected_layers, where a selected child is drawn itself unless a blending ancestor of
  // it is drawn too. Layer effects are applied (where OpenGL is available).
  static void blend_layers(QImage& image, const Frame* frame, QPoint origin = QPoint(0, 0),
                           Project* project = nullptr, bool only_selected_cels = false,
                           bool only_selected_layers = false);
  // The listed layers of one frame composited alone into a new project-sized RGBA image, with the
  // same group, clipping and effect rules as blend_layers (a listed blending group draws its
  // children itself). hidden_as_shown: hidden layers take part with their own opacity.
  static QImage blend_layer_list(Project* project, int frame_index, const QList<int>& layers,
                                 bool hidden_as_shown);
  // Writes rows 0, 1 and 3 of column `index` of a metadata image (4 rows, one column per slice):
  // row 0 blend mode / 255, row 1 the final opacity (0 when hidden in the hierarchy or not
  // included), row 3 the markers above. Grayscale8 images take 8-bit values (the mode number
  // itself, negative modes as 0); RGBA32FPx4 images take the values in red.
  static void set_layer_metadata_image(const BaseLayer& layer, const BaseCel& cel, QImage& image, int index,
                                       bool include = true);
  // A metadata image for `count` slices, all zero: Grayscale8, or RGBA32FPx4 with `with_offsets`
  // (which can hold row 2, the move-preview shift, in red and green).
  static QImage new_layer_metadata_image(int count, bool with_offsets = false);
  // Writes row 2 of column `index`: |offset| / image size per axis (RGBA32FPx4 images only).
  static void set_layer_metadata_offset(QImage& image, int index, QPoint offset, QSize image_size);
  // Decodes every column; the signs of the offsets come from the two origin flags.
  static QList<SliceBlend> read_layer_metadata_image(const QImage& metadata, QSize image_size,
                                                     bool origin_x_positive, bool origin_y_positive);
  // The column values that set_layer_metadata_image writes, exactly.
  static SliceBlend layer_slice_blend(const BaseLayer& layer, const BaseCel& cel, bool include = true);
  // Blends one cel over `image` at `origin` with its layer's mode and final opacity (and its
  // effects), as one more layer on top: the pixels of `image` are the backdrop that the mode
  // mixes with, so the result is blend_layers' over the merged layers below. The visibility of
  // the layer is the caller's business.
  static void blend_layers_headless(QImage& image, Project* project, BaseLayer* layer, BaseCel* cel,
                                    QPoint origin);

  // False when compositing a frame of `project` could run a layer effect pass (an enabled effect
  // on a layer with effects enabled): such frames are composited on the main thread.
  static bool can_blend_frames_concurrently(const Project& project);

  // The kernel. Slices may be null (transparent) or of any size: pixels outside a slice are
  // transparent. Non-RGBA8888 slices are converted first.
  // Returns the composite of `size` (transparent where nothing is drawn).
  static QImage blend_slices(const QList<QImage>& slices, const QList<SliceBlend>& blends, QSize size);
  // The same, contract form: the blends read from a metadata image.
  static QImage blend_slices(const QList<QImage>& slices, const QImage& metadata, bool origin_x_positive,
                             bool origin_y_positive);
  // Composites straight over `target` (RGBA8888; other formats are converted and back) with the
  // composite's top-left at `origin`. Target pixels under a fully transparent composite pixel
  // are left exactly as they were. Only what lands inside `target` is computed, so a target of
  // a dirty rectangle's size with origin = -rect.topLeft() composites just that rectangle.
  static void blend_slices_over(QImage& target, QPoint origin, const QList<QImage>& slices,
                                const QList<SliceBlend>& blends, QSize size);

  // --- Layer effects (DrawingAlgosBlend.cpp) ---

  // The cel's image (or `image_override`) with the layer's enabled effects and then those of its
  // PASS_THROUGH ancestors up to the first blending one, run in order through the GPU. A new
  // image every call; results are cached per cel, keyed by the source's revision and every
  // effect's parameter values, so an unchanged cel is not rendered again. Without OpenGL the
  // effects are skipped (one console message).
  std::shared_ptr<ImageExtended> display_effects(
      BaseLayer& layer, BaseCel* cel, const std::shared_ptr<ImageExtended>& image_override = nullptr);
  // One pass of an effect's shader over `image`; false leaves the image as it was.
  using EffectPass =
      std::function<bool(ImageExtended& image, const QString& shader, const QVariantMap& params)>;
  // Replaces the GPU pass (tests); an empty function restores it.
  void set_effect_pass(EffectPass pass);
  // The context effects render on (tests); null means the program's shared one.
  void set_effects_gpu_context(GpuContext* context);
  void clear_effect_cache();
  // Effect passes run since start (tests use it to see the cache work).
  int effect_pass_count() const { return _effect_pass_count; }

  // --- Group blending (DrawingAlgosBlend.cpp) ---

  // The one-entry cache of a blending group. The key is built from revision counters (image
  // revisions, cache tokens of nested results) and the metadata columns, never from pixels.
  // Every blend result gets a token of its own, stored or not, so a token names one content.
  // Read and written under DrawingAlgos' group cache lock only.
  struct GroupBlendCache {
    QByteArray key;
    QImage image;
    quint64 token = 0;
    int render_count = 0;
  };
  // What GroupLayer::blend_children does: the group's children composited for `frame`, with the
  // group's effects (and its PASS_THROUGH ancestors') when `apply_effects`. A group without
  // children (or with only empty PASS_THROUGH groups) gives a transparent image, no effects.
  std::shared_ptr<ImageExtended> blend_children(GroupLayer& group, int frame, QPoint origin = QPoint(0, 0),
                                                bool apply_effects = true);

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
  // absent) and "pivot" (QPointF or QVector2D in pixels, default the image's centre, size / 2).
  // One convention for every id: pixel (x, y) spans [x, x + 1) x [y, y + 1) and its centre is what
  // is turned about the pivot, so a quarter turn about the centre is an exact permutation.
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
  // While one lives, the resampling kernels run on this thread spread their rows over `pool`
  // rather than the global pool: a background render then never queues ahead of the pointer's.
  class KernelPoolScope {
   public:
    explicit KernelPoolScope(QThreadPool* pool);
    ~KernelPoolScope();
    KernelPoolScope(const KernelPoolScope&) = delete;
    KernelPoolScope& operator=(const KernelPoolScope&) = delete;

   private:
    QThreadPool* _previous;
  };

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

  // Each command changes every pixel cel of `project` (nothing when null) as one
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
  DrawingAlgos();
  ~DrawingAlgos();

  // --- Layer compositing: private state (DrawingAlgosBlend.cpp) ---
  // Identifies a displayed image without looking at its pixels.
  struct DisplayKey {
    const void* id = nullptr;
    quint64 a = 0;
    quint64 b = 0;
  };
  struct EffectCacheEntry {
    QByteArray key;
    QImage image;
    QList<QVariantMap> params;
    quint64 token = 0;
  };
  QImage _displayed_image(BaseLayer& layer, BaseCel* cel, Project* project, int frame, bool apply_effects,
                          DisplayKey& key, const QImage* override_image = nullptr,
                          const DisplayKey* override_key = nullptr, bool override_indexed = false);
  // blend_layers' body over the layers that `wanted_layer` names; `subset`: a layer blended by a
  // group is drawn itself unless a blending ancestor of it is wanted too.
  static void _blend_layers_where(QImage& image, int frame_index, QPoint origin, Project* project,
                                  const std::function<bool(int)>& wanted_layer, bool subset,
                                  bool hidden_as_shown);
  // hidden_as_shown: hidden children (and children of hidden groups) take part with their own
  // opacity; such a result bypasses the group's cache, which holds what the display shows.
  QImage _blend_group(GroupLayer& group, int frame, QPoint origin, bool apply_effects, DisplayKey& key,
                      bool hidden_as_shown = false);
  bool _effects_available();
  bool _run_effect(ImageExtended& image, const LayerEffect& effect);
  // Drops the oldest entries (never `keep`'s) until `incoming` more bytes fit the budget.
  void _trim_effect_cache(const BaseCel* keep, qint64 incoming);
  static constexpr qint64 EFFECT_CACHE_BUDGET = qint64(512) * 1024 * 1024;
  QHash<const BaseCel*, EffectCacheEntry> _effect_cache;
  QSet<const BaseCel*> _watched_cels;
  // Context of the connections that forget destroyed cels; goes before the cache does.
  std::unique_ptr<QObject> _cache_guard;
  EffectPass _effect_pass;
  GpuContext* _gpu_context = nullptr;
  std::unique_ptr<ShaderImageEffect> _effect_renderer;
  int _effect_pass_count = 0;
  // Tokens are drawn by concurrent frame blends too.
  std::atomic<quint64> _token_counter{0};
  // Guards every group's blend_cache while frames are composited at the same time.
  std::mutex _group_cache_mutex;

  // --- Tile-shape masks: private state (DrawingAlgosTileMasks.cpp) ---
  // Finished isometric masks by (width, height, is_gap_tile).
  std::map<std::tuple<int, int, bool>, QImage> _tile_mask_cache;
};
