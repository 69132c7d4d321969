#pragma once

#include <QDir>
#include <QFileInfo>
#include <QString>

// The export folder to use: `wanted` when that folder exists; else the folder of `project_file`
// when it has one; else the user's home folder. A first export then never starts in a folder
// that is not there.
inline QString existing_export_directory(const QString& wanted, const QString& project_file = {}) {
  if (!wanted.isEmpty() && QFileInfo(wanted).isDir()) return wanted;
  if (!project_file.isEmpty()) {
    const QFileInfo file(project_file);
    if (file.absoluteDir().exists()) return file.absolutePath();
  }
  return QDir::homePath();
}
