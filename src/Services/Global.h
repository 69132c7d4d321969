#pragma once

#include <QByteArray>
#include <QFont>
#include <QHash>
#include <QImage>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QVariantList>
#include <functional>
#include <memory>
#include <optional>

#include "Classes/Grid.h"
#include "Classes/UndoSnapshot.h"
#include "Platform/Color.h"
#include "Platform/ConfigFile.h"
#include "Platform/DeclaredPointer.h"
#include "Platform/InterfaceLocales.h"
#include "Services/GlobalEnums.h"
#include "Services/GlobalPreferenceValues.h"

class PoTranslator;
class Project;
class UndoRedo;
class SelectionInterface;
class QTimer;
class ShortcutManager;
// The main panels the hub refers to.
class AnimationTimeline;
class BrushesPopup;
class Canvas;
class CanvasCamera;
class ExportDialog;
class MainWindowBase;
class PalettePanel;
class PatternsPopup;
class QMenuBar;
class QMessageBox;
class Tabs;
class TransparentChecker;
class ViewportContainer;

// The application-wide state hub of the editor level; the model reaches it only through
// SessionContext (GlobalSession). It knows panels only by declaration, as pointers that may be
// null, and reaches them through its signals and the hooks below, so it works (and is tested)
// without any widget.
class Global : public QObject, public GlobalPreferenceValues {
  Q_OBJECT
 public:
  static Global& instance();

  // The enumerations and the preference values are declared per subsystem (GlobalEnums.h,
  // GlobalPreferenceValues.h); Global carries them under their documented names.

  // --- Open projects ---
  QList<std::shared_ptr<Project>> projects;
  Project* current_project() const { return _current_project.get(); }
  std::shared_ptr<Project> current_project_shared() const { return _current_project; }
  // Stores the project and enables or disables the File menu's Save As / Export items.
  void set_current_project(const std::shared_ptr<Project>& project);
  int current_project_index() const { return _current_project_index; }
  // The switch: an index outside the list does nothing; the same index runs it again.
  void set_current_project_index(int index);
  // While one lives, the project's switches of the current cel are held back, and announced with
  // one cel_switched when the last one ends (if any was held): a compound change that passes
  // through other cels on its way tells the views once.
  class CelSwitchHold {
   public:
    CelSwitchHold();
    ~CelSwitchHold();
    CelSwitchHold(const CelSwitchHold&) = delete;
    CelSwitchHold& operator=(const CelSwitchHold&) = delete;
  };
  // What the session does when a project switches its current cel: cel_switched, or held back.
  void announce_cel_switch();

  // --- Shared state flags ---
  bool can_draw = true;
  bool move_guides_on_canvas = true;
  bool play_only_tags = true;
  bool show_x_symmetry_axis = false;
  bool show_y_symmetry_axis = false;
  bool show_xy_symmetry_axis = false;
  bool show_x_minus_y_symmetry_axis = false;
  bool greyscale_view = false;
  bool mirror_view = false;
  bool onion_skinning = false;
  int onion_skinning_past_rate = 1;
  int onion_skinning_future_rate = 1;
  bool onion_skinning_blue_red = false;

  QString current_version;
  // Factories of the timeline's layer row and cel button; unset until the timeline exists.
  std::function<QObject*()> layer_button_node;
  std::function<QObject*()> cel_button_scene;
  QStringList default_layouts{"Default", "Tallscreen"};
  QVariantList layouts;

  // --- References to the main panels (null until the main window sets them) ---
  // Their classes are only declared here; code that dereferences one includes its class.
  DeclaredPointer<MainWindowBase> control;
  DeclaredPointer<Tabs> tabs;
  DeclaredPointer<ViewportContainer> main_viewport;
  DeclaredPointer<Canvas> canvas;
  DeclaredPointer<CanvasCamera> camera;
  DeclaredPointer<TransparentChecker> transparent_checker;
  DeclaredPointer<QMenuBar> top_menu_container;
  DeclaredPointer<AnimationTimeline> animation_timeline;
  DeclaredPointer<PalettePanel> palette_panel;
  DeclaredPointer<BrushesPopup> brushes_popup;
  DeclaredPointer<PatternsPopup> patterns_popup;
  DeclaredPointer<ExportDialog> export_dialog;
  DeclaredPointer<QMessageBox> error_dialog;

  // --- Hooks the panels install; each is optional and the model works without it ---
  // The selection (the canvas's selection node registers itself): commands, undo records and
  // the live transform of selected content. Null without a canvas.
  SelectionInterface* selection = nullptr;
  // The browser page's unsaved-changes hook (browser build only).
  std::function<void(const QString&)> browser_eval;
  // The main window's redo flag.
  bool redone = false;

  // ===== Settings: configuration, preferences, grids, shortcuts, language, fonts, crash marker =====
  // Files and folders. The per-user data folder is KAVLEN_USER_DATA_DIR when that is set (tests),
  // else the system's per-user data folder joined with HOME_SUBDIR_NAME.
  static inline const QString HOME_SUBDIR_NAME = QStringLiteral("kavlen");
  static inline const QString CONFIG_SUBDIR_NAME = QStringLiteral("kavlen_data");
  static QString user_data_dir();
  static QString CONFIG_PATH();
  static QString OVERRIDE_FILE();
  static QString LAYOUT_DIR();
  static QString FONTS_DIR_PATH();
  static QString RUNNING_FILE_PATH();

  // The folder of the executable: where "kavlen_data" ships.
  QString root_directory;
  QString home_data_directory;
  // Searched in order for "Brushes", "Patterns" and "Palettes".
  QStringList data_directories;
  // Built in the documented order; `xdg_data_dirs` null when the variable is not set.
  static QStringList build_data_directories(const QString& home, const QString& root, const QString& os,
                                            const QByteArray* xdg_data_dirs);
  // The built-in file dialogs' shared lists, from section "FileDialog".
  QStringList file_dialog_favourite_paths;
  QStringList file_dialog_recent_paths;

  // Every subsystem reads and writes its keys here; whoever completes a change saves it.
  ConfigFile config_cache;
  bool save_config();

  // Construction: loads the configuration into the cache, chooses the language, builds the data
  // folders and reads back the restart-only settings. Runs in the constructor; a test may run it
  // again after changing KAVLEN_USER_DATA_DIR (the preferences go back to their defaults first).
  void load_settings();
  // The made-ready step: fonts, first grid, shortcut registry, first project, stored preferences.
  void ready();
  // Made-ready step 6: every key of section "preferences" in file order, through the setters.
  void apply_stored_preferences();

  // Preferences by name, as stored. The value is checked for type and range first; a wrong one
  // changes nothing and prints one console line. Unknown names return false silently.
  bool set_preference(const QString& name, const QVariant& value);
  QVariant get_preference(const QString& name) const;
  static bool has_preference(const QString& name);
  // The value a preference has before anything is applied (invalid for an unknown name).
  static QVariant default_preference(const QString& name);
  static QStringList preference_names();

  // Preference members, named as their keys. Read them directly; assign through the setter
  // where there is one, which applies the change (a plain member has no effect at once).
  // The values are members of GlobalPreferenceValues; these setters apply a change.
  void set_integer_zoom(bool value);
  void set_theme_font_index(int value);
  void set_theme_font(const QFont& font);
  void set_screen_orientation(int value);
  void set_use_native_file_dialogs(bool value);
  void set_collapse_main_menu(bool value);
  void set_single_window_mode(bool value);
  void set_icon_color_from(ColorFrom value);
  void set_custom_icon_color(const Color& value);
  void set_modulate_clear_color(const Color& value);
  void set_clear_color_from(ColorFrom value);
  void set_tool_button_size(ButtonSize value);
  void set_single_tool_mode(bool value);
  void set_share_options_between_tools(bool value);
  void set_left_tool_color(const Color& value);
  void set_right_tool_color(const Color& value);
  void set_pixel_grid_show_at_zoom(double value);
  void set_pixel_grid_color(const Color& value);
  void set_guide_color(const Color& value);
  void set_checker_size(int value);
  void set_checker_color_1(const Color& value);
  void set_checker_color_2(const Color& value);
  void set_checker_follow_movement(bool value);
  void set_checker_follow_scale(bool value);
  void set_tilemode_opacity(double value);
  void set_onion_skinning_past_color(const Color& value);
  void set_onion_skinning_future_color(const Color& value);
  void set_selection_animated_borders(bool value);
  void set_selection_border_color_1(const Color& value);
  void set_selection_border_color_2(const Color& value);
  void set_transformation_preview_alpha(double value);
  void set_fps_limit(int value);
  void set_max_undo_steps(int value);
  void set_update_continuously(bool value);
  void set_window_transparency(bool value);
  void set_dummy_audio_driver(bool value);
  void set_max_backed_sessions(double value);
  void set_autosave_interval(double value);
  void set_enable_autosave(bool value);
  void set_tablet_driver(int value);
  // Without a display the value is left unchanged.
  void set_native_cursors(bool value);
  void set_show_rulers(bool value);
  void set_show_pixel_indices(bool value);
  void set_show_reference_images(bool value);
  void set_display_layer_effects(bool value);
  // The theme's icon tint ("modulate_color" of "Icons"), installed by the theme switch.
  std::function<Color()> theme_icon_color;
  // Whether the program runs sandboxed or on a mobile system (native dialogs are then forced).
  static bool is_sandboxed_or_mobile();

  // The restart-only settings file, rewritten whole.
  void _save_to_override_file();
  static QString override_file_text(bool single_window_mode, bool window_transparency,
                                    bool dummy_audio_driver);

  // Canvas grids, drawn in order. (Global::Grid names the same class.)
  using Grid = ::Grid;
  QList<std::shared_ptr<Grid>> grids;
  // Makes a grid from a record and appends it to `grids`.
  Grid* add_grid(const Grid::Record& record);
  // Replaces `grids` with one grid per entry under the keys 0, 1, ... of the record.
  void update_grids(const QVariant& grids_data);

  // Shortcut actions, registered at the made-ready step; null before.
  ShortcutManager* shortcuts = nullptr;
  void _initialize_shortcut_registry();
  // Stores the manager's profiles in the cache (section "shortcuts", key "profiles").
  void store_shortcut_profiles();

  // Interface language.
  static inline const QVector<InterfaceLocales::Language>& LANGUAGES_DICT = InterfaceLocales::languages();
  QStringList loaded_locales;
  QString find_nearest_locale(const QString& locale) const;
  // False, with the console message, when the catalogue does not load (the language stays).
  bool set_locale(const QString& locale, bool load_shortcut_translation = true);
  // The locale in force ("en_US" before any was set).
  QString current_locale() const { return _current_locale; }
  // Whether a locale's catalogue was loaded in this run.
  bool is_locale_loaded(const QString& code) const { return _translators.contains(code); }

  // Fonts: the fallback font, the built-in interface font, user fonts, then extension fonts.
  QList<QFont> loaded_fonts;
  void load_user_fonts();
  QStringList get_available_font_names() const;
  QFont find_font_from_name(const QString& font_name) const;

  // Crash marker. The first call of a run decides the answer, keeps it for the run, writes the
  // marker at once (a crash in the first seconds still leaves one) and starts the heartbeat.
  static constexpr int SESSION_PING_PERIOD_SEC = 5;
  bool session_crashed_last_time();
  // Forgets the kept answer, as a new run would (tests start many runs in one process).
  void forget_session_crash_answer() { _session_crashed_answer.reset(); }
  // ===== End of settings =====

  // --- Helpers every panel uses ---
  // Emits main_window_modulate_requested with grey or white; the main window tweens to it.
  void dialog_open(bool open, bool is_file_dialog = false);
  void popup_error(const QString& text);
  void notification_label(const QString& text);
  // Enabled state and pointer shape through Qt properties; the icon dimming by signal.
  void disable_button(QObject* button, bool disable);
  static QStringList path_join_array(const QStringList& basepaths, const QString& subpath);
  // Swaps an icon for another file of the same folder; the icon control does it on the signal.
  void change_button_texturerect(QObject* texture_rect, const QString& new_file_name);

  // --- Undo (GlobalUndo.cpp) ---
  // Changes are edits (src/Classes/Edits), which announce what they changed through the
  // project's change signals. These keep the documented names for steps bound by hand.
  // A closing step of both sides of an action: the notice, then the textures and cels_changed of
  // one cel when both indices are given, else of every cel. The change mark follows the
  // history's version by itself. Null project: the current one.
  void undo_or_redo(bool undo, int frame_index = -1, int layer_index = -1, Project* project = nullptr);
  // "Undo: %1" with the name of the action being undone.
  void general_undo(Project* project = nullptr);
  // "Redo: %1", only while a user redo runs (redone set).
  void general_redo(Project* project = nullptr);
  // The listener of every project's history: "Undo: %1" or "Redo: %1" once per undo or redo,
  // none for a silent action or when a step of the action gave the notice already.
  void history_notice(Project* project, bool undo, const QString& action_name, bool silent);
  // Called inside an open action: every image entry of redo_data becomes a compressed do step,
  // then every image entry of undo_data an undo step. Other entries are their cels' business.
  void undo_redo_compress_images(const UndoSnapshot& redo_data, const UndoSnapshot& undo_data,
                                 Project* project = nullptr);
  // The restore step: the bytes (buffer_size long, taken in `format`, compressed in bands of rows
  // that the band count fixes) become the image's pixels at new_size, in the image's current
  // format; damaged data leaves the image as it is. An indexed cel image is instead cropped or extended
  // (top-left kept) to new_size and recoloured from its index image, restored just before.
  static void undo_redo_draw_op(const UndoSnapshot::Target& image, QSize new_size,
                                const QList<QByteArray>& compressed_image_data, qsizetype buffer_size,
                                QImage::Format format);

  // Whether the File menu's Save As / Export items are enabled (false for a resource project).
  bool file_menu_export_enabled() const { return _file_menu_export_enabled; }

 signals:
  void kavlen_opened();
  void kavlen_about_to_close();
  void project_created(Project* project);
  void project_about_to_switch();
  void project_switched();
  void cel_switched();
  void project_data_changed(Project* project);
  void font_loaded();
  void collapse_main_menu_changed();
  void single_tool_mode_changed(bool mode);
  void share_options_between_tools_changed(bool mode);
  void on_cursor_position_text_changed(const QString& text);
  void dynamics_changed();

  // Seams towards the widgets (the main window, the error dialog, the menu bar) and the canvas.
  void main_window_modulate_requested(const Color& target);
  void error_popup_requested(const QString& text);
  void notification_label_requested(const QString& text);
  void button_icon_alpha_requested(QObject* button, double alpha);
  void file_menu_export_items_enabled(bool enabled);
  void button_texture_change_requested(QObject* texture_rect, const QString& new_file_name);
  void canvas_redraw_requested();
  // The current selection became empty or not: Edit > New Brush and Project > Crop to
  // Selection follow it, the transform handles take the new mask.
  void selection_presence_changed(bool has_selection);
  // The project's brushes and the checker's rectangle are to be refreshed (the project became
  // current or the current cel changed).
  void project_brushes_changed(Project* project);
  void transparent_checker_update_requested();
  void palette_index_overlay_redraw_requested();

  // ===== Settings: what the preference setters ask of the panels =====
  void integer_zoom_changed(bool on);
  void theme_font_changed(const QFont& font);
  void screen_orientation_changed(int orientation);
  void use_native_file_dialogs_changed(bool on);
  // Every icon is tinted again with modulate_icon_color.
  void icon_tint_changed(const Color& color);
  // The canvas background colour is applied again.
  void clear_color_changed();
  void tool_button_size_changed(int size);
  void left_tool_color_changed(const Color& color);
  void right_tool_color_changed(const Color& color);
  void pixel_grid_changed();
  void guide_color_changed(const Color& color);
  void checker_changed();
  void tile_mode_redraw_requested();
  void onion_skinning_colors_changed();
  // A parameter ("animated", "first_color", "second_color") of the selection outline shader.
  void selection_outline_parameter_changed(const QString& name, const QVariant& value);
  void selection_redraw_requested();
  void fps_limit_changed(int fps);
  void low_processor_mode_changed(bool on);
  void max_backed_sessions_changed(double limit);
  void autosave_settings_changed();
  void tablet_driver_changed(int index);
  void native_cursors_changed(bool on);
  void rulers_visibility_changed(bool visible);
  void pixel_indices_visibility_changed(bool visible);
  void reference_images_visibility_changed(bool visible);
  void display_layer_effects_changed(bool on);
  void grids_changed();
  // ===== End of settings =====

 private:
  Global();
  // Settings.
  void _reset_preferences();
  void _read_startup_settings();
  void _refresh_running_file();
  void _delete_running_file();
  QString _current_locale = QStringLiteral("en_US");
  QHash<QString, PoTranslator*> _translators;
  PoTranslator* _installed_translator = nullptr;
  QTimer* _session_ping_timer = nullptr;
  std::optional<bool> _session_crashed_answer;
  std::shared_ptr<Project> _current_project;
  int _current_project_index = 0;
  int _cel_switch_holds = 0;
  bool _cel_switch_held = false;
  bool _file_menu_export_enabled = true;
  // The history whose running undo or redo had its notice from a step already.
  const UndoRedo* _noticed_history = nullptr;
};
