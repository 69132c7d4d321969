#pragma once

#include <QByteArray>
#include <QImage>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QVariantList>
#include <functional>
#include <memory>

#include "Classes/UndoSnapshot.h"
#include "Platform/Color.h"

class Project;
class TimelineHooks;

// The application-wide state hub. Model level: it knows panels only as QObject pointers that
// may be null, and reaches them through its signals and the hooks below, so it works (and is
// tested) without any widget.
class Global : public QObject {
  Q_OBJECT
 public:
  static Global& instance();

  enum LayerTypes { PIXEL, GROUP, THREE_D, TILEMAP, AUDIO };
  Q_ENUM(LayerTypes)
  enum GridTypes { CARTESIAN, ISOMETRIC, HEXAGONAL_POINTY_TOP, HEXAGONAL_FLAT_TOP };
  Q_ENUM(GridTypes)
  enum ColorFrom { THEME, CUSTOM };
  Q_ENUM(ColorFrom)
  enum ButtonSize { SMALL, BIG };
  Q_ENUM(ButtonSize)
  enum MeasurementMode { NONE, DISPLAY_RECT, MOVE };
  Q_ENUM(MeasurementMode)
  enum FileMenu { NEW, OPEN, OPEN_LAST_PROJECT, RECENT, SAVE, SAVE_AS, EXPORT, EXPORT_AS, QUIT };
  Q_ENUM(FileMenu)
  enum EditMenu {
    UNDO,
    REDO,
    UNDO_HISTORY,
    COPY,
    CUT,
    PASTE,
    PASTE_IN_PLACE,
    PASTE_FROM_CLIPBOARD,
    DELETE,
    NEW_BRUSH,
    PREFERENCES
  };
  Q_ENUM(EditMenu)
  enum ViewMenu {
    CENTER_CANVAS,
    TILE_MODE,
    TILE_MODE_OFFSETS,
    GREYSCALE_VIEW,
    MIRROR_VIEW,
    SHOW_GRID,
    SHOW_PIXEL_GRID,
    SHOW_PIXEL_INDICES,
    SHOW_RULERS,
    SHOW_GUIDES,
    SHOW_MOUSE_GUIDES,
    SHOW_REFERENCE_IMAGES,
    DISPLAY_LAYER_EFFECTS,
    SNAP_TO
  };
  Q_ENUM(ViewMenu)
  enum WindowMenu { WINDOW_OPACITY, PANELS, LAYOUTS, MOVABLE_PANELS, ZEN_MODE, FULLSCREEN_MODE };
  Q_ENUM(WindowMenu)
  enum ProjectMenu {
    PROJECT_PROPERTIES,
    COLOR_MODE,
    RESIZE_CANVAS,
    SCALE_IMAGE,
    CROP_TO_SELECTION,
    CROP_TO_CONTENT
  };
  Q_ENUM(ProjectMenu)
  enum SelectMenu { SELECT_ALL, CLEAR_SELECTION, INVERT, SELECT_CEL_AREA, WRAP_STROKES, MODIFY };
  Q_ENUM(SelectMenu)
  enum HelpMenu {
    VIEW_SPLASH_SCREEN,
    ONLINE_DOCS,
    ISSUE_TRACKER,
    RESTORE_BACKUP,
    OPEN_EDITOR_DATA_FOLDER,
    CHANGELOG,
    ABOUT_KAVLEN,
    SUPPORT_KAVLEN
  };
  Q_ENUM(HelpMenu)

  static inline const QStringList SUPPORTED_IMAGE_TYPES{"png", "bmp", "hdr",  "jpg", "jpeg",
                                                        "svg", "tga", "webp", "exr"};

  // --- Open projects ---
  QList<std::shared_ptr<Project>> projects;
  Project* current_project() const { return _current_project.get(); }
  std::shared_ptr<Project> current_project_shared() const { return _current_project; }
  // Stores the project and enables or disables the File menu's Save As / Export items.
  void set_current_project(const std::shared_ptr<Project>& project);
  int current_project_index() const { return _current_project_index; }
  // The switch: an index outside the list does nothing; the same index runs it again.
  void set_current_project_index(int index);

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
  QPointer<QObject> control;
  QPointer<QObject> tabs;
  QPointer<QObject> main_viewport;
  QPointer<QObject> canvas;
  QPointer<QObject> camera;
  QPointer<QObject> transparent_checker;
  QPointer<QObject> top_menu_container;
  QPointer<QObject> animation_timeline;
  QPointer<QObject> palette_panel;
  QPointer<QObject> brushes_popup;
  QPointer<QObject> patterns_popup;
  QPointer<QObject> export_dialog;
  QPointer<QObject> error_dialog;

  // --- Hooks the panels install; each is optional and the model works without it ---
  // The timeline's incremental updates after structural edits.
  TimelineHooks* timeline_hooks = nullptr;
  // The selection node's live transform of selected content.
  std::function<void()> selection_transform_confirm;
  std::function<void()> selection_transform_cancel;
  std::function<bool()> selection_is_transforming;
  // The tab bar: retitle tab i.
  std::function<void(int, const QString&)> set_tab_title;
  // The main window's title.
  std::function<void(const QString&)> set_window_title;
  // The browser page's unsaved-changes hook (browser build only).
  std::function<void(const QString&)> browser_eval;
  // The main window's redo flag.
  bool redone = false;

  // --- Preferences these Parts need (the full set comes with the preferences) ---
  int max_undo_steps = 0;
  bool dim_on_popup = true;
  bool show_notification_label = true;
  bool use_native_file_dialogs = false;
  QString author_display_name, author_real_name, author_contact, author_company;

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
  // The actions that change cel images: only these refresh cel textures after a step.
  static inline const QStringList UNDO_IMAGE_ACTIONS{"Draw",           "Draw Shape", "Select",
                                                     "Move Selection", "Scale",      "Center Frames",
                                                     "Merge Layer",    "Link Cel",   "Unlink Cel"};
  // The last do step and the last undo step of every action. Notifies at once and refreshes the
  // textures of an image action (one cel when both indices are given, else all); the redraw and
  // the change mark follow after the next drawn frame. Null project: the current one. The cel's
  // own texture is refreshed here; the canvas follows cel_texture_update_requested for its
  // composited layers only.
  void undo_or_redo(bool undo, int frame_index = -1, int layer_index = -1, Project* project = nullptr);
  // "Undo: %1" with the name of the action being undone.
  void general_undo(Project* project = nullptr);
  // "Redo: %1", only while a user redo runs (redone set).
  void general_redo(Project* project = nullptr);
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
  // The max_undo_steps preference: applies to every open project's history at once.
  void set_max_undo_steps(int steps);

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
  // Undo seams towards the canvas: its composited slice of a refreshed cel, the selection
  // overlay, the cameras' refit with the checker's layout (camera_zoom), the grids, and the
  // "CanvasPreviews" group.
  void cel_texture_update_requested(Project* project, int frame_index, int layer_index, bool undo);
  void selection_overlay_redraw_requested();
  void canvas_camera_zoom_requested();
  void grids_redraw_requested();
  void canvas_previews_redraw_requested();

 private:
  Global() = default;
  std::shared_ptr<Project> _current_project;
  int _current_project_index = 0;
  bool _file_menu_export_enabled = true;
};
