/*
 * Builds guide objects from a project's saved records and writes records back from the objects.
 * show_project() runs for the current project at start and on each switch, and fills a project
 * only the first time. In the other direction, guides call commit_records() after a landing, move
 * or removal, and it replaces the whole list with what records_of() gathers.
 */
#include "UI/Canvas/GuideLayer.h"

#include <QVariantMap>

#include "Classes/Edits/PropertyEdit.h"
#include "Classes/Project.h"
#include "Services/Global.h"
#include "UI/Canvas/Canvas.h"
#include "UI/Canvas/Guide.h"
#include "UI/Canvas/SymmetryGuide.h"

GuideLayer::GuideLayer(Canvas* canvas) : QObject(canvas), _canvas(canvas) {
  setObjectName(QStringLiteral("GuideLayer"));
  connect(&Global::instance(), &Global::project_switched, this,
          [this] { show_project(Global::instance().current_project()); });
  show_project(Global::instance().current_project());
}

void GuideLayer::show_project(Project* project) {
  // Projects that were freed leave null pointers behind; they are dropped before the lookup.
  _made.removeAll(QPointer<Project>());
  if (!project || _made.contains(project) || !_canvas) return;
  _made.append(project);
  // The axes first: they are in the list of guides too, before the saved ones.
  const struct {
    Guide::Types type;
    QPointer<QObject> Project::*socket;
  } axes[] = {{Guide::HORIZONTAL, &Project::x_symmetry_axis},
              {Guide::VERTICAL, &Project::y_symmetry_axis},
              {Guide::XY, &Project::diagonal_xy_symmetry_axis},
              {Guide::X_MINUS_Y, &Project::diagonal_x_minus_y_symmetry_axis}};
  for (const auto& axis : axes) {
    // An axis that already exists is kept, so its socket is never overwritten here.
    if (project->*axis.socket) continue;
    auto* guide = new SymmetryGuide(_canvas);
    guide->type = axis.type;
    guide->project = project;
    guide->ready_axis(_canvas);
    project->*axis.socket = guide;
  }
  for (const QVariant& record : project->document_guides) {
    const QVariantMap r = record.toMap();
    const int type = r.value(QStringLiteral("type")).toInt();
    const double pos = r.value(QStringLiteral("pos")).toDouble();
    auto* guide = new Guide(_canvas);
    // Records hold only a type and one position, so any type other than horizontal loads as
    // vertical.
    guide->type = type == Guide::HORIZONTAL ? Guide::HORIZONTAL : Guide::VERTICAL;
    guide->project = project;
    // Guides start focused; left so, ready() would treat this one as being dragged and turn
    // drawing off.
    guide->has_focus = false;
    if (guide->type == Guide::HORIZONTAL) {
      guide->add_point(QPointF(-Guide::LOADED_EXTENT, pos));
      guide->add_point(QPointF(Guide::LOADED_EXTENT, pos));
    } else {
      guide->add_point(QPointF(pos, -Guide::LOADED_EXTENT));
      guide->add_point(QPointF(pos, Guide::LOADED_EXTENT));
    }
    guide->ready(_canvas);
  }
}

bool GuideLayer::is_symmetry_guide(const Project& project, const QObject* guide) {
  return guide &&
         (guide == project.x_symmetry_axis || guide == project.y_symmetry_axis ||
          guide == project.diagonal_xy_symmetry_axis || guide == project.diagonal_x_minus_y_symmetry_axis ||
          qobject_cast<const SymmetryGuide*>(guide));
}

// One coordinate is enough, as both ends share it: a horizontal guide at y = 12.5 gives type 0 and
// pos 12.5. Guides without points are skipped.
QVariantList GuideLayer::records_of(const Project& project) {
  QVariantList out;
  for (const QPointer<QObject>& object : project.guides) {
    const auto* guide = qobject_cast<const Guide*>(object.data());
    if (!guide || is_symmetry_guide(project, guide) || guide->points.isEmpty()) continue;
    const double pos = guide->type == Guide::HORIZONTAL ? guide->points[0].y() : guide->points[0].x();
    out.append(QVariantMap{{QStringLiteral("type"), int(guide->type)}, {QStringLiteral("pos"), pos}});
  }
  return out;
}

void GuideLayer::commit_records(Project& project, const std::function<void()>& also) {
  const QVariantList records = records_of(project);
  const QVariantList before = project.document_guides;
  // The steps capture copies of both lists, so they do not depend on later changes to the guides.
  Project* p = &project;
  PropertyEdit edit(project, QString(), Project::PROJECT_PROPERTIES);
  edit.add_step(
      [p, records, also] {
        p->document_guides = records;
        if (also) also();
      },
      [p, before] { p->document_guides = before; });
  edit.apply_without_history();
}
