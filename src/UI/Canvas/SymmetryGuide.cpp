/*
 * Ties one symmetry axis line on the canvas to the project's symmetry point, in both directions. A
 * change of the project's point lays the line anew through lay_from_points, while input on the
 * line writes the point back through _derive_point. _synced holds the project value the line was
 * last matched to, which keeps the two directions from triggering each other. _drag_ended closes a
 * drag and commits the result for the horizontal and vertical axes.
 */
#include "UI/Canvas/SymmetryGuide.h"

#include <algorithm>

#include "Classes/Project.h"
#include "Services/Global.h"
#include "UI/Canvas/Canvas.h"
#include "UI/Canvas/CanvasCamera.h"
#include "UI/Canvas/GuideLayer.h"

namespace {
constexpr double kDiagonal = 0.70710677;
const Color kTint(0.2f, 0.2f, 0.65f, 1.0f);
}  // namespace

SymmetryGuide::SymmetryGuide(QObject* parent) : Guide(parent) {
  setObjectName(QStringLiteral("SymmetryGuide"));
}

void SymmetryGuide::ready_axis(Canvas* canvas) {
  has_focus = false;
  // Four screen pixels when made, two after the first zoom change, like every guide.
  width = 4.0;
  // Points set beforehand through set_line_points are kept. Otherwise project and type must
  // already be set, since laying the line reads both.
  if (points.size() < 2) lay_from_points();
  ready(canvas);
  _recorded = true;
  if (CanvasCamera* camera = Global::instance().camera) {
    connect(camera, &CanvasCamera::zoom_changed, this, [this] {
      if (width == 2.0) return;
      width = 2.0;
      queue_redraw();
    });
  }
  if (project) {
    connect(project, &Project::properties_changed, this, [this](int what) {
      // _derive_point stores its own result in _synced, so a later notice about that same value
      // doesn't lay the line again.
      if ((what & Project::PROJECT_PROPERTIES) && _project_point() != _synced) lay_from_points();
    });
  }
}

void SymmetryGuide::lay_from_points() {
  if (!project) return;
  const Project::SymmetryAxis axis = type == HORIZONTAL ? Project::HORIZONTAL_AXIS
                                     : type == VERTICAL ? Project::VERTICAL_AXIS
                                     : type == XY       ? Project::XY_AXIS
                                                        : Project::X_MINUS_Y_AXIS;
  const auto [a, b] = project->symmetry_axis_points(axis);
  points = {a, b};
  _synced = _project_point();
  _changed();
}

void SymmetryGuide::set_color(const Color& color) { Guide::set_color(color.lerp(kTint, 0.6f)); }

bool SymmetryGuide::axis_flag() const {
  const Global& g = Global::instance();
  switch (type) {
    // The horizontal line goes with the x flag here but with y_symmetry_point in the project.
    case HORIZONTAL:
      return g.show_x_symmetry_axis;
    case VERTICAL:
      return g.show_y_symmetry_axis;
    case XY:
      return g.show_xy_symmetry_axis;
    case X_MINUS_Y:
      return g.show_x_minus_y_symmetry_axis;
  }
  return false;
}

bool SymmetryGuide::is_shown() const { return Guide::is_shown() && axis_flag(); }

bool SymmetryGuide::input(QEvent* event, QPointF canvas_position) {
  if (!is_shown()) return false;
  const bool focused = has_focus;
  const bool used = _handle(event, canvas_position);
  // Taken when focus is gained and before _derive_point writes to the project, so _drag_ended can
  // tell a real move from a mere click.
  if (!focused && has_focus) _point_at_grab = _project_point();
  _derive_point();
  return used;
}

void SymmetryGuide::_derive_point() {
  if (!project || points.size() < 2) return;
  const QSize size = project->size();
  const QList<QPointF> before = points;
  QPointF value;
  switch (type) {
    case HORIZONTAL:
      for (QPointF& p : points) p.setY(std::clamp(p.y(), 0.0, double(size.height())));
      // The point is kept at double scale: a line at y = 8 gives 15, the sum of the rows 7 and 8
      // on either side of it.
      value = QPointF(2 * points[0].y() - 1, 0);
      break;
    case VERTICAL:
      for (QPointF& p : points) p.setX(std::clamp(p.x(), 0.0, double(size.width())));
      value = QPointF(2 * points[0].x() - 1, 0);
      break;
    case XY:
    case X_MINUS_Y: {
      const QPointF n = type == XY ? QPointF(kDiagonal, kDiagonal) : QPointF(-kDiagonal, kDiagonal);
      const QPointF m = (points[0] + points[1]) / 2;
      // Projects the midpoint onto the line's unit normal, so sliding the line along itself
      // changes nothing. For XY, a midpoint of (10, 6) gives about (8, 8).
      value = n * QPointF::dotProduct(n, m);
      break;
    }
  }
  if (points != before) _changed();
  _set_project_point(value);
  _synced = value;
}

QPointF SymmetryGuide::_project_point() const {
  if (!project) return QPointF();
  switch (type) {
    case HORIZONTAL:
      // Single coordinates travel in x with y at zero, so callers compare all four types as
      // points.
      return QPointF(project->y_symmetry_point, 0);
    case VERTICAL:
      return QPointF(project->x_symmetry_point, 0);
    case XY:
      return project->xy_symmetry_point;
    case X_MINUS_Y:
      return project->x_minus_y_symmetry_point;
  }
  return QPointF();
}

void SymmetryGuide::_set_project_point(QPointF value) {
  if (!project) return;
  switch (type) {
    case HORIZONTAL:
      project->y_symmetry_point = value.x();
      break;
    case VERTICAL:
      project->x_symmetry_point = value.x();
      break;
    case XY:
      project->xy_symmetry_point = value;
      break;
    case X_MINUS_Y:
      project->x_minus_y_symmetry_point = value;
      break;
  }
}

void SymmetryGuide::_drag_ended() {
  has_focus = false;
  if (_canvas() && _canvas()->pointer_owner() == this) {
    _canvas()->release_pointer();
  } else {
    Global::instance().can_draw = true;
  }
  _derive_point();
  _changed();
  // The two axis points are saved with the project; the diagonal ones are not.
  const QPointF now = _project_point();
  if (project && (type == HORIZONTAL || type == VERTICAL) && now != _point_at_grab) {
    Project* p = project.data();
    const bool horizontal = type == HORIZONTAL;
    const double value = now.x();
    // The closure captures the project and value, not this guide.
    GuideLayer::commit_records(
        *p, [p, horizontal, value] { (horizontal ? p->y_symmetry_point : p->x_symmetry_point) = value; });
  }
  _point_at_grab = now;
}

std::pair<QPointF, QPointF> SymmetryGuide::line_points() const {
  if (points.size() < 2) return {};
  return {points[0], points[1]};
}

void SymmetryGuide::set_line_points(QPointF first, QPointF second) {
  points = {first, second};
  // Marks the current project value as matched without changing it, so these points stay until
  // that value changes.
  _synced = _project_point();
  _changed();
}
