/*
 * Gives the main window its Layouts and Panels submenus, zen mode, fullscreen, help links and
 * several dialogs. The submenus are built from the container's panel names and the window's list
 * of layouts. selected_layout is an index into that list, so a change to the list has to be
 * followed by populate_layouts_submenu and set_layout. Zen mode detaches the layout from the
 * container while panels are hidden, which is why switching, resetting and closing all end it. On
 * kavlen_opened the stored layout is applied before the splash may be shown.
 */
#include "Main/WindowCommands.h"

#include <QAction>
#include <QComboBox>
#include <QDesktopServices>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QEvent>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QGuiApplication>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QSet>
#include <algorithm>

#include "Main/LayoutsFolder.h"
#include "Main/Main.h"
#include "Main/ViewCommands.h"
#include "Platform/ConfigFile.h"
#include "Platform/DockableLayout.h"
#include "Platform/FrameScheduler.h"
#include "Platform/ShortcutManager.h"
#include "Platform/Widgets/DockableContainer.h"
#include "Services/Commands.h"
#include "Services/Global.h"
#include "Services/SteamManager.h"
#include "UI/Dialogs/AboutDialog.h"
#include "UI/Dialogs/BackupRestoreDialog.h"
#include "UI/Dialogs/SplashDialog.h"
#include "UI/Dialogs/WindowOpacityDialog.h"
#include "UI/Tabs.h"
#include "UI/TopMenuContainer/TopMenuContainer.h"

// The help pages are settings of the build.
#ifndef KAVLEN_DOCS_URL
#define KAVLEN_DOCS_URL "https://kavlen.org/docs/"
#endif
#ifndef KAVLEN_ISSUES_URL
#define KAVLEN_ISSUES_URL "https://github.com/kavlen/kavlen/issues"
#endif
#ifndef KAVLEN_CHANGELOG_URL
#define KAVLEN_CHANGELOG_URL "https://github.com/kavlen/kavlen/blob/main/CHANGELOG.md"
#endif
#ifndef KAVLEN_SUPPORT_URL
#define KAVLEN_SUPPORT_URL "https://kavlen.org/donate"
#endif

namespace {

const QString kWindow = QStringLiteral("window");
const QString kLayoutKey = QStringLiteral("layout");
const QString kMainCanvas = QStringLiteral("Main Canvas");
const QString kTiles = QStringLiteral("Tiles");
const QString kLayoutExtension = QStringLiteral(".json");

}  // namespace

const QUrl WindowCommands::DOCS_URL(QStringLiteral(KAVLEN_DOCS_URL));
const QUrl WindowCommands::ISSUES_URL(QStringLiteral(KAVLEN_ISSUES_URL));
const QUrl WindowCommands::CHANGELOG_URL(QStringLiteral(KAVLEN_CHANGELOG_URL));
const QUrl WindowCommands::SUPPORT_URL(QStringLiteral(KAVLEN_SUPPORT_URL));
// The links and the data folder are all opened through this function object, so assigning another
// one redirects them together. The callers here ignore its result.
std::function<bool(const QUrl&)> WindowCommands::open_url = [](const QUrl& url) {
  return QDesktopServices::openUrl(url);
};

WindowCommands::WindowCommands(Main& window) : QObject(&window), _w(window) {
  setObjectName(QStringLiteral("WindowCommands"));
  Global& g = Global::instance();
  // Per-pixel transparency is a property the window must have before it is first shown.
  _window_transparency_at_start = g.window_transparency;
  if (_window_transparency_at_start && !_w.isVisible()) _w.setAttribute(Qt::WA_TranslucentBackground);

  _layouts_submenu = new QMenu(tr("Layouts"), &_w);
  _layouts_submenu->setObjectName(QStringLiteral("layouts_submenu"));
  _panels_submenu = new QMenu(tr("Panels"), &_w);
  _panels_submenu->setObjectName(QStringLiteral("panels_submenu"));
  _window_opacity_action = new QAction(tr("Window Opacity"), this);
  _window_opacity_action->setObjectName(QStringLiteral("window_opacity"));
  _window_opacity_action->setEnabled(_window_transparency_at_start);
  connect(_window_opacity_action, &QAction::triggered, this,
          [this] { _popup_dialog(window_opacity_dialog()); });
  _restore_backup_action = new QAction(tr("Restore Backup"), this);
  _restore_backup_action->setObjectName(QStringLiteral("restore_backup"));
  connect(_restore_backup_action, &QAction::triggered, this, [this] { _popup_dialog(backup_dialog()); });
  _support_action = new QAction(tr("Support Kavlen's Development"), this);
  _support_action->setObjectName(QStringLiteral("support_kavlen"));
  connect(_support_action, &QAction::triggered, this, [] {
    open_url(SUPPORT_URL);
    SteamManager::set_achievement(QStringLiteral("ACH_SUPPORT_DEVELOPMENT"));
  });

  // Handler for the splash's File choices when the window has no TopMenuContainer: 0 makes a new
  // file, 1 opens the sprite dialog if there is one and 2 loads the last project.
  file_menu_id_pressed = [this](int id) {
    if (id == 0) {
      Commands::instance().trigger(QStringLiteral("new_file"));
    } else if (id == 1) {
      if (_w.open_sprite_dialog) {
        _w.open_sprite_dialog->open();
        Global::instance().dialog_open(true, true);
      }
    } else if (id == 2) {
      _w.load_last_project();
    }
  };

  if (auto* bar = qobject_cast<TopMenuContainer*>(_w.top_menu_container)) {
    // The menu bar places these and runs the splash's choices as its own File items.
    bar->set_entry(QStringLiteral("window_opacity"), _window_opacity_action);
    bar->set_entry(QStringLiteral("panels_submenu"), _panels_submenu->menuAction());
    bar->set_entry(QStringLiteral("layouts_submenu"), _layouts_submenu->menuAction());
    bar->set_entry(QStringLiteral("restore_backup"), _restore_backup_action);
    bar->set_entry(QStringLiteral("support_kavlen"), _support_action);
    // Held as a QPointer because the menu bar can be destroyed while the handler still exists; the
    // call then does nothing.
    QPointer<TopMenuContainer> menus(bar);
    file_menu_id_pressed = [menus](int id) {
      if (menus) menus->file_menu_id_pressed(id);
    };
  }
  // From here on the constructor dereferences _w.main_ui, so the window has to make its container
  // before this object. The list of layouts may still be empty.
  populate_panels_submenu();
  populate_layouts_submenu();
  _register();
  // The View menu's commands that ViewMenu lacks come with these.
  if (!_w.findChild<ViewCommands*>()) new ViewCommands(_w);
  connect(&g, &Global::kavlen_opened, this, [this] {
    restore_layout();
    show_splash_at_startup();
  });
  _w.installEventFilter(this);
}

// Several of these handlers capture this, so all nine names are withdrawn before the object goes;
// a command added to _register needs its name here too.
WindowCommands::~WindowCommands() {
  Commands& commands = Commands::instance();
  for (const char* name :
       {"moveable_panels", "zen_mode", "toggle_fullscreen", "view_splash_screen", "open_docs",
        "issue_tracker", "open_editor_data_folder", "changelog", "about_kavlen"}) {
    commands.unregister_command(QString::fromLatin1(name));
  }
}

void WindowCommands::_register() {
  Commands& commands = Commands::instance();
  ShortcutManager* shortcuts = Global::instance().shortcuts;
  // Here tick only says whether the action is checkable. The marks are set elsewhere: by the
  // toggles themselves, and for moveable_panels also at the end of this method.
  const auto label = [shortcuts](const char* name, const QString& text, bool tick) {
    QAction* action = shortcuts ? shortcuts->get_qaction(QString::fromLatin1(name)) : nullptr;
    if (!action) return;
    action->setText(text);
    action->setCheckable(tick);
  };
  commands.register_command(QStringLiteral("moveable_panels"), [this] {
    // The tick is the inverse of hide_single_tab, and it is read back from the container after the
    // change, so it does not depend on the action's own flip.
    _w.main_ui->set_hide_single_tab(!_w.main_ui->hide_single_tab());
    if (ShortcutManager* s = Global::instance().shortcuts) {
      if (QAction* a = s->get_qaction(QStringLiteral("moveable_panels")))
        a->setChecked(!_w.main_ui->hide_single_tab());
    }
  });
  commands.register_command(QStringLiteral("zen_mode"), [this] { _toggle_zen_mode(); });
  commands.register_command(QStringLiteral("toggle_fullscreen"), [this] { _toggle_fullscreen(); });
  commands.register_command(QStringLiteral("view_splash_screen"), [this] { _popup_dialog(splash_dialog()); });
  commands.register_command(QStringLiteral("open_docs"), [] {
    open_url(DOCS_URL);
    SteamManager::set_achievement(QStringLiteral("ACH_ONLINE_DOCS"));
  });
  commands.register_command(QStringLiteral("issue_tracker"), [] { open_url(ISSUES_URL); });
  commands.register_command(QStringLiteral("open_editor_data_folder"), [] {
    open_url(QUrl::fromLocalFile(QDir(Global::user_data_dir()).absolutePath()));
  });
  commands.register_command(QStringLiteral("changelog"), [] { open_url(CHANGELOG_URL); });
  commands.register_command(QStringLiteral("about_kavlen"), [this] { _popup_dialog(about_dialog()); });
  label("moveable_panels", tr("Moveable Panels"), true);
  label("zen_mode", tr("Zen Mode"), true);
  label("toggle_fullscreen", tr("Fullscreen Mode"), true);
  label("view_splash_screen", tr("View Splash Screen"), false);
  label("open_docs", tr("Online Docs"), false);
  label("issue_tracker", tr("Issue Tracker"), false);
  label("open_editor_data_folder", tr("Open Editor Data Folder"), false);
  label("changelog", tr("Changelog"), false);
  label("about_kavlen", tr("About Kavlen"), false);
  if (shortcuts) {
    if (QAction* a = shortcuts->get_qaction(QStringLiteral("moveable_panels"))) {
      a->setChecked(!_w.main_ui->hide_single_tab());
    }
  }
}


QStringList WindowCommands::_ui_elements() const { return _w.main_ui->get_panel_names(); }

// --- Panels ------------------------------------------------------------------------------------

void WindowCommands::populate_panels_submenu() {
  _panels_submenu->clear();
  const QStringList elements = _ui_elements();
  for (int i = 0; i < elements.size(); ++i) {
    // The tiles panel follows the current cel's kind.
    if (elements[i] == kTiles) continue;
    QAction* item = _panels_submenu->addAction(elements[i]);
    item->setCheckable(true);
    // The id is the position in the full list of names, with the gap for Tiles kept. With Tiles at
    // index 2 the ids run 0, 1, 3, so _panels_submenu_id_pressed can index _ui_elements() with
    // them.
    item->setData(i);
    item->setChecked(!_w.main_ui->is_panel_hidden(elements[i]));
    connect(item, &QAction::triggered, this, [this, i] { _panels_submenu_id_pressed(i); });
  }
}

// A changed set of panels can shift the positions that the old items carry as ids, so the submenu
// is filled again before the selected layout is applied. With a layout to apply, this also ends
// zen mode, because set_layout does.
void WindowCommands::panels_changed() {
  populate_panels_submenu();
  set_layout(selected_layout);
}

void WindowCommands::_panels_submenu_id_pressed(int id) {
  QAction* item = nullptr;
  for (QAction* a : _panels_submenu->actions()) {
    if (a->data().toInt() == id) item = a;
  }
  const QStringList elements = _ui_elements();
  if (!item || id < 0 || id >= elements.size()) return;
  // The panel is left alone and the tick put back, since _set_zen_hidden reads the ticks to know
  // which panels the user had hidden.
  if (zen_mode) {
    // The tick keeps showing the panel's state outside zen mode.
    item->setChecked(!item->isChecked());
    return;
  }
  // Qt has already flipped the tick when triggered arrives, so the state before the click is the
  // opposite of isChecked(). For a panel that was shown, isChecked() is false, was_ticked becomes
  // true and the panel is hidden.
  const bool was_ticked = !item->isChecked();
  _w.main_ui->set_panel_hidden(elements[id], was_ticked);
  item->setChecked(!was_ticked);
}

void WindowCommands::_refresh_panel_ticks() {
  for (QAction* a : _panels_submenu->actions()) {
    a->setChecked(!_w.main_ui->is_panel_hidden(a->text()));
  }
}

// --- Layouts -----------------------------------------------------------------------------------

void WindowCommands::populate_layouts_submenu() {
  _layouts_submenu->clear();
  const int n = int(_w.layouts.size());
  for (int i = 0; i < n; ++i) {
    QAction* item = _layouts_submenu->addAction(_w.layouts[i]->name());
    item->setCheckable(true);
    item->setData(i);
    connect(item, &QAction::triggered, this, [this, i] { _layouts_submenu_id_pressed(i); });
  }
  _layouts_submenu->addSeparator();
  // The separator takes position n and these entries take n + 1 to n + 3, so id and position
  // agree. With 3 layouts, 0 to 2 are the layouts, 3 the separator, 4 Add, 5 Delete and 6 Reset.
  // The texts are filled in by _refresh_layout_items.
  for (int id = n + 1; id <= n + 3; ++id) {
    QAction* item = _layouts_submenu->addAction(QString());
    item->setData(id);
    connect(item, &QAction::triggered, this, [this, id] { _layouts_submenu_id_pressed(id); });
  }
  _refresh_layout_items();
}

void WindowCommands::_refresh_layout_items() {
  const QList<QAction*> items = _layouts_submenu->actions();
  const int n = int(_w.layouts.size());
  // The count differs while _w.layouts has changed but the submenu has not been filled again; the
  // positions used below would then hit the wrong items.
  if (items.size() != n + 4) return;
  const bool has = selected_layout >= 0 && selected_layout < n;
  const QString name = has ? _w.layouts[selected_layout]->name() : QStringLiteral("Default");
  items[n + 1]->setText(tr("Add Layout"));
  items[n + 2]->setText(tr("Delete %1").arg(name));
  items[n + 3]->setText(tr("Reset %1").arg(name));
  // Reset needs a path to go back to. A copy made through the add dialog has had its reset path
  // cleared, so the entry is disabled for it.
  items[n + 3]->setEnabled(has && !_w.layouts[selected_layout]->reset_path().isEmpty());
  for (int i = 0; i < n; ++i) items[i]->setChecked(has && i == selected_layout);
}

void WindowCommands::_layouts_submenu_id_pressed(int id) {
  const int n = int(_w.layouts.size());
  if (id >= 0 && id < n) {
    // Picking the layout already in use makes Qt untick its item; set_layout refreshes the items
    // and so ticks it again.
    set_layout(id);
  } else if (id == n + 1) {
    // Called first because it creates _layout_name and _add_confirmation on first use.
    add_layout_confirmation();
    _layout_name->setText(tr("New layout"));
    _layout_name->selectAll();
    _add_confirmation->show();
    Global::instance().dialog_open(true);
  } else if (id == n + 2) {
    delete_layout_confirmation()->setText(
        tr("Are you sure you want to delete this layout?") + QStringLiteral("\n") +
        (selected_layout < n ? _w.layouts[selected_layout]->name() : QString()));
    _delete_confirmation->show();
    Global::instance().dialog_open(true);
  } else if (id == n + 3 && selected_layout >= 0 && selected_layout < n) {
    // A reset while zen mode holds the layout detached would be undone when zen mode ends.
    if (zen_mode) _toggle_zen_mode();
    _w.layouts[selected_layout]->reset();
  }
}

// An id out of range falls back to the first layout, and with no layouts nothing changes. Choosing
// the layout already selected applies it again.
void WindowCommands::set_layout(int id) {
  if (_w.layouts.isEmpty()) return;
  if (id < 0 || id >= _w.layouts.size()) id = 0;
  selected_layout = id;
  // Zen mode's hiding stays out of both layouts: the one left keeps its panels, the new one shows
  // its own.
  _zen_layout = nullptr;
  _w.main_ui->set_layout(_w.layouts[id]);
  _refresh_layout_items();
  _refresh_panel_ticks();
  // Ended by hand and not through _toggle_zen_mode: the new layout has already set which panels
  // show, so only the tabs, the flag and the tick are left to put right.
  if (zen_mode) {
    if (_w.tabs) _w.tabs->show();
    zen_mode = false;
    if (ShortcutManager* s = Global::instance().shortcuts) {
      if (QAction* a = s->get_qaction(QStringLiteral("zen_mode"))) a->setChecked(false);
    }
  }
}

// The name becomes a file name, so path separators and control characters are refused, and so is a
// leading dot, which also rules out "..". With a layout called Default, "default" is refused as
// well.
bool WindowCommands::is_acceptable_layout_name(const QString& name) const {
  if (name.isEmpty() || name.startsWith(QLatin1Char('.'))) return false;
  for (const QChar c : name) {
    if (c == QLatin1Char('/') || c == QLatin1Char('\\') || c.category() == QChar::Other_Control) return false;
  }
  // Case-blind, so that no folder on a case-blind file system gets two layouts in one file.
  for (const DockableLayout* layout : _w.layouts) {
    if (layout->name().compare(name, Qt::CaseInsensitive) == 0) return false;
  }
  return true;
}

// Made once and kept, so the built-in names are read on the first call only. In the source list,
// index 0 is the current layout and the built-in ones start at 1, which the confirmed handler
// relies on.
QDialog* WindowCommands::add_layout_confirmation() {
  if (_add_confirmation) return _add_confirmation;
  auto* dialog = new QDialog(&_w);
  dialog->setObjectName(QStringLiteral("AddLayoutConfirmation"));
  dialog->setWindowTitle(tr("Add Layout"));
  auto* form = new QFormLayout(dialog);
  _layout_name = new QLineEdit(dialog);
  _layout_name->setObjectName(QStringLiteral("LayoutName"));
  _layout_from = new QComboBox(dialog);
  _layout_from->setObjectName(QStringLiteral("LayoutFrom"));
  _layout_from->addItem(tr("Current layout"));
  for (const QString& name : Global::instance().default_layouts) _layout_from->addItem(name);
  form->addRow(tr("Name:"), _layout_name);
  form->addRow(tr("Copy from:"), _layout_from);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, dialog);
  _add_ok = buttons->button(QDialogButtonBox::Ok);
  form->addRow(buttons);
  const auto check = [this] { _add_ok->setEnabled(is_acceptable_layout_name(_layout_name->text())); };
  connect(_layout_name, &QLineEdit::textChanged, this, check);
  connect(buttons, &QDialogButtonBox::accepted, this, [this, dialog] {
    dialog->hide();
    _on_add_layout_confirmation_confirmed();
  });
  connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::hide);
  connect(dialog, &QDialog::finished, this, [] { Global::instance().dialog_open(false); });
  _add_confirmation = dialog;
  // Run once by hand, because the empty field has not emitted textChanged yet and OK would
  // otherwise start out enabled.
  check();
  return dialog;
}

QMessageBox* WindowCommands::delete_layout_confirmation() {
  if (_delete_confirmation) return _delete_confirmation;
  auto* box = new QMessageBox(QMessageBox::Question, tr("Delete Layout"), QString(),
                              QMessageBox::Ok | QMessageBox::Cancel, &_w);
  box->setObjectName(QStringLiteral("DeleteLayoutConfirmation"));
  connect(box->button(QMessageBox::Ok), &QAbstractButton::clicked, this,
          &WindowCommands::_on_delete_layout_confirmation_confirmed);
  connect(box, &QMessageBox::finished, this, [] { Global::instance().dialog_open(false); });
  _delete_confirmation = box;
  return box;
}

// Positions held from before, selected_layout included, may no longer fit after this, so callers
// choose a layout again. Zebra.json sorts before apple.json. Global's list is rebuilt from the
// same pointers, so both lists keep one order.
void WindowCommands::_sort_layouts() {
  // By file name, character codes compared, so capitals come before small letters.
  std::stable_sort(_w.layouts.begin(), _w.layouts.end(),
                   [](const DockableLayout* a, const DockableLayout* b) {
                     return QFileInfo(a->path()).fileName() < QFileInfo(b->path()).fileName();
                   });
  QVariantList& list = Global::instance().layouts;
  list.clear();
  for (DockableLayout* layout : _w.layouts) list.append(QVariant::fromValue(static_cast<QObject*>(layout)));
}

void WindowCommands::_on_add_layout_confirmation_confirmed() {
  const QString name = _layout_name ? _layout_name->text() : QString();
  if (!is_acceptable_layout_name(name)) return;
  const QString path = QDir(Global::LAYOUT_DIR()).filePath(name + kLayoutExtension);
  DockableLayout* layout = nullptr;
  const int from = _layout_from ? _layout_from->currentIndex() : 0;
  const QStringList& builtins = Global::instance().default_layouts;
  // Index 0 copies the layout in use; a higher one loads a built-in from its file, with 2 meaning
  // builtins[1]. Either way the new object is not in _w.layouts yet, so it can be deleted outright
  // when loading or saving fails.
  if (from <= 0 || from > builtins.size()) {
    if (_w.layouts.isEmpty() || selected_layout >= _w.layouts.size()) return;
    layout = _w.layouts[selected_layout]->copy(&_w);
    layout->set_reset_path(QString());
  } else {
    layout = new DockableLayout(&_w);
    if (!layout->load(LayoutsFolder::builtin_path(builtins[from - 1]))) {
      delete layout;
      return;
    }
  }
  layout->set_name(name);
  layout->set_path(path);
  QDir().mkpath(Global::LAYOUT_DIR());
  if (!layout->save()) {
    delete layout;
    Global::instance().popup_error(tr("The layout could not be saved to %1.").arg(path));
    return;
  }
  // Saving on change starts, and the layout joins the list, only after the first save has worked,
  // so a failed save leaves no entry behind.
  layout->set_save_on_change(true);
  _w.layouts.append(layout);
  _sort_layouts();
  populate_layouts_submenu();
  // The index is looked up after sorting, which may have moved the layout away from the end.
  set_layout(int(_w.layouts.indexOf(layout)));
}

// The name is resolved inside the layout folder. A missing folder and a failed removal both give
// false, on which the confirmed handler keeps the layout.
bool WindowCommands::delete_layout_file(const QString& file_name) {
  QDir dir(Global::LAYOUT_DIR());
  if (!dir.exists()) return false;
  return dir.remove(file_name);
}

void WindowCommands::_on_delete_layout_confirmation_confirmed() {
  // The last layout is never deleted, so set_layout(0) below has one to show.
  if (_w.layouts.size() <= 1 || selected_layout < 0 || selected_layout >= _w.layouts.size()) return;
  DockableLayout* layout = _w.layouts[selected_layout];
  // The file goes first: if that fails, the list and the selection are still as they were.
  if (!delete_layout_file(layout->name() + kLayoutExtension)) {
    Global::instance().popup_error(tr("The layout file of %1 could not be deleted.").arg(layout->name()));
    return;
  }
  _w.layouts.removeAt(selected_layout);
  _sort_layouts();
  selected_layout = 0;
  populate_layouts_submenu();
  set_layout(0);
  // Released last, after set_layout(0) has given the container another layout, and deferred to the
  // event loop, so the object still exists for the rest of this call.
  layout->deleteLater();
}

void WindowCommands::restore_layout() {
  const QVariant stored = Global::instance().config_cache.get_value(kWindow, kLayoutKey, 0);
  bool ok = false;
  const qlonglong index = stored.toLongLong(&ok);
  // The text notation keeps 2 and 2.0 apart; only a whole, non-negative number names a layout.
  const bool whole = ok && (stored.typeId() == QMetaType::Int || stored.typeId() == QMetaType::LongLong);
  // Anything unusable falls back to the first layout: with three layouts, 2 is restored, while 3,
  // -1, 2.0 and a text all give 0.
  set_layout(whole && index >= 0 && index < _w.layouts.size() ? int(index) : 0);
}

void WindowCommands::save(ConfigFile& cfg) const {
  // Written as a 64-bit integer, one of the two types restore_layout accepts.
  cfg.set_value(kWindow, kLayoutKey, qint64(selected_layout));
}

// --- Zen mode and fullscreen ---------------------------------------------------------------------

void WindowCommands::_set_zen_hidden(bool hidden) {
  // The ticks record what the user hid, on entering as on leaving, so a panel hidden before zen
  // mode stays hidden after it. Main Canvas and Tiles are skipped in both directions.
  QSet<QString> user_hidden;
  for (QAction* a : _panels_submenu->actions()) {
    if (!a->isChecked()) user_hidden.insert(a->text());
  }
  // Marks the changes made in the loop as zen mode's own, so the layout_changed handler does not
  // take them for the user's.
  _zen_switching = true;
  for (const QString& name : _ui_elements()) {
    if (name == kMainCanvas || name == kTiles || user_hidden.contains(name)) continue;
    _w.main_ui->set_panel_hidden(name, hidden);
  }
  _zen_switching = false;
}

// On entering, the layout is remembered and detached before any panel is hidden. On leaving, the
// panels are shown again while still detached, and only then is the layout updated, if touched,
// and attached. Another order would let zen mode's hiding reach the layout.
void WindowCommands::_toggle_zen_mode() {
  DockableContainer* container = _w.main_ui;
  if (!zen_mode) {
    // Detached, the container writes no change into the layout while zen mode lasts.
    _zen_layout = container->current_layout();
    _zen_touched = false;
    container->set_layout(static_cast<DockableLayout*>(nullptr));
    connect(
        container, &DockableContainer::layout_changed, this,
        [this] {
          if (zen_mode && !_zen_switching) _zen_touched = true;
        },
        Qt::UniqueConnection);
    _set_zen_hidden(true);
    if (_w.tabs) _w.tabs->hide();
  } else {
    _set_zen_hidden(false);
    if (_w.tabs) _w.tabs->show();
    if (DockableLayout* layout = _zen_layout) {
      // What the user moved meanwhile is kept; the arrangement is the layout's again either way.
      if (_zen_touched) layout->set_data(container->get_layout());
      container->set_layout(layout);
    }
    _zen_layout = nullptr;
  }
  zen_mode = !zen_mode;
  if (ShortcutManager* s = Global::instance().shortcuts) {
    if (QAction* a = s->get_qaction(QStringLiteral("zen_mode"))) a->setChecked(zen_mode);
  }
}

void WindowCommands::_toggle_fullscreen() {
  const bool fullscreen = _w.windowState() & Qt::WindowFullScreen;
  if (fullscreen) {
    _w.showNormal();
  } else {
    _w.showFullScreen();
  }
  if (ShortcutManager* s = Global::instance().shortcuts) {
    // The variable holds the state from before the switch, hence the negation.
    if (QAction* a = s->get_qaction(QStringLiteral("toggle_fullscreen"))) a->setChecked(!fullscreen);
  }
  _w.set_mobile_fullscreen_safe_area();
}

bool WindowCommands::eventFilter(QObject* watched, QEvent* event) {
  if (watched == &_w) {
    // A filter sees the event before the window does, so the layout is attached again, with the
    // user's changes, by the time the window handles the close. The event itself is passed on.
    if (event->type() == QEvent::Close && zen_mode) {
      _toggle_zen_mode();
    }
  }
  return QObject::eventFilter(watched, event);
}

// --- Dialogs -----------------------------------------------------------------------------------

void WindowCommands::_popup_dialog(QWidget* dialog) {
  if (!dialog) return;
  dialog->adjustSize();
  // Centred on the window, kept on its screen.
  QRect rect(QPoint(0, 0), dialog->size());
  rect.moveCenter(_w.geometry().center());
  if (QScreen* screen = _w.screen()) {
    const QRect avail = screen->availableGeometry();
    // The upper bound is raised to the lower one for a dialog larger than the screen, as
    // std::clamp needs them in order. On a screen from 0 to 1919, a 400 wide dialog centred on
    // 1900 would start at 1701 and is moved to 1519; for a 2000 wide one the bound is max(0, -81),
    // so it starts at 0.
    rect.moveLeft(
        std::clamp(rect.left(), avail.left(), std::max(avail.left(), avail.right() - rect.width())));
    rect.moveTop(std::clamp(rect.top(), avail.top(), std::max(avail.top(), avail.bottom() - rect.height())));
  }
  dialog->move(rect.topLeft());
  dialog->show();
  dialog->raise();
  Global::instance().dialog_open(true);
}

SplashDialog* WindowCommands::splash_dialog() {
  if (!_splash) {
    _splash = new SplashDialog(&_w);
    // The member is read when a choice is made, so the splash uses whichever handler is set by
    // then, and an empty one is not called.
    _splash->file_menu_id_pressed = [this](int id) {
      if (file_menu_id_pressed) file_menu_id_pressed(id);
    };
  }
  return _splash;
}

BackupRestoreDialog* WindowCommands::backup_dialog() {
  if (!_backup) _backup = new BackupRestoreDialog(&_w);
  return _backup;
}

WindowOpacityDialog* WindowCommands::window_opacity_dialog() {
  if (!_opacity) _opacity = new WindowOpacityDialog(_w.main_ui, &_w);
  return _opacity;
}

AboutDialog* WindowCommands::about_dialog() {
  if (!_about) _about = new AboutDialog(&_w);
  return _about;
}

void WindowCommands::show_splash_at_startup() {
  ConfigFile& cfg = Global::instance().config_cache;
  const QString section = QStringLiteral("preferences"), key = QStringLiteral("startup");
  // A missing key is written as true, so the splash shows on a first start and the read below
  // needs no default.
  if (!cfg.has_section_key(section, key)) cfg.set_value(section, key, true);
  if (!cfg.get_value(section, key).toBool()) return;
  _popup_dialog(splash_dialog());
}

// Asks the pointer and not splash_dialog(), so that hiding does not create the dialog.
void WindowCommands::hide_splash() {
  if (_splash && _splash->isVisible()) _splash->hide();
}
