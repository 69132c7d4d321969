/*
 * Maps list rows to positions in the history: with `count` actions, row r stands for the state
 * where count - r of them are done. Showing the dialog refills the list from the current project,
 * and choosing a row turns it into a target for walk_to, which moves one action at a time and
 * rereads the done count after each step. The _rebuilding flag separates rows changed by the
 * refill from rows chosen by the user.
 */
#include "UI/TopMenuContainer/UndoHistoryDialog.h"

#include <QDialogButtonBox>
#include <QListWidget>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

#include "Classes/Project.h"
#include "Classes/SelectionInterface.h"
#include "Platform/UndoRedo.h"
#include "Services/Commands.h"
#include "Services/Global.h"

namespace {

// The current action is an index, so one is added: index 2 means three actions are done, and -1
// means none.
int done_count(const Project& project) {
  return project.undo_redo ? project.undo_redo->get_current_action() + 1 : 0;
}

}  // namespace

UndoHistoryDialog::UndoHistoryDialog(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("UndoHistoryDialog"));
  setWindowTitle(tr("Undo History"));
  auto* box = new QVBoxLayout(this);
  item_list = new QListWidget(this);
  item_list->setObjectName(QStringLiteral("item_list"));
  box->addWidget(item_list);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::hide);
  box->addWidget(buttons);
  // clear() and setCurrentRow() emit this signal too; without the flag a refill would walk the
  // history.
  connect(item_list, &QListWidget::currentRowChanged, this, [this](int row) {
    if (!_rebuilding && row >= 0) _on_item_list_item_selected(row);
  });
  resize(280, 360);
}

void UndoHistoryDialog::popup() {
  if (QWidget* window = parentWidget()) {
    const QRect area = window->geometry();
    QSize size = this->size().boundedTo(area.size());
    resize(size);
    QPoint at = area.center() - QPoint(size.width() / 2, size.height() / 2);
    // QRect::right() is left + width - 1, so a dialog as wide as the window gives an upper bound
    // of left - 1. std::max lifts it to left, since std::clamp needs low <= high.
    at.setX(std::clamp(at.x(), area.left(), std::max(area.left(), area.right() - size.width())));
    at.setY(std::clamp(at.y(), area.top(), std::max(area.top(), area.bottom() - size.height())));
    move(at);
  }
  show();
  raise();
}

void UndoHistoryDialog::showEvent(QShowEvent* event) {
  Global::instance().dialog_open(true);
  _rebuild();
  QDialog::showEvent(event);
}

void UndoHistoryDialog::hideEvent(QHideEvent* event) {
  Global::instance().dialog_open(false);
  QDialog::hideEvent(event);
}

void UndoHistoryDialog::_rebuild() {
  _rebuilding = true;
  item_list->clear();
  const Project* project = Global::instance().current_project();
  const int count = project && project->undo_redo ? project->undo_redo->get_history_count() : 0;
  for (int i = count - 1; i >= 0; --i) item_list->addItem(project->undo_redo->get_action_name(i));
  item_list->addItem(tr("Initial state"));
  // With five actions and three done this selects row 2, which holds action index 2, the last one
  // done.
  item_list->setCurrentRow(project ? count - done_count(*project) : 0);
  _rebuilding = false;
}

void UndoHistoryDialog::_on_item_list_item_selected(int index) {
  Project* project = Global::instance().current_project();
  if (!project || !project->undo_redo) return;
  const int count = project->undo_redo->get_history_count();
  // index == count is valid: it is the "Initial state" row and gives target 0.
  if (index < 0 || index > count) return;
  walk_to(*project, count - index);
}

int UndoHistoryDialog::walk_to(Project& project, int target) {
  Commands& commands = Commands::instance();
  bool transform_cancel_left = true;
  while (true) {
    const int done = done_count(project);
    if (done == target) return done;
    const bool undoing = done > target;
    SelectionInterface* selection = Global::instance().selection;
    // Read before the step, because the undo may end the transform and the check below needs to
    // know that it was open.
    const bool cancels_transform = undoing && selection && selection->is_transforming();
    if (Global::instance().current_project() == &project) {
      commands.trigger(undoing ? QStringLiteral("undo") : QStringLiteral("redo"));
    } else if (undoing) {
      project.commit_undo();
    } else {
      project.commit_redo();
    }
    if (done_count(project) != done) continue;
    // With three done, target 1 and a transform open, the first undo may leave the count at three.
    // That is forgiven once, then the walk goes on to two and one.
    if (cancels_transform && transform_cancel_left && !(selection && selection->is_transforming())) {
      transform_cancel_left = false;
      continue;
    }
    return done;
  }
}
