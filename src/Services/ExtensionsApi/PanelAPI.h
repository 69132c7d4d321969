#pragma once

#include <QJSValue>
#include <QObject>
#include <functional>

class DockableContainer;
class ExtensionApiHandle;
class QTabWidget;
class WindowCommands;

// Panels of extensions in the main window's dockable container.
class PanelAPI : public QObject {
  Q_OBJECT
  Q_PROPERTY(bool tabs_visible READ tabs_visible WRITE set_tabs_visible)

 public:
  explicit PanelAPI(ExtensionApiHandle* api) : _api(api) {}

  // Filled by the Window menu once it exists: it keeps its list of panels (`ui_elements`) and
  // rebuilds its Panels submenu (without "Tiles"); `added` tells which way the panel went.
  static inline std::function<void(QWidget* panel, bool added)> panels_changed;
  // Points panels_changed at the window's commands (null empties it): the Panels submenu is
  // rebuilt either way and the chosen layout applied again after an addition.
  static void connect_window_menu(WindowCommands* commands);

  bool tabs_visible() const;
  void set_tabs_visible(bool visible);

  Q_INVOKABLE void add_node_as_tab(const QJSValue& node);
  Q_INVOKABLE void remove_node_from_tab(const QJSValue& node);

  // The tab panels of the layout, depth first, first children first; none when the root is
  // not a split.
  static QList<QTabWidget*> tab_panels(DockableContainer& container);

 private:
  // Hidden tab bars are shown for two frames so that the tabs lay out, then hidden again;
  // `then` runs after that (at once when they are shown).
  void _refresh_tabs(DockableContainer& container, std::function<void()> then);

  ExtensionApiHandle* _api;
};
