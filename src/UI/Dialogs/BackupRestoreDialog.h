#pragma once

#include <QDateTime>
#include <QStringList>
#include <QWidget>

class QGridLayout;
class QLabel;
class QListWidget;

// The backups of earlier runs, one folder per run, and the projects autosaved into each. A project
// opened from here gets a new tab without a save path and stays out of the recent files, so that
// Save never writes into the backups folder, which is pruned.
class BackupRestoreDialog : public QWidget {
  Q_OBJECT

 public:
  static const QStringList MONTHS;

  explicit BackupRestoreDialog(QWidget* parent = nullptr);

  QStringList session_directories;
  QString selected_session;
  QStringList session_project_files;

  void populate_info();
  // "5 March 2026    (2 hr ago)"; a name without six numeric parts is listed as it stands.
  static QString humanize_session_name(const QString& session_name,
                                       const QDateTime& now = QDateTime::currentDateTime());
  void update_project_list(int index);
  void load_session(int index);
  void load_project(int index);
  void projects_visible(bool value);

  QListWidget* sessions_list() const { return _sessions; }
  QListWidget* projects_list() const { return _projects; }
  QLabel* projects_label() const { return _projects_label; }

  void _on_about_to_popup() { populate_info(); }
  void _on_visibility_changed(bool visible);
  void _on_close_requested() { hide(); }

 protected:
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;

 private:
  void _open(const QString& path);

  QListWidget* _sessions;
  QListWidget* _projects;
  QLabel* _projects_label;
  QGridLayout* _grid;
};
