#pragma once

#include <QImage>
#include <QList>
#include <QPoint>
#include <QPointF>
#include <QPointer>
#include <QRect>
#include <QVariantMap>
#include <QWidget>
#include <memory>
#include <optional>

#include "Tools/Tools.h"

class BaseCel;
class ImageExtended;
class QEvent;
class QFrame;
class QLabel;
class QPainter;
class QVBoxLayout;
class ValueSlider;

// The base of every tool. A tool is also its slot's options panel (a column with a colour strip
// and a title), so it lives exactly as long as it sits in a slot. It keeps the stroke
// bookkeeping, loads and saves its options under its slot's section and offers the queries that
// tools share.
class BaseTool : public QWidget {
  Q_OBJECT
 public:
  explicit BaseTool(QWidget* parent = nullptr);
  ~BaseTool() override;

  bool is_moving = false;
  bool is_syncing = false;
  QString kname;
  Tools::Slot* tool_slot = nullptr;
  QString cursor_text;
  QPoint _cursor{INT_MIN / 2, INT_MIN / 2};
  QPointF _stabilizer_center;
  QList<QPoint> _draw_cache;
  int _for_frame = 0;
  bool _spacing_mode = false;
  QPoint _spacing{0, 0};
  QPoint _stroke_dimensions{1, 1};
  QPoint _spacing_offset{0, 0};
  QFrame* color_rect = nullptr;
  QLabel* title_label = nullptr;

  // Entering the slot's panel: name, colour strip, title, saved options.
  virtual void setup();
  // Leaving it: a stroke in progress ends at the canvas's pixel; the preview is cleared.
  virtual void leave_panel();

  void save_config();
  void load_config();
  virtual QVariantMap get_config() const { return {}; }
  // Takes the keys it knows, each only with the right type and range; keeps the rest.
  virtual void set_config(const QVariantMap& config) { Q_UNUSED(config); }
  virtual void update_config() {}

  // `pos` is the drawing pixel (mirrored with the view); `input` the event as the canvas decoded
  // it, with its context. Called without a record (tests, scripts), the current context holds.
  virtual void draw_start(QPoint pos, const ToolInput& input = {});
  virtual void draw_move(QPoint pos, const ToolInput& input = {});
  virtual void draw_end(QPoint pos, const ToolInput& input = {});
  virtual void cancel_tool();
  virtual void cursor_move(QPoint pos, const ToolInput& input = {});
  virtual void draw_indicator(QPainter& painter, double line_width, bool left);
  virtual void draw_preview(QPainter& painter, double line_width);
  // Canvas pixels covering what the two drawings above paint now; nullopt when not known. A
  // tool that changes either drawing keeps this unknown or reports its own.
  virtual std::optional<QRect> indicator_bounds(bool left) const {
    Q_UNUSED(left);
    return std::nullopt;
  }
  // The plain one-pixel square of draw_indicator above.
  QRect cursor_bounds() const { return QRect(_cursor, QSize(1, 1)).adjusted(-1, -1, 1, 1); }
  // Keys and double clicks that never reach handle_draw (change_tool_mode and the like).
  virtual void input(QEvent* event) { Q_UNUSED(event); }

  QPoint get_cell_position(QPoint pos) const;
  QPoint get_spacing_position(QPoint pos) const;
  QPoint _get_spacing_offset(QPoint pos) const;
  QPointF snap_position(QPointF pos) const;
  QList<QList<QPoint>> mirror_array(const QList<QPoint>& points,
                                    const std::function<void(QList<QPoint>&)>& operation = {}) const;
  QPointF _get_stabilized_position(QPointF pos);
  QRect _get_draw_rect() const;
  std::shared_ptr<ImageExtended> _get_draw_image() const;
  QList<std::shared_ptr<BaseCel>> _get_selected_draw_cels() const;
  // Each distinct image once: linked cels share one.
  QList<std::shared_ptr<ImageExtended>> _get_selected_draw_images() const;
  virtual void _pick_color(QPoint pos);
  static QRect _flip_rect(const QRect& rect, QSize size, bool horizontal, bool vertical);
  static QList<QList<QPoint>> _create_polylines(const QImage& bitmap);
  virtual QImage _fill_bitmap_with_points(const QList<QPoint>& points, QSize size) const;
  static void _add_polylines_segment(QList<QList<QPoint>>& lines, QPoint start, QPoint end);

  // Every press that edits pixels calls this first: an open selection transform is baked as its
  // own step, so the press draws on the confirmed pixels and undo keeps both steps apart.
  static void confirm_selection_transform();
  // The tool's size field answers the size keys ("brush_size_increment", "brush_size_decrement");
  // in the right slot only while options are not shared (the left slot's change reaches it then).
  void use_size_shortcuts(ValueSlider* field);

  int button() const { return tool_slot ? tool_slot->button : Tools::NO_BUTTON; }
  // The document, cel and view of the event being handled (the current ones between events).
  ToolContext context() const { return Tools::instance().context(); }
  QVBoxLayout* column() const { return _column; }

 protected:
  // While "change_tool_mode" is held, `mode` shows `held_mode`; its own value waits in `saved`
  // (-1 while not held) and comes back on release. True when `mode` changed.
  static bool _hold_tool_mode(QEvent* event, int& mode, int& saved, int held_mode);
  // The colour of a pixel of the current frame: the topmost visible layer with colour, or the
  // current cel only. Gives false when the position is outside or tiles are being placed.
  bool _color_at(QPoint pos, bool top_color, Color* color, int* index);

 private:
  void _follow_size_shortcut_rule();

  QVBoxLayout* _column = nullptr;
  QPointer<ValueSlider> _size_field;
};
