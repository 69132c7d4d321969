#pragma once

#include <QImage>
#include <QJSValue>
#include <QPointer>
#include <QWidget>

class ExtensionRuntime;

// The scene of an extension's import option, made for one import dialog: its script runs with
// `scene` (this widget, which gets the dialog as "import_preview_dialog"), and its
// `initiate_import(path, image)` is called when the user confirms the dialog with this option.
class ScriptImportScene : public QWidget {
  Q_OBJECT

 public:
  ScriptImportScene(ExtensionRuntime* runtime, const QString& scene_path);
  Q_INVOKABLE void initiate_import(const QString& path, const QImage& image);

 private:
  QPointer<ExtensionRuntime> _runtime;
  QJSValue _hooks;
};
