/*
 * Builds the extensions page and translates clicks into calls on the extension manager. Rows are
 * added and removed only in answer to the manager's loaded and uninstalled signals, apart from the
 * initial fill, so installing or uninstalling here never edits the list directly. Each row carries
 * its manager key, and the button handlers look the extension up again by that key instead of
 * holding pointers. Enabling and uninstalling pass through dialogs that open without blocking, and
 * their answers arrive later through signals.
 */
#include "Preferences/ExtensionsPreferences.h"

#include <QDebug>
#include <QDesktopServices>
#include <QDir>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QListWidget>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPushButton>
#include <QUrl>
#include <QVBoxLayout>

#include "Platform/BrowserBridge.h"
#include "Services/Global.h"
#include "UI/ExtensionExplorer/ExtensionExplorer.h"

namespace {
// Holds the manager's key for a row. The visible text is the display name, which need not be the
// key.
constexpr int kKeyRole = Qt::UserRole;
}

ExtensionsPreferences::ExtensionsPreferences(QWidget* parent, ExtensionManager* manager)
    : QWidget(parent), _manager(manager ? manager : ExtensionManager::find()) {
  setObjectName(QStringLiteral("ExtensionsPreferences"));
  open_url = [](const QUrl& url) { QDesktopServices::openUrl(url); };

  auto* layout = new QVBoxLayout(this);
  _list = new QListWidget(this);
  _list->setObjectName(QStringLiteral("InstalledExtensions"));
  layout->addWidget(_list);
  auto* buttons = new QHBoxLayout;
  _add_button = new QPushButton(tr("Add Extension"), this);
  _add_button->setObjectName(QStringLiteral("AddExtensionButton"));
  _enable_button = new QPushButton(tr("Enable"), this);
  _enable_button->setObjectName(QStringLiteral("EnableButton"));
  _uninstall_button = new QPushButton(tr("Uninstall"), this);
  _uninstall_button->setObjectName(QStringLiteral("UninstallButton"));
  _open_folder_button = new QPushButton(tr("Open Folder"), this);
  _open_folder_button->setObjectName(QStringLiteral("OpenFolderButton"));
  _explore_button = new QPushButton(tr("Explore"), this);
  _explore_button->setObjectName(QStringLiteral("ExploreButton"));
  // The explorer is made inside the handler, so building this page does not build that window.
  connect(_explore_button, &QPushButton::clicked, this, [this] { explorer()->_on_explore_pressed(); });
  for (QPushButton* b :
       {_add_button, _enable_button, _uninstall_button, _open_folder_button, _explore_button})
    buttons->addWidget(b);
  layout->addLayout(buttons);
  _disable_buttons();

  // The text is left empty because it names the extension and is filled in at each press of
  // Enable.
  _enable_confirmation = new QMessageBox(QMessageBox::Warning, tr("Enable extension"), QString(),
                                         QMessageBox::Ok | QMessageBox::Cancel, this);
  _enable_confirmation->setObjectName(QStringLiteral("EnableExtensionConfirmation"));
  _delete_confirmation = new QMessageBox(QMessageBox::Question, tr("Uninstall extension"),
                                         tr("Delete the extension's package? This cannot be undone."),
                                         QMessageBox::NoButton, this);
  _delete_confirmation->setObjectName(QStringLiteral("DeleteExtensionConfirmation"));
  // Before the dialog's own buttons.
  QPushButton* trash = _delete_confirmation->addButton(tr("Move to Trash"), QMessageBox::ActionRole);
  trash->setObjectName(QStringLiteral("MoveToTrashButton"));
  // The button click passes this value to _on_delete_confirmation_custom_action(), which ignores
  // any other action.
  trash->setProperty("action", ExtensionManager::BIN_ACTION);
  _delete_confirmation->addButton(QMessageBox::Ok);
  _delete_confirmation->addButton(QMessageBox::Cancel);

  _file_dialog = new QFileDialog(this, tr("Add Extension"));
  _file_dialog->setObjectName(QStringLiteral("AddExtensionFileDialog"));
  _file_dialog->setFileMode(QFileDialog::ExistingFiles);
  _file_dialog->setNameFilter(tr("Extension packages (*.zip *.ZIP)"));
  _file_dialog->setOption(QFileDialog::DontUseNativeDialog, !Global::instance().use_native_file_dialogs);

  // Rows added make one current without choosing it: only a selection counts.
  connect(_list, &QListWidget::itemSelectionChanged, this, [this] {
    const QList<QListWidgetItem*> selected = _list->selectedItems();
    if (!selected.isEmpty()) _on_InstalledExtensions_item_selected(_list->row(selected.first()));
  });
  // An item view receives its mouse events on the viewport, so a filter on the list itself would
  // not see these presses.
  _list->viewport()->installEventFilter(this);
  connect(_add_button, &QPushButton::clicked, this, &ExtensionsPreferences::_on_AddExtensionButton_pressed);
  connect(_enable_button, &QPushButton::clicked, this, &ExtensionsPreferences::_on_EnableButton_pressed);
  connect(_uninstall_button, &QPushButton::clicked, this,
          &ExtensionsPreferences::_on_UninstallButton_pressed);
  connect(_open_folder_button, &QPushButton::clicked, this,
          &ExtensionsPreferences::_on_OpenFolderButton_pressed);
  connect(_file_dialog, &QFileDialog::filesSelected, this,
          &ExtensionsPreferences::_on_AddExtensionFileDialog_files_selected);
  connect(_enable_confirmation, &QMessageBox::accepted, this, [this] {
    // The handler takes its key by reference. Without this copy, clearing _pending_enable first
    // would hand it an empty string.
    const QString key = _pending_enable;
    _pending_enable.clear();
    _on_enable_extension_confirmation_confirmed(key);
  });
  // Cancelling forgets the key, so no stale extension stays bound to the dialog.
  connect(_enable_confirmation, &QMessageBox::rejected, this, [this] { _pending_enable.clear(); });
  // Trash and OK lead to different removal modes; Cancel matches neither branch and changes
  // nothing.
  connect(_delete_confirmation, &QMessageBox::buttonClicked, this, [this, trash](QAbstractButton* button) {
    if (button == trash) {
      _on_delete_confirmation_custom_action(trash->property("action").toString());
    } else if (_delete_confirmation->standardButton(button) == QMessageBox::Ok) {
      _on_delete_confirmation_confirmed();
    }
  });

  // Nothing on this page turns the button on again, so it stays off while the bridge is in use.
  if (BrowserBridge::instance().is_active()) _add_button->setEnabled(false);

  // Ends before the manager's signals are connected. The page still exists with an empty list, and
  // the row and button handlers that use _manager test it themselves.
  if (!_manager) {
    qWarning().noquote() << "The extensions page has no extension manager";
    _add_button->setEnabled(false);
    _open_folder_button->setEnabled(false);
    return;
  }
  // Extensions loaded before this page existed get their rows through the same slot that serves
  // later ones.
  for (const QString& key : _manager->extension_keys()) _extension_loaded(_manager->extension(key), key);
  connect(_manager, &ExtensionManager::extension_loaded, this, &ExtensionsPreferences::_extension_loaded);
  connect(_manager, &ExtensionManager::extension_uninstalled, this,
          &ExtensionsPreferences::_extension_uninstalled);
}

// --- Rows ---

void ExtensionsPreferences::_extension_loaded(ExtensionManager::Extension* extension,
                                              const QString& extension_name) {
  if (!extension) return;
  auto* item = new QListWidgetItem(extension->display_name);
  // The four texts go in through one arg() call, which replaces all markers in a single pass. With
  // chained calls, a "%2" inside an extension's own version text would be taken for a marker.
  item->setToolTip(
      QStringLiteral("\nVersion: %1\nAuthor: %2\nDescription: %3\nLicense: %4\n")
          .arg(extension->version, extension->author, extension->description, extension->license));
  item->setData(kKeyRole, extension_name);
  _list->addItem(item);
}

void ExtensionsPreferences::_extension_uninstalled(const QString& extension_name) {
  for (int row = 0; row < _list->count(); ++row) {
    if (_list->item(row)->data(kKeyRole).toString() != extension_name) continue;
    // Taking out the current row can move the selection to a neighbour. With signals on, that
    // would run the selection handler and enable the buttons for an extension nobody chose.
    const QSignalBlocker blocker(_list);
    // takeItem() gives up the list's ownership, so the item has to be deleted here.
    delete _list->takeItem(row);
    _list->setCurrentRow(-1);
    _list->clearSelection();
    _disable_buttons();
    return;
  }
  qWarning().noquote() << QStringLiteral("Failed to find extension %1").arg(extension_name);
}

// --- Selection ---

ExtensionManager::Extension* ExtensionsPreferences::_selected_extension(QString* key) const {
  if (!_manager) return nullptr;
  const QListWidgetItem* item = _list->currentItem();
  // A current row is not enough, because adding rows can make one current while nothing is
  // selected.
  if (!item || !item->isSelected()) return nullptr;
  const QString name = item->data(kKeyRole).toString();
  if (key) *key = name;
  return _manager->extension(name);
}

void ExtensionsPreferences::_on_InstalledExtensions_item_selected(int index) {
  if (!_manager || index < 0 || index >= _list->count()) return;
  // The manager is told the row number, not the key, and it is not reset when the selection is
  // cleared.
  _manager->extension_selected = index;
  ExtensionManager::Extension* extension = _manager->extension(_list->item(index)->data(kKeyRole).toString());
  if (!extension) return;
  _enable_button->setText(extension->enabled() ? tr("Disable") : tr("Enable"));
  _enable_button->setEnabled(true);
  // Internal extensions can be enabled and disabled, but Uninstall stays off for them.
  _uninstall_button->setEnabled(!extension->internal);
}

void ExtensionsPreferences::_on_InstalledExtensions_empty_clicked() {
  // Both the selection and the current row are reset, then the buttons are disabled by hand, since
  // the selection handler does nothing for an empty selection.
  _list->clearSelection();
  _list->setCurrentRow(-1);
  _disable_buttons();
}

void ExtensionsPreferences::_disable_buttons() {
  _enable_button->setEnabled(false);
  _uninstall_button->setEnabled(false);
}

bool ExtensionsPreferences::eventFilter(QObject* watched, QEvent* event) {
  if (watched == _list->viewport() && event->type() == QEvent::MouseButtonPress) {
    const auto* mouse = static_cast<QMouseEvent*>(event);
    // The press position is relative to the viewport, which is what itemAt() expects. Returning
    // true keeps the list from handling the press as well; presses on a row pass through.
    if (!_list->itemAt(mouse->position().toPoint())) {
      _on_InstalledExtensions_empty_clicked();
      return true;
    }
  }
  return QWidget::eventFilter(watched, event);
}

// --- Buttons ---

void ExtensionsPreferences::_on_EnableButton_pressed() {
  QString key;
  ExtensionManager::Extension* extension = _selected_extension(&key);
  if (!extension) return;
  // An internal extension that was already enabled once is not switched here; the page only asks
  // for a restart.
  if (extension->internal && extension->enabled_once()) {
    emit preference_update(true);
    return;
  }
  // Disabling needs no confirmation. The flag is set before enable_extension(), which serves both
  // directions and is passed only the extension.
  if (extension->enabled()) {
    extension->set_enabled(false);
    _manager->enable_extension(extension);
    _enable_button->setText(tr("Enable"));
    return;
  }
  // A later press rebinds the confirmation to its own extension.
  _pending_enable = key;
  const QString shown = extension->display_name.isEmpty() ? extension->file_name : extension->display_name;
  _enable_confirmation->setText(
      tr("Enable the extension \"%1\"?\nIts code will run inside Kavlen with your rights. Enable only "
         "extensions you trust.")
          .arg(shown));
  // open() returns at once, so the key waits in _pending_enable until the dialog is accepted or
  // rejected.
  _enable_confirmation->open();
}

void ExtensionsPreferences::_on_enable_extension_confirmation_confirmed(const QString& extension_name) {
  if (!_manager) return;
  // Looked up afresh because the extension may have been uninstalled while the dialog was open.
  ExtensionManager::Extension* extension = _manager->extension(extension_name);
  if (!extension) return;
  extension->set_enabled(true);
  _manager->enable_extension(extension);
  _enable_button->setText(tr("Disable"));
}

void ExtensionsPreferences::_on_UninstallButton_pressed() {
  // Only checks that there is something to delete. The key is not stored: the confirmation
  // handlers read the selection again when a button is clicked.
  if (!_selected_extension()) return;
  _delete_confirmation->open();
}

void ExtensionsPreferences::_on_delete_confirmation_confirmed() {
  QString key;
  if (!_selected_extension(&key)) return;
  // The row is not removed here but in _extension_uninstalled(), once the manager reports it.
  _manager->uninstall_extension(key, ExtensionManager::REMOVE_PERMANENT);
}

void ExtensionsPreferences::_on_delete_confirmation_custom_action(const QString& action) {
  if (action != ExtensionManager::BIN_ACTION) return;
  QString key;
  if (_selected_extension(&key)) _manager->uninstall_extension(key, ExtensionManager::FILE_TO_BIN);
  _delete_confirmation->hide();
}

void ExtensionsPreferences::_on_AddExtensionButton_pressed() {
  // Read again at each press, so a preference changed since the page was built takes effect.
  _file_dialog->setOption(QFileDialog::DontUseNativeDialog, !Global::instance().use_native_file_dialogs);
  _file_dialog->open();
  if (QWidget* top = window()) {
    const QRect area = top->geometry();
    // Centres the dialog on the window. For a window at (100, 100) of 800 by 600 and a dialog of
    // 400 by 300, the centres are (499, 399) and (199, 149), which gives (300, 250).
    _file_dialog->move(area.center() - _file_dialog->rect().center());
  }
}

void ExtensionsPreferences::_on_AddExtensionFileDialog_files_selected(const QStringList& paths) {
  if (!_manager) return;
  // The dialog allows several files, and each is installed separately. New rows come from the
  // extension_loaded signal.
  for (const QString& path : paths) _manager->install_extension(path);
}

void ExtensionsPreferences::_on_OpenFolderButton_pressed() {
  if (!_manager) return;
  const QString path = QDir(_manager->extensions_path()).absolutePath();
  // Creates the folder when it does not exist yet, so there is something to open; an existing
  // folder is left as it is.
  QDir().mkpath(path);
  open_url(QUrl::fromLocalFile(path));
}

ExtensionExplorer* ExtensionsPreferences::explorer() {
  // Made once and reused. The page is its parent, so Qt deletes it together with the page.
  if (!_explorer) _explorer = new ExtensionExplorer(_manager, this);
  return _explorer;
}
