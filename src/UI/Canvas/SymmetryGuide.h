#pragma once

#include <QMetaObject>
#include <QPointF>

#include "Classes/SymmetryAxisLine.h"
#include "UI/Canvas/Guide.h"

// One of the four mirror axes of a project, shown as a dotted guide. Dragging it writes the
// project's symmetry point that the tools mirror about; it is never half transparent, never
// removed and never saved as a guide record.
class SymmetryGuide : public Guide, public SymmetryAxisLine {
  Q_OBJECT
 public:
  explicit SymmetryGuide(QObject* parent = nullptr);

  // Made ready as a guide, then resting, in the tinted colour, laid from the project's point.
  void ready_axis(Canvas* canvas);
  // Lays the line from the project's symmetry point (Project::symmetry_axis_points).
  void lay_from_points();

  void set_color(const Color& color) override;
  bool _outside_canvas() const override { return false; }
  bool is_shown() const override;
  bool input(QEvent* event, QPointF canvas_position) override;

  std::pair<QPointF, QPointF> line_points() const override;
  void set_line_points(QPointF first, QPointF second) override;

  // The View flag of this axis.
  bool axis_flag() const;

 protected:
  void _drag_ended() override;
  bool _dotted() const override { return true; }

 private:
  // Writes the project's point from the line; the value that the line stands for now.
  void _derive_point();
  // The project's point of this axis, as two numbers (x, y; a single value in x).
  QPointF _project_point() const;
  void _set_project_point(QPointF value);
  // The project's point the line was last laid from or written to: a change of properties
  // that moved the point elsewhere (the mirror menu) lays the line again.
  QPointF _synced;
  QPointF _point_at_grab;
};
