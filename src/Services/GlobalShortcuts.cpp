// The shortcut actions and groups of the program, handed to the shortcut manager.
#include <QCoreApplication>
#include <QDebug>
#include <QKeySequence>

#include "Platform/ShortcutManager.h"
#include "Services/Global.h"

namespace {

using Binding = ShortcutManager::Binding;

// Chooses the boolean that add_action receives as its fourth argument. Default and True both
// arrive there as true, False as false.
enum class Flag { Default, True, False };

// One group with its actions. The group text has to match a name in group_table letter for letter,
// because that text is the only link between the two tables. The action names are in turn the keys
// looked up in default_bindings.
struct GroupActions {
  const char* group;
  Flag flag;
  QStringList actions;
};

// In the order the groups list them; each action keeps its group's flag unless listed in
// `false_exceptions`.
const QVector<GroupActions>& action_table() {
  // Built on the first call and kept until exit, so the returned reference stays valid. A name
  // added here is registered without further work, but it has no default key until
  // default_bindings has a row under the same name.
  static const QVector<GroupActions> table{
      {"File menu",
       Flag::True,
       {"new_file", "open_file", "open_last_project", "save_file", "save_file_as", "export_file",
        "export_file_as", "quit"}},
      {"Edit menu",
       Flag::True,
       {"redo", "undo", "undo_history", "cut", "copy", "paste", "paste_in_place", "paste_from_clipboard",
        "delete", "new_brush", "preferences"}},
      {"Image menu",
       Flag::True,
       {"project_properties", "scale_image", "crop_to_selection", "crop_to_content", "resize_canvas"}},
      {"Effects menu",
       Flag::True,
       {"reapply_last_effect", "offset_image", "mirror_image", "rotate_image", "invert_colors",
        "desaturation", "outline", "drop_shadow", "adjust_hsv", "adjust_brightness_contrast", "color_curves",
        "gaussian_blur", "gradient", "gradient_map", "palettize", "pixelize", "posterize"}},
      {"View menu",
       Flag::True,
       {"center_canvas", "grayscale_view", "mirror_view", "show_grid", "show_pixel_grid",
        "show_pixel_indices", "show_guides", "show_rulers", "show_reference_images",
        "display_layer_effects"}},
      {"Window menu", Flag::True, {"moveable_panels", "zen_mode", "toggle_fullscreen"}},
      {"Select menu", Flag::True, {"clear_selection", "select_all", "invert_selection", "select_cel_area"}},
      {"Help menu",
       Flag::True,
       {"view_splash_screen", "open_docs", "issue_tracker", "open_editor_data_folder", "changelog",
        "about_kavlen"}},
      {"Canvas",
       Flag::Default,
       {"previous_project", "next_project", "zoom_in", "zoom_out", "rotate_left", "rotate_right",
        "camera_left", "camera_right", "camera_up", "camera_down", "pan", "activate_left_tool",
        "activate_right_tool"}},
      {"Cursor movement",
       Flag::Default,
       {"move_mouse_left", "move_mouse_right", "move_mouse_up", "move_mouse_down"}},
      {"Reference images",
       Flag::False,
       {"reference_rotate", "reference_scale", "reference_quick_menu", "cancel_reference_transform"}},
      {"Timeline",
       Flag::Default,
       {"rename_layer",
        "new_layer",
        "remove_layer",
        "move_layer_up",
        "move_layer_down",
        "clone_layer",
        "merge_down_layer",
        "add_frame",
        "remove_frame",
        "clone_cel",
        "clone_frame",
        "move_frame_left",
        "move_frame_right",
        "go_to_first_frame",
        "go_to_last_frame",
        "go_to_previous_frame",
        "go_to_previous_frame_with_same_tag",
        "go_to_next_frame",
        "go_to_next_frame_with_same_tag",
        "go_to_previous_layer",
        "go_to_next_layer",
        "play_backwards",
        "play_forward",
        "onion_skinning_toggle",
        "loop_toggle",
        "onion_skinning_settings",
        "layer_visibility",
        "layer_lock"}},
      {"Global tool options",
       Flag::Default,
       {"reset_colors_default", "switch_colors", "horizontal_mirror", "vertical_mirror", "diagonal_xy_mirror",
        "diagonal_x_minus_y_mirror", "pixel_perfect", "alpha_lock"}},
      {"Palettes", Flag::Default, {"new_palette", "edit_palette"}},
      {"Tools", Flag::False, {"change_layer_automatically"}},
      {"Tool modifiers",
       Flag::Default,
       {"brush_size_increment", "brush_size_decrement", "change_tool_mode", "swap_tools"}},
      {"Draw tools", Flag::False, {"draw_create_line", "draw_snap_angle", "draw_color_picker"}},
      {"Shape tools", Flag::False, {"shape_perfect", "shape_center", "shape_displace"}},
      {"Selection tools", Flag::False, {"selection_add", "selection_subtract", "selection_intersect"}},
      {"Transformation tools",
       Flag::False,
       {"transformation_confirm", "transformation_cancel", "transform_snap_axis", "transform_snap_grid",
        "transform_move_selection_only", "transform_copy_selection_content"}},
      {"Tileset panel",
       Flag::False,
       {"toggle_draw_tiles_mode", "tile_edit_mode_manual", "tile_edit_mode_auto", "tile_edit_mode_stack",
        "tile_rotate_left", "tile_rotate_right", "tile_flip_horizontal", "tile_flip_vertical"}},
  };
  return table;
}

// Name and parent are plain untranslated texts that double as identifiers. An empty parent stands
// for a group that hangs under no other.
struct GroupEntry {
  const char* name;
  const char* parent;
  bool canvas;  // the one group handed a false second flag
};

const QVector<GroupEntry>& group_table() {
  // Each parent stands before its children, as "Tools" before "Left" and "Right", so it has
  // already been added when a child names it; keep that order for new rows. QT_TRANSLATE_NOOP only
  // marks the text for the translation tools and leaves the literal as it is, which is why these
  // names still match the unmarked ones in action_table. "Menu", "Left" and "Right" have no
  // actions of their own there, and "Mouse drag" gets its actions from
  // _initialize_shortcut_registry.
  static const QVector<GroupEntry> table{
      {QT_TRANSLATE_NOOP("ShortcutManager", "Canvas"), "", true},
      {QT_TRANSLATE_NOOP("ShortcutManager", "Cursor movement"), "Canvas", false},
      {QT_TRANSLATE_NOOP("ShortcutManager", "Reference images"), "Canvas", false},
      {QT_TRANSLATE_NOOP("ShortcutManager", "Timeline"), "", false},
      {QT_TRANSLATE_NOOP("ShortcutManager", "Global tool options"), "", false},
      {QT_TRANSLATE_NOOP("ShortcutManager", "Palettes"), "", false},
      {QT_TRANSLATE_NOOP("ShortcutManager", "Tools"), "", false},
      {QT_TRANSLATE_NOOP("ShortcutManager", "Left"), "Tools", false},
      {QT_TRANSLATE_NOOP("ShortcutManager", "Right"), "Tools", false},
      {QT_TRANSLATE_NOOP("ShortcutManager", "Menu"), "", false},
      {QT_TRANSLATE_NOOP("ShortcutManager", "File menu"), "Menu", false},
      {QT_TRANSLATE_NOOP("ShortcutManager", "Edit menu"), "Menu", false},
      {QT_TRANSLATE_NOOP("ShortcutManager", "View menu"), "Menu", false},
      {QT_TRANSLATE_NOOP("ShortcutManager", "Select menu"), "Menu", false},
      {QT_TRANSLATE_NOOP("ShortcutManager", "Image menu"), "Menu", false},
      {QT_TRANSLATE_NOOP("ShortcutManager", "Effects menu"), "Menu", false},
      {QT_TRANSLATE_NOOP("ShortcutManager", "Window menu"), "Menu", false},
      {QT_TRANSLATE_NOOP("ShortcutManager", "Help menu"), "Menu", false},
      {QT_TRANSLATE_NOOP("ShortcutManager", "Tool modifiers"), "", false},
      {QT_TRANSLATE_NOOP("ShortcutManager", "Draw tools"), "Tool modifiers", false},
      {QT_TRANSLATE_NOOP("ShortcutManager", "Shape tools"), "Tool modifiers", false},
      {QT_TRANSLATE_NOOP("ShortcutManager", "Selection tools"), "Tool modifiers", false},
      {QT_TRANSLATE_NOOP("ShortcutManager", "Transformation tools"), "Tool modifiers", false},
      {QT_TRANSLATE_NOOP("ShortcutManager", "Tileset panel"), "", false},
      {QT_TRANSLATE_NOOP("ShortcutManager", "Mouse drag"), "", false},
  };
  return table;
}

// Wraps each sequence in a Binding of its own, keeping the order, so several sequences become
// alternatives and not one chord: the row for "redo" yields two bindings, Ctrl+Y and Ctrl+Shift+Z.
// Mouse buttons do not fit through here, so rows such as "pan" list their Binding values directly.
QList<Binding> keys(std::initializer_list<QKeySequence> sequences) {
  QList<Binding> out;
  for (const QKeySequence& s : sequences) out.append(Binding::from_key(s));
  return out;
}

// Default bindings, the program's input settings.
QList<Binding> default_bindings(const QString& action) {
  // The table is built on the first call, not during static initialisation, because standard keys
  // such as QKeySequence::New are resolved for the running platform at that moment. Give an action
  // one row with all its bindings; of two rows with the same name QHash would keep only the last.
  // One key may serve several actions: Shift belongs to "draw_create_line", "shape_perfect",
  // "selection_add" and "transform_snap_axis", all of them in groups marked Flag::False.
  static const QHash<QString, QList<Binding>> table{
      {"new_file", keys({QKeySequence::New})},
      {"open_file", keys({QKeySequence::Open})},
      {"save_file", keys({QKeySequence::Save})},
      {"save_file_as", keys({QKeySequence("Ctrl+Shift+S")})},
      {"export_file", keys({QKeySequence("Ctrl+E")})},
      {"export_file_as", keys({QKeySequence("Ctrl+Shift+E")})},
      {"quit", keys({QKeySequence("Ctrl+Q")})},
      {"undo", keys({QKeySequence("Ctrl+Z")})},
      {"redo", keys({QKeySequence("Ctrl+Y"), QKeySequence("Ctrl+Shift+Z")})},
      {"cut", keys({QKeySequence("Ctrl+X")})},
      {"copy", keys({QKeySequence("Ctrl+C")})},
      {"paste", keys({QKeySequence("Ctrl+V")})},
      {"paste_in_place", keys({QKeySequence("Ctrl+Shift+V")})},
      {"delete", keys({QKeySequence(Qt::Key_Delete)})},
      {"new_brush", keys({QKeySequence("Ctrl+B")})},
      {"scale_image", keys({QKeySequence("Ctrl+Alt+S")})},
      {"resize_canvas", keys({QKeySequence("Ctrl+Shift+R")})},
      {"mirror_image", keys({QKeySequence("Shift+M")})},
      {"invert_colors", keys({QKeySequence("Ctrl+Shift+I")})},
      {"center_canvas", keys({QKeySequence("Ctrl+Shift+C")})},
      {"show_grid", keys({QKeySequence("Ctrl+G")})},
      {"show_rulers", keys({QKeySequence("Ctrl+Shift+R")})},
      {"zen_mode", keys({QKeySequence("Ctrl+F5")})},
      {"toggle_fullscreen", keys({QKeySequence(Qt::Key_F11)})},
      {"clear_selection", keys({QKeySequence("Ctrl+D")})},
      {"select_all", keys({QKeySequence("Ctrl+A")})},
      {"invert_selection", keys({QKeySequence("Ctrl+I")})},
      {"open_docs", keys({QKeySequence(Qt::Key_F1)})},
      {"previous_project", keys({QKeySequence("Ctrl+Shift+Tab")})},
      {"next_project", keys({QKeySequence("Ctrl+Tab")})},
      {"zoom_in", keys({QKeySequence(Qt::Key_Plus), QKeySequence(Qt::Key_Equal)})},
      {"zoom_out", keys({QKeySequence(Qt::Key_Minus)})},
      {"camera_left", keys({QKeySequence(Qt::Key_Left)})},
      {"camera_right", keys({QKeySequence(Qt::Key_Right)})},
      {"camera_up", keys({QKeySequence(Qt::Key_Up)})},
      {"camera_down", keys({QKeySequence(Qt::Key_Down)})},
      {"pan", {Binding::from_mouse(Qt::MiddleButton), Binding::from_key(QKeySequence(Qt::Key_Space))}},
      {"activate_left_tool", {Binding::from_mouse(Qt::LeftButton)}},
      {"activate_right_tool", {Binding::from_mouse(Qt::RightButton)}},
      {"add_frame", keys({QKeySequence("Ctrl+Shift+N")})},
      {"go_to_first_frame", keys({QKeySequence("Ctrl+Home")})},
      {"go_to_last_frame", keys({QKeySequence("Ctrl+End")})},
      {"go_to_previous_frame", keys({QKeySequence("Ctrl+Left")})},
      {"go_to_next_frame", keys({QKeySequence("Ctrl+Right")})},
      {"go_to_previous_layer", keys({QKeySequence("Ctrl+Up")})},
      {"go_to_next_layer", keys({QKeySequence("Ctrl+Down")})},
      {"play_backwards", keys({QKeySequence(Qt::Key_F4)})},
      {"play_forward", keys({QKeySequence(Qt::Key_F5)})},
      {"switch_colors", keys({QKeySequence(Qt::Key_X)})},
      {"brush_size_increment", keys({QKeySequence(Qt::Key_BracketRight)})},
      {"brush_size_decrement", keys({QKeySequence(Qt::Key_BracketLeft)})},
      {"draw_create_line", keys({QKeySequence(Qt::Key_Shift)})},
      {"draw_snap_angle", keys({QKeySequence(Qt::Key_Control)})},
      {"draw_color_picker", keys({QKeySequence(Qt::Key_Alt)})},
      {"shape_perfect", keys({QKeySequence(Qt::Key_Shift)})},
      {"shape_center", keys({QKeySequence(Qt::Key_Control)})},
      {"shape_displace", keys({QKeySequence(Qt::Key_Alt)})},
      {"selection_add", keys({QKeySequence(Qt::Key_Shift)})},
      {"selection_subtract", keys({QKeySequence(Qt::Key_Control)})},
      {"transformation_confirm", keys({QKeySequence(Qt::Key_Return), QKeySequence(Qt::Key_Enter)})},
      {"transformation_cancel", keys({QKeySequence(Qt::Key_Escape)})},
      {"transform_snap_axis", keys({QKeySequence(Qt::Key_Shift)})},
      {"transform_snap_grid", keys({QKeySequence(Qt::Key_Control)})},
      {"transform_move_selection_only", keys({QKeySequence(Qt::Key_Alt)})},
      {"cancel_reference_transform", keys({QKeySequence(Qt::Key_Escape)})},
  };
  // An action without a row, such as "open_last_project", gets an empty list and is registered
  // unbound. A misspelt name ends the same way, with no warning.
  return table.value(action);
}

}  // namespace

// Fills the manager in a fixed order: groups, then the actions that name them, then the stored
// profiles on top of the defaults, and last the connections that save later changes. Loading the
// profiles any earlier would apply them before the actions they refer to exist.
void Global::_initialize_shortcut_registry() {
  // A manager that already exists is kept, so pointers held elsewhere remain good if this runs
  // again.
  if (!shortcuts) shortcuts = new ShortcutManager(this);

  for (const GroupEntry& g : group_table()) {
    // The second flag is false for "Canvas" only; the others keep the manager's default.
    if (g.canvas) {
      shortcuts->add_group(g.name, g.parent, false);
    } else {
      shortcuts->add_group(g.name, g.parent);
    }
  }
  // Walks the table row by row, so actions reach the manager in the order written there.
  for (const GroupActions& entry : action_table()) {
    for (const QString& action : entry.actions) {
      // Only this action brings its own display text; the others pass an empty string. The text is
      // marked for translation but handed over in English.
      const QString display = action == QLatin1String("draw_color_picker")
                                  ? QStringLiteral(QT_TRANSLATE_NOOP("ShortcutManager", "Quick color picker"))
                                  : QString();
      // The flag is copied for each action so that an exception touches that action alone. In
      // "Tool modifiers", which is Flag::Default, "brush_size_increment" is registered with true,
      // "change_tool_mode" with false, and "swap_tools" after it with true again.
      Flag flag = entry.flag;
      if (action == QLatin1String("change_tool_mode")) flag = Flag::False;
      // Default is settled here, before the comparison with Flag::True in the other branch, which
      // would turn it into false.
      if (flag == Flag::Default) {
        shortcuts->add_action(action, entry.group, display, true, default_bindings(action));
      } else {
        shortcuts->add_action(action, entry.group, display, flag == Flag::True, default_bindings(action));
      }
    }
  }
  // These actions are added one by one because they carry a direction and a factor in place of key
  // bindings. The group text must equal the "Mouse drag" row of group_table.
  const QString drag = QStringLiteral("Mouse drag");
  // Brush size takes the factor 1.0, while the four colour actions below take 0.001, a thousandth
  // of it. The point picks the axis: (1, 0) is horizontal, for brush size, saturation and alpha,
  // and (0, 1) is vertical, for hue and value.
  shortcuts->add_mouse_movement_action("mm_change_brush_size", drag,
                                       QT_TRANSLATE_NOOP("ShortcutManager", "Change brush size"),
                                       QPointF(1, 0), 1.0, false);
  shortcuts->add_mouse_movement_action("mm_color_change_hue", drag,
                                       QT_TRANSLATE_NOOP("ShortcutManager", "Color change hue"),
                                       QPointF(0, 1), 0.001, false);
  shortcuts->add_mouse_movement_action("mm_color_change_saturation", drag,
                                       QT_TRANSLATE_NOOP("ShortcutManager", "Color change saturation"),
                                       QPointF(1, 0), 0.001, false);
  shortcuts->add_mouse_movement_action("mm_color_change_value", drag,
                                       QT_TRANSLATE_NOOP("ShortcutManager", "Color change value"),
                                       QPointF(0, 1), 0.001, false);
  shortcuts->add_mouse_movement_action("mm_color_change_alpha", drag,
                                       QT_TRANSLATE_NOOP("ShortcutManager", "Color change alpha"),
                                       QPointF(1, 0), 0.001, false);
  // The interface's own direction actions, on the arrow keys (the live transform moves by them);
  // like the pointer buttons they belong to no group and are not offered for rebinding.
  const QList<std::pair<const char*, Qt::Key>> directions{{"ui_up", Qt::Key_Up},
                                                          {"ui_down", Qt::Key_Down},
                                                          {"ui_left", Qt::Key_Left},
                                                          {"ui_right", Qt::Key_Right}};
  // The arrow keys are bound a second time here: "camera_left" and its siblings in "Canvas" use
  // the same four keys but are registered with true, these with false. They skip action_table and
  // default_bindings, so a change to either table does not reach them.
  for (const auto& [name, key] : directions)
    shortcuts->add_action(name, QString(), QString(), false, keys({QKeySequence(key)}));
  // The four direction names must be spelt as in the list above, and a direction added there needs
  // its name here too. The pointer and modifier names are not registered by this function.
  shortcuts->set_ignored_actions({"left_mouse", "right_mouse", "middle_mouse", "shift", "ctrl", "ui_up",
                                  "ui_down", "ui_left", "ui_right"});

  // The user's profiles live in the cache; changes go back there at once.
  const QVariant stored = config_cache.get_value(QStringLiteral("shortcuts"), QStringLiteral("profiles"));
  // Only a QVariantMap is loaded. An invalid variant, meaning nothing is stored, passes in
  // silence, and any other type is reported; in both cases the bindings registered above stay in
  // force.
  if (stored.typeId() == QMetaType::QVariantMap) {
    shortcuts->load_profiles(stored.toMap());
  } else if (stored.isValid()) {
    qWarning().noquote() << "The stored shortcut profiles are not a record; the defaults are used.";
  }
  // Connecting after load_profiles means that, on the first run, signals sent during the load do
  // not write the profiles straight back to the cache. UniqueConnection keeps a repeated run from
  // adding a second connection, which would store each change twice.
  connect(shortcuts, &ShortcutManager::bindings_changed, this, &Global::store_shortcut_profiles,
          Qt::UniqueConnection);
  connect(shortcuts, &ShortcutManager::profile_changed, this, &Global::store_shortcut_profiles,
          Qt::UniqueConnection);
}

// Runs on both manager signals and replaces the stored value with the complete result of
// save_profiles, not just the binding that changed. Section and key must stay the same as in the
// read in _initialize_shortcut_registry, or saved profiles would not be found at the next start.
void Global::store_shortcut_profiles() {
  // Before the registry is set up there is nothing to save, and returning here leaves the profiles
  // already in the cache untouched.
  if (!shortcuts) return;
  config_cache.set_value(QStringLiteral("shortcuts"), QStringLiteral("profiles"), shortcuts->save_profiles());
}
