/*
 * Binds the shared ExtensionsApi to one extension: history calls are forwarded with the stored
 * name as caller, and program objects are wrapped as values of this extension's engine.
 * check_alive is the gate for calls that change the history and for late frame callbacks; the
 * services made in add_sub_interfaces receive this handle and can ask it too.
 */
#include "Services/ExtensionsApi/ExtensionApiHandle.h"

#include <QDebug>
#include <QJSEngine>

#include "Services/ExtensionsApi/ExtensionsApi.h"

ExtensionApiHandle::ExtensionApiHandle(const QString& extension_name, QJSEngine* engine, QObject* parent)
    : QObject(parent), _name(extension_name), _engine(engine) {}

bool ExtensionApiHandle::check_alive(const char* what) {
  if (_alive) return true;
  // `_told` is not cleared again, so one handle prints at most one line, whatever `what` later
  // calls pass.
  if (!_told) {
    _told = true;
    qWarning().noquote() << QStringLiteral("Extension %1 is disabled: its leftover %2 is not run")
                                .arg(_name, QString::fromLatin1(what));
  }
  return false;
}

void ExtensionApiHandle::add_sub_interfaces(QJSValue& api_value) {
  for (const ExtensionsApi::SubInterface& sub : ExtensionsApi::instance().sub_interfaces()) {
    QObject* object = sub.factory(this);
    if (!object) continue;
    // Done before newQObject: an object with a parent is not garbage-collected, so the service
    // lives until this handle is destroyed.
    if (!object->parent()) object->setParent(this);
    api_value.setProperty(sub.field, _engine->newQObject(object));
  }
}

void ExtensionApiHandle::add_action(const QString& section, const QString& key) {
  if (check_alive("call")) ExtensionsApi::instance().add_action(section, key, _name);
}

void ExtensionApiHandle::remove_action(const QString& section, const QString& key) {
  if (check_alive("call")) ExtensionsApi::instance().remove_action(section, key, _name);
}

void ExtensionApiHandle::check_sanity(const QString& extension_name) {
  ExtensionsApi::instance().check_sanity(extension_name);
}

void ExtensionApiHandle::clear_history(const QString& extension_name) {
  if (check_alive("call")) ExtensionsApi::instance().clear_history(extension_name);
}

int ExtensionApiHandle::get_api_version() const { return ExtensionsApi::get_api_version(); }

QJSValue ExtensionApiHandle::get_main_nodes(const QString& extension_name) {
  const QList<QObject*> nodes = ExtensionsApi::instance().get_main_nodes(extension_name);
  QJSValue array = _engine->newArray(quint32(nodes.size()));
  // The nodes are children of the manager's node, so the engine does not delete them when the
  // array is collected.
  for (qsizetype i = 0; i < nodes.size(); ++i) array.setProperty(quint32(i), _engine->newQObject(nodes[i]));
  return array;
}

QObject* ExtensionApiHandle::find_node(QObject* root, const QString& name) const {
  return root ? root->findChild<QObject*>(name) : nullptr;
}

QJSValue ExtensionApiHandle::wait_frame() {
  // The engine makes the promise; its resolver is called from the frame queue.
  QJSValue pair = _engine->evaluate(QStringLiteral(
      "(function () { var r; var p = new Promise(function (resolve) { r = resolve; }); return [p, r]; })()"));
  // The evaluated function returns [promise, resolver], hence the indexes.
  QJSValue promise = pair.property(0);
  QJSValue resolve = pair.property(1);
  // With this handle as context the callback is dropped once the handle is destroyed, so the
  // captured `this` is not used after that.
  ExtensionsApi::wait_frame(
      [this, resolve]() mutable {
        if (check_alive("frame wait")) resolve.call();
      },
      this);
  return promise;
}
