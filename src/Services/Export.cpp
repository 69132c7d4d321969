#include "Services/Export.h"

#include <QDebug>

#include "Classes/FileFormats.h"
#include "Classes/Project.h"

Export& Export::instance() {
  static Export service;
  return service;
}

const QStringList& Export::file_format_extensions() {
  static const QStringList extensions{".png", ".webp", ".jpg", ".exr", ".gif", ".apng",
                                      ".mp4", ".avi",  ".ogv", ".mkv", ".webm"};
  return extensions;
}

Export::FileFormat Export::get_file_format_from_extension(const QString& extension) {
  QString ext = extension.toLower();
  if (!ext.startsWith('.')) ext.prepend('.');
  const int index = file_format_extensions().indexOf(ext);
  return index < 0 ? PNG : FileFormat(index);
}

QString Export::direction_name(AnimationDirection direction) {
  switch (direction) {
    case BACKWARDS:
      return QStringLiteral("BACKWARDS");
    case PING_PONG:
      return QStringLiteral("PING_PONG");
    case FORWARD:
      break;
  }
  return QStringLiteral("FORWARD");
}

bool Export::external_export(Project* project) {
  if (!project) return false;
  const std::shared_ptr<FileExporter> exporter = FileFormats::instance().exporter_for(project->file_format);
  if (!exporter) {
    qWarning().noquote() << tr("Export is not available in this build.");
    return false;
  }
  // The images and their paths come with the export engine; until then the exporter gets the project.
  ExportJob job;
  job.project = project;
  QString error;
  if (exporter->write(job, &error)) return true;
  if (!error.isEmpty()) qWarning().noquote() << error;
  return false;
}

void Export::reset_settings() {
  current_tab = IMAGE;
  resize = 100;
  frame_current_tag = ALL_FRAMES;
  direction = FORWARD;
  export_json = false;
  split_layers = false;
  sheet_layers_as_separate_files = false;
}
