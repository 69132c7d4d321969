#include "UI/Canvas/SelectionNode.h"

#include "Classes/Project.h"
#include "Classes/SelectionMap.h"
#include "Services/Global.h"

SelectionNode::SelectionNode(QObject* parent) : QObject(parent) {
  Global& g = Global::instance();
  g.selection_transform_confirm = [this] { transform_content_confirm(); };
  g.selection_transform_cancel = [this] { transform_content_cancel(); };
  g.selection_is_transforming = [this] { return is_transforming(); };
}

SelectionNode::~SelectionNode() {
  Global& g = Global::instance();
  g.selection_transform_confirm = nullptr;
  g.selection_transform_cancel = nullptr;
  g.selection_is_transforming = nullptr;
}

void SelectionNode::transform_content_confirm(bool should_emit_signal) {
  if (!_transforming) return;
  _transforming = false;
  if (should_emit_signal) emit transformation_confirmed();
}

void SelectionNode::transform_content_cancel() {
  if (!_transforming) return;
  _transforming = false;
}

std::shared_ptr<SelectionMap> SelectionNode::preview_selection_map() const {
  Project* project = Global::instance().current_project();
  return project ? project->selection_map : nullptr;
}
