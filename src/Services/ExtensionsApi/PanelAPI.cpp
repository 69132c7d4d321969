/*
 * Adds widgets of extensions as tabs of the main window's dock container and takes them out again.
 * Both calls look the container up afresh, change it, tell the window menu through the
 * panels_changed hook and finish in _refresh_tabs, which updates the action history as its last
 * step. With hidden tabs that step comes two frames later, so the history lags behind the layout.
 */
#include "Services/ExtensionsApi/PanelAPI.h"

#include <QJSEngine>
#include <QPointer>
#include <QSplitter>
#include <QTabWidget>

#include "Main/Main.h"
#include "Main/WindowCommands.h"
#include "Platform/Widgets/DockableContainer.h"
#include "Services/ExtensionsApi/ExtensionApiHandle.h"
#include "Services/ExtensionsApi/ExtensionsApi.h"
#include "Services/ExtensionsApi/ScriptValues.h"
#include "Services/Global.h"

namespace {

const QString kSection = QStringLiteral("PanelAPI");
const QString kKey = QStringLiteral("add_tab");

// Null as long as the control object is not a Main window; callers test for it.
DockableContainer* _container() {
  auto* window = qobject_cast<Main*>(Global::instance().control.object());
  return window ? window->main_ui : nullptr;
}

}  // namespace

bool PanelAPI::tabs_visible() const {
  DockableContainer* container = _container();
  return container && container->tabs_visible();
}

void PanelAPI::set_tabs_visible(bool visible) {
  if (DockableContainer* container = _container()) container->set_tabs_visible(visible);
}

QList<QTabWidget*> PanelAPI::tab_panels(DockableContainer& container) {
  // Without a splitter at the root there is no usable tab stack, and the empty list makes both
  // adding and removing report an error.
  if (!qobject_cast<QSplitter*>(container.root_node())) return {};
  return container.get_tab_stacks();
}

// Hidden tabs are shown for two frames and then hidden again; with visible tabs `then` runs at
// once.
void PanelAPI::_refresh_tabs(DockableContainer& container, std::function<void()> then) {
  if (container.tabs_visible()) {
    then();
    return;
  }
  container.set_tabs_visible(true);
  QPointer<DockableContainer> guard(&container);
  ExtensionsApi::wait_frame(
      [guard, then = std::move(then)] {
        // The container may be gone by now; `then` runs in either case, so the history is still
        // updated.
        if (guard) guard->set_tabs_visible(false);
        then();
      },
      this);
}

void PanelAPI::add_node_as_tab(const QJSValue& value) {
  if (!_api->check_alive("call")) return;
  auto* node = qobject_cast<QWidget*>(value.toQObject());
  DockableContainer* container = _container();
  const QList<QTabWidget*> panels = container ? tab_panels(*container) : QList<QTabWidget*>();
  // The object name is required because the container moves and finds panels by name.
  if (!node || node->objectName().isEmpty() || panels.isEmpty()) {
    ScriptValues::error(QStringLiteral("No suitable tab found for node placement."));
    return;
  }
  // The program keeps the panel from now on; the script's handle stays valid.
  QJSEngine::setObjectOwnership(node, QJSEngine::CppOwnership);
  if (!container->add_panel(node)) {
    ScriptValues::error(QStringLiteral("No suitable tab found for node placement."));
    return;
  }
  // Places the new panel first in the first tab stack.
  container->move_panel(node->objectName(), panels.first(), 0);
  if (panels_changed) panels_changed(node, true);
  // The callback can run frames later, so it holds the handle weakly.
  QPointer<ExtensionApiHandle> api(_api);
  _refresh_tabs(*container, [api] {
    if (api) api->add_action(kSection, kKey);
  });
}

// Null disconnects the hook. Otherwise the hook holds the commands weakly and does nothing once
// they are gone.
void PanelAPI::connect_window_menu(WindowCommands* commands) {
  if (!commands) {
    panels_changed = nullptr;
    return;
  }
  QPointer<WindowCommands> guarded(commands);
  panels_changed = [guarded](QWidget*, bool added) {
    if (!guarded) return;
    if (added)
      guarded->panels_changed();
    else
      guarded->populate_panels_submenu();
  };
}

void PanelAPI::remove_node_from_tab(const QJSValue& value) {
  if (!_api->check_alive("call")) return;
  auto* node = qobject_cast<QWidget*>(value.toQObject());
  if (!node) return;
  DockableContainer* container = _container();
  const QString name = node->objectName();
  QTabWidget* holder = nullptr;
  if (container) {
    for (QTabWidget* panel : tab_panels(*container)) {
      // Both tests are needed: the widget must sit in this stack, and its name must lead to this
      // very widget, since take_panel below goes by name and could otherwise take a namesake.
      if (panel->indexOf(node) >= 0 && container->get_panel(name) == node) {
        holder = panel;
        break;
      }
    }
  }
  if (!holder) {
    ScriptValues::error(QStringLiteral("Tab containing node: %1 not found").arg(name));
    ScriptValues::error(QStringLiteral("Tab not found"));
    return;
  }
  QWidget* taken = container->take_panel(name);
  // Called after the panel has left the container, so a menu rebuilt from it no longer finds the
  // panel, and before the widget is deleted.
  if (panels_changed) panels_changed(taken, false);
  // add_node_as_tab took ownership away from the engine, so the widget has to be deleted here; a
  // script cannot add it again afterwards.
  if (taken) taken->deleteLater();
  QPointer<ExtensionApiHandle> api(_api);
  _refresh_tabs(*container, [api] {
    if (api) api->remove_action(kSection, kKey);
  });
}
