/*
 * Holds the current preference values as plain members. Their initializers are also the defaults:
 * the first hub's values are recorded before anything is applied and used for later resets. The
 * preference table turns each listed member's name into its key, so renaming one makes its stored
 * value unreachable. Limits are not enforced here but by set_preference(), and a direct assignment
 * goes round them.
 */
#pragma once

#include <QFont>
#include <QString>

#include "Platform/Color.h"
#include "Services/GlobalEnums.h"

// The preference values, named as their keys; Global carries them. Read them directly; assign
// through Global's setter where there is one, which applies the change (a plain member has no
// effect at once).
struct GlobalPreferenceValues : GlobalEnums {
  bool open_last_project = false;
  bool quit_confirmation = false;
  QString ffmpeg_path;
  bool smooth_zoom = true;
  bool integer_zoom = false;
  double shrink = 1.0;
  double auto_content_scale_factor = 1.0;
  // Counts into the hub's font list, where 0 is the default font and 1 the built-in interface
  // font; higher numbers go on to user and system fonts.
  int theme_font_index = 1;
  // Not stored under a key of its own: it follows theme_font_index and is set by set_theme_font().
  QFont theme_font;
  int font_size = 16;
  // 0 landscape, 1 portrait, 2 reverse landscape, 3 reverse portrait, 4 sensor landscape,
  // 5 sensor portrait, 6 follow the sensor.
  int screen_orientation = 6;
  bool dim_on_popup = true;
  bool show_notification_label = true;
  bool use_native_file_dialogs = false;
  bool collapse_main_menu = false;
  // Takes effect at the next start, like window_transparency and dummy_audio_driver; their setters
  // write the override file and send no signal.
  bool single_window_mode = true;
  // The icon colour in use, which set_icon_color_from() fills from the theme or from
  // custom_icon_color.
  Color modulate_icon_color = Color::from_rgba32(0xbebebeff);
  ColorFrom icon_color_from = THEME;
  // Kept even while the theme's colour is in use, ready for a switch to CUSTOM.
  Color custom_icon_color = Color::from_rgba32(0xbebebeff);
  Color modulate_clear_color = Color::from_rgba32(0xbebebeff);
  ColorFrom clear_color_from = THEME;
  bool global_palettes_readonly = true;
  ButtonSize tool_button_size = SMALL;
  bool reset_swap_on_shortcut_release = false;
  bool swap_color_on_tool_swap = false;
  bool single_tool_mode = false;  // true at construction when a touch screen is present
  bool share_options_between_tools = false;
  Color left_tool_color = Color::from_rgba32(0x0086cfff);
  Color right_tool_color = Color::from_rgba32(0xfd6d14ff);
  int default_width = 64;
  int default_height = 64;
  Color default_fill_color = Color::transparent();
  double snapping_distance = 32.0;
  // 1500 percent is a zoom of 15 times.
  double pixel_grid_show_at_zoom = 1500.0;  // percent
  Color pixel_grid_color = Color::from_rgba32(0x21212191);
  Color guide_color = Color::from_rgba32(0xa020f0ff);
  int checker_size = 10;
  Color checker_color_1{0.47f, 0.47f, 0.47f, 1.0f};
  Color checker_color_2{0.34f, 0.35f, 0.34f, 1.0f};
  bool checker_follow_movement = false;
  bool checker_follow_scale = false;
  double tilemode_opacity = 1.0;
  bool select_layer_on_button_click = false;
  Color onion_skinning_past_color{1, 0, 0, 1};
  Color onion_skinning_future_color{0, 0, 1, 1};
  bool layer_locking_undoable = true;
  bool layer_visibility_undoable = true;
  bool layer_blend_mode_undoable = true;
  bool layer_opacity_undoable = true;
  bool cel_opacity_undoable = true;
  bool selection_animated_borders = true;
  Color selection_border_color_1{1, 1, 1, 1};
  Color selection_border_color_2{0, 0, 0, 1};
  double transformation_preview_alpha = 0.5;
  bool pause_when_unfocused = true;
  int fps_limit = 0;
  int max_undo_steps = 0;
  bool update_continuously = false;
  bool window_transparency = false;
  bool dummy_audio_driver = false;
  // A count kept as a real number; the table refuses less than 1.
  double max_backed_sessions = 20.0;
  // The least the table accepts is 1/60, which is one second.
  double autosave_interval = 1.0;  // minutes
  bool enable_autosave = true;
  int tablet_driver = 0;
  QString author_display_name, author_real_name, author_contact, author_company;
  bool show_left_tool_icon = true;
  bool show_right_tool_icon = true;
  bool left_square_indicator_visible = true;
  bool right_square_indicator_visible = true;
  bool native_cursors = false;
  bool cross_cursor = true;
  // View menu members (section "view_menu").
  bool draw_grid = false;
  bool draw_pixel_grid = false;
  bool show_rulers = true;
  bool show_guides = true;
  bool show_mouse_guides = false;
  bool show_pixel_indices = false;
  bool show_reference_images = true;
  bool display_layer_effects = true;
  bool snap_to_rectangular_grid_boundary = false;
  bool snap_to_rectangular_grid_center = false;
  bool snap_to_guides = false;
  bool snap_to_perspective_guides = false;
};
