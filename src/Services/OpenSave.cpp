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
#include "Classes/Project.h"
#include "Classes/ProjectFileReader.h"
#include "Classes/ProjectFileWriter.h"
#include "Platform/BinaryReader.h"
#include "Platform/ZipArchive.h"
#include "Services/Global.h"

namespace {

QString _decoded_file_name(const QString& path) {
  return QUrl::fromPercentEncoding(QFileInfo(path).fileName().toUtf8());
}

QString _without_kvl(QString name) {
  if (name.endsWith(QStringLiteral(".kvl"))) name.chop(4);
  return name;
}

// A project's file name inside a backup file name: nothing that could leave the folder.
QString _safe_part(const QString& text) {
  QString out;
  for (const QChar c : text)
    out.append(c == '/' || c == '\\' || c == ':' || c.category() == QChar::Other_Control ? QChar('_') : c);
  out.replace(QStringLiteral(".."), QStringLiteral("_"));
  return out;
}

}  // namespace

OpenSave& OpenSave::instance() {
  static OpenSave* self = new OpenSave();
  return *self;
}

QString OpenSave::backups_directory() const {
  return BACKUPS_DIRECTORY.isEmpty() ? QDir(Global::user_data_dir()).filePath(QStringLiteral("backups"))
                                     : BACKUPS_DIRECTORY;
}

void OpenSave::handle_loading_file(const QString& path, bool force_import_dialog_on_images) {
  QString clean = path;
  clean.replace('\\', '/');
  if (file_loader) {
    file_loader(clean, force_import_dialog_on_images);
    return;
  }
  if (QFileInfo(clean).suffix().toLower() == QStringLiteral("kvl")) {
    open_kvl_file(clean);
    return;
  }
  Global::instance().popup_error(tr("Can't load file '%1'.").arg(QFileInfo(clean).fileName()));
}

void OpenSave::handle_loading_image(const QString& path, const QImage& image, bool force_import_dialog) {
  if (image_loader) {
    image_loader(path, image, force_import_dialog);
    return;
  }
  Global::instance().popup_error(tr("Can't load file '%1'.").arg(QFileInfo(path).fileName()));
}

QImage OpenSave::load_image_from_buffer(const QByteArray& buffer) {
  for (const char* format : {"PNG", "JPEG", "WEBP", "TGA", "BMP"}) {
    QImage image;
    if (image.loadFromData(buffer, format) && !image.isNull()) return image;
  }
  return QImage();
}

QString OpenSave::session_folder_name(const QDateTime& start) {
  const QDate d = start.date();
  const QTime t = start.time();
  auto two = [](int v) { return QString("%1").arg(v, 2, 10, QChar('0')); };
  return QString("%1_%2_%3_%4_%5_%6")
      .arg(d.year())
      .arg(two(d.month()), two(d.day()), two(t.hour()), two(t.minute()), two(t.second()));
}

QString OpenSave::backup_file_name(const QString& file_name, double unix_time, int position) {
  return QString("(%1 backup)-%2-%3")
      .arg(_safe_part(file_name), QString::number(unix_time, 'f', 3))
      .arg(position);
}

void OpenSave::ready() {
  Global& g = Global::instance();
  if (!_autosave_timer) {
    _autosave_timer = new QTimer(this);
    _autosave_timer->setSingleShot(false);
    connect(_autosave_timer, &QTimer::timeout, this, &OpenSave::_on_Autosave_timeout);
  }
  connect(&g, &Global::autosave_settings_changed, this, &OpenSave::update_autosave, Qt::UniqueConnection);
  connect(&g, &Global::max_backed_sessions_changed, this, &OpenSave::enforce_backed_sessions_limit,
          Qt::UniqueConnection);
  update_autosave();

  QDir backups(backups_directory());
  for (const QString& folder : backups.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
    QDir dir(backups.filePath(folder));
    if (dir.entryList(QDir::Files | QDir::Hidden | QDir::System).isEmpty()) backups.rmdir(folder);
  }
  had_backups_on_startup = !backups.entryList(QDir::Dirs | QDir::NoDotAndDotDot).isEmpty();
  current_session_backup = backups.filePath(session_folder_name(QDateTime::currentDateTime()));
  QDir().mkpath(current_session_backup);
  enforce_backed_sessions_limit();

  recent_projects.clear();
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
  _autosave_timer->setInterval(int(qBound(1.0, ms, double(INT_MAX))));
  if (g.enable_autosave) _autosave_timer->start();
}

void OpenSave::enforce_backed_sessions_limit() {
  QDir backups(backups_directory());
  const QStringList folders = backups.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
  const qsizetype limit = qsizetype(qMax(0.0, Global::instance().max_backed_sessions));
  for (qsizetype i = 0; i < folders.size() - limit; ++i) {
    QDir dir(backups.filePath(folders[i]));
    for (const QString& file : dir.entryList(QDir::Files | QDir::Hidden | QDir::System)) dir.remove(file);
    backups.rmdir(folders[i]);
  }
}

void OpenSave::_on_Autosave_timeout() {
  const auto projects = Global::instance().projects;
  for (int i = 0; i < projects.size(); ++i) {
    Project* project = projects[i].get();
    if (!project) continue;
    if (project->backup_path.isEmpty()) {
      const double now = double(QDateTime::currentMSecsSinceEpoch()) / 1000.0;
      project->backup_path =
          QDir(current_session_backup).filePath(backup_file_name(project->file_name, now, i));
    }
    QDir().mkpath(current_session_backup);
    save_kvl_file(project->backup_path, true, false, project);
  }
}

void OpenSave::save_project_to_recent_list(const QString& path) {
  if (path.isEmpty() || QFileInfo(path).fileName().startsWith(QStringLiteral("backup-"))) return;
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

bool OpenSave::save_kvl_file(const QString& path, bool autosave, bool include_blended, Project* project) {
  Global& g = Global::instance();
  if (!project) project = g.current_project();
  if (!project) return false;
  if (kvl_writer) return kvl_writer(path, autosave, include_blended, project);
  project->initialize_author_data();
  const QString decoded = _decoded_file_name(path);
  if (!autosave) project->set_name(_without_kvl(decoded));

  QString error;
  const auto status = ProjectFileWriter::write(*project, path, include_blended && !autosave, &error);
  if (status != ProjectFileWriter::Status::OK) {
    // The old file is untouched and the project keeps its changed mark.
    g.popup_error(error);
    return false;
  }
  if (autosave) {
    g.notification_label(QStringLiteral("Backup saved"));
    return true;
  }
  project->save_path = path;
  project->set_has_changed(false);
  g.notification_label(QStringLiteral("File saved"));
  _remember_folder(path);
  if (project->file_name.isEmpty()) project->file_name = Project::safe_base_name(_without_kvl(decoded));
  if (project->export_directory_path.isEmpty())
    project->export_directory_path = QFileInfo(path).absolutePath();
  emit file_menu_texts_changed(tr("Save") + " " + decoded, QString());
  emit project_saved();
  save_project_to_recent_list(path);
  return true;
}

std::shared_ptr<Project> OpenSave::open_v0_kvl_file(const QString& path, bool empty_project) {
  try {
    return _open_v0_kvl_file(path, empty_project);
  } catch (const std::bad_alloc&) {
    _open_failed(ProjectFileReader::out_of_memory_text());
    return nullptr;
  }
}

std::shared_ptr<Project> OpenSave::_open_v0_kvl_file(const QString& path, bool empty_project) {
  Global& g = Global::instance();
  QString error;
  const auto bytes = ProjectFileReader::open_legacy(path, &error);
  if (!bytes) {
    _open_failed(error);
    return nullptr;
  }
  BinaryReader stream(*bytes);
  QVariantMap document;
  if (ProjectFileReader::read_legacy_document(stream, &document, &error) != ProjectFileReader::Status::OK) {
    _open_failed(error);
    return nullptr;
  }
  const QString name = QFileInfo(_decoded_file_name(path)).completeBaseName();
  auto project = empty_project && g.current_project_shared()
                     ? g.current_project_shared()
                     : std::make_shared<Project>(QList<std::shared_ptr<Frame>>{}, name);
  if (ProjectFileReader::read_legacy(stream, document, *project, &error) != ProjectFileReader::Status::OK) {
    _open_failed(error);
    return nullptr;
  }
  return project;
}

void OpenSave::_open_failed(const QString& reason) {
  // The dialog tells the user; the console keeps the same line for the log.
  Global::instance().popup_error(
      tr("File failed to open. Error code %1 (%2)").arg(ProjectFileReader::ERR_FILE_CORRUPT).arg(reason));
}

void OpenSave::open_kvl_file(const QString& path, bool is_backup, bool replace_empty) {
  try {
    _open_kvl_file(path, is_backup, replace_empty);
  } catch (const std::bad_alloc&) {
    _open_failed(ProjectFileReader::out_of_memory_text());
  }
}

void OpenSave::_open_kvl_file(const QString& path, bool is_backup, bool replace_empty) {
  Global& g = Global::instance();
  const std::shared_ptr<Project> current = g.current_project_shared();
  const bool reuse = replace_empty && current && current->is_empty();
  QFile probe(path);
  if (!probe.open(QIODevice::ReadOnly)) {
    g.popup_error(tr("File failed to open. Error code %1 (%2)")
                      .arg(ProjectFileReader::ERR_FILE_CANT_OPEN)
                      .arg(probe.errorString()));
    return;
  }
  probe.close();

  std::shared_ptr<Project> project;
  ZipArchive archive;
  if (!archive.open_file(path)) {
    project = open_v0_kvl_file(path, reuse);
    if (!project) return;
  } else {
    QVariantMap document;
    QString error;
    if (ProjectFileReader::read_document(archive, &document, &error) != ProjectFileReader::Status::OK) {
      _open_failed(error);
      return;
    }
    const QString name = QFileInfo(_decoded_file_name(path)).completeBaseName();
    project = reuse ? current : std::make_shared<Project>(QList<std::shared_ptr<Frame>>{}, name);
    if (ProjectFileReader::read_archive(archive, document, *project, &error) !=
        ProjectFileReader::Status::OK) {
      // The document reader left the project as it was.
      _open_failed(error);
      return;
    }
  }
  // An empty project has no tags, so a reused tab needs only its new name.
  if (reuse) project->set_name(QFileInfo(_decoded_file_name(path)).completeBaseName());
  _after_open(project, reuse, path, is_backup);
  if (!project->unreadable_cels.isEmpty()) {
    // Saving now would make the loss final: the user is told, and quitting or closing asks.
    QStringList cels;
    for (const QPoint& c : std::as_const(project->unreadable_cels))
      cels.append(tr("frame %1, layer %2").arg(c.x() + 1).arg(c.y() + 1));
    g.popup_error(tr("Some cels of \"%1\" could not be read and opened transparent, in whole or in part: %2.")
                      .arg(QFileInfo(path).fileName(), cels.join(QStringLiteral("; "))));
    project->set_has_changed(true);
  }
}

void OpenSave::_after_open(const std::shared_ptr<Project>& project, bool reused, const QString& path,
                           bool is_backup) {
  Global& g = Global::instance();
  if (project->export_directory_path.isEmpty())
    project->export_directory_path = QFileInfo(path).absolutePath();
  if (reused) {
    project->change_project();
    emit g.project_switched();
    emit g.cel_switched();
  } else {
    g.projects.append(project);
    g.set_current_project_index(int(g.projects.size()) - 1);
  }
  if (is_backup) {
    project->backup_path = path;
  } else {
    const QString decoded = _decoded_file_name(path);
    project->save_path = path;
    _remember_folder(path);
    if (project->file_name.isEmpty()) project->file_name = Project::safe_base_name(_without_kvl(decoded));
    project->was_exported = false;
    emit file_menu_texts_changed(tr("Save") + " " + decoded, tr("Export"));
  }
  save_project_to_recent_list(path);
}
