#pragma once

#include <QMap>
#include <QMetaObject>
#include <QPointer>
#include <QWidget>
#include <memory>

#include "Platform/Color.h"

namespace widgets {
class ColorPickerButton;
}
class CreatePaletteDialog;
class EditPaletteDialog;
class Palette;
class PaletteGrid;
class PropertyEdit;
class Project;
class QComboBox;
class QMenu;
class QScrollArea;
class QToolButton;

// The Palettes dock: the palette selector, the create and edit dialogs, adding and removing
// colours, sorting, the grid lock, the swatch grid and the swatch colour popup. Edits of project
// palettes, and of global palettes while those are read-only (through a project copy), are
// undoable edits of the current project; other edits of global palettes are saved at once.
class PalettePanel : public QWidget {
  Q_OBJECT
 public:
  explicit PalettePanel(QWidget* parent = nullptr);
  ~PalettePanel() override;

  QMap<QString, int> palettes_name_id;
  QMap<int, QString> palettes_id_name;
  int edited_swatch_index = -1;
  Color edited_swatch_color = Color::transparent();
  QMenu* sort_submenu = nullptr;
  QPointer<CreatePaletteDialog> create_palette_dialog;
  QPointer<EditPaletteDialog> edit_palette_dialog;

  QComboBox* palette_select = nullptr;
  PaletteGrid* palette_grid = nullptr;
  QScrollArea* grid_scroll = nullptr;
  QToolButton* add_palette_button = nullptr;
  QToolButton* edit_palette_button = nullptr;
  QToolButton* add_color_button = nullptr;
  QToolButton* delete_color_button = nullptr;
  QToolButton* sort_button = nullptr;
  QToolButton* lock_grid = nullptr;
  widgets::ColorPickerButton* hidden_color_picker = nullptr;
  QMenu* sort_popup = nullptr;

  void setup_palettes_selector();
  void select_palette(const QString& palette_name);
  void redraw_current_palette();
  void toggle_add_delete_buttons();
  // Inside an edit being built: the palette its steps must change (a project copy of a global one).
  std::shared_ptr<Palette> undo_redo_get_or_create_local_version(const std::shared_ptr<Palette>& palette,
                                                                 PropertyEdit& edit);
  void sort_pressed(int id);

  void _current_palette_add_color(const Color& color, int start_index = 0);
  void _current_palette_undo_redo_remove_color(int index = 0);
  void _on_add_color_pressed(int mouse_button);
  void _on_delete_color_pressed(int mouse_button);
  void _on_PaletteSelect_item_selected(int index);
  void _on_PaletteGrid_swatch_pressed(int mouse_button, int index);
  void _on_PaletteGrid_swatch_double_clicked(int mouse_button, int index, QPoint position);
  void _on_PaletteGrid_swatch_dropped(int source_index, int target_index);
  void _on_ColorPicker_color_changed(const Color& color);
  void _on_colorpicker_visibility_changed(bool visible);
  void _on_lock_grid_toggled(bool on);
  void _on_AddPalette_pressed();
  void _on_EditPalette_pressed();
  void _on_create_palette_dialog_saved(int preset, const QString& palette_name, const QString& comment,
                                       int width, int height, bool add_alpha_colors, int colors_from,
                                       bool is_global);
  void _on_edit_palette_dialog_saved(const QString& palette_name, const QString& comment, int width,
                                     int height, bool is_global);
  void _on_edit_palette_dialog_deleted(bool permanent);
  // False (with the error dialog) when nothing was written.
  bool _on_edit_palette_dialog_exported(const QString& path);
  void _project_switched();
  void _new_palette_created();

  CreatePaletteDialog* get_create_palette_dialog();
  EditPaletteDialog* get_edit_palette_dialog();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  bool _is_recorded(const Palette& palette) const;
  void _watch_current_project();

  QMetaObject::Connection _project_connection;
  // The open "Change swatch color" edit while the popup is shown.
  std::unique_ptr<PropertyEdit> _popup_edit;
  std::shared_ptr<Palette> _popup_palette;
  std::shared_ptr<Palette> _popup_global;
  Color _popup_old_color;
  QAction* _new_palette_check = nullptr;
  QAction* _palette_sort_entry = nullptr;
};
