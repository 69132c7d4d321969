#pragma once

#include <QJSValue>
#include <QObject>
#include <QPointer>

class ExtensionApiHandle;
class QAction;
class QMenu;

// The handler of an extension's menu item, carried by the item's QAction: the menu bar's
// dispatch calls `menu_item_clicked` (and, until it does, the action's `triggered`).
class MenuItemMetadata : public QObject {
  Q_OBJECT

 public:
  MenuItemMetadata(ExtensionApiHandle* api, QJSValue metadata, QObject* parent);
  const QJSValue& metadata() const { return _metadata; }
  Q_INVOKABLE void menu_item_clicked();

 private:
  QPointer<ExtensionApiHandle> _api;
  QJSValue _metadata;
};

// Items of extensions in the eight menus of the menu bar.
class MenuAPI : public QObject {
  Q_OBJECT
  Q_PROPERTY(int FILE READ file CONSTANT)
  Q_PROPERTY(int EDIT READ edit CONSTANT)
  Q_PROPERTY(int SELECT READ select CONSTANT)
  Q_PROPERTY(int PROJECT READ project CONSTANT)
  Q_PROPERTY(int EFFECTS READ effects CONSTANT)
  Q_PROPERTY(int VIEW READ view CONSTANT)
  Q_PROPERTY(int WINDOW READ window CONSTANT)
  Q_PROPERTY(int HELP READ help CONSTANT)

 public:
  enum { FILE, EDIT, SELECT, PROJECT, EFFECTS, VIEW, WINDOW, HELP };
  // The QAction property holding an item's id.
  static inline const char* const ID_PROPERTY = "menu_item_id";

  explicit MenuAPI(ExtensionApiHandle* api) : _api(api) {}

  int file() const { return FILE; }
  int edit() const { return EDIT; }
  int select() const { return SELECT; }
  int project() const { return PROJECT; }
  int effects() const { return EFFECTS; }
  int view() const { return VIEW; }
  int window() const { return WINDOW; }
  int help() const { return HELP; }

  // The one place that finds a menu: by object name among the menu bar's menus; null when the
  // bar or that menu does not exist.
  static QMenu* find_menu(int menu_type);
  // An item's id: its own, else its position.
  static int item_id(QMenu& menu, QAction* action);

  Q_INVOKABLE int add_menu_item(int menu_type, const QString& item_name, const QJSValue& item_metadata,
                                int item_id = -1);
  Q_INVOKABLE void remove_menu_item(int menu_type, int item_id);

 private:
  QMenu* _menu(int menu_type) const;
  ExtensionApiHandle* _api;
};
