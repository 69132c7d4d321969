#pragma once

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QPair>
#include <QPointer>
#include <QString>
#include <QUrl>
#include <functional>
#include <memory>
#include <utility>

#include "Classes/Palette.h"
#include "Classes/PaletteImporter.h"

class Project;
class PropertyEdit;

// The application-wide palette service: the global palettes by name, the current palette (global
// or of the current project), the slot each pointer button has selected, start-up loading, saving
// into the user palettes folder, unique naming, project palettes inside undo actions, palette
// files and the online palette list, creation and editing. UI-free: the panel and dialogs drive
// it and listen to its signals; the tool manager and the network client plug in through hooks.
class Palettes : public QObject {
  Q_OBJECT
 public:
  static Palettes& instance();

  // The project whose palettes these are besides the global ones (the one on screen); the
  // editor sets it when it switches projects.
  void set_project(Project* project);
  Project* project() const;

  static inline const QString DEFAULT_PALETTE_NAME = QStringLiteral("Default");
  static constexpr int MAX_IMPORT_PAL_WIDTH = PaletteImporter::MAX_IMPORT_PAL_WIDTH;
  // Base address of the online palette list; section "palettes", key "lospec_api_url".
  static inline const QString DEFAULT_LOSPEC_URL = QStringLiteral("https://lospec.com");

  enum SortOptions { NEW_PALETTE, REVERSE, HUE, SATURATION, VALUE, LIGHTNESS, RED, GREEN, BLUE, ALPHA };
  Q_ENUM(SortOptions)
  enum NewPalettePresetType { EMPTY, FROM_CURRENT_PALETTE, FROM_CURRENT_SPRITE, FROM_CURRENT_SELECTION };
  Q_ENUM(NewPalettePresetType)
  enum GetColorsFrom { CURRENT_FRAME, CURRENT_CEL, ALL_FRAMES };
  Q_ENUM(GetColorsFrom)

  // "Palettes" in the per-user data folder.
  QString palettes_write_path;
  // The global palettes in the order they were added; each is keyed by its (trimmed) name, so a
  // renamed palette is found under its new name at once.
  QList<std::shared_ptr<Palette>> palettes;
  std::shared_ptr<Palette> current_palette;
  bool auto_add_colors = false;
  // Selected slot per pointer button (-1 = none).
  int left_selected_color = -1;
  int right_selected_color = -1;

  // --- Hooks other levels install ---
  // The pointer button of the stroke in progress; set by the tool manager.
  std::function<int()> active_button_source;
  // The tool manager's get_assigned_color(button) and assign_color(color, button, change_alpha,
  // index). Without them, adding a colour adds nothing and selecting a slot assigns nothing.
  std::function<Color(int)> assigned_color_source;
  std::function<void(const Color&, int, bool, int)> assign_color_hook;
  // One finished download: transfer success, HTTP status, headers and body.
  struct Download {
    bool success = false;
    int response_code = 0;
    QList<QPair<QByteArray, QByteArray>> headers;
    QByteArray body;
  };
  // Starts a GET of the address and calls back once on the main thread; false when it cannot
  // start. Installed by the network client at interface level.
  std::function<bool(const QUrl&, std::function<void(const Download&)>)> palette_downloader;

  int active_button() const { return active_button_source ? active_button_source() : -1; }

  // Forgets every palette, the selection and the write folder (tests, and before a reload).
  void reset();
  // Start-up: the user palettes folder, then every "*json" file of the data folders' "Palettes"
  // (the per-user one wins per file name), loaded lowest priority first.
  void load_palettes();

  // --- Lookup and naming ---
  std::shared_ptr<Palette> get_global_palette(const QString& palette_name) const;
  // Global palettes and those of the current project.
  bool does_palette_exist(const QString& palette_name) const;
  // Global palettes and those of in_project (null: globals only).
  bool does_palette_exist(const QString& palette_name, const Project* in_project) const;
  static QString get_name_without_suffix(const QString& palette_name, bool include_count = false);
  // First free of base, base + " copy", base + " copy 1", ... (base without its copy suffix).
  QString get_valid_name(const QString& initial_palette_name) const;
  QString get_valid_name(const QString& initial_palette_name, const Project* project) const;

  // --- Selection ---
  void select_palette(const QString& palette_name);
  // Makes this object current as it is and announces its name (for holders of the object).
  void select_palette(const std::shared_ptr<Palette>& palette);
  void select_palette(std::nullptr_t) { select_palette(std::shared_ptr<Palette>()); }
  bool is_any_palette_selected() const { return bool(current_palette); }

  // --- Storing and project palettes ---
  void save_palette(const std::shared_ptr<Palette>& palette);
  void save_palette() { save_palette(current_palette); }
  void copy_current_palette(bool is_global = true, const QString& new_palette_name = QString());
  void add_palette_as_project_palette(const std::shared_ptr<Palette>& new_palette);
  // Global: registered and saved at once. Project: one undoable edit of the current project adds it.
  void undo_redo_add_palette(const std::shared_ptr<Palette>& new_palette, bool is_global);
  // The steps that add the palette to the current project, as part of a larger edit.
  void undo_redo_add_palette(const std::shared_ptr<Palette>& new_palette, PropertyEdit& edit);
  void unparent_palette(const std::shared_ptr<Palette>& palette);
  void _delete_palette(const std::shared_ptr<Palette>& palette, bool permanent = true);
  void palette_delete_and_reselect(bool permanent = true, std::shared_ptr<Palette> palette = nullptr);

  // --- Colour operations on the current palette ---
  void current_palette_add_color(int mouse_button, int start_index = 0);
  std::optional<Color> current_palette_get_color(int index) const;
  void current_palette_set_color(int index, const Color& color);
  void current_palette_delete_color(int index);
  void sort_colors(int id, std::shared_ptr<Palette> palette = nullptr);
  void current_palette_swap_colors(int source_index, int target_index);
  void current_palette_copy_colors(int from, int to);
  void current_palette_insert_color(int from, int to);

  // --- Selected slots ---
  // Left or right button's selected slot; -1 for any other button or when none is selected.
  int current_palette_get_selected_color_index(int mouse_button) const;
  void current_palette_select_color(int mouse_button, int index);
  void _select_color(int mouse_button, int index);
  void _clear_selected_colors();

  // --- Palette files and the online list ---
  void import_palette_from_path(const QString& path, bool make_copy = false, bool is_initialising = false);
  static std::shared_ptr<Palette> fill_imported_palette_with_colors(const QString& palette_name,
                                                                    const QList<Color>& colors,
                                                                    const QString& comment = QString(),
                                                                    int width = 8) {
    return PaletteImporter::fill_imported_palette_with_colors(palette_name, colors, comment, width);
  }
  void import_lospec_palette(const QString& url);
  QUrl lospec_request_url(const QString& palette_name) const;
  void _on_lospec_palette_downloaded(const Download& download, const QString& palette_name);

  // --- Creation and editing ---
  void create_new_palette(int preset, const QString& palette_name, const QString& comment, int width,
                          int height, bool add_alpha_colors, int get_colors_from, bool is_global);
  void current_palette_edit(const QString& palette_name, const QString& comment, int width, int height,
                            bool is_global);
  static bool _check_palette_settings_values(const QString& palette_name, int width, int height);

 signals:
  void palette_selected(const QString& palette_name);
  void new_palette_created();
  void palette_removed();
  void new_palette_imported();

 private:
  QPointer<Project> _project;
  Palettes() = default;
  static QString _default_write_path();
  void _ensure_write_folder() const;
  QString _write_path_for(const Palette& palette) const;
  void _set_global(const QString& name, const std::shared_ptr<Palette>& palette);
  bool _remove_global(const QString& name, const Palette* only = nullptr);
  void _write_copy(const std::shared_ptr<Palette>& palette);
  // After an edit of a project palette outside an undo action the project must be saved.
  // Runs the change; a palette of the current project's file marks it changed (no history).
  void _change(const std::shared_ptr<Palette>& palette, const std::function<void()>& change);
  void _fill_from_project(Palette& palette, const Project& project, bool selection_only,
                          bool add_alpha_colors, int get_colors_from) const;
};
