/*
 * Keeps, for each extension, the list of things it has added and not yet removed, and reports what
 * is left over. It also holds the factories from which every handle builds its services, finds an
 * extension's scenes and delays callbacks by two frames. The history is keyed by the caller's
 * name, so an add and its removal cancel out only with the same section, key and caller.
 */
#include "Services/ExtensionsApi/ExtensionsApi.h"

#include <QCoreApplication>
#include <QDebug>

#include "Platform/FrameScheduler.h"
#include "Platform/VariantText.h"
#include "Services/ExtensionsApi/ExtensionServices.h"

ExtensionsApi& ExtensionsApi::instance() {
  // Created at first use and not deleted, so the reference stays valid until the process ends; the
  // final report therefore hangs on aboutToQuit and not on a destructor.
  static ExtensionsApi* api = new ExtensionsApi;
  return *api;
}

ExtensionsApi::ExtensionsApi() {
  setObjectName(QStringLiteral("ExtensionsApi"));
  // The connection is made only if the application object already exists at the first call of
  // instance().
  if (QCoreApplication* app = QCoreApplication::instance())
    connect(app, &QCoreApplication::aboutToQuit, this, &ExtensionsApi::_exit_tree);
  register_extension_services(*this);
}

void ExtensionsApi::add_action(const QString& section, const QString& key, const QString& caller) {
  if (caller.isEmpty() || caller == UNKNOWN_CALLER) return;
  _action_history[caller].append(section + '/' + key);
}

void ExtensionsApi::remove_action(const QString& section, const QString& key, const QString& caller) {
  if (caller.isEmpty() || caller == UNKNOWN_CALLER) return;
  const auto it = _action_history.find(caller);
  // Takes out one equal record: after two adds of "MenuAPI/add_menu" and one removal, one is left
  // and check_sanity still warns.
  if (it != _action_history.end()) it->removeOne(section + '/' + key);
}

void ExtensionsApi::check_sanity(const QString& extension_name) {
  const auto it = _action_history.constFind(extension_name);
  if (it == _action_history.constEnd() || it->isEmpty()) return;
  qWarning().noquote() << QStringLiteral("Extension: %1 contains actons: %2 which are not removed properly")
                              .arg(extension_name, VariantText::to_text(QVariant(*it)));
}

void ExtensionsApi::clear_history(const QString& extension_name) { _action_history.remove(extension_name); }

int ExtensionsApi::get_api_version() { return KAVLEN_EXTENSIONS_API_VERSION; }

QList<QObject*> ExtensionsApi::get_main_nodes(const QString& extension_name) const {
  QList<QObject*> nodes;
  if (!extensions_node) return nodes;
  for (QObject* child : extensions_node->children()) {
    // Looks at direct children only; a child without the property reads as an empty text and does
    // not match a real name.
    if (child->property(NODE_GROUP_PROPERTY).toString() == extension_name) nodes.append(child);
  }
  return nodes;
}

void ExtensionsApi::wait_frame(std::function<void()> then, QObject* context) {
  FrameScheduler* scheduler = FrameScheduler::instance();
  // Without a scheduler the callback runs before this function returns, so callers must be ready
  // for both orders.
  if (!scheduler) {
    then();
    return;
  }
  QPointer<QObject> guard(context);
  // Once the lambda runs, a null guard could mean either no context or a destroyed one; this flag
  // tells them apart, and only the second drops the callback.
  const bool has_context = context != nullptr;
  scheduler->call_next_frame(
      [scheduler, guard, has_context, then = std::move(then)]() mutable {
        if (has_context && !guard) return;
        // The second hop makes it two frames; the context is passed on so that it is watched
        // during this one too.
        scheduler->call_next_frame(std::move(then), guard.data());
      },
      context);
}

void ExtensionsApi::add_sub_interface(const QString& field, SubInterfaceFactory factory) {
  _sub_interfaces.append({field, std::move(factory)});
}

void ExtensionsApi::_exit_tree() {
  // check_sanity only reads the history, so the iterators stay valid.
  for (auto it = _action_history.constBegin(); it != _action_history.constEnd(); ++it) check_sanity(it.key());
}
