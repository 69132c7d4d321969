/*
 * Finds the line objects behind a project's two symmetry axes and builds the do and undo steps
 * that move them when the project changes size. Both end points are worked out once, when the
 * steps are built, so running a step repeatedly does not add up.
 */
#include "Classes/SymmetryAxisLine.h"

#include <QList>
#include <QPointer>

#include "Classes/Project.h"

SymmetryAxisLine* SymmetryAxisLine::of(QObject* axis) { return dynamic_cast<SymmetryAxisLine*>(axis); }

SymmetryAxisLine::Steps SymmetryAxisLine::scale_steps(const Project& project, double rx, double ry) {
  struct Move {
    QPointer<QObject> axis;
    std::pair<QPointF, QPointF> before, after;
  };
  QList<Move> moves;
  auto add = [&](QObject* object, bool horizontal) {
    SymmetryAxisLine* line = of(object);
    if (!line) return;
    Move m{object, line->line_points(), line->line_points()};
    if (horizontal) {
      // From 32 to 64 rows ry is 0.5, so a line at y 16 moves to 32. The x values stay as they
      // are.
      m.after.first.setY(m.before.first.y() / ry);
      m.after.second.setY(m.before.second.y() / ry);
    } else {
      m.after.first.setX(m.before.first.x() / rx);
      m.after.second.setX(m.before.second.x() / rx);
    }
    moves.append(m);
  };
  add(project.x_symmetry_axis.data(), true);
  add(project.y_symmetry_axis.data(), false);
  // Holds the moves by value, since both returned steps outlive this call.
  auto apply = [moves](bool forward) {
    for (const Move& m : moves) {
      if (SymmetryAxisLine* line = of(m.axis.data())) {
        const auto& p = forward ? m.after : m.before;
        line->set_line_points(p.first, p.second);
      }
    }
  };
  return {[apply] { apply(true); }, [apply] { apply(false); }};
}
