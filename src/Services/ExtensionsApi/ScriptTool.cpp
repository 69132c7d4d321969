/*
 * Passes pointer events on to the functions of a scene script. The constructor loads the script
 * once through load_script_scene and keeps the returned hook object. Afterwards each event runs
 * the BaseTool handling first and then, through _call, the hook of the same name. After a failed
 * load _hooks stays undefined, so the base handling goes on alone.
 */
#include "Services/ExtensionsApi/ScriptTool.h"

#include <QDir>
#include <QJSEngine>

#include "HandleExtensions/ExtensionResources.h"
#include "HandleExtensions/ExtensionRuntime.h"
#include "Services/ExtensionsApi/ScriptScene.h"
#include "Services/ExtensionsApi/ScriptValues.h"
#include "UI/Canvas/ToolInterface.h"

namespace {
const char* const kHooks[] = {"_ready", "draw_start", "draw_move", "draw_end", "cursor_move"};
}  // namespace

QString ScriptTool::resolve_scene_path(const QString& extension_name, const QString& path) {
  QString clean = path;
  if (clean.startsWith(QLatin1String("res://"))) clean.remove(0, 6);
  // Tested before cleanPath, which would fold `a/../b` into `b` and hide the step upwards.
  if (clean.contains(QLatin1String("..")) || clean.contains(QLatin1Char('\\'))) return QString();
  clean = QDir::cleanPath(clean);
  // The closing slash makes the whole folder name count: without it the extension `Foo` would also
  // match a folder `Foobar`.
  const QString folder = ExtensionResources::EXTENSIONS_ROOT + extension_name + QLatin1Char('/');
  if (extension_name.isEmpty() || !clean.startsWith(folder)) return QString();
  return clean;
}

ScriptTool::ScriptTool(ExtensionRuntime* runtime, const QString& scene_path) : _runtime(runtime) {
  if (!runtime || !runtime->is_alive()) return;
  QStringList hooks;
  for (const char* hook : kHooks) hooks.append(QLatin1String(hook));
  const QJSValue result = load_script_scene(*runtime, scene_path, this, QStringLiteral("tool"), hooks);
  if (result.isError()) return;
  // Stored after the script body has run without error; `_ready` therefore finds the script's
  // top-level state set up.
  _hooks = result;
  runtime->call(_hooks.property(QStringLiteral("_ready")), {}, "tool _ready");
}

void ScriptTool::_call(const char* hook, QPoint pos, const ToolInput& input) {
  // The QPointer turns null when the runtime is destroyed, and _hooks is undefined if loading
  // stopped early.
  if (!_runtime || _hooks.isUndefined()) return;
  const QJSValue function = _hooks.property(QLatin1String(hook));
  if (!function.isCallable()) return;
  QJSEngine* engine = _runtime->engine();
  QJSValue info = engine->newObject();
  info.setProperty(QStringLiteral("pressure"), input.pressure);
  // The release flags count too, so a hook that gets left_released without left_pressed still sees
  // `left` as true and can tell which button ended the stroke.
  info.setProperty(QStringLiteral("left"), input.left_pressed || input.left_released);
  info.setProperty(QStringLiteral("right"), input.right_pressed || input.right_released);
  _runtime->call(function, {ScriptValues::vector(*engine, pos.x(), pos.y()), info}, hook);
}

void ScriptTool::draw_start(QPoint pos, const ToolInput& input) {
  BaseTool::draw_start(pos, input);
  _call("draw_start", pos, input);
}

void ScriptTool::draw_move(QPoint pos, const ToolInput& input) {
  BaseTool::draw_move(pos, input);
  _call("draw_move", pos, input);
}

void ScriptTool::draw_end(QPoint pos, const ToolInput& input) {
  BaseTool::draw_end(pos, input);
  _call("draw_end", pos, input);
}

void ScriptTool::cursor_move(QPoint pos, const ToolInput& input) {
  BaseTool::cursor_move(pos, input);
  _call("cursor_move", pos, input);
}
