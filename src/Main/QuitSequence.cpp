/*
 * Runs the way out of the program, from the first question to the exit code. show_quit_dialog()
 * gathers the changed projects into a list on the window, and the save dialog then asks about its
 * first entry. Saving or discarding removes that entry and _continue() asks about the next, until
 * the list is empty and quit() runs. quit() defers the final work, in which exit_steps() closes
 * the projects and writes the settings before the window closes.
 */
#include "Main/QuitSequence.h"

#include <QCoreApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

#include "Classes/Project.h"
#include "Main/Main.h"
#include "Platform/FrameScheduler.h"
#include "Services/Global.h"

QuitSequence::QuitSequence(Main& window) : QObject(&window), _window(window) {}

void QuitSequence::build_dialogs() {
  Main& w = _window;
  w.quit_dialog =
      new QMessageBox(QMessageBox::Question, tr("Quit"), tr("Are you sure you want to exit Kavlen?"),
                      QMessageBox::Ok | QMessageBox::Cancel, &w);
  w.quit_dialog->setObjectName(QStringLiteral("QuitDialog"));
  w.quit_dialog->setWindowModality(Qt::WindowModal);
  connect(w.quit_dialog->button(QMessageBox::Ok), &QAbstractButton::clicked, this,
          &QuitSequence::on_quit_dialog_confirmed);
  connect(w.quit_dialog->button(QMessageBox::Cancel), &QAbstractButton::clicked, this,
          [] { Global::instance().dialog_open(false); });

  // The text starts empty because _ask_about_next_unsaved() fills in the project name before each
  // showing.
  w.quit_and_save_dialog = new QMessageBox(QMessageBox::Warning, tr("Save before exiting?"), QString(),
                                           QMessageBox::Save | QMessageBox::Cancel, &w);
  w.quit_and_save_dialog->setObjectName(QStringLiteral("QuitAndSaveDialog"));
  w.quit_and_save_dialog->setWindowModality(Qt::WindowModal);
  connect(w.quit_and_save_dialog->button(QMessageBox::Save), &QAbstractButton::clicked, this,
          &QuitSequence::on_quit_and_save_dialog_confirmed);
  connect(w.quit_and_save_dialog->button(QMessageBox::Cancel), &QAbstractButton::clicked, this,
          [] { Global::instance().dialog_open(false); });
}

void QuitSequence::add_exit_without_saving_button() {
  Main& w = _window;
  w.exit_without_saving_button =
      w.quit_and_save_dialog->addButton(tr("Exit without saving"), QMessageBox::DestructiveRole);
  w.exit_without_saving_button->setObjectName(QStringLiteral("ExitWithoutSaving"));
  w.exit_without_saving_button->setProperty("action", QStringLiteral("ExitWithoutSaving"));
  connect(w.exit_without_saving_button, &QAbstractButton::clicked, this,
          [this] { on_quit_and_save_dialog_custom_action(QStringLiteral("ExitWithoutSaving")); });
}

void QuitSequence::show_quit_dialog() {
  Main& w = _window;
  Global& g = Global::instance();
  // Rebuilt on every request, so projects saved or changed since an earlier cancelled quit are
  // judged afresh.
  w.changed_projects_on_quit.clear();
  for (const std::shared_ptr<Project>& project : g.projects) {
    if (project->has_changed()) w.changed_projects_on_quit.append(project);
  }
  if (!w.quit_dialog->isVisible()) {
    if (w.changed_projects_on_quit.isEmpty()) {
      if (g.quit_confirmation) {
        w.quit_dialog->open();
      } else {
        quit();
      }
    } else {
      _ask_about_next_unsaved();
    }
  }
  g.dialog_open(true);
}

void QuitSequence::_ask_about_next_unsaved() {
  Main& w = _window;
  w.quit_and_save_dialog->setText(tr("Project %1 has unsaved progress. How do you wish to proceed?")
                                      .arg(w.changed_projects_on_quit.first()->name()));
  w.quit_and_save_dialog->open();
}

// With A and B unsaved, discarding A leaves [B] and asks about B; once B is dealt with the list is
// empty and the quit goes ahead.
void QuitSequence::_continue() {
  if (_window.changed_projects_on_quit.isEmpty()) {
    quit();
    return;
  }
  _ask_about_next_unsaved();
  Global::instance().dialog_open(true);
}

void QuitSequence::on_quit_dialog_confirmed() { quit(); }

void QuitSequence::on_quit_and_save_dialog_confirmed() {
  Main& w = _window;
  if (w.changed_projects_on_quit.isEmpty()) return;
  // Set before the save dialog opens, because project_to_save() and project_saved() do nothing for
  // the quit without it.
  w.is_quitting_on_save = true;
  w.show_save_dialog(w.changed_projects_on_quit.first().get());
}

void QuitSequence::on_quit_and_save_dialog_custom_action(const QString& action) {
  Main& w = _window;
  // The empty check also guards removeFirst(), which needs at least one entry.
  if (action != QLatin1String("ExitWithoutSaving") || w.changed_projects_on_quit.isEmpty()) return;
  w.changed_projects_on_quit.removeFirst();
  _continue();
}

// The project the quit is waiting to have saved, or null when no save belongs to a quit.
std::shared_ptr<Project> QuitSequence::project_to_save() const {
  const Main& w = _window;
  if (!w.is_quitting_on_save || w.changed_projects_on_quit.isEmpty()) return nullptr;
  return w.changed_projects_on_quit.first();
}

void QuitSequence::project_saved(const std::shared_ptr<Project>& project, bool saved) {
  Main& w = _window;
  // Ordinary saves end here and leave the quit list alone.
  if (!w.is_quitting_on_save) return;
  if (!saved) {
    // A failed save stops the quit: the project stays open and changed, and the error is showing.
    w.is_quitting_on_save = false;
    // Restores the changed mark if it was cleared, so the next quit request lists this project
    // again.
    if (project && !project->has_changed()) project->set_has_changed(true);
    return;
  }
  w.changed_projects_on_quit.removeAll(project);
  _continue();
}

// The first call wins: after quit(0), a later quit(1) returns at once and the exit status stays 0.
void QuitSequence::quit(int status) {
  if (_quitting) return;
  _quitting = true;
  _exit_status = status;
  _window._on_modulate_requested(Color(0.5f, 0.5f, 0.5f, 1.0f));
  // The order matters: projects and settings are handled while the window is still open, and
  // _closing is set before close() because that call delivers the close event immediately.
  const auto finish = [this, status] {
    exit_steps();
    _window._closing = true;
    _window.close();
    QCoreApplication::exit(status);
  };
  // At the end of the frame; a paused or missing frame loop must not keep the program alive.
  FrameScheduler* scheduler = FrameScheduler::instance();
  if (scheduler && scheduler->is_running()) {
    scheduler->call_deferred(finish, this);
  } else {
    // A zero timer fires once control is back in the event loop, so the caller finishes first.
    // With `this` as context, the call is dropped if this object is destroyed before then.
    QTimer::singleShot(0, this, finish);
  }
}

void QuitSequence::exit_steps() {
  if (_exited) return;
  _exited = true;
  Global& g = Global::instance();
  // Sent first, while the projects are still in the list for the listeners.
  emit g.kavlen_about_to_close();
  // Looping over a copy keeps the iteration valid and the projects alive even if remove() changes
  // the global list.
  const QList<std::shared_ptr<Project>> open = g.projects;
  for (const std::shared_ptr<Project>& project : open) project->remove();
  g.projects.clear();
  if (_window._options.headless) return;
  _window._write_settings();
}
