/*
 * Runs one extension's scripts in a JavaScript engine of its own and manages the widgets they work
 * on. The constructor prepares the `api` and `console` values, instance_scene builds a widget,
 * runs its script with them and records the scene, and shut_down calls the exit hooks and disposes
 * of the widgets. Once `_alive` is cleared, no new scene is made and `call` runs no function.
 * Script errors are logged as warnings.
 */
#include "HandleExtensions/ExtensionRuntime.h"

#include <QBuffer>
#include <QDebug>
#include <QFileInfo>
#include <QJSEngine>
#include <QUiLoader>
#include <QWidget>
#include <QXmlStreamReader>

#include "HandleExtensions/ExtensionConsole.h"
#include "HandleExtensions/ExtensionResources.h"
#include "Platform/FrameScheduler.h"
#include "Services/ExtensionsApi/ExtensionApiHandle.h"
#include "Services/ExtensionsApi/ExtensionsApi.h"

namespace {

// Layouts name images by path; a package's layout may only name the program's own resources,
// never a file of the machine. Returns the offending path, empty when there is none.
QString _outside_path_in_layout(const QByteArray& ui) {
  static const QStringList kPathElements{"pixmap",     "iconset",   "normaloff", "normalon",    "disabledoff",
                                         "disabledon", "activeoff", "activeon",  "selectedoff", "selectedon"};
  QXmlStreamReader xml(ui);
  // atEnd() also turns true after a parse error, so broken XML ends the loop.
  while (!xml.atEnd()) {
    if (xml.readNext() != QXmlStreamReader::StartElement) continue;
    if (xml.name() == QLatin1String("include"))
      return xml.attributes().value(QLatin1String("location")).toString();
    if (!kPathElements.contains(xml.name().toString())) continue;
    const QString path = xml.readElementText(QXmlStreamReader::IncludeChildElements).trimmed();
    if (!path.isEmpty() && !path.startsWith(QLatin1String(":/"))) return path;
  }
  return QString();
}

// `console` of the scripts: its functions take any number of values, as scripts expect.
const char* const kConsoleShim = R"((function (sink) {
  function text(args) { return Array.prototype.map.call(args, function (a) { return String(a); }).join(' '); }
  var out = function () { sink.print(text(arguments)); };
  var err = function () { sink.print_error(text(arguments)); };
  return { log: out, info: out, debug: out, warn: err, error: err };
}))";

}  // namespace

ExtensionRuntime::ExtensionRuntime(const QString& extension_name, const ExtensionResources& resources,
                                   QObject* parent)
    : QObject(parent), _name(extension_name), _resources(resources) {
  setObjectName(QStringLiteral("ExtensionRuntime:") + extension_name);
  // No extensions installed: the engine has the language's own objects and nothing else.
  _engine = new QJSEngine(this);
  _api = new ExtensionApiHandle(extension_name, _engine, this);
  // The handle has a parent, so the engine does not take ownership and its garbage collector
  // leaves the object alone.
  _api_value = _engine->newQObject(_api);
  _api->add_sub_interfaces(_api_value);
  auto* console = new ExtensionConsole(extension_name, this);
  // The shim evaluates to a function, and calling it with the sink gives the object scripts see.
  // console.log(1, "a") reaches the sink as "1 a".
  _console_value = _engine->evaluate(QString::fromLatin1(kConsoleShim)).call({_engine->newQObject(console)});
  // Also globals, for code that the program runs in the engine outside a scene.
  _engine->globalObject().setProperty(QStringLiteral("api"), _api_value);
  _engine->globalObject().setProperty(QStringLiteral("console"), _console_value);
}

ExtensionRuntime::~ExtensionRuntime() {
  // The widgets have the caller's widget as parent, or none, so destroying the runtime would not
  // remove them by itself.
  for (Scene& scene : _scenes) delete scene.widget.data();
  _scenes.clear();
}

QList<QWidget*> ExtensionRuntime::scenes() const {
  QList<QWidget*> out;
  for (const Scene& scene : _scenes) {
    if (scene.widget) out.append(scene.widget);
  }
  return out;
}

QString ExtensionRuntime::error_text(const QJSValue& error) {
  QString file = error.property(QStringLiteral("fileName")).toString();
  // Drops the five characters of the scheme, so a message reads like "src/a.js:12: TypeError:
  // ...".
  if (file.startsWith(QLatin1String("file:"))) file.remove(0, 5);
  const int line = error.property(QStringLiteral("lineNumber")).toInt();
  return QStringLiteral("%1:%2: %3").arg(file).arg(line).arg(error.toString());
}

QWidget* ExtensionRuntime::instance_scene(const QString& path, QWidget* parent) {
  if (!_alive) return nullptr;
  const std::optional<QByteArray> source = _resources.file(path);
  if (!source) {
    qWarning().noquote() << QStringLiteral("Cannot find the scene %1").arg(path);
    return nullptr;
  }
  const QFileInfo info(path);
  // Keeps the trailing slash: "src/Extensions/X/Main.js" gives "src/Extensions/X/", and the layout
  // is looked up as "Main.ui" in that folder.
  const QString folder = path.left(path.size() - info.fileName().size());
  QWidget* root = nullptr;
  if (const std::optional<QByteArray> ui =
          _resources.file(folder + info.completeBaseName() + QStringLiteral(".ui"))) {
    const QString ui_path = folder + info.completeBaseName() + QStringLiteral(".ui");
    // This has to come before the load, because the loader itself resolves the images a layout
    // names.
    if (const QString outside = _outside_path_in_layout(*ui); !outside.isEmpty()) {
      qWarning().noquote()
          << QStringLiteral("%1: the layout names a file outside the program: %2").arg(ui_path, outside);
      return nullptr;
    }
    // No plugin paths: a package cannot make the loader open a library.
    QUiLoader loader;
    loader.clearPluginPaths();
    QBuffer buffer;
    buffer.setData(*ui);
    buffer.open(QIODevice::ReadOnly);
    root = loader.load(&buffer, parent);
    if (!root) {
      qWarning().noquote() << QStringLiteral("%1: %2").arg(folder + info.completeBaseName() + ".ui",
                                                           loader.errorString());
      return nullptr;
    }
  } else {
    // A scene without a layout starts as an empty widget for its script to fill.
    root = new QWidget(parent);
  }
  if (root->objectName().isEmpty()) root->setObjectName(info.completeBaseName());
  root->setProperty(ExtensionsApi::NODE_GROUP_PROPERTY, _name);

  // The script runs in a function of its own, so that scenes of one engine keep their own
  // `_ready` and `_exit_tree`; its first line stays line 1.
  const QString code = QStringLiteral("(function (scene, api, console) {") + QString::fromUtf8(*source) +
                       QStringLiteral(
                           "\nreturn { _ready: typeof _ready === 'function' ? _ready : undefined,"
                           " _exit_tree: typeof _exit_tree === 'function' ? _exit_tree : undefined };\n})");
  // This only yields the function; the script's body runs in the call below. A syntax error shows
  // up here and an exception from top-level code there, and both end in `hooks`. The line break
  // before the appended return keeps a comment on the script's last line from swallowing it.
  const QJSValue function = _engine->evaluate(code, path, 1);
  QJSValue hooks;
  if (function.isError()) {
    hooks = function;
  } else {
    hooks = function.call({_engine->newQObject(root), _api_value, _console_value});
  }
  if (hooks.isError()) {
    qWarning().noquote() << error_text(hooks);
    delete root;
    return nullptr;
  }
  const QJSValue ready = hooks.property(QStringLiteral("_ready"));
  if (ready.isCallable()) {
    // When _ready fails, the widget is deleted before the scene is recorded, so its _exit_tree is
    // never called.
    const QJSValue result = ready.call();
    if (result.isError()) {
      qWarning().noquote() << error_text(result);
      delete root;
      return nullptr;
    }
  }
  _scenes.append({root, hooks.property(QStringLiteral("_exit_tree"))});
  return root;
}

void ExtensionRuntime::shut_down(bool now) {
  if (!_alive) return;
  // The exit hooks run first, while the api is still alive and the engine not yet interrupted;
  // after the steps below they could no longer do their work.
  for (Scene& scene : _scenes) {
    if (scene.exit_tree.isCallable()) {
      const QJSValue result = scene.exit_tree.call();
      if (result.isError()) qWarning().noquote() << error_text(result);
    }
  }
  _alive = false;
  _api->set_alive(false);
  // A script still running (a handler that disabled its own extension) stops at its next step.
  _engine->setInterrupted(true);
  for (Scene& scene : _scenes) {
    if (!scene.widget) continue;
    // With deferred deletion the widget exists a little longer, so it leaves the extension's group
    // and the screen at once.
    scene.widget->setProperty(ExtensionsApi::NODE_GROUP_PROPERTY, QVariant());
    scene.widget->hide();
    // Without `now`, the caller may be a handler of one of these widgets, so they have to outlive
    // the current call.
    if (now) {
      delete scene.widget.data();
    } else {
      scene.widget->deleteLater();
    }
  }
  // With `now`, the runtime object itself remains for its owner to delete. Otherwise it deletes
  // itself later, and callers must not keep using it.
  if (now) return;
  // If the runtime is destroyed before the deferred call runs, the guarded pointer is null and the
  // delete does nothing.
  QPointer<ExtensionRuntime> self(this);
  if (FrameScheduler* scheduler = FrameScheduler::instance()) {
    scheduler->call_deferred([self] { delete self.data(); });
  } else {
    deleteLater();
  }
}

// Gives undefined when the runtime is shut down or `function` is not callable. A script error is
// logged and still returned, so the caller can test isError(). `what` is used only for the check
// on a runtime that is shut down.
QJSValue ExtensionRuntime::call(const QJSValue& function, const QJSValueList& args, const char* what) {
  if (!_alive) {
    _api->check_alive(what);
    return QJSValue();
  }
  if (!function.isCallable()) return QJSValue();
  QJSValue result = function.call(args);
  if (result.isError()) qWarning().noquote() << error_text(result);
  return result;
}
