#pragma once

#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <functional>

#include "Services/ExtensionManager.h"

class ExtensionExplorer;
class QFileDialog;
class QListWidget;
class QMessageBox;
class QPushButton;
class QUrl;

// The "Extensions" page of the preferences: lists the loaded extensions and lets the user add
// packages, enable and disable extensions, uninstall them and open the extensions folder. All
// state lives in the extension manager; the rows follow its two signals, whoever installs or
// uninstalls.
class ExtensionsPreferences : public QWidget {
  Q_OBJECT

 public:
  // The manager is the main window's child "Extensions" unless one is given.
  explicit ExtensionsPreferences(QWidget* parent = nullptr, ExtensionManager* manager = nullptr);

  QListWidget* installed_extensions() const { return _list; }
  QPushButton* enable_button() const { return _enable_button; }
  QPushButton* uninstall_button() const { return _uninstall_button; }
  QPushButton* add_extension_button() const { return _add_button; }
  QPushButton* open_folder_button() const { return _open_folder_button; }
  QMessageBox* enable_extension_confirmation() const { return _enable_confirmation; }
  QMessageBox* delete_extension_confirmation() const { return _delete_confirmation; }
  QFileDialog* add_extension_file_dialog() const { return _file_dialog; }
  QPushButton* explore_button() const { return _explore_button; }
  // The explorer window, made at the first press of "Explore".
  ExtensionExplorer* explorer();

  // Opens a folder in the system's file manager (tests look at the address instead).
  std::function<void(const QUrl&)> open_url;

  void _extension_loaded(ExtensionManager::Extension* extension, const QString& extension_name);
  void _extension_uninstalled(const QString& extension_name);
  void _on_InstalledExtensions_item_selected(int index);
  void _on_InstalledExtensions_empty_clicked();
  void _on_AddExtensionButton_pressed();
  void _on_AddExtensionFileDialog_files_selected(const QStringList& paths);
  void _on_EnableButton_pressed();
  void _on_enable_extension_confirmation_confirmed(const QString& extension_name);
  void _on_UninstallButton_pressed();
  void _on_delete_confirmation_confirmed();
  void _on_delete_confirmation_custom_action(const QString& action);
  void _on_OpenFolderButton_pressed();

 signals:
  // The preferences window's restart notice.
  void preference_update(bool require_restart);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  ExtensionManager::Extension* _selected_extension(QString* key = nullptr) const;
  void _disable_buttons();

  QPointer<ExtensionManager> _manager;
  QListWidget* _list = nullptr;
  QPushButton* _enable_button = nullptr;
  QPushButton* _uninstall_button = nullptr;
  QPushButton* _add_button = nullptr;
  QPushButton* _open_folder_button = nullptr;
  QPushButton* _explore_button = nullptr;
  ExtensionExplorer* _explorer = nullptr;
  QMessageBox* _enable_confirmation = nullptr;
  QMessageBox* _delete_confirmation = nullptr;
  QFileDialog* _file_dialog = nullptr;
  // The extension the enable confirmation is bound to: the last one pressed for.
  QString _pending_enable;
};
