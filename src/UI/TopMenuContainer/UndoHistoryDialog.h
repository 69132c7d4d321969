#pragma once

#include <QDialog>

class QListWidget;
class Project;

// Lists the current project's history, newest first, with "Initial state" last, and walks the
// history to the chosen row through the Undo and Redo commands. The list is rebuilt each time the
// dialog is shown; it stays open after a choice.
class UndoHistoryDialog : public QDialog {
  Q_OBJECT

 public:
  explicit UndoHistoryDialog(QWidget* parent = nullptr);

  QListWidget* item_list = nullptr;

  // Shown centred and clamped to the main window.
  void popup();
  void _on_item_list_item_selected(int index);
  // Walks `project`'s history until `target` actions are done. Stops as soon as a step leaves the
  // done count as it was (a stroke under way blocks the history), apart from the one undo that
  // cancels an open selection transform. Returns the done count reached.
  static int walk_to(Project& project, int target);

 protected:
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;

 private:
  void _rebuild();
  bool _rebuilding = false;
};
