/*
 * Reads and writes the main window's place through the configuration and hands the loaded layouts
 * to Global. The window becomes the parent of the layouts, and restore_window reads the same keys
 * that save writes, so the two must change together.
 */
#include "Main/LayoutRestore.h"

#include <QGuiApplication>
#include <QScreen>
#include <algorithm>

#include "Main/LayoutsFolder.h"
#include "Main/Main.h"
#include "Platform/ConfigFile.h"
#include "Platform/DockableLayout.h"
#include "Platform/Widgets/DockableContainer.h"
#include "Services/Global.h"

namespace {

const QString kWindow = QStringLiteral("window");

}  // namespace

void LayoutRestore::prepare_layouts_folder() {
  Global& g = Global::instance();
  _window.layouts = LayoutsFolder::prepare(Global::LAYOUT_DIR(), g.default_layouts, &_window);
  g.layouts.clear();
  for (DockableLayout* layout : _window.layouts) {
    g.layouts.append(QVariant::fromValue(static_cast<QObject*>(layout)));
  }
}

void LayoutRestore::restore_window() {
  Main& w = _window;
  const ConfigFile& cfg = Global::instance().config_cache;
  bool maximized = false;
  bool restore = true;
  if (cfg.has_section_key(kWindow, QStringLiteral("screen"))) {
    const int index = cfg.get_value(kWindow, QStringLiteral("screen")).toInt();
    const QList<QScreen*> screens = QGuiApplication::screens();
    // A saved index of 1 with one screen connected ends up here. The saved position, size and
    // maximized state are then all skipped, and the window is shown with the geometry it already
    // has.
    if (index < 0 || index >= screens.size()) {
      restore = false;
    } else {
      w.setScreen(screens[index]);
      w.move(screens[index]->availableGeometry().topLeft());
    }
  }
  if (restore) {
    maximized = cfg.get_value(kWindow, QStringLiteral("maximized"), false).toBool();
    if (!maximized) {
      if (cfg.has_section_key(kWindow, QStringLiteral("position"))) {
        w.move(cfg.get_value(kWindow, QStringLiteral("position")).toPoint());
      }
      if (cfg.has_section_key(kWindow, QStringLiteral("size"))) {
        const QPoint size = cfg.get_value(kWindow, QStringLiteral("size")).toPoint();
        // A zero or negative side drops the whole size, and larger sides are capped: (20000, 900)
        // becomes 16384 by 900.
        if (size.x() > 0 && size.y() > 0) w.resize(std::min(size.x(), 16384), std::min(size.y(), 16384));
      }
    }
  }
  if (maximized) {
    w.showMaximized();
  } else {
    w.show();
  }
}

void LayoutRestore::save(ConfigFile& cfg) const {
  const Main& w = _window;
  cfg.set_value(kWindow, QStringLiteral("screen"), qint64(QGuiApplication::screens().indexOf(w.screen())));
  // Full screen is stored as maximized, so the next start opens the window maximized.
  cfg.set_value(kWindow, QStringLiteral("maximized"), w.isMaximized() || w.isFullScreen());
  cfg.set_value(kWindow, QStringLiteral("position"), w.pos());
  cfg.set_value(kWindow, QStringLiteral("size"), QPoint(w.width(), w.height()));
}
