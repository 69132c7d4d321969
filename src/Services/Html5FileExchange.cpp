/*
 * Moves a file from the browser's picker into the program by running script in the page and
 * reading its variables back. A pick runs from load_image or load_shader through in_focus to
 * _after_focus and _poll, then ends in _deliver for images and projects or in shader_picked for
 * shaders. The steps share the counter _pick, which lets a late timer notice that it is outdated.
 * ready must have run first, since it defines the page functions that the picks call.
 */
#include "Services/Html5FileExchange.h"

#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QTemporaryFile>
#include <QTimer>
#include <QWindow>

#include "Classes/Project.h"
#include "Platform/Apng.h"
#include "Platform/BrowserBridge.h"
#include "Platform/StillImageLoader.h"
#include "Services/Global.h"
#include "Services/OpenSave.h"

// _kavlen_pick sets canceled to true before the picker opens, and only a change event with a file
// resets it, so closing the picker without a choice needs no event of its own. FileReader works
// asynchronously: canceled can already be false while fileData is still null, and _poll bridges
// that gap.
const char* const Html5FileExchange::PAGE_SCRIPT = R"JS(
var hasUnsavedChanges = false;
var canceled = false;
var fileType = "";
var fileName = "";
var fileData = null;
function setUnsavedChanges(value) { hasUnsavedChanges = value; }
window.addEventListener("beforeunload", function (event) {
  if (!hasUnsavedChanges) return undefined;
  var text = "You may have unsaved changes. Are you sure you want to leave?";
  event.preventDefault();
  event.returnValue = text;
  return text;
});
function _kavlen_pick(accept, asText) {
  canceled = true;
  fileData = null;
  var input = document.createElement("input");
  input.type = "file";
  input.accept = accept;
  input.addEventListener("change", function () {
    if (!input.files || input.files.length === 0) return;
    var file = input.files[0];
    canceled = false;
    fileType = file.type;
    fileName = file.name;
    var reader = new FileReader();
    reader.onload = function () { fileData = asText ? reader.result : new Uint8Array(reader.result); };
    if (asText) reader.readAsText(file); else reader.readAsArrayBuffer(file);
  });
  input.click();
}
function upload_image() { _kavlen_pick(".kvl, image/png, image/jpeg, image/webp, image/bmp, image/x-tga", false); }
function upload_shader() { _kavlen_pick(".shader", true); }
)JS";

Html5FileExchange& Html5FileExchange::instance() {
  static Html5FileExchange* self = new Html5FileExchange(&BrowserBridge::instance());
  return *self;
}

Html5FileExchange::Html5FileExchange(BrowserBridge* bridge, QObject* parent)
    : QObject(parent), _bridge(bridge) {}

void Html5FileExchange::ready() {
  // A second run would reset the page's variables, add another beforeunload listener and make
  // in_focus fire twice per focus change.
  if (!_bridge || !_bridge->is_active() || _script_defined) return;
  _script_defined = true;
  _bridge->eval(QString::fromUtf8(PAGE_SCRIPT));
  // The window gets the focus back when the browser's picker closes.
  if (auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
    connect(app, &QGuiApplication::focusWindowChanged, this, [this](QWindow* window) {
      // The window is null when the program loses the focus; only a gain may continue a pick.
      if (window) emit in_focus();
    });
  }
}

void Html5FileExchange::load_image(bool load_directly) {
  if (!_bridge || !_bridge->is_active()) return;
  const int pick = ++_pick;
  _bridge->eval(QStringLiteral("upload_image();"));
  // The handle lives on the heap because the lambda needs it to disconnect itself, yet connect
  // returns it only after the lambda has been built. Without the disconnect, every later focus
  // change would start another wait for this pick.
  auto* connection = new QMetaObject::Connection;
  *connection = connect(this, &Html5FileExchange::in_focus, this, [this, connection, pick, load_directly] {
    disconnect(*connection);
    delete connection;
    _after_focus(pick, false, load_directly);
  });
}

void Html5FileExchange::load_shader() {
  if (!_bridge || !_bridge->is_active()) return;
  const int pick = ++_pick;
  _bridge->eval(QStringLiteral("upload_shader();"));
  auto* connection = new QMetaObject::Connection;
  *connection = connect(this, &Html5FileExchange::in_focus, this, [this, connection, pick] {
    disconnect(*connection);
    delete connection;
    // load_directly has no effect here, as _poll returns from its shader branch before using it.
    _after_focus(pick, true, false);
  });
}

void Html5FileExchange::_after_focus(int pick, bool shader, bool load_directly) {
  // The focus can return before the page has handled the change event. Read at once, canceled
  // could still be true for a file that was really chosen.
  QTimer::singleShot(focus_delay_ms, this, [this, pick, shader, load_directly] {
    // The page's variables now belong to the newer pick, so this wait must not read them.
    if (pick != _pick) return;
    if (_bridge->get_page_variable(QStringLiteral("canceled")).toBool()) return;
    _poll(pick, shader, load_directly);
  });
}

void Html5FileExchange::_poll(int pick, bool shader, bool load_directly) {
  if (pick != _pick) return;
  const QVariant data = _bridge->get_page_variable(QStringLiteral("fileData"));
  const bool empty =
      !data.isValid() || data.isNull() ||
      (data.typeId() == QMetaType::QString ? data.toString().isEmpty() : data.toByteArray().isEmpty());
  if (empty) {
    // Rearms a timer instead of looping, so control returns to the event loop and the browser can
    // finish reading.
    QTimer::singleShot(poll_interval_ms, this,
                       [this, pick, shader, load_directly] { _poll(pick, shader, load_directly); });
    return;
  }
  if (shader) {
    const QString name = _bridge->get_page_variable(QStringLiteral("fileName")).toString();
    // Drops only the last suffix: "glow.v2.shader" is announced as "glow.v2".
    emit shader_picked(data.toString(), QFileInfo(name).completeBaseName());
    return;
  }
  _deliver(data.toByteArray(), load_directly);
}

void Html5FileExchange::_deliver(const QByteArray& data, bool load_directly) {
  const QString type = _bridge->get_page_variable(QStringLiteral("fileType")).toString();
  // The page names the file; only its base name is ever used.
  const QString name =
      QFileInfo(_bridge->get_page_variable(QStringLiteral("fileName")).toString()).fileName();
  const char* format = nullptr;
  if (type == QLatin1String("image/png")) format = "PNG";
  if (type == QLatin1String("image/jpeg")) format = "JPEG";
  if (type == QLatin1String("image/webp")) format = "WEBP";
  if (type == QLatin1String("image/bmp")) format = "BMP";
  if (type == QLatin1String("image/x-tga")) format = "TGA";
  // The reported type decides first; the suffix counts only for types not listed above. "a.kvl"
  // with an unlisted type is taken as a project, while "a.gif" with "image/gif" ends here with a
  // message.
  if (!format) {
    if (QFileInfo(name).suffix().toLower() != QLatin1String("kvl")) {
      qInfo().noquote() << "Invalid type: " + type;
      return;
    }
    // A unique file of our own, never one named by the page; removed when opened.
    QDir().mkpath(Global::user_data_dir());
    QTemporaryFile file(QDir(Global::user_data_dir()).filePath(QStringLiteral("picked-XXXXXX.kvl")));
    // A short write counts as a failure, and the flush makes sure the bytes are in the file before
    // it is opened by name.
    if (!file.open() || file.write(data) != data.size() || !file.flush()) {
      qInfo().noquote() << "Could not store the picked project" << name;
      return;
    }
    // Closing a QTemporaryFile keeps it on disk; it is removed when the object is destroyed, so
    // open_kvl_file can still read it.
    file.close();
    OpenSave& open_save = OpenSave::instance();
    open_save.open_kvl_file(file.fileName());
    // The stored copy goes with this scope: the project keeps the picked name and no path.
    for (const auto& project : Global::instance().projects) {
      // The temporary path is unique, so it identifies the project just opened. If none carries
      // it, nothing is renamed.
      if (project->save_path != file.fileName()) continue;
      project->save_path.clear();
      project->set_name(QFileInfo(name).completeBaseName());
    }
    // Otherwise the list would keep an entry for a file that is about to disappear.
    open_save.recent_projects.removeAll(file.fileName());
    return;
  }
  // Only a PNG can take the animation route. A still PNG, or one that ApngReader cannot read,
  // falls through to the still image loader below.
  if (load_directly && qstrcmp(format, "PNG") == 0) {
    const std::optional<ApngAnimation> animation = ApngReader::read(data);
    if (animation && animation->animated) {
      OpenSave::instance().handle_loading_aimg(name, OpenSaveReaders::frames_of(*animation));
      return;
    }
  }
  const StillImageLoader::Result decoded = StillImageLoader::load_from_data(data, format);
  if (!decoded.ok()) {
    qInfo().noquote() << "An error occurred while trying to display the image.";
    return;
  }
  if (load_directly) OpenSave::instance().handle_loading_image(name, decoded.image);
  // Sent for every decoded still image; load_directly only adds the opening step before it.
  emit image_loaded({{"image", decoded.image}, {"name", name}});
}
