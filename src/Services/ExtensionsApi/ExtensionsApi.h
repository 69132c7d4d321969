#pragma once

#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <functional>

class ExtensionApiHandle;

// The public interface through which extensions reach the program. This is its frame: the
// action history of each extension, the interface version, frame waits and the extension
// manager's scenes. Each script engine sees it through an `api` object of its own
// (ExtensionApiHandle) that carries the extension's name, which is how a call names its caller;
// calls from the program's own code are "Unknown" and are not recorded.
// The sub-interfaces (general, menu, dialog, ...) are registered with add_sub_interface and
// appear as fields of every `api` made after that.
class ExtensionsApi : public QObject {
  Q_OBJECT

 public:
  static inline const QString UNKNOWN_CALLER = QStringLiteral("Unknown");

  static ExtensionsApi& instance();

  // Records are "<section>/<key>", in the order added; equal records are kept apart.
  QHash<QString, QStringList> _action_history;

  void add_action(const QString& section, const QString& key, const QString& caller = UNKNOWN_CALLER);
  void remove_action(const QString& section, const QString& key, const QString& caller = UNKNOWN_CALLER);
  // Warns when the extension's history still holds records; the history stays.
  void check_sanity(const QString& extension_name);
  void clear_history(const QString& extension_name);
  static int get_api_version();
  // The children of the extension manager's node in the node group `extension_name`.
  QList<QObject*> get_main_nodes(const QString& extension_name) const;
  // Runs `then` two frames later (at once without a frame queue); dropped when `context` is gone.
  static void wait_frame(std::function<void()> then, QObject* context);

  // The extension manager's node, parent of every extension scene (set by the manager).
  QPointer<QObject> extensions_node;
  // The node group of a scene is this property of it.
  static inline const char* const NODE_GROUP_PROPERTY = "kavlen_node_group";

  // A sub-interface is made once for each `api` object, owned by it, and shown under `field`.
  using SubInterfaceFactory = std::function<QObject*(ExtensionApiHandle* api)>;
  void add_sub_interface(const QString& field, SubInterfaceFactory factory);
  struct SubInterface {
    QString field;
    SubInterfaceFactory factory;
  };
  const QList<SubInterface>& sub_interfaces() const { return _sub_interfaces; }

  // At the end of the run every extension that kept records is reported.
  void _exit_tree();

 private:
  ExtensionsApi();
  QList<SubInterface> _sub_interfaces;
};
