#pragma once

#include <QJSValue>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

class ExtensionApiHandle;
class ExtensionResources;
class QJSEngine;
class QWidget;

// The script engine of one enabled extension and the scenes it runs. A bare QJSEngine: the
// scripts see `scene`, `api` and `console` and whatever the program hands them, but no file,
// network or process access. A scene is a script of the package; a ".ui" file of the same base
// name is its widget tree. Instancing runs the script, then its `_ready()`; freeing calls its
// `_exit_tree()`. The engine is deleted at the end of the frame after shut_down, so that a
// script that disables its own extension does not pull the engine from under its own call.
class ExtensionRuntime : public QObject {
  Q_OBJECT

 public:
  ExtensionRuntime(const QString& extension_name, const ExtensionResources& resources,
                   QObject* parent = nullptr);
  ~ExtensionRuntime() override;

  QString extension_name() const { return _name; }
  QJSEngine* engine() const { return _engine; }
  ExtensionApiHandle* api() const { return _api; }
  bool is_alive() const { return _alive; }
  const ExtensionResources& resources() const { return _resources; }

  // Instances the scene at `path` (a resource path) as a child of `parent`, in the extension's
  // node group. Null, after printing why, when the scene does not load or its `_ready` throws.
  QWidget* instance_scene(const QString& path, QWidget* parent);
  QList<QWidget*> scenes() const;

  // Calls `_exit_tree` of every scene, frees them and stops every later call into the scripts.
  // The engine goes at the end of the frame (`now` deletes it at once: the manager's own end).
  void shut_down(bool now = false);

  // Calls a handler of the scripts with an operation test first; a handler left over after the
  // extension was disabled does nothing and prints one line. An exception prints file and line.
  QJSValue call(const QJSValue& function, const QJSValueList& args = {}, const char* what = "handler");

  // "file:line: message" of an error value.
  static QString error_text(const QJSValue& error);

 private:
  struct Scene {
    QPointer<QWidget> widget;
    QJSValue exit_tree;
  };

  QString _name;
  const ExtensionResources& _resources;
  QJSEngine* _engine = nullptr;
  ExtensionApiHandle* _api = nullptr;
  QJSValue _api_value;
  QJSValue _console_value;
  QList<Scene> _scenes;
  bool _alive = true;
};
