#pragma once

#include <QImage>
#include <QRect>
#include <memory>
#include <optional>

#include "Tools/BaseTool.h"
#include "Tools/Engine/StrokeEngine.h"

class BrushRegistry;
class QSpinBox;

// A tool that paints with a brush: the brush options, their persistence, and a StrokeEngine that
// does the stamping and records each stroke as one "Draw" step. The concrete tool sets the
// drawer's colour operation and writes image brushes into the stroke images.
class BaseDrawTool : public BaseTool {
  Q_OBJECT
 public:
  // Where the brushes come from; null: the built-in shapes only.
  static BrushRegistry* brushes_popup;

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
  void draw_end(QPoint pos) override;
  void cancel_tool() override;

  // Fills in the engine's environment (project, slot colour, view) before a stroke's work.
  void sync_engine();
  // Recomposites what the stroke changed since the last call.
  void update_canvas();
  // The action is held now (keyboard state of the shortcut registry).
  static bool is_held(const char* action);

  // Reads a whole number within [low, high], else nothing.
  static std::optional<int> int_in(const QVariantMap& config, const char* key, int low, int high);
  static std::optional<bool> bool_in(const QVariantMap& config, const char* key);

 protected:
  virtual void _draw_brush_image(const QImage& image, const QRect& src_rect, QPoint dst) = 0;
  // The steps every brush tool shares between its own: the press's first stamp or the start of
  // a Shift line, a motion that only moves the line's end, a motion that stamps the gap from the
  // last position, and the release that draws a pending line (true when there was one).
  void _start_line_or_stamp(QPoint pos);
  bool _move_line_end(QPoint pos);
  void _stamp_to(QPoint pos);
  bool _finish_line();
  // A canvas position as the mirrored view shows it (unchanged without mirror view).
  QPoint _in_view(QPoint pos) const;
  // The largest brush size a slider offers.
  static constexpr int MAX_BRUSH_SIZE = 100;
  QSpinBox* _size_box = nullptr;

 private:
  class Engine;
  std::unique_ptr<StrokeEngine> _engine;
};
