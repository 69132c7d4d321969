#pragma once

#include <QByteArray>
#include <QHash>
#include <QImage>
#include <QList>
#include <QObject>
#include <QPoint>
#include <QSet>
#include <QSize>
#include <QString>
#include <QVariantMap>
#include <functional>
#include <map>
#include <memory>
#include <tuple>

class BaseCel;
class BaseLayer;
class Frame;
class GpuContext;
class GroupLayer;
class ImageExtended;
class LayerEffect;
class Project;
class ShaderImageEffect;

// The service of pixel algorithms. It holds no document state: only its programs and one cache
// of tile-shape masks. Each group of functions below lives in its own DrawingAlgos<Topic>.cpp.
class DrawingAlgos {
 public:
  static DrawingAlgos& instance();

  // --- Layer compositing (DrawingAlgosBlend.cpp) ---
  //
  // One CPU compositor serves every caller (canvas, previews, groups, merge, export, command
  // line), so a frame looks the same everywhere. It keeps the contract of the blend pass: slices
  // in drawing order (slice 0 at the bottom) and one metadata column per slice. The formulas of
  // the modes are in Services/BlendModes.h. Main thread only; the pixels are computed by rows on
  // the thread pool.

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
  // effects), as one more layer on top. The visibility of the layer is the caller's business.
  static void blend_layers_headless(QImage& image, Project* project, BaseLayer* layer, BaseCel* cel,
                                    QPoint origin);

  // The kernel. Slices may be null (transparent) or of any size: pixels outside a slice are
  // transparent. Non-RGBA8888 slices are converted first.
  // Returns the composite of `size` (transparent where nothing is drawn).
  static QImage blend_slices(const QList<QImage>& slices, const QList<SliceBlend>& blends, QSize size);
  // The same, contract form: the blends read from a metadata image.
  static QImage blend_slices(const QList<QImage>& slices, const QImage& metadata, bool origin_x_positive,
                             bool origin_y_positive);
  // Composites straight over `target` (RGBA8888; other formats are converted and back) with the
  // composite's top-left at `origin`. Target pixels under a fully transparent composite pixel
  // are left exactly as they were.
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
  QImage _blend_group(GroupLayer& group, int frame, QPoint origin, bool apply_effects, DisplayKey& key);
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
  bool _reported_no_gpu = false;
  int _effect_pass_count = 0;
  quint64 _token_counter = 0;

  // --- Tile-shape masks: private state (DrawingAlgosTileMasks.cpp) ---
  // Finished isometric masks by (width, height, is_gap_tile).
  std::map<std::tuple<int, int, bool>, QImage> _tile_mask_cache;
};
