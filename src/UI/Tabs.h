#pragma once

#include <QPointer>
#include <QTabBar>
#include <memory>

class Project;
class QMessageBox;
class ShortcutManager;

// The project tab bar: tab i shows project i of the hub's list. Closing a changed project asks first,
// and a confirmation only ever closes the tab it was asked about.
class Tabs : public QTabBar {
  Q_OBJECT

 public:
  explicit Tabs(QWidget* parent = nullptr);
  ~Tabs() override;

  QPointer<QWidget> main;
  QPointer<QMessageBox> unsaved_changes_dialog;

  // Made-ready: finds the confirmation, follows the hub and the main window's save dialog.
  void ready(QWidget* main_window);
  // Brings the tabs in line with the hub's projects (count, titles, current tab).
  void sync_with_projects();
  // Closes tab t and fixes the current index.
  void delete_tab(int tab);

  // next_project / previous_project; shortcuts may be null.
  bool handle_input(const QEvent* event, const ShortcutManager* shortcuts);

  void _on_Tabs_tab_changed(int tab);
  void _on_tab_close_pressed(int tab);
  void _on_active_tab_rearranged(int idx_to);
  void _on_save_file_dialog_opened(bool opened);

 private:
  void _on_tab_moved(int from, int idx_to);
  void _on_unsaved_confirmed();
  void _on_unsaved_cancelled();
  QString _title_of(const Project* project) const;
  // The tab of `project` follows its name and change mark.
  void _follow_title(Project* project);

  // The project of the pending close request, kept weakly so that a closed tab cannot be hit.
  std::weak_ptr<Project> _pending_close;
  bool _syncing = false;
};
