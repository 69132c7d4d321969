/*
 * Lists autosaved sessions and the files of the picked session, and opens one file or a whole
 * session. Row numbers link view and data: a session row indexes session_directories and a project
 * row indexes session_project_files, so each list is filled in the order of its names. Selecting a
 * session fills the project list, activating an entry opens it, and both ways of opening end in
 * _open(). The sessions are read from disk again at each show.
 */
#include "UI/Dialogs/BackupRestoreDialog.h"

#include <QDir>
#include <QGridLayout>
#include <QLabel>
#include <QListWidget>
#include <QVBoxLayout>
#include <algorithm>

#include "Classes/Project.h"
#include "Services/Global.h"
#include "Services/OpenSave.h"

// Indexed by month number minus one, so the calendar order must stay. humanize_session_name()
// turns "MARCH" into "March".
const QStringList BackupRestoreDialog::MONTHS = {"JANUARY",   "FEBRUARY", "MARCH",    "APRIL",
                                                 "MAY",       "JUNE",     "JULY",     "AUGUST",
                                                 "SEPTEMBER", "OCTOBER",  "NOVEMBER", "DECEMBER"};

BackupRestoreDialog::BackupRestoreDialog(QWidget* parent) : QWidget(parent, Qt::Window) {
  setObjectName(QStringLiteral("BackupRestoreDialog"));
  setWindowTitle(tr("Restore Backup"));
  auto* box = new QVBoxLayout(this);
  auto* grid_holder = new QWidget(this);
  _grid = new QGridLayout(grid_holder);
  auto* sessions_label = new QLabel(tr("Sessions"), grid_holder);
  _sessions = new QListWidget(grid_holder);
  _sessions->setObjectName(QStringLiteral("sessions"));
  _projects_label = new QLabel(tr("Projects"), grid_holder);
  _projects_label->setObjectName(QStringLiteral("ProjectsLabel"));
  _projects = new QListWidget(grid_holder);
  _projects->setObjectName(QStringLiteral("projects"));
  _grid->addWidget(sessions_label, 0, 0);
  _grid->addWidget(_sessions, 1, 0);
  _grid->addWidget(_projects_label, 0, 1);
  _grid->addWidget(_projects, 1, 1);
  box->addWidget(grid_holder);
  auto* hint =
      new QLabel(tr("Double-click a session to open all of its projects, or choose one project."), this);
  hint->setWordWrap(true);
  box->addWidget(hint);
  resize(640, 360);

  connect(_sessions, &QListWidget::currentRowChanged, this, [this](int row) {
    // Clearing the list moves the current row to -1, which is ignored here.
    if (row >= 0) update_project_list(row);
  });
  connect(_sessions, &QListWidget::itemActivated, this,
          [this](QListWidgetItem* item) { load_session(_sessions->row(item)); });
  connect(_projects, &QListWidget::itemActivated, this,
          [this](QListWidgetItem* item) { load_project(_projects->row(item)); });
}

void BackupRestoreDialog::populate_info() {
  _sessions->clear();
  _projects->clear();
  projects_visible(false);
  const QString backups = OpenSave::instance().BACKUPS_DIRECTORY;
  // Reversed name order puts the newest run first, given folder names that start with the year and
  // pad each part with zeros. A missing folder gives an empty list.
  session_directories =
      QDir(backups).entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name | QDir::Reversed);
  // This run's folder is known by its path; a folder named later (a clock set back, a copied
  // folder) must not take its label.
  const QString current = QFileInfo(OpenSave::instance().current_session_backup).fileName();
  const QSignalBlocker block(_sessions);
  for (const QString& name : session_directories) {
    _sessions->addItem(name == current ? tr("(Current Session)") : humanize_session_name(name));
  }
}

// Expects year, month, day, hour, minute and second joined by underscores. A fixed time can be
// passed in place of the clock.
QString BackupRestoreDialog::humanize_session_name(const QString& session_name, const QDateTime& now) {
  const QStringList parts = session_name.split(QLatin1Char('_'), Qt::SkipEmptyParts);
  if (parts.size() != 6) return session_name;
  int v[6];
  for (int i = 0; i < 6; ++i) {
    bool ok = false;
    v[i] = parts[i].toInt(&ok);
    if (!ok) return session_name;
  }
  const auto [year, month, day, hour, minute, second] = std::tuple(v[0], v[1], v[2], v[3], v[4], v[5]);
  // Clamped so that a month of 0 or 13 from an odd folder name still indexes the table: 0 reads as
  // January and 13 as December.
  QString month_name = MONTHS[std::clamp(month - 1, 0, 11)].toLower();
  month_name[0] = month_name[0].toUpper();
  QString suffix;
  const QDate today = now.date();
  if (year == today.year() && month == today.month() && day == today.day()) {
    const QTime t = now.time();
    // Takes the first clock field that differs, from hours down to seconds. A session of 14:20:09
    // seen at 14:25:40 has equal hours, so 25 - 20 gives "(5 min ago)".
    int d = t.hour() - hour;
    QString unit = QStringLiteral(" hr ago");
    if (d == 0) {
      d = t.minute() - minute;
      unit = QStringLiteral(" min ago");
      if (d == 0) {
        d = t.second() - second;
        unit = QStringLiteral(" sec ago");
      }
    }
    suffix = QStringLiteral("(") + QString::number(d) + unit + QStringLiteral(")");
  }
  return QString::number(day) + QLatin1Char(' ') + month_name + QLatin1Char(' ') + QString::number(year) +
         QStringLiteral("    ") + suffix;
}

void BackupRestoreDialog::update_project_list(int index) {
  _projects->clear();
  if (index < 0 || index >= session_directories.size()) return;
  selected_session = session_directories[index];
  const QDir dir(QDir(OpenSave::instance().BACKUPS_DIRECTORY).filePath(selected_session));
  session_project_files = dir.entryList(QDir::Files, QDir::Name);
  for (const QString& file : session_project_files) {
    // Cuts the last extension for display only: "cat.v2.kvl" shows as "cat.v2", while
    // session_project_files keeps the full name for opening. Testing for dot > 0 leaves a name
    // whole when its only dot comes first.
    const qsizetype dot = file.lastIndexOf(QLatin1Char('.'));
    _projects->addItem(dot > 0 ? file.left(dot) : file);
  }
  projects_visible(true);
}

void BackupRestoreDialog::_open(const QString& path) {
  Global& g = Global::instance();
  OpenSave& open_save = OpenSave::instance();
  // A counted reference, so the earlier project stays alive and its address cannot be reused by a
  // new one before the two are compared.
  const std::shared_ptr<Project> last_before = g.projects.isEmpty() ? nullptr : g.projects.last();
  // Never in place of the empty first project, and not recorded: reopened from the recent list
  // it would save into the backups folder.
  const bool recorded = open_save.record_opens;
  open_save.record_opens = false;
  open_save.open_kvl_file(path, false, false);
  // Puts back the former value instead of true, in case recording was already off.
  open_save.record_opens = recorded;
  if (g.projects.isEmpty()) return;
  const std::shared_ptr<Project>& opened = g.projects.last();
  // A failed open added no project; the last one is still someone else's.
  if (opened != last_before && opened->save_path == path) {
    opened->save_path.clear();
  }
}

void BackupRestoreDialog::load_project(int index) {
  if (index < 0 || index >= session_project_files.size()) return;
  const QDir dir(QDir(OpenSave::instance().BACKUPS_DIRECTORY).filePath(selected_session));
  _open(dir.filePath(session_project_files[index]));
}

void BackupRestoreDialog::load_session(int index) {
  if (index < 0 || index >= session_directories.size()) return;
  // selected_session can outlast a refill of the window, which empties the project list, so an
  // empty list also calls for an update.
  if (selected_session != session_directories[index] || _projects->count() == 0) update_project_list(index);
  const QDir dir(QDir(OpenSave::instance().BACKUPS_DIRECTORY).filePath(session_directories[index]));
  // A file that fails to open does not stop the rest, as _open() reports nothing back.
  for (const QString& file : dir.entryList(QDir::Files, QDir::Name)) _open(dir.filePath(file));
}

void BackupRestoreDialog::projects_visible(bool value) {
  _projects->setVisible(value);
  _projects_label->setVisible(value);
  // One column while the projects are hidden.
  _grid->setColumnStretch(1, value ? 1 : 0);
}

void BackupRestoreDialog::_on_visibility_changed(bool visible) {
  if (!visible) Global::instance().dialog_open(false);
}

void BackupRestoreDialog::showEvent(QShowEvent* event) {
  _on_about_to_popup();
  QWidget::showEvent(event);
}

void BackupRestoreDialog::hideEvent(QHideEvent* event) {
  QWidget::hideEvent(event);
  _on_visibility_changed(false);
}
