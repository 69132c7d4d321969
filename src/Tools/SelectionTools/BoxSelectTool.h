#pragma once

#include <QImage>
#include <QRect>

#include "Tools/SelectionTools/BaseSelectionTool.h"

// What the rectangle and ellipse selections share: drag a box, held "shape_perfect",
// "shape_center" and "shape_displace" make it square, centred on the press, or move it.
class BoxSelectTool : public BaseSelectionTool {
  Q_OBJECT
 public:
  explicit BoxSelectTool(QWidget* parent = nullptr);

  QRect _rect;
  bool _square = false;
  bool _expand_from_center = false;
  bool _displace_origin = false;

  void draw_move(QPoint pos, const ToolInput& input = {}) override;
  void draw_end(QPoint pos, const ToolInput& input = {}) override;
  void cancel_tool() override;
  void input(QEvent* event) override;

  QRect _get_result_rect(QPoint origin, QPoint dest) const;
  virtual void _reset_tool();
  // The mirrored copies of `rect`, each made positive.
  QList<QRect> _mirrored_rects(const QRect& rect) const;

 protected:
  // A replacing box clears the selection first; an empty box that cleared one is a "Select" step
  // of its own.
  void _clear_if_replacing(SelectionInterface& selection, Project& project);
  // Whether the box takes in both end pixels of the drag.
  virtual bool _includes_end_pixel() const { return true; }
};

// "Rectangular Selection".
class RectSelect : public BoxSelectTool {
  Q_OBJECT
 public:
  explicit RectSelect(QWidget* parent = nullptr);
  void apply_selection(QPoint pos) override;
  void draw_preview(QPainter& painter, double line_width) override;

 protected:
  bool _includes_end_pixel() const override;
  // `rect` (canvas pixels) combined into the project's mask by the selection's own rectangle
  // command.
  void _select_rect(const QRect& rect);
};

// "Elliptical Selection".
class EllipseSelect : public BoxSelectTool {
  Q_OBJECT
 public:
  explicit EllipseSelect(QWidget* parent = nullptr);
  void apply_selection(QPoint pos) override;
  void draw_move(QPoint pos, const ToolInput& input = {}) override;
  void _reset_tool() override;
  // The filled ellipse of _rect's size at `pos` (canvas pixels) written into `map`.
  void set_ellipse(SelectionMap& map, QPoint pos, QPoint selection_offset);
  // The outline and its mirror copies as white pixels of a canvas-sized image.
  QImage _preview_image() const;
};
