#pragma once

#include <QPointF>
#include <functional>
#include <utility>

class Project;
class QObject;

// The line of a symmetry axis as the model sees it: the canvas object that shows an axis
// implements it, so whole-project operations can move the line with the content without
// knowing the canvas.
class SymmetryAxisLine {
 public:
  virtual ~SymmetryAxisLine() = default;
  virtual std::pair<QPointF, QPointF> line_points() const = 0;
  virtual void set_line_points(QPointF first, QPointF second) = 0;

  // The axis behind one of the project's axis sockets, or null.
  static SymmetryAxisLine* of(QObject* axis);

  // Do and undo of a size change by the ratios old / new: the horizontal axis's y and the
  // vertical axis's x divided by them, and the old points back. The axes are captured now;
  // one freed meanwhile is skipped.
  struct Steps {
    std::function<void()> do_step, undo_step;
  };
  static Steps scale_steps(const Project& project, double rx, double ry);
};
