#pragma once

#include <QImage>
#include <QList>
#include <QObject>
#include <QPoint>
#include <QPointF>
#include <QPointer>
#include <QRect>
#include <QRegion>
#include <functional>
#include <memory>
#include <optional>

#include "UI/Canvas/CanvasOverlay.h"
#include "UI/Canvas/ToolInterface.h"

class BaseLayer;
class ColorIndex;
class CropRect;
class GridOverlay;
class GuideLayer;
class Measurements;
class PixelGrid;
class ReferenceImages;
class TileIndices;
class TileMode;
class ImageExtended;
class OnionSkinning;
class Project;
class QEvent;
class QPainter;
class SelectionNode;
class ToolInterface;

// The main drawing surface, shared by every canvas view: it keeps one slice per layer of the
// current frame (the "texture array"), the metadata of each slice, and the composited frame
// ("CurrentlyVisibleFrame"). Pixel edits refresh only the selected cels' slices and
// recomposite only the changed rectangle; the views paint the result with QPainter.
class Gizmos3D;

class Canvas : public QObject {
  Q_OBJECT
 public:
  static constexpr double CURSOR_SPEED_RATE = 6.0;

  explicit Canvas(QObject* parent = nullptr);
  ~Canvas() override;

  // --- State read and set by tools, the timeline and undo ---
  QPointF current_pixel;
  bool sprite_changed_this_frame = false;
  bool update_all_layers = false;
  QList<qint32> mandatory_update_layers;
  bool project_changed = true;
  QPoint move_preview_location;
  // Slice k holds the layer at position k of the project's ordered_layers.
  QList<QImage> layer_texture_array() const;
  // Layer count x 4 pixels, RGBA32FPx4, rows as in the compositing contract (values in red,
  // row 2 in red and green).
  QImage layer_metadata_image;
  bool origin_x_positive = false;
  bool origin_y_positive = false;
  // The composited current frame, without mirroring (RGBA8888, the project's size).
  QImage currently_visible_frame;
  // False when the frame has no cel but group and audio cels: nothing is drawn then.
  bool has_drawable_cel() const { return _has_carrier; }
  // The composite premultiplied for painting, kept up to date with currently_visible_frame.
  const QImage& display_image() const { return _display; }

  // --- Children ---
  OnionSkinning* onion_past = nullptr;
  OnionSkinning* onion_future = nullptr;
  ColorIndex* color_index = nullptr;
  SelectionNode* selection = nullptr;
  TileMode* tile_mode = nullptr;
  TileIndices* tile_indices = nullptr;
  PixelGrid* pixel_grid = nullptr;
  GridOverlay* grid = nullptr;
  CropRect* crop_rect = nullptr;
  Measurements* measurements = nullptr;
  // "Gizmos3D": outlines, handles and light icons of the current 3D cel.
  Gizmos3D* gizmos_3d = nullptr;
  ReferenceImages* reference_image_container = nullptr;
  // "MouseGuideContainer": the two mouse guides (vertical, horizontal).
  QObject* mouse_guide_container = nullptr;
  // Makes each project's guides and axes when it is first shown.
  GuideLayer* guide_layer = nullptr;

  // --- Overlays ---
  // Every view paints the layers in their fixed order, each layer's overlays in the order
  // added. The canvas does not own them; a destroyed overlay leaves by itself.
  void add_overlay(CanvasOverlay::Layer layer, CanvasOverlay* overlay);
  void remove_overlay(CanvasOverlay* overlay);
  QList<CanvasOverlay*> overlays(CanvasOverlay::Layer layer) const;
  // The input handlers see each event in this order, before the tool.
  void add_input_handler(CanvasOverlay* handler, int index = -1);
  void remove_input_handler(CanvasOverlay* handler);
  QList<CanvasOverlay*> input_handlers() const;
  // An overlay owns the pointer for the length of a press: can_draw of Global is false and the
  // tool sees nothing until the press ends, by release, focus loss, a project switch or the
  // owner's removal; the owner then hears pointer_released().
  void take_pointer(CanvasOverlay* owner);
  void release_pointer();
  CanvasOverlay* pointer_owner() const { return _pointer_owner.data(); }

  // --- The tool manager ---
  // Receives the filtered input and paints indicators and previews; none by default. Not owned.
  ToolInterface* tool() const { return _tool; }
  void set_tool(ToolInterface* tool) { _tool = tool; }
  // A bitmap preview a tool shows ("PreviewsSprite").
  QImage previews_sprite;
  QPoint previews_sprite_position;
  // Pen pressure of the last tablet event (1 for a mouse).
  double pen_pressure = 1.0;
  // Whether a pointer-moving action is held; the system pointer is moved by this vector times
  // CURSOR_SPEED_RATE. Unset, the shortcut manager's "move_mouse_*" actions are read; the tool
  // manager's input map replaces it when it has its own (tests set it too).
  std::function<QPointF()> held_pointer_direction;

  // --- Operations ---
  void queue_redraw_all_layers();
  // Asks the views to redraw; the rectangle (canvas pixels) is what the edit changed, so only
  // it is recomposited and repainted (with its tile copies). Without a rectangle, a changed
  // slice recomposites the whole frame and every view repaints whole.
  void queue_redraw();
  void queue_redraw_rect(const QRect& changed);
  // An overlay changed only inside `area` (canvas pixels, mirrored here with the view; nothing
  // of the frame): the views repaint that, without recompositing.
  void queue_overlay_redraw(const QRect& area);
  // The same to a fraction of a pixel, for an overlay drawn with the plain canvas transform
  // (guide lines): the views repaint `area` and a few screen pixels around it. `over_tools_copy`:
  // the overlay paints over the view's kept copy, like the tools (the mouse guides).
  void queue_overlay_strip(const QRectF& area, bool over_tools_copy = false);
  // Where the frame's pixels at `rect` show in the views (canvas pixels as painted: mirrored
  // with the view, and at every tile copy).
  QList<QRect> shown_region(const QRect& rect) const;
  Q_INVOKABLE void camera_zoom();
  void update_texture(int layer_i, int frame_i = -1, Project* project = nullptr, bool undo = false);
  void update_selected_cels_textures(Project* project = nullptr);
  void draw_layers(bool force_recreate = false);
  void refresh_onion();
  // The draw pass: brings the slices and the composite up to date. Views call it before they
  // paint; it does nothing when no redraw was asked for.
  void draw();
  bool redraw_pending() const { return _redraw_pending; }
  // The input path of every event a canvas view receives, with the pointer in canvas pixels.
  // The view moves the system pointer when a direction is returned.
  QPointF handle_input(QEvent* event, QPointF canvas_position, bool is_pointer_event);
  // A pointer or tool-action event as the tools receive it: kind, pixel, which tool action it
  // presses or releases, pressure, pen end, buttons. The canvas decodes each event once.
  static ToolInput decode_input(QEvent* event, QPointF canvas_position);

  // The frame composited by the same path the canvas uses (previews, other frames).
  static QImage composite_frame(Project& project, int frame);
  // Full and partial recomposites since start (tests and benchmarks).
  int full_composite_count() const { return _full_composites; }
  int partial_composite_count() const { return _partial_composites; }

 signals:
  // Everything may have changed: views repaint whole.
  void redraw_requested();
  // What lies under the tools' drawings changed only here (canvas pixels as painted).
  void area_changed(const QList<QRect>& rects);
  // Only the tools' indicators and previews changed, here or (everywhere) anywhere.
  void tool_drawing_changed(const QList<QRect>& rects, bool everywhere);
  // An edit of the shown project changed what some frame shows (previews follow it).
  void document_changed();
  // The composite changed inside this rectangle (canvas pixels).
  void frame_changed(const QRect& rect);
  // An overlay changed only around this area (canvas pixels, not mirrored).
  void overlay_strip_changed(const QRectF& area, bool over_tools_copy);

 private:
  QList<QPointer<CanvasOverlay>> _overlays[CanvasOverlay::LAYER_COUNT];
  QList<QPointer<CanvasOverlay>> _input_handlers;
  QPointer<CanvasOverlay> _pointer_owner;
  QMetaObject::Connection _owner_destroyed;
  // Follows the change signals of the current project only.
  void _watch_current_project();
  QList<QMetaObject::Connection> _project_connections;
  // Projects whose fit was asked for while no view could take it (opened in the background or
  // before the window showed): each gets it when it is next shown.
  QList<QPointer<Project>> _fit_pending;
  ToolInterface* _tool = nullptr;
  struct Slice {
    std::shared_ptr<ImageExtended> source;  // live image of a plain pixel layer
    QImage owned;                           // blended group or layer-effect result
    const void* key_source = nullptr;
    qint64 key_image = 0;
    quint64 key_revision = 0;
    const QImage& image() const;
  };
  struct SliceMeta {
    int blend_mode = 0;
    double opacity = 0.0;
    QPoint offset;
    bool clipping_mask = false;
    bool blended_by_ancestor = false;
    bool operator==(const SliceMeta&) const = default;
  };
  void _refresh_slice(Project& project, int layer_i, int k);
  SliceMeta _slice_meta(Project& project, int layer_i) const;
  void _write_metadata(Project& project, int layer_i, int k, const SliceMeta& meta);
  void _composite(const QRect& rect);
  void _to_display(const QRect& rect);
  static QImage _composite_slices(const QList<const QImage*>& slices, const QList<SliceMeta>& metas,
                                  const QRect& rect, QSize size);

  QList<Slice> _slices;
  QList<SliceMeta> _metas;
  QSize _array_size;
  QList<int> _array_order;
  bool _has_carrier = false;
  bool _redraw_pending = true;
  bool _needs_full = true;
  QRect _queued_rect;
  // What the views were told since the last draw pass (frame pixels); a composite beyond it
  // is told afterwards.
  QRect _announced;
  bool _announced_all = true;
  void _tool_moved(const std::optional<QRect>& before);
  // A rectangle of canvas pixels where the views paint it: mirrored with the view.
  QRect _as_painted(const QRect& rect) const;
  QRect _dirty;
  bool _dirty_unknown = false;
  bool _slice_pixels_changed = false;
  QImage _display;
  int _full_composites = 0;
  int _partial_composites = 0;
  int _draw_count = 0;
};
