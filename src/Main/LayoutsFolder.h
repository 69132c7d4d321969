#pragma once

#include <QList>
#include <QString>
#include <QStringList>

class DockableLayout;
class QObject;

// The per-user folder of panel layouts. On first run it receives a copy of each built-in layout
// whose reset path is the built-in one, so that resetting a copy returns to the shipped arrangement.
class LayoutsFolder {
 public:
  // ":/assets/layouts/NAME.json".
  static QString builtin_path(const QString& name);
  // Creates the folder, fills it when it holds no file, then loads every layout file sorted by file
  // name; each saves itself on change. Files that are not layouts are ignored.
  static QList<DockableLayout*> prepare(const QString& dir, const QStringList& default_layouts,
                                        QObject* parent);
};
