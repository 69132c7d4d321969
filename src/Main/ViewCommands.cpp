/*
 * Puts four view commands into the registry and labels the shortcut manager's actions for them. A
 * toggle changes its flag in Global first, applies what the flag needs at once, then calls _tick,
 * which copies the flag to the action's check mark and asks for a canvas redraw. The same actions
 * are handed to ViewMenu, which has to be set in the window before the constructor runs for its
 * items to be arranged.
 */
#include "Main/ViewCommands.h"

#include <QAction>

#include "Classes/Project.h"
#include "Main/Main.h"
#include "Main/ViewMenu.h"
#include "Platform/ShortcutManager.h"
#include "Platform/Widgets/DockableContainer.h"
#include "Services/Commands.h"
#include "Services/Global.h"
#include "UI/Canvas/CanvasCamera.h"
#include "UI/Canvas/GreyscaleVision.h"

ViewCommands::ViewCommands(Main& window) : QObject(&window), _w(window) {
  setObjectName(QStringLiteral("ViewCommands"));
  Commands& commands = Commands::instance();
  commands.register_command(QStringLiteral("center_canvas"), [this] { center_canvas(); });
  commands.register_command(QStringLiteral("grayscale_view"), [this] { _toggle_greyscale_view(); });
  commands.register_command(QStringLiteral("mirror_view"), [this] { _toggle_mirror_view(); });
  commands.register_command(QStringLiteral("show_reference_images"),
                            [this] { _toggle_show_reference_images(); });
  ShortcutManager* shortcuts = Global::instance().shortcuts;
  // For tick, -1 makes a plain item, 0 a checkable one without a mark and 1 a marked one. Without
  // a manager, or an action of that name, nothing happens.
  const auto label = [shortcuts](const char* name, const QString& text, int tick) {
    QAction* action = shortcuts ? shortcuts->get_qaction(QString::fromLatin1(name)) : nullptr;
    if (!action) return;
    action->setText(text);
    action->setCheckable(tick >= 0);
    if (tick >= 0) action->setChecked(tick == 1);
  };
  const Global& g = Global::instance();
  label("center_canvas", tr("Center Canvas"), -1);
  label("grayscale_view", tr("Grayscale View"), g.greyscale_view ? 1 : 0);
  label("mirror_view", tr("Mirror View"), g.mirror_view ? 1 : 0);
  label("show_reference_images", tr("Show Reference Images"), g.show_reference_images ? 1 : 0);
  // The View menu takes the four items into its order.
  if (_w.view_menu) _w.view_menu->arrange(items());
}

// The handlers capture this, so they leave the registry before the object is gone; command_names()
// has to match what the constructor registers.
ViewCommands::~ViewCommands() {
  for (const QString& name : command_names()) Commands::instance().unregister_command(name);
}

QStringList ViewCommands::command_names() {
  return {QStringLiteral("center_canvas"), QStringLiteral("grayscale_view"), QStringLiteral("mirror_view"),
          QStringLiteral("show_reference_images")};
}

QHash<QString, QAction*> ViewCommands::items() const {
  QHash<QString, QAction*> out;
  ShortcutManager* shortcuts = Global::instance().shortcuts;
  if (!shortcuts) return out;
  for (const QString& name : command_names()) {
    if (QAction* action = shortcuts->get_qaction(name)) out.insert(name, action);
  }
  return out;
}


// setChecked does not emit triggered, so the command is not run again. The redraw is requested
// even when there is no action to tick.
void ViewCommands::_tick(const char* name, bool on) {
  if (ShortcutManager* s = Global::instance().shortcuts) {
    if (QAction* a = s->get_qaction(QString::fromLatin1(name))) a->setChecked(on);
  }
  emit Global::instance().canvas_redraw_requested();
}

// Does nothing without a project or a camera. A 65 by 33 canvas gives the offset (32, 16).
void ViewCommands::center_canvas() {
  Global& g = Global::instance();
  Project* project = g.current_project();
  if (!project || !g.camera) return;
  // Half the canvas, each half rounded down to a whole pixel.
  g.camera->set_offset(QPointF(project->size().width() / 2, project->size().height() / 2));
  emit g.canvas_redraw_requested();
}

void ViewCommands::_toggle_greyscale_view() {
  Global& g = Global::instance();
  g.greyscale_view = !g.greyscale_view;
  if (QWidget* canvas = _w.main_ui ? _w.main_ui->get_panel(QStringLiteral("Main Canvas")) : nullptr) {
    // The panel owns the effect and deletes it when replaced.
    canvas->setGraphicsEffect(g.greyscale_view ? new GreyscaleVision(canvas) : nullptr);
  }
  _tick("grayscale_view", g.greyscale_view);
}

void ViewCommands::_toggle_mirror_view() {
  Global& g = Global::instance();
  // The canvas, its overlays and the selection's outline mirror from the flag when drawn.
  g.mirror_view = !g.mirror_view;
  _tick("mirror_view", g.mirror_view);
}

void ViewCommands::_toggle_show_reference_images() {
  Global& g = Global::instance();
  // Goes through the setter and reads the flag back for the tick, so the mark shows the state the
  // setter left.
  g.set_show_reference_images(!g.show_reference_images);
  _tick("show_reference_images", g.show_reference_images);
}
