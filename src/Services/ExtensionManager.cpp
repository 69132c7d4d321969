/*
 * Fills an extension's record from its manifest, checking the type of each value before taking it,
 * and finds the manager by name among the main window's children.
 */
#include "Services/ExtensionManager.h"

#include "Services/Global.h"
#include "Services/MainWindowBase.h"

void ExtensionManager::Extension::serialize(const QVariantMap& dict) {
  const auto text = [&dict](const char* key, QString& field) {
    const auto it = dict.constFind(QLatin1String(key));
    if (it != dict.constEnd() && it->typeId() == QMetaType::QString) field = it->toString();
  };
  text("name", file_name);
  text("display_name", display_name);
  text("description", description);
  text("author", author);
  text("version", version);
  // The explorer compares versions as numbers, so manifests often write one.
  if (const auto v = dict.constFind(QStringLiteral("version"));
      v != dict.constEnd() && v->typeId() == QMetaType::Double)
    version = QString::number(v->toDouble());
  text("license", license);
  const auto it = dict.constFind(QStringLiteral("nodes"));
  if (it != dict.constEnd() && it->typeId() == QMetaType::QVariantList) {
    // Cleared only once a list is found, so a manifest without one keeps the old nodes. Entries
    // that are not strings are skipped: "A", 3, "B" gives A and B.
    nodes.clear();
    for (const QVariant& v : it->toList()) {
      if (v.typeId() == QMetaType::QString) nodes.append(v.toString());
    }
  }
}

ExtensionManager* ExtensionManager::find() {
  QWidget* window = Global::instance().control;
  if (!window) return nullptr;
  return window->findChild<ExtensionManager*>(QStringLiteral("Extensions"), Qt::FindDirectChildrenOnly);
}
