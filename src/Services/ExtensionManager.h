#pragma once

#include <QStringList>
#include <QVariantMap>
#include <QWidget>

// What of the extension manager the levels below it use (the open dispatcher, the extensions
// page, the explorer). The manager itself lies above every editor level and implements this; it
// is the main window's child "Extensions" for the whole run.
class ExtensionManager : public QWidget {
  Q_OBJECT

 public:
  enum UninstallMode { KEEP_FILE = 0, FILE_TO_BIN = 1, REMOVE_PERMANENT = 2 };
  // The action of the delete confirmation's move-to-trash button.
  static inline const QString BIN_ACTION = QStringLiteral("trash");

  // The record of one loaded extension.
  class Extension {
   public:
    QString file_name;  // the manifest's "name"
    QString display_name;
    QString description;
    QString author;
    QString version;
    QString license;
    QStringList nodes;
    bool internal = false;

    bool enabled() const { return _enabled; }
    // Also marks that the state has been assigned once.
    void set_enabled(bool value) {
      _enabled = value;
      _enabled_once = true;
    }
    bool enabled_once() const { return _enabled_once; }
    // Reads the manifest's keys (despite the name); a key missing or of another type keeps its field.
    void serialize(const QVariantMap& dict);

   private:
    bool _enabled = false;
    bool _enabled_once = false;
  };

  explicit ExtensionManager(QWidget* parent = nullptr) : QWidget(parent) {}

  // Package keys (package file names) in the order loaded, and the record of one (null when absent).
  virtual QStringList extension_keys() const = 0;
  virtual Extension* extension(const QString& key) const = 0;
  // Position of the row selected on the extensions page; -1 after every uninstall.
  int extension_selected = -1;

  virtual void install_extension(const QString& path) = 0;
  // A package whose file name comes apart from its path (a download in a temporary file); the name
  // is reduced to a safe base name in the extensions folder.
  virtual void install_extension(const QString& path, const QString& file_name) = 0;
  virtual void uninstall_extension(const QString& file_name = QString(),
                                   UninstallMode remove_mode = REMOVE_PERMANENT) = 0;
  // Applies `enabled` as the caller has just set it.
  virtual void enable_extension(Extension* extension, bool save_to_config = true) = 0;
  // A package opened or dropped by the user: asks before installing it.
  virtual void ask_to_install(const QString& path) = 0;
  virtual QString extensions_path() const = 0;

  // The main window's child "Extensions", or null (no window, or no manager made).
  static ExtensionManager* find();

 signals:
  // `extension_name` is the package key; the record lives while it is listed.
  void extension_loaded(ExtensionManager::Extension* extension, const QString& extension_name);
  void extension_uninstalled(const QString& file_name);
};
