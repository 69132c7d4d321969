/*
 * Loads an extension's scene script into this widget and passes the confirmed import on to it. If
 * loading fails, _hooks stays undefined and later imports do nothing.
 */
#include "Services/ExtensionsApi/ScriptImportScene.h"

#include <QJSEngine>

#include "HandleExtensions/ExtensionRuntime.h"
#include "Services/ExtensionsApi/ScriptScene.h"
#include "Services/ExtensionsApi/ScriptValues.h"

ScriptImportScene::ScriptImportScene(ExtensionRuntime* runtime, const QString& scene_path)
    : _runtime(runtime) {
  setObjectName(QStringLiteral("ImportScene"));
  if (!runtime || !runtime->is_alive()) return;
  const QJSValue hooks =
      load_script_scene(*runtime, scene_path, this, QStringLiteral("scene"), {"_ready", "initiate_import"});
  if (hooks.isError()) return;
  _hooks = hooks;
  runtime->call(_hooks.property(QStringLiteral("_ready")), {}, "import scene _ready");
}

void ScriptImportScene::initiate_import(const QString& path, const QImage& image) {
  // The QPointer turns null if the runtime is destroyed before this widget, so it is checked again
  // on each call.
  if (!_runtime || _hooks.isUndefined()) return;
  const QJSValue function = _hooks.property(QStringLiteral("initiate_import"));
  if (!function.isCallable()) return;
  _runtime->call(function, {QJSValue(path), ScriptValues::image(*_runtime->engine(), image)},
                 "initiate_import");
}
