/*
 * Builds the View menu from a table of boolean settings plus the tile modes; its own items trigger
 * registry commands by name and change no state themselves. The toggle and tile-mode commands
 * change Global or the current project, ask for redraws and end in update_checks, which sets the
 * ticks from the state again. The constructor makes the items, use_shortcut_manager swaps them for
 * the manager's actions, and arrange puts them into order. _actions, _menus and _tile_modes have
 * to stay in step through those changes.
 */
#include "Main/ViewMenu.h"

#include <QAction>
#include <QActionGroup>
#include <QKeyEvent>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <iterator>

#include "Classes/Project.h"
#include "Classes/Tiles.h"
#include "Platform/ConfigFile.h"
#include "Platform/ShortcutManager.h"
#include "Services/Commands.h"
#include "Services/Global.h"
#include "UI/Canvas/Canvas.h"
#include "UI/Canvas/GridOverlay.h"
#include "UI/Canvas/PixelGrid.h"
#include "UI/Dialogs/TileModeOffsetsDialog.h"

namespace {

const QString kViewMenu = QStringLiteral("view_menu");
const QString kShowGrid = QStringLiteral("show_grid");
const QString kShowPixelGrid = QStringLiteral("show_pixel_grid");
const QString kOffsets = QStringLiteral("tile_mode_offsets");
const QString kDisplayLayerEffects = QStringLiteral("display_layer_effects");
// In the order of Tiles::MODE.
const QStringList kTileModes{QStringLiteral("tile_mode_none"), QStringLiteral("tile_mode_both"),
                             QStringLiteral("tile_mode_x_axis"), QStringLiteral("tile_mode_y_axis")};

// The toggles restored from [view_menu]: key (also the flag's name), command, item text.
struct Toggle {
  const char* key;
  const char* command;
  const char* text;
  // Pointer to a member of Global, so that one loop can read or write whichever setting a row
  // names, as in g.*flag.
  bool Global::*flag;
};
const Toggle kToggles[] = {
    {"draw_grid", "show_grid", QT_TRANSLATE_NOOP("ViewMenu", "Show Grid"), &Global::draw_grid},
    {"draw_pixel_grid", "show_pixel_grid", QT_TRANSLATE_NOOP("ViewMenu", "Show Pixel Grid"),
     &Global::draw_pixel_grid},
    {"show_pixel_indices", "show_pixel_indices", QT_TRANSLATE_NOOP("ViewMenu", "Show Pixel Indices"),
     &Global::show_pixel_indices},
    {"show_rulers", "show_rulers", QT_TRANSLATE_NOOP("ViewMenu", "Show Rulers"), &Global::show_rulers},
    {"show_guides", "show_guides", QT_TRANSLATE_NOOP("ViewMenu", "Show Guides"), &Global::show_guides},
    {"show_mouse_guides", "show_mouse_guides", QT_TRANSLATE_NOOP("ViewMenu", "Show Mouse Guides"),
     &Global::show_mouse_guides},
    {"display_layer_effects", "display_layer_effects", QT_TRANSLATE_NOOP("ViewMenu", "Display Layer Effects"),
     &Global::display_layer_effects},
    {"snap_to_rectangular_grid_boundary", "snap_to_rectangular_grid_boundary",
     QT_TRANSLATE_NOOP("ViewMenu", "Snap to Rectangular Grid Boundary"),
     &Global::snap_to_rectangular_grid_boundary},
    {"snap_to_rectangular_grid_center", "snap_to_rectangular_grid_center",
     QT_TRANSLATE_NOOP("ViewMenu", "Snap to Rectangular Grid Center"),
     &Global::snap_to_rectangular_grid_center},
    {"snap_to_guides", "snap_to_guides", QT_TRANSLATE_NOOP("ViewMenu", "Snap to Guides"),
     &Global::snap_to_guides},
    {"snap_to_perspective_guides", "snap_to_perspective_guides",
     QT_TRANSLATE_NOOP("ViewMenu", "Snap to Perspective Guides"), &Global::snap_to_perspective_guides},
};
// The snap choices (the last four toggles) sit in their own submenu.
constexpr int kFirstSnap = 7;

}  // namespace

// The destructor unregisters by this list, so each command the constructor registers has to be in
// it: eleven toggles, four tile modes and the offsets dialog, sixteen in all.
QStringList ViewMenu::command_names() {
  QStringList out;
  for (const Toggle& t : kToggles) out << QString::fromLatin1(t.command);
  return out + kTileModes + QStringList{kOffsets};
}

ViewMenu::ViewMenu(QMenuBar* bar, Canvas* canvas, TileModeOffsetsDialog* dialog, QObject* parent)
    : QObject(parent), _canvas(canvas), _dialog(dialog) {
  Commands& commands = Commands::instance();
  Global& hub = Global::instance();
  for (const Toggle& t : kToggles) {
    const QString command = QString::fromLatin1(t.command);
    bool Global::*flag = t.flag;
    // The new value comes from the flag, not from the item's tick, so menu, key binding and
    // restore() all cause the same flip. Settings with a setter go through it; the two grids write
    // the flag and redraw their own overlay.
    commands.register_command(command, [this, command, flag] {
      Global& g = Global::instance();
      const bool value = !(g.*flag);
      if (command == kShowGrid) {
        g.draw_grid = value;
        if (_canvas) _canvas->grid->queue_redraw();
      } else if (command == kShowPixelGrid) {
        g.draw_pixel_grid = value;
        if (_canvas) _canvas->pixel_grid->queue_redraw();
      } else if (flag == &Global::show_pixel_indices) {
        g.set_show_pixel_indices(value);
      } else if (flag == &Global::show_rulers) {
        g.set_show_rulers(value);
      } else if (command == kDisplayLayerEffects) {
        g.set_display_layer_effects(value);
      } else {
        // Guides, mouse guides and the snap choices: what shows them reads the flag.
        g.*flag = value;
        emit g.canvas_redraw_requested();
      }
      update_checks();
    });
  }
  auto has_project = [] { return Global::instance().current_project() != nullptr; };
  for (int mode = 0; mode < kTileModes.size(); ++mode) {
    commands.register_command(
        kTileModes[mode], [this, mode] { _set_tile_mode(mode); }, has_project);
  }
  commands.register_command(
      kOffsets,
      [this] {
        if (!_dialog) return;
        if (QWidget* window = _dialog->parentWidget()) {
          _dialog->adjustSize();
          // Puts the dialog's centre on the window's, which needs the size adjustSize has just
          // set. With the window's centre at (960, 540), a 300 by 200 dialog has its own centre at
          // (149, 99) and is moved to (811, 441).
          _dialog->move(window->geometry().center() - _dialog->rect().center());
        }
        _dialog->open();
      },
      has_project);

  _menu = bar->findChild<QMenu*>(QStringLiteral("ViewMenu"), Qt::FindDirectChildrenOnly);
  if (!_menu) _menu = bar->addMenu(tr("View"));
  _menu->setObjectName(QStringLiteral("ViewMenu"));
  QMenu* tile_menu = _menu->addMenu(tr("Tile Mode"));
  tile_menu->setObjectName(QStringLiteral("tile_mode_submenu"));
  const QStringList names{tr("None"), tr("Tiled In Both Axis"), tr("Tiled In X Axis"), tr("Tiled In Y Axis")};
  // The group is exclusive by default, so ticking one tile mode unticks the others. The actions
  // are appended in mode order, because update_checks takes an index in _tile_modes for the mode.
  auto* group = new QActionGroup(tile_menu);
  for (int mode = 0; mode < kTileModes.size(); ++mode) {
    QAction* action = _item(tile_menu, names[mode], kTileModes[mode], true);
    group->addAction(action);
    _tile_modes.append(action);
  }
  tile_menu->addSeparator();
  _item(tile_menu, tr("Tile Mode Offsets"), kOffsets, false);
  _menu->addSeparator();
  QMenu* snap_menu = nullptr;
  // Rows 0 to 6 go into the View menu itself; at row 7 snap_menu is set, and that row and the
  // three after it go there.
  for (int i = 0; i < int(std::size(kToggles)); ++i) {
    const Toggle& t = kToggles[i];
    if (i == kFirstSnap) {
      snap_menu = _menu->addMenu(tr("Snap To"));
      snap_menu->setObjectName(QStringLiteral("snap_to_submenu"));
    }
    _item(snap_menu ? snap_menu : _menu, tr(t.text), QString::fromLatin1(t.command), true);
  }
  connect(_menu, &QMenu::aboutToShow, this, &ViewMenu::update_checks);
  // Ticks of the menu itself leave it open, so several can be flipped in a row; the snap
  // submenu closes as menus do.
  _menu->installEventFilter(this);
  connect(&hub, &Global::project_switched, this, &ViewMenu::update_checks);
  connect(&hub, &Global::display_layer_effects_changed, this, &ViewMenu::update_checks);
  update_checks();
}

// Files the action and its menu under the command name, which is how use_shortcut_manager later
// finds the item to replace and the place where it stands. Only the name is captured, so the
// command is looked up at each trigger.
QAction* ViewMenu::_item(QMenu* menu, const QString& text, const QString& command, bool checkable) {
  auto* action = new QAction(text, this);
  action->setObjectName(command);
  action->setCheckable(checkable);
  connect(action, &QAction::triggered, this, [command] { Commands::instance().trigger(command); });
  menu->addAction(action);
  _actions.insert(command, action);
  _menus.insert(command, menu);
  return action;
}

void ViewMenu::use_shortcut_manager(ShortcutManager* shortcuts) {
  if (!shortcuts || _shortcuts == shortcuts) return;
  _shortcuts = shortcuts;
  // The tile-mode commands can be bound to keys like the other view items.
  const QStringList texts{tr("Tile Mode: None"), tr("Tile Mode: Both Axes"), tr("Tile Mode: X Axis"),
                          tr("Tile Mode: Y Axis"), tr("Tile Mode Offsets")};
  const QStringList names = kTileModes + QStringList{kOffsets};
  for (int i = 0; i < names.size(); ++i) {
    // Names the manager already has are not noted as own, so the destructor removes only the
    // actions added here.
    if (shortcuts->has_action(names[i])) continue;
    shortcuts->add_action(names[i], QStringLiteral("View menu"), texts[i]);
    _own_shortcut_actions << names[i];
  }
  for (auto it = _actions.begin(); it != _actions.end(); ++it) {
    QAction* shared = shortcuts->get_qaction(it.key());
    QAction* own = it.value();
    if (!shared || shared == own) continue;
    // The manager reports the trigger and the registry runs the command.
    shared->setText(own->text());
    shared->setCheckable(own->isCheckable());
    if (QActionGroup* group = own->actionGroup()) group->addAction(shared);
    QMenu* menu = _menus.value(it.key());
    // The shared action goes in before the old one is taken out, since the old one marks the place
    // in the menu.
    menu->insertAction(own, shared);
    menu->removeAction(own);
    const int tile = int(_tile_modes.indexOf(own));
    // An index in this list has to go on meaning the mode, so the new action takes the old one's
    // slot.
    if (tile >= 0) _tile_modes[tile] = shared;
    own->deleteLater();
    it.value() = shared;
  }
  Commands::instance().enabled_states_may_have_changed();
  update_checks();
}

void ViewMenu::arrange(const QHash<QString, QAction*>& others) {
  QMenu* tile_menu = _menu->findChild<QMenu*>(QStringLiteral("tile_mode_submenu"));
  QMenu* snap_menu = _menu->findChild<QMenu*>(QStringLiteral("snap_to_submenu"));
  // Tile Mode Offsets is an item of the View menu itself, beside its submenu.
  if (QAction* offsets = _actions.value(kOffsets); offsets && tile_menu) {
    tile_menu->removeAction(offsets);
    // actions() returns the list by value, so removing items does not disturb the loop.
    for (QAction* a : tile_menu->actions())
      if (a->isSeparator()) tile_menu->removeAction(a);
    // Keeps the record true for a later use_shortcut_manager, which inserts the shared action into
    // the menu named here.
    _menus.insert(kOffsets, _menu);
  }
  const QStringList order{QStringLiteral("center_canvas"),      QString(),
                          kOffsets,                             QStringLiteral("grayscale_view"),
                          QStringLiteral("mirror_view"),        kShowGrid,
                          kShowPixelGrid,                       QStringLiteral("show_pixel_indices"),
                          QStringLiteral("show_rulers"),        QStringLiteral("show_guides"),
                          QStringLiteral("show_mouse_guides"),  QStringLiteral("show_reference_images"),
                          kDisplayLayerEffects};
  QList<QAction*> items;
  for (const QString& name : order) {
    // The empty name stands for the Tile Mode submenu. A name found in neither table gives null
    // and is left out, so the menu can be arranged before all its items exist.
    QAction* a = name.isEmpty() ? (tile_menu ? tile_menu->menuAction() : nullptr)
                                : _actions.value(name, others.value(name));
    if (a) items << a;
  }
  if (snap_menu) items << snap_menu->menuAction();
  // Items of others (extensions) keep their place after the table's.
  QList<QAction*> rest;
  // Takes everything out, separators included, and remembers what the order does not name. The
  // submenus remain children of _menu, so a second call still finds them.
  for (QAction* a : _menu->actions()) {
    if (!items.contains(a) && !a->isSeparator()) rest << a;
    _menu->removeAction(a);
  }
  _menu->addActions(items + rest);
}

// Returning true keeps the event from QMenu, which would close the menu on it. A click on Show
// Grid is therefore triggered here, while Tile Mode Offsets, which is not checkable, and the
// submenu entries are left to QMenu.
bool ViewMenu::eventFilter(QObject* watched, QEvent* event) {
  if (watched != _menu) return QObject::eventFilter(watched, event);
  QAction* chosen = nullptr;
  if (event->type() == QEvent::MouseButtonRelease) {
    const auto* mouse = static_cast<QMouseEvent*>(event);
    if (mouse->button() == Qt::LeftButton) chosen = _menu->actionAt(mouse->position().toPoint());
  } else if (event->type() == QEvent::KeyPress) {
    const int key = static_cast<QKeyEvent*>(event)->key();
    if (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Space) chosen = _menu->activeAction();
  }
  if (!chosen || !chosen->isCheckable() || !chosen->isEnabled() || chosen->menu()) return false;
  chosen->trigger();
  return true;
}

// _shortcuts is a QPointer, so a manager destroyed earlier reads as null here and is not called.
ViewMenu::~ViewMenu() {
  for (const QString& name : command_names()) Commands::instance().unregister_command(name);
  if (_shortcuts) {
    for (const QString& name : _own_shortcut_actions) _shortcuts->remove_action(name);
  }
}

void ViewMenu::restore(const ConfigFile& config) {
  Global& g = Global::instance();
  for (const Toggle& t : kToggles) {
    const QString key = QString::fromLatin1(t.key);
    const bool current = g.*(t.flag);
    // The current value is the default, so a missing key compares equal and is skipped; a stored
    // value that is not a bool is skipped too. With the grid off and true stored, the command runs
    // once and turns it on, and a second restore finds both equal and does nothing.
    const QVariant stored = config.get_value(kViewMenu, key, current);
    if (stored.typeId() != QMetaType::Bool || stored.toBool() == current) continue;
    if (key == kDisplayLayerEffects) {
      g.set_display_layer_effects(stored.toBool());
    } else {
      Commands::instance().trigger(QString::fromLatin1(t.command));
    }
  }
  update_checks();
}

// setChecked emits toggled but not triggered, so no command runs from here. Without a project the
// mode counts as 0, which ticks None.
void ViewMenu::update_checks() {
  const Global& g = Global::instance();
  for (const Toggle& t : kToggles) {
    if (QAction* a = _actions.value(QString::fromLatin1(t.command))) a->setChecked(g.*(t.flag));
  }
  const Project* project = g.current_project();
  const int mode = project ? int(project->tiles.mode) : 0;
  for (int i = 0; i < _tile_modes.size(); ++i) _tile_modes[i]->setChecked(i == mode);
}

void ViewMenu::_set_tile_mode(int mode) {
  Global& g = Global::instance();
  Project* project = g.current_project();
  // The range is checked before the cast, so no number outside the four modes reaches the project.
  if (!project || mode < 0 || mode > Tiles::Y_AXIS) return;
  project->tiles.mode = Tiles::MODE(mode);
  // The main checker spans the copies; the copies, the pixel grid and the grids redraw.
  emit g.transparent_checker_update_requested();
  emit g.tile_mode_redraw_requested();
  if (_dialog) _dialog->change_mask();
  if (_canvas) _canvas->queue_redraw();
  update_checks();
}
