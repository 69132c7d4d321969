#pragma once

#include <QHash>
#include <QImage>
#include <QList>
#include <QPoint>
#include <QRect>
#include <QSet>
#include <QString>
#include <array>
#include <memory>
#include <random>
#include <vector>

#include "Classes/UndoSnapshot.h"
#include "Platform/Color.h"
#include "Tools/Engine/AlphaMask.h"
#include "Tools/Engine/Brush.h"
#include "Tools/Engine/Drawer.h"
#include "Tools/Engine/ShapeRaster.h"

class BaseCel;
class ImageExtended;
class PixelEdit;
class Project;
class ToolsState;

// The widget-free part of a brush tool: brush state, the preparation of every stamp (pen
// dynamics, image brushes), the pixels of a stamp and of the gap between two pointer positions,
// the way each pixel passes density, tile mode, selection and the alpha mask to the drawer, the
// footprint bitmaps of the cursor indicator and the undo step of a stroke. A stroke is one
// PixelEdit: the "before" snapshot is taken at prepare_undo (before the first stamp), every
// stamp grows the changed rectangle, commit_undo records it with the palette auto-add inside.
//
// The tool class (an options panel) owns one and fills in the environment below; what needs a
// panel (tiles panel, spacing lattice) comes in through the virtual functions.
class StrokeEngine {
 public:
  // Tile placement on tilemap cels while the tiles panel is in placing mode. The tilemap layers
  // install one; without it no stroke places tiles.
  class TilePlacement {
   public:
    virtual ~TilePlacement() = default;
    // The current cel is a tilemap cel and the panel places tiles.
    virtual bool is_placing_tiles(const Project& project) const = 0;
    // Sets the cells under `positions` (the stamped pixel, then its mirror copies) of every
    // selected tilemap cel to the panel's selected tile, or to tile 0 when `erase`.
    virtual void place_tile(Project& project, const QList<QPoint>& positions, bool erase) = 0;
  };
  static inline TilePlacement* tile_placement = nullptr;

  // (flip x, flip y, transposed), two rings of four.
  struct Orientation {
    bool flip_x, flip_y, transposed;
    bool operator==(const Orientation&) const = default;
  };
  static constexpr std::array<Orientation, 8> ROTATION_MATRIX{{{false, false, false},
                                                               {false, true, true},
                                                               {true, true, false},
                                                               {true, false, true},
                                                               {true, false, false},
                                                               {false, false, true},
                                                               {false, true, false},
                                                               {true, true, true}}};
  // The largest side of a prepared image brush.
  static constexpr int MAX_BRUSH_SIDE = 16384;

  StrokeEngine();
  virtual ~StrokeEngine();
  StrokeEngine(const StrokeEngine&) = delete;
  StrokeEngine& operator=(const StrokeEngine&) = delete;

  // --- Environment, set by the owning tool ---
  ToolsState* tools = nullptr;
  // The current project; each stamp draws into it.
  Project* project = nullptr;
  // The slot colour.
  Color color = Color(0, 0, 0, 1);
  bool mirror_view = false;
  // The timeline's playback timer runs: the snapshot covers the current layer in every frame.
  bool animation_playing = false;
  // The selection node's wrap-strokes switch.
  bool wrap_strokes = false;

  // --- What the tool panels read and steer between stamps ---
  const std::shared_ptr<Brush>& brush() const { return _brush; }
  bool is_image_brush() const { return _brush && Brush::is_image_brush(_brush->type); }
  int brush_size() const { return _brush_size; }
  int brush_density() const { return _brush_density; }
  int brush_interpolate() const { return _brush_interpolate; }
  bool brush_flip_x() const { return _brush_flip_x; }
  bool brush_flip_y() const { return _brush_flip_y; }
  bool brush_transposed() const { return _brush_transposed; }
  // Sets the orientation without rebuilding the brush (the caller updates it).
  void set_orientation(bool flip_x, bool flip_y, bool transposed) {
    _brush_flip_x = flip_x;
    _brush_flip_y = flip_y;
    _brush_transposed = transposed;
  }
  // The prepared image brush (null for the shapes).
  const QImage& brush_image() const { return _brush_image; }
  const QImage& indicator() const { return _indicator; }
  // The footprint of a pending line from start to end; null when no line is pending.
  const QImage& line_indicator() const { return _line_indicator; }
  void set_line_indicator(QPoint start, QPoint end) {
    _line_indicator = _create_line_indicator(_indicator, start, end);
  }
  void clear_line_indicator() { _line_indicator = QImage(); }
  QSize stroke_dimensions() const { return _stroke_dimensions; }
  // The press went to the quick colour pick: the stroke draws nothing.
  bool picking_color() const { return _picking_color; }
  void set_picking_color(bool on) { _picking_color = on; }
  void set_spacing_mode(bool on) { _spacing_mode = on; }
  // Brush alpha (the eraser's opacity, the shading amount).
  double strength() const { return _strength; }
  void set_strength(double strength) { _strength = strength; }
  void set_eraser(bool on) { _is_eraser = on; }
  // The drawer that writes each pixel; the tool sets its colour operation.
  Drawer& drawer() { return _drawer; }
  // One pixel of an image brush through density, tile mode, selection and mirrors.
  void set_pixel(QPoint pos, bool ignore_mirroring = false) { _set_pixel(pos, ignore_mirroring); }
  QList<std::shared_ptr<ImageExtended>> selected_draw_images() const { return _get_selected_draw_images(); }
  void reset_drawer() { _drawer.reset(); }
  void reset_dynamics() { _reset_dynamics(); }
  // The pixels of the round stamp at its present size centred on pos.
  QList<QPoint> circle_pixels(QPoint pos, bool fill) const { return _compute_draw_tool_circle(pos, fill); }
  // The footprint of a square pixel brush of `size`.
  static QImage pixel_footprint(int size) { return _create_pixel_indicator(size); }
  ShapeRaster::LineConstraint line_angle_constraint(QPoint start, QPoint end, bool snap_angle) const {
    return _line_angle_constraint(start, end, snap_angle);
  }

  // --- Options ---
  void set_brush_size(int size);
  void set_brush(const std::shared_ptr<Brush>& brush);
  void set_density(int density) { _brush_density = std::clamp(density, 0, 100); }
  void set_interpolate(int percent) { _brush_interpolate = std::clamp(percent, 0, 100); }
  void flip_horizontal();
  void flip_vertical();
  void rotate(bool clockwise);
  // Brushes drawn "at random": the density test and the random-file images.
  void set_seed(quint32 seed) { _rng.seed(seed); }

  // Rebuilds the brush image, its mirrors and the footprint from the options.
  virtual void update_brush();
  void update_random_image();
  void update_mirror_brush();
  void update_brush_image_flip_and_rotate();
  void update_mask(bool can_skip = true);

  // --- The stroke and its undo step ---
  void prepare_undo();
  // Records the stroke as one action; false when there was nothing to record into.
  bool commit_undo(const QString& action = QStringLiteral("Draw"));
  // Gives every image (and tilemap cel) of the snapshot its state of the press back; no step.
  void cancel_stroke();
  bool has_undo_data() const { return _has_undo_data; }

  void draw_tool(QPoint pos);
  void draw_fill_gap(QPoint start, QPoint end);
  // The resets after a stroke (the stroke images, the circle cache, the dynamic size).
  void draw_end();

  // Canvas rectangle changed since the last call (the view recomposites only this).
  QRect take_dirty_rect();
  QRect stroke_rect() const { return _stroke_rect; }

  // --- Stamps ---
  static QList<QPoint> bresenham_line_thickness(QPoint from, QPoint to, int thickness);
  void draw_tool_brush(QPoint brush_position);
  QImage remove_unselected_parts_of_brush(const QImage& brush, QPoint dst) const;
  // The image turned as the orientation says: a true transpose first, then the flips.
  static QImage orient_image(const QImage& image, bool flip_x, bool flip_y, bool transposed);

  // --- Footprints ---

 protected:
  bool _spacing_mode = false;
  QList<QPoint> _compute_draw_tool_pixel(QPoint pos) const;
  QList<QPoint> _compute_draw_tool_circle(QPoint pos, bool fill = false) const;
  QList<QPoint> _draw_tool(QPoint pos);
  void _set_pixel(QPoint pos, bool ignore_mirroring = false);
  void _set_pixel_no_cache(QPoint pos, bool ignore_mirroring = false);
  // Stamps the brush at every position, each covered pixel once, row span by row span; false
  // (nothing drawn) when the brush or the options need the pixel-by-pixel order.
  bool _stamp_spans(const QList<QPoint>& positions, qsizetype first = 0);
  QImage _create_blended_brush_image(const QImage& image) const;
  static QImage _blend_image(const QImage& image, const Color& color, double factor);
  QImage _create_brush_indicator();
  static QImage _create_image_indicator(const QImage& image);
  static QImage _create_pixel_indicator(int size);
  QImage _create_circle_indicator(int size, bool fill = false);
  static QImage _create_line_indicator(const QImage& indicator, QPoint start, QPoint end);
  static void _blit_indicator(QImage& dst, const QImage& indicator, QPoint pos);
  // `snap_angle`: the "draw_snap_angle" action is held; pixel-perfect strokes snap in pixel steps.
  ShapeRaster::LineConstraint _line_angle_constraint(QPoint start, QPoint end, bool snap_angle) const;
  // The images of the selected pixel cels whose layer can be drawn, each image once.
  QList<std::shared_ptr<ImageExtended>> _get_selected_draw_images() const;
  // The cels a stroke may change.
  QList<std::shared_ptr<BaseCel>> _get_undo_cels() const;
  void _reset_dynamics();

  // --- Brush state ---
  std::shared_ptr<Brush> _brush;
  int _brush_size = 1;
  int _brush_size_dynamics = 1;
  int _brush_density = 100;
  bool _brush_flip_x = false;
  bool _brush_flip_y = false;
  bool _brush_transposed = false;
  int _cache_limit = 3;
  int _brush_interpolate = 0;
  QImage _orignal_brush_image;
  QImage _brush_image;
  double _strength = 1.0;
  bool _is_eraser = false;
  bool _picking_color = false;
  Drawer _drawer;
  AlphaMask _mask;
  QImage _mirror_brush_x, _mirror_brush_y, _mirror_brush_xy;
  // Footprint bitmaps: Grayscale8, 255 where the brush covers.
  QImage _indicator;
  QImage _line_indicator;
  Project* _stroke_project = nullptr;
  QList<std::shared_ptr<ImageExtended>> _stroke_images;
  bool _is_mask_size_zero = true;
  QList<QPoint> _circle_tool_shortcut;
  QSet<QPoint> _draw_cache;
  int _for_frame = -1;
  QSize _stroke_dimensions = QSize(1, 1);

  bool _prepare_tool();
  // Writes a prepared image brush into the stroke images; the concrete tool supplies it.
  virtual void _draw_brush_image(const QImage& image, const QRect& src_rect, QPoint dst);
  virtual bool is_placing_tiles() const;
  virtual void draw_tile(QPoint pos);
  // The spacing lattice of the tool base; no spacing here.
  virtual QPoint get_spacing_position(QPoint pos) const { return pos; }
  // The drawing rectangle: the selection's rectangle or the canvas.
  QRect _get_draw_rect() const;
  void _note_dirty(const QRect& rect);
  void _collect_changes();
  void manage_undo_redo_palettes(PixelEdit& edit);
  std::mt19937& rng() { return _rng; }

 private:
  void _rebuild_image_brush();
  void _lock_selection(bool locked);
  QImage _source_image() const;

  std::mt19937 _rng{0x6b61766c};
  QList<std::shared_ptr<BaseCel>> _undo_cels;
  UndoSnapshot _undo_data;
  bool _has_undo_data = false;
  QRect _stroke_rect;
  QRect _dirty_rect;
  // What the prepared image brush was built from, so a stamp rebuilds it only on a change.
  struct _ImageKey {
    qint64 source = 0;
    int size = 0, interpolate = 0;
    bool flip_x = false, flip_y = false, transposed = false;
    Color color;
    bool operator==(const _ImageKey&) const = default;
  } _image_key;
  int _footprint_size = -1;
  int _footprint_type = -1;
  // Row runs of the brush footprint relative to the stamp position (x0..x1 inclusive), and
  // scratch space for the runs of one stamping call.
  struct _Run {
    int y, x0, x1;
  };
  bool _build_footprint_runs();
  std::vector<_Run> _footprint_runs;
  int _footprint_runs_size = -1;
  int _footprint_runs_type = -1;
  std::vector<_Run> _runs, _sorted_runs;
  std::vector<Drawer::Span> _spans, _selected_spans;
  std::vector<int> _row_starts;
};
