/*
 * Fills an empty layouts folder from the built-in resources, then turns each readable file in it
 * into a DockableLayout owned by the given parent. The filling comes first, so the listing after
 * it also finds the fresh copies.
 */
#include "Main/LayoutsFolder.h"

#include <QDebug>
#include <QDir>
#include <QFileInfo>

#include "Platform/DockableLayout.h"

QString LayoutsFolder::builtin_path(const QString& name) {
  return QStringLiteral(":/assets/layouts/") + name + QStringLiteral(".json");
}

QList<DockableLayout*> LayoutsFolder::prepare(const QString& dir, const QStringList& default_layouts,
                                              QObject* parent) {
  QList<DockableLayout*> layouts;
  QDir folder(dir);
  if (!folder.exists() && !QDir().mkpath(dir)) {
    qWarning().noquote() << "Cannot create the layouts folder" << dir;
    return layouts;
  }
  // Hidden and system files count too, so one file of any kind stops the filling. A deleted
  // built-in layout therefore comes back only once the folder is empty.
  const QDir::Filters every_file = QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot;
  if (folder.entryList(every_file).isEmpty()) {
    for (const QString& name : default_layouts) {
      const auto builtin = DockableLayout::read_file(builtin_path(name));
      if (!builtin) {
        qWarning().noquote() << "The built-in layout" << name << "is missing";
        continue;
      }
      DockableLayout copy(name, *builtin);
      copy.set_reset_path(builtin_path(name));
      copy.set_path(folder.filePath(name + QStringLiteral(".json")));
      copy.save();
    }
  }
  for (const QString& file : folder.entryList(QDir::Files | QDir::Hidden, QDir::Name)) {
    const QString path = folder.filePath(file);
    if (!DockableLayout::read_file(path)) continue;
    auto* layout = new DockableLayout(parent);
    if (!layout->load(path)) {
      delete layout;
      continue;
    }
    // A layout without a reset path gets one when its file name matches a built-in: with "Wide"
    // among the defaults, Wide.json resets to the built-in Wide layout.
    if (layout->reset_path().isEmpty()) {
      const QString base = QFileInfo(path).completeBaseName();
      if (default_layouts.contains(base)) layout->set_reset_path(builtin_path(base));
    }
    layout->set_save_on_change(true);
    layouts.append(layout);
  }
  return layouts;
}
