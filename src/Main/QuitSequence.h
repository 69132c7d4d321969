#pragma once

#include <QObject>
#include <QString>
#include <memory>

class Main;
class Project;

// How the program quits: the confirmation, one "save before exiting?" question per changed project
// (save, exit without saving, or cancel), then the exit steps at the end of the frame. It works on
// the main window's dialogs and its list of changed projects, which other parts read.
class QuitSequence : public QObject {
  Q_OBJECT

 public:
  explicit QuitSequence(Main& window);

  // Makes the quit and quit-and-save dialogs of the window.
  void build_dialogs();
  // The quit-and-save dialog's destructive button, added once the window is made ready.
  void add_exit_without_saving_button();

  void show_quit_dialog();
  void on_quit_dialog_confirmed();
  void on_quit_and_save_dialog_confirmed();
  void on_quit_and_save_dialog_custom_action(const QString& action);

  // The project a save from the quit sequence writes; null when the save is an ordinary one.
  std::shared_ptr<Project> project_to_save() const;
  // After that save: goes on with the next changed project, or stops the quit when it failed.
  void project_saved(const std::shared_ptr<Project>& project, bool saved);

  // Decides the quit; the exit steps run at the end of the frame, then the loop exits with status.
  void quit(int status = 0);
  // Runs once however the loop ends: closes the projects and writes the window's settings.
  void exit_steps();

  bool is_quitting() const { return _quitting; }
  bool has_exited() const { return _exited; }
  int exit_status() const { return _exit_status; }

 private:
  void _ask_about_next_unsaved();
  void _continue();

  Main& _window;
  bool _quitting = false;
  bool _exited = false;
  int _exit_status = 0;
};
