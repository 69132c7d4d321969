#include "Services/ExtensionsApi/ScriptTool.h"

#include <QDir>
#include <QJSEngine>

#include "HandleExtensions/ExtensionResources.h"
#include "HandleExtensions/ExtensionRuntime.h"
#include "Services/ExtensionsApi/ScriptValues.h"
#include "UI/Canvas/ToolInterface.h"

namespace {
const char* const kHooks[] = {"_ready", "draw_start", "draw_move", "draw_end", "cursor_move"};
}  // namespace

QString ScriptTool::resolve_scene_path(const QString& extension_name, const QString& path) {
  QString clean = path;
  if (clean.startsWith(QLatin1String("res://"))) clean.remove(0, 6);
  if (clean.contains(QLatin1String("..")) || clean.contains(QLatin1Char('\\'))) return QString();
  clean = QDir::cleanPath(clean);
  const QString folder = ExtensionResources::EXTENSIONS_ROOT + extension_name + QLatin1Char('/');
  if (extension_name.isEmpty() || !clean.startsWith(folder)) return QString();
  return clean;
}

ScriptTool::ScriptTool(ExtensionRuntime* runtime, const QString& scene_path) : _runtime(runtime) {
  if (!runtime || !runtime->is_alive()) return;
  const std::optional<QByteArray> source = runtime->resources().file(scene_path);
  if (!source) {
    ScriptValues::error(QStringLiteral("Cannot find the tool scene %1").arg(scene_path));
    return;
  }
  QJSEngine* engine = runtime->engine();
  QString tail = QStringLiteral("\nreturn {");
  for (const char* hook : kHooks)
    tail += QStringLiteral("%1: typeof %1 === 'function' ? %1 : undefined,").arg(QLatin1String(hook));
  tail += QStringLiteral("};\n})");
  const QJSValue function = engine->evaluate(
      QStringLiteral("(function (tool, api, console) {") + QString::fromUtf8(*source) + tail, scene_path, 1);
  QJSEngine::setObjectOwnership(this, QJSEngine::CppOwnership);
  QJSValue hooks =
      function.isError()
          ? function
          : function.call({engine->newQObject(this), engine->globalObject().property(QStringLiteral("api")),
                           engine->globalObject().property(QStringLiteral("console"))});
  if (hooks.isError()) {
    ScriptValues::error(ExtensionRuntime::error_text(hooks));
    return;
  }
  _hooks = hooks;
  runtime->call(_hooks.property(QStringLiteral("_ready")), {}, "tool _ready");
}

void ScriptTool::_call(const char* hook, QPoint pos, const ToolInput& input) {
  if (!_runtime || _hooks.isUndefined()) return;
  const QJSValue function = _hooks.property(QLatin1String(hook));
  if (!function.isCallable()) return;
  QJSEngine* engine = _runtime->engine();
  QJSValue info = engine->newObject();
  info.setProperty(QStringLiteral("pressure"), input.pressure);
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
