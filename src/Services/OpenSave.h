#pragma once

#include <QByteArray>
#include <QImage>
#include <QObject>
#include <QString>
#include <functional>

class Project;

// The open dispatcher and the project writer as far as the main window and the command line use
// them. The file work itself comes with the project-file subsystem, which installs the hooks below;
// until then opening reports that the file cannot be loaded and saving fails with an error.
class OpenSave : public QObject {
  Q_OBJECT

 public:
  static OpenSave& instance();

  // Folder of the per-run backups (set by whoever knows the per-user data folder).
  QString BACKUPS_DIRECTORY;
  // Backup folders remained after the start-up clean-up.
  bool had_backups_on_startup = false;

  void handle_loading_file(const QString& path, bool force_import_dialog_on_images = false);
  void handle_loading_image(const QString& path, const QImage& image, bool force_import_dialog = false);
  // Not an autosave: on success the project is marked unchanged. Failures show the error dialog.
  bool save_kvl_file(const QString& path, bool autosave, bool include_blended, Project* project);
  // PNG, else JPEG, else WebP, else TGA, else BMP; a null image when none accepts the bytes.
  static QImage load_image_from_buffer(const QByteArray& buffer);

  std::function<void(const QString& path, bool force_import_dialog_on_images)> file_loader;
  std::function<void(const QString& path, const QImage& image, bool force_import_dialog)> image_loader;
  std::function<bool(const QString& path, bool autosave, bool include_blended, Project* project)> kvl_writer;

 private:
  OpenSave() = default;
};
