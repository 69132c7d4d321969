#pragma once

#include <QObject>
#include <QPointer>

class Canvas;
class ConfigFile;
class QAction;
class QMenu;
class QMenuBar;
class TileModeOffsetsDialog;

// Stands in for the menu bar's View menu until the menus come: the grid and pixel-grid toggles
// and the tile-mode choices, each a command of the registry ("show_grid", "show_pixel_grid",
// "tile_mode_none", "tile_mode_both", "tile_mode_x_axis", "tile_mode_y_axis",
// "tile_mode_offsets"). Removes its commands when destroyed.
class ViewMenu : public QObject {
  Q_OBJECT
 public:
  ViewMenu(QMenuBar* bar, Canvas* canvas, TileModeOffsetsDialog* dialog, QObject* parent = nullptr);
  ~ViewMenu() override;

  static QStringList command_names();
  // Toggles each setting whose stored [view_menu] value differs from the current one.
  void restore(const ConfigFile& config);
  QMenu* menu() const { return _menu; }
  // Check marks follow the settings.
  void update_checks();

 private:
  void _set_tile_mode(int mode);
  QMenu* _menu = nullptr;
  QAction* _grid = nullptr;
  QAction* _pixel_grid = nullptr;
  QList<QAction*> _tile_modes;
  QPointer<Canvas> _canvas;
  QPointer<TileModeOffsetsDialog> _dialog;
};
