/*
 * Puts a Project menu into the menu bar and registers three project commands whose dialogs are
 * made on first use. The constructor adopts a menu the bar already holds or inserts its own,
 * registers the commands, then fills the menu. Registry changes lead back to refill(), which
 * rebuilds the entries unless the bar supplied the menu.
 */
#include "Main/ProjectMenu.h"

#include <QMenu>
#include <QMenuBar>

#include "Platform/ShortcutManager.h"
#include "Services/Commands.h"
#include "Services/Global.h"
#include "UI/Dialogs/ImageEffects/ResizeCanvas.h"
#include "UI/Dialogs/ImageEffects/ScaleImage.h"
#include "UI/Dialogs/TileSetCustomTilesets.h"
#include "UI/Dialogs/ProjectProperties.h"

namespace {

bool has_project() { return Global::instance().current_project() != nullptr; }

void open_dialog(QDialog* dialog) {
  Global::instance().dialog_open(true);
  dialog->open();
}

}  // namespace

ProjectMenu::ProjectMenu(QMenuBar* bar, QMenu* after, QWidget* main_window)
    : QObject(main_window), _main_window(main_window) {
  _menu = bar ? bar->findChild<QMenu*>(QStringLiteral("ProjectMenu"), Qt::FindDirectChildrenOnly) : nullptr;
  _bar_fills = _menu != nullptr;
  if (!_menu) _menu = new QMenu(tr("Project"), bar);
  _menu->setObjectName(QStringLiteral("ProjectMenu"));
  if (bar && !_bar_fills) {
    QAction* next = nullptr;
    const QList<QAction*> items = bar->actions();
    // With File, Edit, Select, Help and Select as `after`, `at` is 2 and `next` is Help, so the
    // menu lands between them. If `after` is last or not found, `next` stays null and insertMenu()
    // appends.
    const qsizetype at = after ? items.indexOf(after->menuAction()) : -1;
    if (at >= 0 && at + 1 < items.size()) next = items[at + 1];
    bar->insertMenu(next, _menu);
  }
  Commands& commands = Commands::instance();
  commands.register_command(
      RESIZE_CANVAS, [this] { open_dialog(resize_canvas_dialog()); }, has_project);
  commands.register_command(
      SCALE_IMAGE, [this] { open_dialog(scale_image_dialog()); }, has_project);
  commands.register_command(
      PROJECT_PROPERTIES, [this] { project_properties_dialog()->open(); }, has_project);
  // Connected after the registrations above, so the single refill() below covers all three.
  connect(&commands, &Commands::command_registered, this, &ProjectMenu::refill);
  connect(&commands, &Commands::command_unregistered, this, &ProjectMenu::refill);
  refill();
}

ProjectMenu::~ProjectMenu() {
  // The registered callbacks capture `this`, so they must leave the registry before this object is
  // gone.
  for (const char* name : {RESIZE_CANVAS, SCALE_IMAGE, PROJECT_PROPERTIES})
    Commands::instance().unregister_command(name);
}

ResizeCanvas* ProjectMenu::resize_canvas_dialog() {
  // The QPointer turns null if the main window deletes the dialog first.
  if (!_resize_canvas) _resize_canvas = new ResizeCanvas(_main_window);
  return _resize_canvas;
}

ScaleImage* ProjectMenu::scale_image_dialog() {
  if (!_scale_image) _scale_image = new ScaleImage(_main_window);
  return _scale_image;
}

ProjectProperties* ProjectMenu::project_properties_dialog() {
  if (!_project_properties) _project_properties = new ProjectProperties(_main_window, std::make_shared<TileSetCustomTilesets>());
  return _project_properties;
}

void ProjectMenu::refill() {
  // The bar (and this menu) goes before this object when the window closes.
  if (!_menu || _bar_fills) return;
  ShortcutManager* shortcuts = Global::instance().shortcuts;
  _menu->clear();
  // Checked after clear(), so without a shortcut manager the menu is left empty, not stale.
  if (!shortcuts) return;
  const Commands& commands = Commands::instance();
  for (const QString& name : shortcuts->get_actions_in_group(QStringLiteral("Image menu"))) {
    QAction* action = shortcuts->get_qaction(name);
    if (action && commands.has_command(name)) _menu->addAction(action);
  }
}
