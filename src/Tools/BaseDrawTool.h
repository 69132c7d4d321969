#pragma once

#include <QImage>
#include <QRect>
#include <memory>
#include <optional>

#include "Tools/BaseTool.h"
#include "Tools/Engine/StrokeEngine.h"

class BrushRegistry;
class MouseMovementAction;
class BrushesPopup;
class QSpinBox;
class QToolButton;
class ValueSlider;

// A tool that paints with a brush: the brush options, their persistence, and a StrokeEngine that
// does the stamping and records each stroke as one "Draw" step. The concrete tool sets the
// drawer's colour operation and writes image brushes into the stroke images.
class BaseDrawTool : public BaseTool {
  Q_OBJECT
 public:
  // Where the brushes come from; null: the built-in shapes only.
  static BrushesPopup* brushes_popup;

  explicit BaseDrawTool(QWidget* parent = nullptr);
  ~BaseDrawTool() override;

  StrokeEngine& engine() { return *_engine; }
  const StrokeEngine& engine() const { return *_engine; }

  bool _draw_line = false;
  QPoint _line_start, _line_end;
  // Where the stroke last stamped.
  QPoint _last_position;

  QVariantMap get_config() const override;
  void set_config(const QVariantMap& config) override;
  void update_config() override;
  void draw_end(QPoint pos, const ToolInput& input = {}) override;
  void cancel_tool() override;
  // Drags under "mm_change_brush_size" change the brush size (derived tools call this first).
  void input(QEvent* event) override;
  // The footprint's outline (or an image brush's picture) under the cursor, and its green copy
  // in the nearest tiled-selection or tile-mode repetition.
  void draw_indicator(QPainter& painter, double line_width, bool left) override;
  void draw_indicator_at(QPainter& painter, QPoint pos, QPoint offset, const QColor& color,
                         double line_width);
  // What draw_indicator paints, for tools that draw nothing else.
  QRect brush_indicator_bounds() const;
  // Where the indicator stands: the cursor as grid and guide snapping move it, so that it shows
  // where a press would stamp.
  QPoint indicator_position() const;

  // Rebuilds the brush in the engine and shows it in the controls.
  virtual void update_brush();
  // The option handlers; each rebuilds the brush and saves the options.
  void _on_BrushType_pressed();
  void _on_Brush_selected(const std::shared_ptr<Brush>& brush);
  void _on_Brush_removed(const std::shared_ptr<Brush>& brush);
  void _on_flip_horizontal_button_pressed();
  void _on_flip_vertical_button_pressed();
  void _on_rotate_pressed(bool clockwise);

  // The timeline's playback timer runs; false before the timeline exists.
  static bool animation_playing();

  // Fills in the engine's environment (project, slot colour, view) before a stroke's work.
  void sync_engine();
  // Recomposites what the stroke changed since the last call.
  void update_canvas();
  // The action is held now (keyboard state of the shortcut registry); with `exact`, the modifiers
  // down must be exactly those of one of its bindings.
  static bool is_held(const char* action, bool exact = false);

  // Reads a whole number within [low, high], else nothing.
  static std::optional<int> int_in(const QVariantMap& config, const char* key, int low, int high);
  static std::optional<bool> bool_in(const QVariantMap& config, const char* key);

 protected:
  virtual void _draw_brush_image(const QImage& image, const QRect& src_rect, QPoint dst) = 0;
  // The steps every brush tool shares between its own: the press's first stamp or the start of
  // a Shift line, a motion that only moves the line's end, a motion that stamps the gap from the
  // last position, and the release that draws a pending line (true when there was one).
  void _start_line_or_stamp(QPoint pos);
  // The press, move and release preambles of the brush tools: the position snapped (a move's
  // also stabilised), the base bookkeeping and the engine's environment, and the quick colour
  // pick while "draw_color_picker" is held at the press (that press's moves keep picking). Each
  // leaves in pos the position to use and gives false when the event went to the pick.
  bool _press_or_pick(QPoint& pos, const ToolInput& input = {});
  bool _move_or_pick(QPoint& pos, const ToolInput& input = {});
  bool _release_or_pick(QPoint& pos, const ToolInput& input = {});
  // The press's pixel work before the first stamp: a pending selection transform confirmed, the
  // undo snapshot, the stroke mask (update_mask's argument), the drawer reset, the line key read.
  void _begin_stroke(bool can_skip_mask);
  // The release after the last stamp: the canvas refreshed, the base release, the "Draw" step
  // and the next random brush.
  void _end_stroke(QPoint pos);
  // change_tool_mode swaps a two-way choice for as long as it is held: current is remembered at
  // the press; gives the other value while held, the remembered one at the release, and nothing
  // when the event leaves the choice alone.
  std::optional<int> _tool_mode_swap(QEvent* event, int current);
  bool _move_line_end(QPoint pos);
  void _stamp_to(QPoint pos);
  bool _finish_line();
  // A canvas position as the mirrored view shows it (unchanged without mirror view).
  QPoint _in_view(QPoint pos) const;
  // The largest brush size a slider offers.
  static constexpr int MAX_BRUSH_SIZE = 100;
  ValueSlider* _size_box = nullptr;
  QToolButton* _brush_button = nullptr;
  QSpinBox* _density_box = nullptr;
  QSpinBox* _interpolate_box = nullptr;
  QWidget* _density_row = nullptr;
  QWidget* _interpolate_row = nullptr;
  // Tools whose colour comes from the pixels, not the brush, never offer colour interpolation.
  bool _interpolation_hidden = false;
  QWidget* _transform_row = nullptr;

 private:
  class Engine;
  void _build_brush_controls();
  // The right slot's own copy of the drag action, so both slots accumulate apart.
  void _update_mm_action(const QString& action_name);
  std::unique_ptr<MouseMovementAction> _mm_action;
  const QList<QList<QPoint>>& _outline(const QImage& bitmap, qint64& key, QList<QList<QPoint>>& lines) const;
  std::unique_ptr<StrokeEngine> _engine;
  bool _tool_mode_held = false;
  int _mode_before_swap = 0;
  // The outlines of the footprint and of the line footprint, remade when their bitmap changes.
  mutable qint64 _polylines_key = 0, _line_polylines_key = 0;
  mutable QList<QList<QPoint>> _polylines, _line_polylines;
};
