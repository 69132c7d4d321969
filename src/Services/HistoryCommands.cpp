/*
 * Connects the undo and redo commands to whichever project is current when they run. The callbacks
 * look the project up on each call and hold no pointer to it; only the _history connection is tied
 * to one project, and _follow_current_project replaces it on a switch.
 */
#include "Services/HistoryCommands.h"

#include "Classes/Project.h"
#include "Platform/UndoRedo.h"
#include "Services/Commands.h"
#include "Services/Global.h"

namespace {

const QString kUndo = QStringLiteral("undo");
const QString kRedo = QStringLiteral("redo");

UndoRedo* current_history() {
  Project* project = Global::instance().current_project();
  return project ? project->undo_redo.get() : nullptr;
}

}  // namespace

HistoryCommands::HistoryCommands(QObject* parent) : QObject(parent) {
  Commands& commands = Commands::instance();
  commands.register_command(
      kUndo,
      [] {
        if (Project* project = Global::instance().current_project()) project->commit_undo();
      },
      [] {
        const UndoRedo* history = current_history();
        return history && history->has_undo();
      });
  // commit_redo marks the run as a user redo, so that the "Redo: %1" notice shows.
  commands.register_command(
      kRedo,
      [] {
        if (Project* project = Global::instance().current_project()) project->commit_redo();
      },
      [] {
        const UndoRedo* history = current_history();
        return history && history->has_redo();
      });
  connect(&Global::instance(), &Global::project_switched, this, &HistoryCommands::_follow_current_project);
  // Called once by hand, because project_switched reports only later switches and a project that
  // is already current would go unwatched.
  _follow_current_project();
}

HistoryCommands::~HistoryCommands() {
  disconnect(_history);
  Commands::instance().unregister_command(kUndo);
  Commands::instance().unregister_command(kRedo);
}

void HistoryCommands::_follow_current_project() {
  // Dropped first, or returning to a project would stack up connections. Disconnecting a handle
  // that was never connected does nothing.
  disconnect(_history);
  if (UndoRedo* history = current_history()) {
    _history = connect(history, &UndoRedo::version_changed, this,
                       [] { Commands::instance().enabled_states_may_have_changed(); });
  }
  Commands::instance().enabled_states_may_have_changed();
}
