/*
 * Puts items of extensions into the program's menus and runs their script handlers. add_menu_item
 * finds the menu, settles an id, creates the action and hangs a MenuItemMetadata on it; a click
 * then goes from the action to that object and on to the script function. The id is stored as a
 * property of the action, which is how remove_menu_item finds it again.
 */
#include "Services/ExtensionsApi/MenuAPI.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QSet>

#include "Services/ExtensionsApi/ExtensionApiHandle.h"
#include "Services/ExtensionsApi/ScriptValues.h"
#include "Services/Global.h"

namespace {
// Section and key are the same for adding and removing, or the history records would not cancel
// out.
const QString kSection = QStringLiteral("MenuAPI");
const QString kKey = QStringLiteral("add_menu");
}  // namespace

MenuItemMetadata::MenuItemMetadata(ExtensionApiHandle* api, QJSValue metadata, QObject* parent)
    : QObject(parent), _api(api), _metadata(std::move(metadata)) {}

void MenuItemMetadata::menu_item_clicked() {
  // The item may outlast the handle, so the weak pointer is tested before the handle is asked.
  if (!_api || !_api->check_alive("menu handler")) return;
  // Looked up at each click, so a script may replace the function later; metadata without one
  // makes the click do nothing.
  const QJSValue handler = _metadata.property(QStringLiteral("menu_item_clicked"));
  if (!handler.isCallable()) return;
  // The metadata object becomes `this` inside the handler.
  const QJSValue result = handler.callWithInstance(_metadata);
  if (result.isError())
    ScriptValues::error(QStringLiteral("%1:%2: %3")
                            .arg(result.property(QStringLiteral("fileName")).toString())
                            .arg(result.property(QStringLiteral("lineNumber")).toInt())
                            .arg(result.toString()));
}

QMenu* MenuAPI::find_menu(int menu_type) {
  // The order must match the enum in the header, since the menu type is the index: EFFECTS is 4
  // and gives "EffectsMenu".
  static const char* const names[] = {"FileMenu",    "EditMenu", "SelectMenu", "ProjectMenu",
                                      "EffectsMenu", "ViewMenu", "WindowMenu", "HelpMenu"};
  if (menu_type < 0 || menu_type > HELP) return nullptr;
  QMenuBar* bar = Global::instance().top_menu_container;
  return bar ? bar->findChild<QMenu*>(QLatin1String(names[menu_type])) : nullptr;
}

int MenuAPI::item_id(QMenu& menu, QAction* action) {
  const QVariant id = action->property(ID_PROPERTY);
  // The position counts from 0, so the third action without an id of its own has id 2, and that
  // number shifts when an action before it is removed.
  return id.isValid() ? id.toInt() : int(menu.actions().indexOf(action));
}

QMenu* MenuAPI::_menu(int menu_type) const {
  if (menu_type < 0 || menu_type > HELP) {
    ScriptValues::error(QStringLiteral("Menu of type: %1 does not exist.").arg(menu_type));
    return nullptr;
  }
  QMenu* menu = find_menu(menu_type);
  if (!menu) ScriptValues::error(QStringLiteral("Menu of type: %1 does not exist.").arg(menu_type));
  return menu;
}

int MenuAPI::add_menu_item(int menu_type, const QString& item_name, const QJSValue& item_metadata,
                           int item_id) {
  if (!_api->check_alive("call")) return -1;
  QMenu* menu = _menu(menu_type);
  if (!menu) return -1;
  QSet<int> taken;
  for (QAction* action : menu->actions()) taken.insert(MenuAPI::item_id(*menu, action));
  // Example: five program items have ids 0 to 4 and two added ones 5 and 6. After 5 is removed the
  // count is 6, which is taken, so the next item gets 7.
  if (item_id == -1) {
    // The smallest free id from the item count on: after a removal the count can equal an
    // item's id, and two items with one id would share a handler.
    item_id = int(menu->actions().size());
    while (taken.contains(item_id)) ++item_id;
  } else if (item_id < 0 || taken.contains(item_id)) {
    // Also reached by negative ids other than -1, which asks for an automatic id.
    ScriptValues::error(QStringLiteral("Menu item id %1 is already used in this menu").arg(item_id));
    return -1;
  }
  QAction* action = menu->addAction(item_name);
  action->setProperty(ID_PROPERTY, item_id);
  // The action is the parent, so the handler is deleted together with its item.
  auto* metadata = new MenuItemMetadata(_api, item_metadata, action);
  // Stored as a plain QObject pointer, so a reader must ask for that type to get it back.
  action->setData(QVariant::fromValue<QObject*>(metadata));
  connect(action, &QAction::triggered, metadata, &MenuItemMetadata::menu_item_clicked);
  _api->add_action(kSection, kKey);
  return item_id;
}

void MenuAPI::remove_menu_item(int menu_type, int item_id) {
  if (!_api->check_alive("call")) return;
  QMenu* menu = _menu(menu_type);
  if (!menu) return;
  for (QAction* action : menu->actions()) {
    // Only an id stored on the action counts; an item known just by its position is not removed
    // here.
    if (!action->property(ID_PROPERTY).isValid() || action->property(ID_PROPERTY).toInt() != item_id)
      continue;
    menu->removeAction(action);
    // Deferred, because a handler may remove its own item, and its MenuItemMetadata is still
    // running then.
    action->deleteLater();
    _api->remove_action(kSection, kKey);
    return;
  }
}
