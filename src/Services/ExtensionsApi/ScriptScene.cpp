/*
 * Wraps a scene's source in a function expression, evaluates it under the scene's path and calls
 * it once, so that the script's own declarations stay local to that call. The object it returns
 * carries the hook functions. A missing file, a syntax error or an exception is printed and comes
 * back as an error value.
 */
#include "Services/ExtensionsApi/ScriptScene.h"

#include <QJSEngine>

#include "HandleExtensions/ExtensionResources.h"
#include "HandleExtensions/ExtensionRuntime.h"
#include "Services/ExtensionsApi/ScriptValues.h"

QJSValue load_script_scene(ExtensionRuntime& runtime, const QString& path, QObject* self,
                           const QString& self_name, const QStringList& hooks) {
  QJSEngine* engine = runtime.engine();
  const std::optional<QByteArray> source = runtime.resources().file(path);
  if (!source) {
    ScriptValues::error(QStringLiteral("Cannot find the scene %1").arg(path));
    return engine->newErrorObject(QJSValue::ReferenceError, path);
  }
  // Its first line stays line 1, so that errors name the script's own lines.
  QString tail = QStringLiteral("\nreturn {");
  // `typeof` on an undeclared name gives 'undefined' instead of throwing, so a script may leave
  // hooks out. The newline that opens the tail ends a closing `//` comment in the script, which
  // would otherwise swallow the `return`.
  for (const QString& hook : hooks)
    tail += QStringLiteral("%1: typeof %1 === 'function' ? %1 : undefined,").arg(hook);
  tail += QStringLiteral("};\n})");
  const QJSValue function = engine->evaluate(
      QStringLiteral("(function (%1, api, console) {").arg(self_name) + QString::fromUtf8(*source) + tail,
      path, 1);
  // Has to come before newQObject: a wrapped object without a parent otherwise belongs to the
  // JavaScript garbage collector.
  QJSEngine::setObjectOwnership(self, QJSEngine::CppOwnership);
  const QJSValue result =
      function.isError()
          ? function
          : function.call({engine->newQObject(self), engine->globalObject().property(QStringLiteral("api")),
                           engine->globalObject().property(QStringLiteral("console"))});
  if (result.isError()) ScriptValues::error(ExtensionRuntime::error_text(result));
  return result;
}
