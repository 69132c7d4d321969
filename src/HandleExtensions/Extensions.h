#pragma once

#include <QHash>
#include <QList>
#include <QPointer>
#include <QStringList>
#include <functional>
#include <memory>

#include "HandleExtensions/ExtensionResources.h"
#include "Services/ExtensionManager.h"

class ExtensionRuntime;

// The extension manager: installs packages into the per-user "extensions" folder, mounts every
// package of that folder at start, reads each manifest, instances the scenes of enabled
// extensions as its own children, and keeps the crash monitor "Monitoring.ini" naming the
// packages that were loading or running, so that a package that brought the program down is
// moved aside (one suspect) or disabled (several) at the next start.
// No package's code runs before the user enables it: a package installed during the run loads
// disabled, and only packages found at start keep their stored state.
class Extensions : public ExtensionManager {
  Q_OBJECT

 public:
  using Extension = ExtensionManager::Extension;

  explicit Extensions(QWidget* parent = nullptr);
  ~Extensions() override;

  // The start: internal extensions, the crash check, then every package of the folder.
  void ready();

  static QString EXTENSIONS_PATH();
  static QString BUG_EXTENSIONS_PATH();
  static QString MONITORING_PATH();
  static inline const QString CONFIG_SECTION = QStringLiteral("extensions");

  QStringList damaged_extensions;
  QStringList prev_damaged_extensions;
  QList<int> legacy_api_versions;

  QStringList extension_keys() const override { return _order; }
  Extension* extension(const QString& key) const override;
  void install_extension(const QString& path) override;
  void install_extension(const QString& path, const QString& file_name) override;
  void uninstall_extension(const QString& file_name = QString(),
                           UninstallMode remove_mode = REMOVE_PERMANENT) override;
  void enable_extension(Extension* extension, bool save_to_config = true) override;
  void ask_to_install(const QString& path) override;
  QString extensions_path() const override { return EXTENSIONS_PATH(); }
  // The preferences window lies below the manager: its extensions page and its reset reach
  // `manager` through the window's two hooks, set here (null leaves them empty).
  static void connect_preferences_window(Extensions* manager);

  QStringList get_crashed_session_extensions();
  void add_suspicion(const QString& extension_name);
  void clear_suspicion(const QString& extension_name);

  // `installed_now`: the package arrived during this run and loads disabled. `user_install`:
  // a refused package is also shown in the error dialog.
  void _add_extension(const QString& file_name, bool installed_now = false, bool user_install = false);
  void _load_extension(const QString& extension_file_or_folder_name, bool internal = false,
                       bool installed_now = false);
  // The program ships no internal extension.
  void _add_internal_extensions() {}

  // The running engine of a listed extension (by package key), or null.
  ExtensionRuntime* runtime(const QString& key) const;
  const ExtensionResources& resources() const { return _resources; }
  ExtensionResources& resources() { return _resources; }

  // Moves a file to the system trash; false with the error number when there is none.
  std::function<bool(const QString& path, int* error)> move_to_trash;

 private:
  void _mount_and_load(const QString& file_name, bool installed_now, bool user_install);
  void _instance_scenes(const QString& key, const std::shared_ptr<Extension>& extension);
  void _write_monitor_file();
  void _report(const QString& text);
  QString _key_of(const Extension* extension) const;

  QStringList _order;
  QHash<QString, std::shared_ptr<Extension>> _table;
  QHash<QString, QPointer<ExtensionRuntime>> _runtimes;
  ExtensionResources _resources;
};
