#pragma once

#include <QFutureWatcher>
#include <QImage>
#include <QPointF>
#include <QThreadPool>
#include <QTransform>
#include <memory>

#include "Classes/Cels/TileMapCelInterface.h"
#include "Classes/SelectionMap.h"
#include "Classes/SelectionTransform.h"
#include "UI/Canvas/CanvasOverlay.h"

class Canvas;
class Project;
class SelectionNode;

// The live transform of the selection and its content: a stash of the selected pixels, a
// preview transform from mask pixels to canvas pixels, and the 17 handles that edit it. Paints
// the previewed content and the handles in the selection layer; its input handler takes the
// pointer for a handle drag. The selection node bakes it into the cels on confirm.
class TransformationHandles : public CanvasOverlay {
  Q_OBJECT
 public:
  using TransformHandle = SelectionTransform::TransformHandle;
  static inline const QStringList KEY_MOVE_ACTION_NAMES = {"ui_up", "ui_down", "ui_left", "ui_right"};

  TransformationHandles(SelectionNode* node, Canvas* canvas);
  ~TransformationHandles() override;

  bool is_transforming() const { return currently_transforming; }
  bool currently_transforming = false;
  bool arrow_key_move = false;
  bool only_transforms_selection = false;

  // The mask cut to its used rectangle; null without a selection.
  std::shared_ptr<SelectionMap> transformed_selection_map;
  QImage transformed_image;
  QImage pre_transformed_image;
  QPoint pre_transform_selection_offset;
  // While tiles are placed: the cells under the selection when the transform began, by column.
  TileMapCelInterface::CellColumns pre_transform_tilemap_cells;

  QTransform preview_transform() const { return _preview_transform; }
  // Clamped first; a transform that is refused leaves the present one. Emits
  // preview_transform_changed when taken.
  bool set_preview_transform(const QTransform& t);
  QTransform original_selection_transform;
  int transformation_algorithm() const { return _algorithm; }
  void set_transformation_algorithm(int algorithm);
  int active_handle() const { return _active_handle; }
  void set_active_handle(int index);
  QPointF pivot() const { return _pivot; }
  void set_pivot(QPointF pivot) { _pivot = pivot; }
  QSize mask_size() const;

  void set_selection(std::shared_ptr<SelectionMap> map, const QRect& rect);
  void begin_transform(const QImage& image, Project* project, bool force_move_content,
                       bool force_move_selection_only);
  void move_transform(QPointF offset);
  void resize_transform(QPointF delta);
  void rotate_transform(double angle);
  void shear_transform(double angle);
  void reset_transform();
  QPoint get_transform_top_left(QSizeF size = QSizeF()) const;
  void bake_transform_to_image(QImage& image, QRect used_rect) const;
  // Confirmed: the map ends canvas-sized and the project's offset 0. Preview: it grows past the
  // canvas (at most one canvas size beyond each edge); returns the canvas position of its
  // top-left (components 0 or below).
  QPoint bake_transform_to_selection(Project& project, SelectionMap& map, bool is_confirmed) const;
  bool is_rotated_or_skewed() const;
  // A pure whole-pixel translation: the preview is the stash and the outline only moves.
  bool is_translation_only() const;
  // The cleanEdge and OmniScale previews are rendered on a thread of their own, the newest
  // transform winning; until one arrives the preview is the nearest-neighbour one. True when
  // transformed_image is the preview of the present transform in the chosen algorithm.
  bool is_preview_settled() const { return _shown_generation == _generation; }
  // Renders the present preview here and now when it has not arrived (for readers of its pixels).
  void settle_preview();

  // CanvasOverlay
  void paint(QPainter& painter, const View& view) override;
  bool input(QEvent* event, QPointF canvas_position) override;
  void pointer_released() override;
  // Ends a key move whose release went to another widget or window, or was never seen.
  bool eventFilter(QObject* watched, QEvent* event) override;

  // Zoom of the main view, for handle sizes and hit radii.
  double zoom = 1.0;

 signals:
  void preview_transform_changed();

 private:
  void _refresh_preview();
  // Starts the render of the newest preview, or marks it due when one is running.
  void _start_preview_render();
  void _preview_rendered();
  // A scale-handle drag from `t`; on a tile grid by whole tiles, refused on non-square tiles.
  QTransform _resize(const QTransform& t, const TransformHandle& handle, QPointF drag_start, QPointF delta,
                     bool center = false, bool perfect = false) const;
  bool _key_input(QEvent* event);
  int _hovered_handle(QPointF pos) const;
  void _update_cursor(int handle);

  SelectionNode* _node;
  Canvas* _canvas;
  QTransform _preview_transform;
  int _algorithm = 0;
  int _active_handle = -1;
  QPointF _pivot;
  QPointF _drag_start;
  QTransform _start_transform;
  int _cursor = -2;
  // Preview renders: every change of the preview is a new generation; a result is shown only
  // when it is of the newest one.
  quint64 _generation = 0, _shown_generation = 0, _render_generation = 0;
  bool _render_due = false;
  QThreadPool _render_pool;
  QThreadPool _render_rows_pool;  // the render's rows, beside the global pool
  QFutureWatcher<QImage> _render;
};
