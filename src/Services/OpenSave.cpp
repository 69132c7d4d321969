#include "Services/OpenSave.h"

#include <QFileInfo>

#include "Services/Global.h"

OpenSave& OpenSave::instance() {
  static OpenSave service;
  return service;
}

void OpenSave::handle_loading_file(const QString& path, bool force_import_dialog_on_images) {
  QString clean = path;
  clean.replace('\\', '/');
  if (file_loader) {
    file_loader(clean, force_import_dialog_on_images);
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

bool OpenSave::save_kvl_file(const QString& path, bool autosave, bool include_blended, Project* project) {
  if (!project) return false;
  if (kvl_writer) return kvl_writer(path, autosave, include_blended, project);
  Global::instance().popup_error(
      tr("File failed to save. Error code %1 (%2)").arg(QStringLiteral("-1"), tr("no project writer")));
  return false;
}

QImage OpenSave::load_image_from_buffer(const QByteArray& buffer) {
  for (const char* format : {"PNG", "JPEG", "WEBP", "TGA", "BMP"}) {
    QImage image;
    if (image.loadFromData(buffer, format) && !image.isNull()) return image;
  }
  return QImage();
}
