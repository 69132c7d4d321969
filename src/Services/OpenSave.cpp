/*
 * Opens and saves projects, writes timed backups into a folder of their own for each run, and
 * keeps the list of recent projects. ready() registers the formats, starts the autosave timer and
 * prepares the backup folder. Manual saves and backups both go through save_kvl_file, whose
 * autosave flag decides how much of the project's state changes. Read results go through
 * _open_read_result, which hands on a plain image, fills the reused empty tab or adds a new one.
 * The open projects and the stored settings live in Global.
 */
#include "Services/OpenSave.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTimer>
#include <QUrl>
#include <climits>
#include <new>

#include "Classes/AnimationTag.h"
#include "Classes/Frame.h"
#include "Classes/KvlFile.h"
#include "Classes/Project.h"
#include "Classes/ProjectFileReader.h"
#include "Platform/StillImageLoader.h"
#include "Services/Global.h"

namespace {

QString _decoded_file_name(const QString& path) {
  return QUrl::fromPercentEncoding(QFileInfo(path).fileName().toUtf8());
}

// The match is case sensitive: "cat.kvl" becomes "cat", while "cat.KVL" stays whole.
QString _without_kvl(QString name) {
  if (name.endsWith(QStringLiteral(".kvl"))) name.chop(4);
  return name;
}

// A project's file name inside a backup file name: nothing that could leave the folder.
QString _safe_part(const QString& text) {
  QString out;
  // Separators, colons and control characters each become one underscore, so "a/b:c" gives
  // "a_b_c".
  for (const QChar c : text)
    out.append(c == '/' || c == '\\' || c == ':' || c.category() == QChar::Other_Control ? QChar('_') : c);
  out.replace(QStringLiteral(".."), QStringLiteral("_"));
  return out;
}

}  // namespace

// Created on first use and never deleted, so no destructor runs at program exit.
OpenSave& OpenSave::instance() {
  static OpenSave* self = new OpenSave();
  return *self;
}

QString OpenSave::backups_directory() const {
  return BACKUPS_DIRECTORY.isEmpty() ? QDir(Global::user_data_dir()).filePath(QStringLiteral("backups"))
                                     : BACKUPS_DIRECTORY;
}

// The first format that decodes wins and the errors of the others are dropped; a null image means
// that none did.
QImage OpenSave::load_image_from_buffer(const QByteArray& buffer) {
  // The still-image loader checks the sides before decoding and reads TGA files without a footer.
  for (const char* format : {"PNG", "JPEG", "WEBP", "TGA", "BMP"}) {
    StillImageLoader::Result loaded = StillImageLoader::load_from_data(buffer, format);
    if (loaded.ok()) return loaded.image;
  }
  return QImage();
}

// Fields run from year to second and are padded to two digits, so sorting by name also sorts by
// time. enforce_backed_sessions_limit depends on this to find the oldest folders.
QString OpenSave::session_folder_name(const QDateTime& start) {
  const QDate d = start.date();
  const QTime t = start.time();
  auto two = [](int v) { return QString("%1").arg(v, 2, 10, QChar('0')); };
  return QString("%1_%2_%3_%4_%5_%6")
      .arg(d.year())
      .arg(two(d.month()), two(d.day()), two(t.hour()), two(t.minute()), two(t.second()));
}

// File name "cat", time 12.5 and position 0 give "(cat backup)-12.500-0". The position keeps apart
// projects of the same name that are backed up in the same millisecond.
QString OpenSave::backup_file_name(const QString& file_name, double unix_time, int position) {
  return QString("(%1 backup)-%2-%3")
      .arg(_safe_part(file_name), QString::number(unix_time, 'f', 3))
      .arg(position);
}

void OpenSave::ready() {
  Global& g = Global::instance();
  register_formats();
  // Together with the unique connection below, this lets ready() run again without a second timer
  // or doubled signals.
  if (!_autosave_timer) {
    _autosave_timer = new QTimer(this);
    _autosave_timer->setSingleShot(false);
    connect(_autosave_timer, &QTimer::timeout, this, &OpenSave::_on_Autosave_timeout);
  }
  connect(&g, &Global::autosave_settings_changed, this, &OpenSave::update_autosave, Qt::UniqueConnection);
  update_autosave();

  QDir backups(backups_directory());
  for (const QString& folder : backups.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
    QDir dir(backups.filePath(folder));
    // Hidden and system files count as content, so a folder holding only those is kept.
    if (dir.entryList(QDir::Files | QDir::Hidden | QDir::System).isEmpty()) backups.rmdir(folder);
  }
  // Must be read before this run's folder is created below, or it would be true on every start.
  had_backups_on_startup = !backups.entryList(QDir::Dirs | QDir::NoDotAndDotDot).isEmpty();
  current_session_backup = backups.filePath(session_folder_name(QDateTime::currentDateTime()));
  // The folder has to exist before the limit is enforced, so that it is found and counted as the
  // current one.
  QDir().mkpath(current_session_backup);
  enforce_backed_sessions_limit();

  recent_projects.clear();
  // Entries that are not strings or are empty are skipped. The newest path is last, so trimming
  // removes from the front.
  for (const QVariant& v : g.config_cache.get_value("data", "recent_projects", QVariantList()).toList()) {
    if (v.typeId() == QMetaType::QString && !v.toString().isEmpty()) recent_projects.append(v.toString());
  }
  while (recent_projects.size() > MAX_RECENT_PROJECTS) recent_projects.removeFirst();
}

void OpenSave::update_autosave() {
  if (!_autosave_timer) return;
  const Global& g = Global::instance();
  _autosave_timer->stop();
  const double ms = g.autosave_interval * 60.0 * 1000.0;
  // The interval is in minutes, so 0.5 gives 30000 ms. The bounds keep the value positive and
  // within the int that QTimer takes.
  _autosave_timer->setInterval(int(qBound(1.0, ms, double(INT_MAX))));
  if (g.enable_autosave) _autosave_timer->start();
}

void OpenSave::enforce_backed_sessions_limit() {
  QDir backups(backups_directory());
  QStringList folders = backups.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
  // This run's folder always stays and counts towards the limit.
  const QString current = QFileInfo(current_session_backup).fileName();
  const bool has_current = !current_session_backup.isEmpty() && folders.removeAll(current) > 0;
  // With a maximum of 5 and this run's folder present, 4 others may stay, so 7 others lose their
  // first 3. The maximum counts as at least 1, which always leaves room for the current folder.
  const qsizetype limit = qsizetype(qMax(1.0, Global::instance().max_backed_sessions)) - (has_current ? 1 : 0);
  // Both values are signed, so fewer folders than the limit simply means no pass.
  for (qsizetype i = 0; i < folders.size() - limit; ++i) {
    QDir dir(backups.filePath(folders[i]));
    // rmdir removes only empty folders, so the files go first; a session folder that contains a
    // subfolder stays.
    for (const QString& file : dir.entryList(QDir::Files | QDir::Hidden | QDir::System)) dir.remove(file);
    backups.rmdir(folders[i]);
  }
}

void OpenSave::_on_Autosave_timeout() {
  // Works on a copy of the list, so the loop stays valid if a handler called during a save changes
  // the open projects.
  const auto projects = Global::instance().projects;
  for (int i = 0; i < projects.size(); ++i) {
    Project* project = projects[i].get();
    if (!project) continue;
    // The name is chosen once per project, so later ticks overwrite the same backup. A project
    // opened from a backup already has its path and keeps writing there.
    if (project->backup_path.isEmpty()) {
      const double now = double(QDateTime::currentMSecsSinceEpoch()) / 1000.0;
      project->backup_path =
          QDir(current_session_backup).filePath(backup_file_name(project->file_name, now, i));
    }
    // Created again on every pass in case the folder was removed while the program runs.
    QDir().mkpath(current_session_backup);
    save_kvl_file(project->backup_path, true, false, project);
  }
}

void OpenSave::save_project_to_recent_list(const QString& path) {
  if (path.isEmpty() || QFileInfo(path).fileName().startsWith(QStringLiteral("backup-"))) return;
  // Removing the path first moves a known one to the newest place: with a, b, c stored, adding b
  // gives a, c, b. The loop then frees one slot before the append.
  recent_projects.removeAll(path);
  while (recent_projects.size() >= MAX_RECENT_PROJECTS) recent_projects.removeFirst();
  recent_projects.append(path);
  QVariantList stored;
  for (const QString& p : recent_projects) stored.append(p);
  Global::instance().config_cache.set_value("data", "recent_projects", stored);
  emit recent_projects_changed();
}

void OpenSave::_remember_folder(const QString& path) {
  Global& g = Global::instance();
  g.config_cache.set_value("data", "current_dir", QFileInfo(path).absolutePath());
  g.config_cache.set_value("data", "last_project_path", path);
  g.save_config();
}

// Without a project it saves the current one, and returns false if there is none. A backup changes
// neither the project's name, save path and changed mark nor the recent list.
bool OpenSave::save_kvl_file(const QString& path, bool autosave, bool include_blended, Project* project) {
  Global& g = Global::instance();
  if (!project) project = g.current_project();
  if (!project) return false;
  // Sent before writing, for backups too, so directly connected listeners can still update what is
  // about to be saved.
  emit about_to_save(project);
  const std::shared_ptr<ProjectWriter> writer = FileFormats::instance().writer_for(KvlFile::EXTENSION);
  if (!writer) return false;
  project->initialize_author_data();
  const QString decoded = _decoded_file_name(path);
  // For a backup the path holds a generated name, which must not replace the project's own.
  if (!autosave) project->set_name(_without_kvl(decoded));

  QString error;
  if (!writer->write(*project, path, include_blended && !autosave, &error)) {
    // The old file is untouched and the project keeps its changed mark.
    g.popup_error(error);
    return false;
  }
  // Backups stop here: the steps below describe the user's own file, and clearing the changed mark
  // would hide unsaved work.
  if (autosave) {
    g.notification_label(QStringLiteral("Backup saved"));
    return true;
  }
  project->save_path = path;
  project->remember_save_file();
  project->set_imported_source(QString());
  project->set_has_changed(false);
  g.notification_label(QStringLiteral("File saved"));
  _remember_folder(path);
  // The export name and folder are filled in only while empty, so earlier choices survive a save
  // under another path.
  if (project->file_name.isEmpty()) project->file_name = Project::safe_base_name(_without_kvl(decoded));
  if (project->export_directory_path.isEmpty())
    project->export_directory_path = QFileInfo(path).absolutePath();
  emit file_menu_texts_changed(tr("Save") + " " + decoded, QString());
  emit project_saved();
  save_project_to_recent_list(path);
  return true;
}

// Returns the project without opening a tab for it. With empty_project set, the current project is
// offered to the reader to be filled; a failure shows the error and gives null.
std::shared_ptr<Project> OpenSave::open_v0_kvl_file(const QString& path, bool empty_project) {
  Global& g = Global::instance();
  const ReadResult result =
      KvlFile::read_legacy({path, empty_project ? g.current_project_shared() : nullptr});
  if (result.status != ReadResult::Status::OK) {
    g.popup_error(result.error);
    return nullptr;
  }
  return result.project;
}

void OpenSave::open_kvl_file(const QString& path, bool is_backup, bool replace_empty) {
  const std::shared_ptr<Project> current = Global::instance().current_project_shared();
  // The current project is offered for reuse only if the caller allows it and it is empty, so no
  // work is overwritten.
  const ReadRequest request{path, replace_empty && current && current->is_empty() ? current : nullptr};
  _open_read_result(KvlFile::read(request), request.into, path, is_backup, false);
}

void OpenSave::_open_read_result(const ReadResult& result, const std::shared_ptr<Project>& reused,
                                 const QString& path, bool is_backup, bool force_import_dialog_on_images) {
  Global& g = Global::instance();
  if (result.status != ReadResult::Status::OK) {
    // A failure without a message ends silently.
    if (!result.error.isEmpty()) g.popup_error(result.error);
    return;
  }
  if (!result.project) {
    if (!result.image.isNull()) handle_loading_image(path, result.image, force_import_dialog_on_images);
    return;
  }
  const std::shared_ptr<Project>& project = result.project;
  // Compares pointers, because the reader may return a project other than the one it was offered.
  const bool reuse = reused && project == reused;
  // An empty project has no tags, so a reused tab needs only its new name.
  if (reuse) project->set_name(KvlFile::project_name(path));
  // Other sources only get a tab here; save path, backup path and recent list are set for project
  // files alone.
  if (result.is_project_file) {
    _after_open(project, reuse, path, is_backup);
  } else {
    _open_in_tab(project, reuse);
  }
  if (!project->unreadable_cels.isEmpty()) {
    // Saving now would make the loss final: the user is told, and quitting or closing asks.
    QStringList cels;
    // Each point holds the frame in x and the layer in y, both counted from zero: (0, 2) reads
    // "frame 1, layer 3".
    for (const QPoint& c : std::as_const(project->unreadable_cels))
      cels.append(tr("frame %1, layer %2").arg(c.x() + 1).arg(c.y() + 1));
    g.popup_error(tr("Some cels of \"%1\" could not be read and opened transparent, in whole or in part: %2.")
                      .arg(QFileInfo(path).fileName(), cels.join(QStringLiteral("; "))));
    // Comes after the opening steps, so that the mark is the last word on the project's state.
    project->set_has_changed(true);
  }
}

void OpenSave::_open_in_tab(const std::shared_ptr<Project>& project, bool reused) {
  Global& g = Global::instance();
  // A reused project is already in the list and its index stays the same, so the switch signals
  // are sent by hand. A new one is appended first, because the index must point to an existing
  // entry.
  if (reused) {
    project->change_project();
    emit g.project_switched();
    emit g.cel_switched();
  } else {
    g.projects.append(project);
    g.set_current_project_index(int(g.projects.size()) - 1);
  }
  if (g.canvas) QMetaObject::invokeMethod(g.canvas.object(), "camera_zoom");
}

void OpenSave::_after_open(const std::shared_ptr<Project>& project, bool reused, const QString& path,
                           bool is_backup) {
  if (project->export_directory_path.isEmpty())
    project->export_directory_path = QFileInfo(path).absolutePath();
  _open_in_tab(project, reused);
  // A backup sets only backup_path, so later autosaves continue in that file and it does not
  // become the target of a normal save.
  if (is_backup) {
    project->backup_path = path;
  } else {
    const QString decoded = _decoded_file_name(path);
    project->save_path = path;
    project->remember_save_file();
    // With record_opens off, opening leaves the stored folder, last project and recent list alone.
    if (record_opens) _remember_folder(path);
    if (project->file_name.isEmpty()) project->file_name = Project::safe_base_name(_without_kvl(decoded));
    project->was_exported = false;
    emit file_menu_texts_changed(tr("Save") + " " + decoded, tr("Export"));
  }
  if (record_opens) save_project_to_recent_list(path);
}
