#pragma once

#include <QMetaObject>
#include <QObject>

// Registers the "undo" and "redo" commands, which act on the current project's history, and
// tells the registry when they may have become enabled or disabled: when the current project's
// history changes and when another project becomes current. Removes them when destroyed.
class HistoryCommands : public QObject {
  Q_OBJECT

 public:
  explicit HistoryCommands(QObject* parent = nullptr);
  ~HistoryCommands() override;

 private:
  void _follow_current_project();

  QMetaObject::Connection _history;
};
