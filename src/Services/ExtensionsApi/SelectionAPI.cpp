/*
 * Carries out the selection calls of scripts on the canvas's selection node. Most calls first go
 * through _selection, which demands a node and a current project with frames and layers, and then
 * hand the work to the node. Moving and resizing are run as a transform: confirm an open one,
 * begin a new one, measure the previewed box, apply the difference to the wanted place or size,
 * and confirm again unless the script asked to keep it open. Arguments are checked before the
 * first change, so a refused call leaves the selection as it was.
 */
#include "Services/ExtensionsApi/SelectionAPI.h"

#include "Classes/Project.h"
#include "Classes/SelectionInterface.h"
#include "Classes/SelectionMap.h"
#include "Services/ExtensionsApi/ExtensionApiHandle.h"
#include "Services/ExtensionsApi/ScriptValues.h"
#include "Services/Global.h"
#include "UI/Canvas/SelectionNode.h"

namespace {

// The selection node while there is a current project with cels to act on.
SelectionInterface* _selection(const char* what) {
  // Success means there is something to work on, not that pixels are selected; callers that need a
  // selection test has_selection themselves. `what` names the script call in the message.
  Global& g = Global::instance();
  Project* project = g.current_project();
  if (!g.selection || !project || project->frames.isEmpty() || project->layers.isEmpty()) {
    ScriptValues::error(QStringLiteral("%1: there is no selection to act on").arg(QLatin1String(what)));
    return nullptr;
  }
  return g.selection;
}

// The canvas rectangle of the selection as it is previewed (an open transform included).
QRect _preview_box(SelectionInterface& selection) {
  const std::shared_ptr<SelectionMap> map = selection.preview_selection_map();
  // Without a map the callers reckon with a box at (0, 0) of size 0 x 0.
  if (!map) return QRect();
  return map->get_used_rect().translated(selection.preview_selection_offset());
}

}  // namespace

void SelectionAPI::clear_selection() {
  if (SelectionInterface* s = _selection("clear_selection")) s->clear_selection(true);
}

void SelectionAPI::select_all() {
  if (SelectionInterface* s = _selection("select_all")) s->select_all();
}

void SelectionAPI::select_rect(const QJSValue& value, int operation) {
  SelectionInterface* s = _selection("select_rect");
  if (!s) return;
  const std::optional<QRect> rect = ScriptValues::to_rect(value);
  // The operation arrives as a plain int, so its range is checked before the cast to the enum.
  if (!rect || operation < SelectionInterface::ADD || operation > SelectionInterface::INTERSECT) {
    ScriptValues::error(QStringLiteral("select_rect: not a rectangle and an operation 0-2"));
    return;
  }
  // The undo data is read after the confirm and before select_rect, so that it holds the state
  // just before this edit and an earlier open transform does not become part of this step.
  s->transform_content_confirm();
  Project* project = Global::instance().current_project();
  const SelectionUndoRecord record = s->get_undo_data(false);
  s->select_rect(*rect, SelectionInterface::SelectionOperation(operation));
  project->selection_map_changed();
  s->commit_undo(QStringLiteral("Select"), record);
}

void SelectionAPI::move_selection(const QJSValue& value, bool with_content, bool transform_standby) {
  SelectionInterface* s = _selection("move_selection");
  if (!s) return;
  const std::optional<QPointF> destination = ScriptValues::to_vector(value);
  if (!destination) {
    ScriptValues::error(QStringLiteral("move_selection: the destination is not a position"));
    return;
  }
  // Having nothing selected is no error here: the call ends without a message.
  if (!Global::instance().current_project()->has_selection) return;
  s->transform_content_confirm();
  s->begin_transform(QImage(), with_content, !with_content);
  // Measured after begin_transform because move_transform takes a distance, not a position. With
  // the box at (12, 8), the destination (20.7, 5) is floored to (20, 5) and moves it by (8, -3).
  const QRect box = _preview_box(*s);
  s->move_transform(QPointF(std::floor(destination->x()), std::floor(destination->y())) -
                    QPointF(box.topLeft()));
  if (!transform_standby) s->transform_content_confirm();
}

void SelectionAPI::resize_selection(const QJSValue& value, bool with_content, bool transform_standby) {
  SelectionInterface* s = _selection("resize_selection");
  if (!s) return;
  const std::optional<QPointF> size = ScriptValues::to_vector(value);
  // The limits apply to the unrounded numbers, so 0.9 is refused, where to_size would raise it to
  // 1.
  if (!size || size->x() < 1 || size->y() < 1 || size->x() > ScriptValues::MAX_SIDE ||
      size->y() > ScriptValues::MAX_SIDE) {
    ScriptValues::error(
        QStringLiteral("resize_selection: not a size from 1 x 1 to %1 x %1").arg(ScriptValues::MAX_SIDE));
    return;
  }
  if (!Global::instance().current_project()->has_selection) return;
  s->transform_content_confirm();
  s->begin_transform(QImage(), with_content, !with_content);
  const QRect box = _preview_box(*s);
  // resize_transform gets the change in size: a 20 x 16 box asked to become 32.5 x 10 is changed
  // by (12, -6).
  s->resize_transform(QPointF(std::floor(size->x()) - box.width(), std::floor(size->y()) - box.height()));
  if (!transform_standby) s->transform_content_confirm();
}

void SelectionAPI::invert() {
  if (SelectionInterface* s = _selection("invert")) s->invert();
}

void SelectionAPI::make_brush() {
  if (SelectionInterface* s = _selection("make_brush")) s->new_brush();
}

QJSValue SelectionAPI::get_enclosed_image() {
  // Uses the concrete node class, not the interface. Here a missing node, project or selection
  // gives null to the script without a message.
  auto* node = dynamic_cast<SelectionNode*>(Global::instance().selection);
  Project* project = Global::instance().current_project();
  if (!node || !project || !project->has_selection) return QJSValue(QJSValue::NullValue);
  const QImage image = node->get_enclosed_image();
  if (image.isNull()) return QJSValue(QJSValue::NullValue);
  return ScriptValues::image(*_api->engine(), image);
}

void SelectionAPI::copy() {
  if (SelectionInterface* s = _selection("copy")) s->copy();
}

void SelectionAPI::paste(bool in_place) {
  if (SelectionInterface* s = _selection("paste")) s->paste(in_place);
}

void SelectionAPI::delete_content(bool selected_cels) {
  if (SelectionInterface* s = _selection("delete_content")) s->delete_selected(selected_cels);
}
