#include "Main/ViewMenu.h"

#include <QActionGroup>
#include <QMenu>
#include <QMenuBar>

#include "Classes/Project.h"
#include "Classes/Tiles.h"
#include "Platform/ConfigFile.h"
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
// In the order of Tiles::MODE.
const QStringList kTileModes{QStringLiteral("tile_mode_none"), QStringLiteral("tile_mode_both"),
                             QStringLiteral("tile_mode_x_axis"), QStringLiteral("tile_mode_y_axis")};

}  // namespace

QStringList ViewMenu::command_names() {
  return QStringList{kShowGrid, kShowPixelGrid} + kTileModes + QStringList{kOffsets};
}

ViewMenu::ViewMenu(QMenuBar* bar, Canvas* canvas, TileModeOffsetsDialog* dialog, QObject* parent)
    : QObject(parent), _canvas(canvas), _dialog(dialog) {
  Commands& commands = Commands::instance();
  commands.register_command(kShowGrid, [this] {
    Global& g = Global::instance();
    g.draw_grid = !g.draw_grid;
    if (_canvas) _canvas->grid->queue_redraw();
    update_checks();
  });
  commands.register_command(kShowPixelGrid, [this] {
    Global& g = Global::instance();
    g.draw_pixel_grid = !g.draw_pixel_grid;
    if (_canvas) _canvas->pixel_grid->queue_redraw();
    update_checks();
  });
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
          _dialog->move(window->geometry().center() - _dialog->rect().center());
        }
        _dialog->open();
      },
      has_project);

  _menu = bar->addMenu(tr("View"));
  _menu->setObjectName(QStringLiteral("ViewMenu"));
  auto add_toggle = [this](const QString& text, const QString& command) {
    QAction* action = _menu->addAction(text, this, [command] { Commands::instance().trigger(command); });
    action->setCheckable(true);
    action->setObjectName(command);
    return action;
  };
  QMenu* tile_menu = _menu->addMenu(tr("Tile Mode"));
  tile_menu->setObjectName(QStringLiteral("TileModeMenu"));
  const QStringList names{tr("None"), tr("Tiled In Both Axis"), tr("Tiled In X Axis"), tr("Tiled In Y Axis")};
  auto* group = new QActionGroup(tile_menu);
  for (int mode = 0; mode < kTileModes.size(); ++mode) {
    const QString command = kTileModes[mode];
    QAction* action =
        tile_menu->addAction(names[mode], this, [command] { Commands::instance().trigger(command); });
    action->setCheckable(true);
    action->setObjectName(command);
    group->addAction(action);
    _tile_modes.append(action);
  }
  tile_menu->addSeparator();
  tile_menu->addAction(tr("Tile Mode Offsets"), this, [] { Commands::instance().trigger(kOffsets); })
      ->setObjectName(kOffsets);
  _menu->addSeparator();
  _grid = add_toggle(tr("Show Grid"), kShowGrid);
  _pixel_grid = add_toggle(tr("Show Pixel Grid"), kShowPixelGrid);
  connect(_menu, &QMenu::aboutToShow, this, &ViewMenu::update_checks);
  connect(&Global::instance(), &Global::project_switched, this, &ViewMenu::update_checks);
  update_checks();
}

ViewMenu::~ViewMenu() {
  for (const QString& name : command_names()) Commands::instance().unregister_command(name);
}

void ViewMenu::restore(const ConfigFile& config) {
  const Global& g = Global::instance();
  const QList<QPair<QString, QPair<bool, QString>>> toggles{
      {QStringLiteral("draw_grid"), {g.draw_grid, kShowGrid}},
      {QStringLiteral("draw_pixel_grid"), {g.draw_pixel_grid, kShowPixelGrid}}};
  for (const auto& [key, state] : toggles) {
    const QVariant stored = config.get_value(kViewMenu, key, state.first);
    if (stored.typeId() == QMetaType::Bool && stored.toBool() != state.first)
      Commands::instance().trigger(state.second);
  }
  update_checks();
}

void ViewMenu::update_checks() {
  const Global& g = Global::instance();
  _grid->setChecked(g.draw_grid);
  _pixel_grid->setChecked(g.draw_pixel_grid);
  const Project* project = g.current_project();
  const int mode = project ? int(project->tiles.mode) : 0;
  for (int i = 0; i < _tile_modes.size(); ++i) _tile_modes[i]->setChecked(i == mode);
}

void ViewMenu::_set_tile_mode(int mode) {
  Global& g = Global::instance();
  Project* project = g.current_project();
  if (!project || mode < 0 || mode > Tiles::Y_AXIS) return;
  project->tiles.mode = Tiles::MODE(mode);
  // The main checker spans the copies; the copies, the pixel grid and the grids redraw.
  emit g.transparent_checker_update_requested();
  emit g.tile_mode_redraw_requested();
  if (_dialog) _dialog->change_mask();
  if (_canvas) _canvas->queue_redraw();
  update_checks();
}
