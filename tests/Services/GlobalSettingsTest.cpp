/*
 * Takes the Global hub through the stages of a run: reading config.ini, giving preferences their
 * defaults, writing override.cfg, building the shortcut registry, choosing locale and font, and
 * keeping the crash marker. The fixture points the user data folder at a temporary directory, so a
 * test writes its files there first and then calls the hub, which reads them. The hub is a single
 * instance shared by all tests, so whatever a test changes lasts until TearDown or the test itself
 * puts it back. Several tests imitate a new start by discarding a piece of the hub's state and
 * calling the same entry point again.
 */
#include <gtest/gtest.h>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFontDatabase>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include "Classes/Project.h"
#include "Platform/PoTranslator.h"
#include "Platform/ShortcutManager.h"
#include "Platform/VariantTypes.h"
#include "Services/Global.h"

namespace {

// Climbs two levels from the test data folder to the catalogues on disk. The locale test copies
// some of them so that it can delete one.
const QString kSourceCatalogues = QStringLiteral(KAVLEN_TEST_DATA_DIR "/../../assets/Translations");

// Creates the parent folders first, because QFile does not make them on open. The file is closed
// when f goes out of scope, so its bytes are on disk before the hub reads it. A failed open ends
// only this helper, not the calling test.
void write_file(const QString& path, const QByteArray& bytes) {
  QDir().mkpath(QFileInfo(path).absolutePath());
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
  f.write(bytes);
}

// A missing file and an empty one both give an empty array, so tests that care about the
// difference ask QFile::exists.
QByteArray read_file(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Keeps the two process-wide settings that decide where the hub looks, the environment variable
// and the catalogue folder, and puts them back after each test.
class GlobalSettingsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir.isValid());
    saved_env = qgetenv("KAVLEN_USER_DATA_DIR");
    saved_catalogues = InterfaceLocales::catalogue_folder();
    // Set before any test body runs, so that paths such as CONFIG_PATH resolve inside the
    // temporary directory. Nothing is loaded here: each test calls load_settings when its files
    // are in place.
    qputenv("KAVLEN_USER_DATA_DIR", dir.path().toUtf8());
  }
  void TearDown() override {
    // The variable and the catalogue folder go back first, because load_settings and set_locale
    // below read through them. In the reverse order the hub would be reloaded from this test's
    // temporary files.
    qputenv("KAVLEN_USER_DATA_DIR", saved_env);
    InterfaceLocales::set_catalogue_folder(saved_catalogues);
    g.load_settings();
    g.set_locale("en_US");
    // Grids made by a test would otherwise stay in the shared hub.
    g.grids.clear();
  }
  QString path(const QString& name) const { return dir.filePath(name); }

  Global& g = Global::instance();
  // Deleted with its contents when the fixture object is destroyed, which is after TearDown has
  // run.
  QTemporaryDir dir;
  QByteArray saved_env;
  QString saved_catalogues;
};

}  // namespace

TEST_F(GlobalSettingsTest, FixtureConfigGivesItsValuesAndWrongOnesKeepTheDefaults) {
  // Mixes good values with ones that must be turned away, such as a negative checker_size and a
  // string for quit_confirmation. The unknown key no_such_member must not stop the keys after it
  // from loading, and grids comes after the rejected values to show that they do not end the
  // reading either.
  write_file(path("config.ini"), R"([preferences]
locale="de_AT"
theme="res://dark.tres"
startup=false
no_such_member=3
open_last_project=true
ffmpeg_path="/opt/ffmpeg"
shrink=1.5
font_size=20
icon_color_from=1
left_tool_color=Color(1, 0, 0, 1)
default_width=128
max_undo_steps=50
fps_limit=30
snapping_distance=12
autosave_interval=0.0
checker_size=-4
tool_button_size=7
quit_confirmation="yes"
grids={0: {"grid_type": 0, "grid_size": Vector2i(8, 8)}, 1: {"grid_type": 1, "y_separated": true}, 2: {"grid_color": Color(1, 1, 1, 1)}}
[view_menu]
draw_grid=true
[FileDialog]
favourite_paths=["/home/a", "/srv"]
)");
  g.load_settings();
  g.apply_stored_preferences();

  // The stored de_AT is not kept as written: it is matched to the nearest offered locale, de_DE.
  EXPECT_EQ(g.current_locale(), "de_DE");
  EXPECT_TRUE(g.open_last_project);
  EXPECT_EQ(g.ffmpeg_path, "/opt/ffmpeg");
  EXPECT_DOUBLE_EQ(g.shrink, 1.5);
  EXPECT_EQ(g.font_size, 20);
  // The file holds the enum as a plain number, and 1 comes back as CUSTOM.
  EXPECT_EQ(g.icon_color_from, Global::CUSTOM);
  EXPECT_EQ(g.left_tool_color, Color(1, 0, 0, 1));
  EXPECT_EQ(g.default_width, 128);
  EXPECT_EQ(g.max_undo_steps, 50);
  EXPECT_EQ(g.fps_limit, 30);
  EXPECT_DOUBLE_EQ(g.snapping_distance, 12.0);  // an integer for a real is fine
  EXPECT_EQ(g.file_dialog_favourite_paths, QStringList({"/home/a", "/srv"}));
  // Wrong type or range: the default stays.
  EXPECT_DOUBLE_EQ(g.autosave_interval, 1.0);
  EXPECT_EQ(g.checker_size, 10);
  EXPECT_EQ(g.tool_button_size, Global::SMALL);
  EXPECT_FALSE(g.quit_confirmation);
  // The view menu is restored by the menu bar, not by the hub.
  EXPECT_FALSE(g.draw_grid);

  // Fatal, because the lines below index all three grids. In the second record, grid_type 1
  // becomes ISOMETRIC and the true y_separated key becomes an entry of special_flags. The third
  // record gives only a colour, so a record may leave out the type and the size.
  ASSERT_EQ(g.grids.size(), 3);
  EXPECT_EQ(g.grids[0]->grid_size(), QPoint(8, 8));
  EXPECT_EQ(g.grids[1]->grid_type(), Global::ISOMETRIC);
  EXPECT_EQ(g.grids[1]->special_flags(), QStringList({"y_separated"}));
  EXPECT_EQ(g.grids[2]->grid_color(), Color(1, 1, 1, 1));
}

TEST_F(GlobalSettingsTest, WithoutAFileEveryMemberHasItsDefault) {
  // Leave values behind as an earlier run would, then start again without a file.
  g.set_preference("fps_limit", qint64(12));
  g.set_preference("guide_color", QVariant::fromValue(Color(0, 1, 0, 1)));
  g.load_settings();

  // One preference and the default expected for it: integers and enums as qint64, reals as double,
  // colours wrapped in a QVariant.
  struct Case {
    const char* name;
    QVariant value;
  };
  // fps_limit and guide_color are the two that were changed above, to 12 and green. Finding 0 and
  // a020f0 here shows that load_settings resets members the file does not mention, instead of
  // leaving them alone.
  const Case cases[] = {
      {"open_last_project", false},
      {"quit_confirmation", false},
      {"ffmpeg_path", QString()},
      {"smooth_zoom", true},
      {"integer_zoom", false},
      {"shrink", 1.0},
      {"theme_font_index", qint64(1)},
      {"font_size", qint64(16)},
      {"screen_orientation", qint64(6)},
      {"dim_on_popup", true},
      {"show_notification_label", true},
      {"use_native_file_dialogs", false},
      {"collapse_main_menu", false},
      {"single_window_mode", true},
      {"icon_color_from", qint64(Global::THEME)},
      {"custom_icon_color", QVariant::fromValue(Color::from_rgba32(0xbebebeff))},
      {"modulate_clear_color", QVariant::fromValue(Color::from_rgba32(0xbebebeff))},
      {"clear_color_from", qint64(Global::THEME)},
      {"global_palettes_readonly", true},
      {"tool_button_size", qint64(Global::SMALL)},
      {"share_options_between_tools", false},
      {"left_tool_color", QVariant::fromValue(*Color::from_html("0086cf"))},
      {"right_tool_color", QVariant::fromValue(*Color::from_html("fd6d14"))},
      {"default_width", qint64(64)},
      {"default_height", qint64(64)},
      {"default_fill_color", QVariant::fromValue(Color(0, 0, 0, 0))},
      {"snapping_distance", 32.0},
      {"pixel_grid_show_at_zoom", 1500.0},
      {"pixel_grid_color", QVariant::fromValue(*Color::from_html("21212191"))},
      {"guide_color", QVariant::fromValue(*Color::from_html("a020f0"))},
      {"checker_size", qint64(10)},
      {"checker_color_1", QVariant::fromValue(Color(0.47f, 0.47f, 0.47f, 1))},
      {"checker_color_2", QVariant::fromValue(Color(0.34f, 0.35f, 0.34f, 1))},
      {"tilemode_opacity", 1.0},
      {"onion_skinning_past_color", QVariant::fromValue(Color(1, 0, 0, 1))},
      {"onion_skinning_future_color", QVariant::fromValue(Color(0, 0, 1, 1))},
      {"layer_blend_mode_undoable", true},
      {"selection_border_color_1", QVariant::fromValue(Color(1, 1, 1, 1))},
      {"selection_border_color_2", QVariant::fromValue(Color(0, 0, 0, 1))},
      {"transformation_preview_alpha", 0.5},
      {"pause_when_unfocused", true},
      {"fps_limit", qint64(0)},
      {"max_undo_steps", qint64(0)},
      {"update_continuously", false},
      {"window_transparency", false},
      {"dummy_audio_driver", false},
      {"max_backed_sessions", 20.0},
      {"autosave_interval", 1.0},
      {"enable_autosave", true},
      {"tablet_driver", qint64(0)},
      {"author_company", QString()},
      {"native_cursors", false},
      {"cross_cursor", true},
      {"show_rulers", true},
      {"show_guides", true},
      {"show_mouse_guides", false},
      {"show_pixel_indices", false},
      {"show_reference_images", true},
      {"display_layer_effects", true},
      {"snap_to_perspective_guides", false},
  };
  for (const Case& c : cases) {
    // An unregistered name ends the test under its own name, while a wrong value only fails its
    // row and lets the loop go on.
    ASSERT_TRUE(Global::has_preference(c.name)) << c.name;
    EXPECT_EQ(g.get_preference(c.name), c.value) << c.name;
  }
  // Loading defaults must leave no trace: they are not copied into the cache, and override.cfg is
  // not created.
  EXPECT_TRUE(g.config_cache.get_sections().isEmpty());
  EXPECT_FALSE(QFile::exists(path("override.cfg")));
  // No particular locale is expected without a stored one, only that some locale is in force.
  EXPECT_EQ(g.current_locale().isEmpty(), false);
}

TEST_F(GlobalSettingsTest, RestartOnlySettingsRewriteTheOverrideFile) {
  g.load_settings();
  // Changing one setting writes both window lines, so the transparency value appears although
  // nobody set it.
  g.set_single_window_mode(false);
  EXPECT_EQ(
      read_file(path("override.cfg")),
      "[display]\n\nwindow/subwindows/embed_subwindows=false\nwindow/per_pixel_transparency/allowed=false\n");
  // The audio section exists only while the dummy driver is on.
  g.set_dummy_audio_driver(true);
  EXPECT_EQ(
      read_file(path("override.cfg")),
      "[display]\n\nwindow/subwindows/embed_subwindows=false\nwindow/per_pixel_transparency/allowed=false\n"
      "[audio]\n\ndriver/driver=\"Dummy\"\n");
  g.set_window_transparency(true);
  // Each setter rewrites the whole file from the current values, so turning the driver off removes
  // the audio section instead of leaving a stale line.
  g.set_dummy_audio_driver(false);
  EXPECT_EQ(
      read_file(path("override.cfg")),
      "[display]\n\nwindow/subwindows/embed_subwindows=false\nwindow/per_pixel_transparency/allowed=true\n");

  // The next start reads back what is in force, and writes nothing while it matches.
  g.set_dummy_audio_driver(true);
  // All three settings now differ from their defaults: single window is off, transparency and the
  // dummy driver are on. The checks after the reload therefore cannot pass on defaults alone.
  const QByteArray written = read_file(path("override.cfg"));
  g.load_settings();
  EXPECT_FALSE(g.single_window_mode);
  EXPECT_TRUE(g.window_transparency);
  EXPECT_TRUE(g.dummy_audio_driver);
  EXPECT_EQ(read_file(path("override.cfg")), written);
}

TEST_F(GlobalSettingsTest, DataDirectories) {
  // Holds an empty element between the two colons and a trailing slash. The empty one yields the
  // bare relative entry "kavlen", and the slash must not be doubled in "/usr/share/kavlen".
  const QByteArray xdg = "/opt/share::/usr/share/";
  EXPECT_EQ(
      Global::build_data_directories("/h/kavlen", "/app", "Linux", &xdg),
      QStringList({"/h/kavlen", "/app/kavlen_data", "/opt/share/kavlen", "kavlen", "/usr/share/kavlen"}));
  // A null pointer stands for an unset variable and brings in the two customary share folders,
  // /usr/local/share first.
  EXPECT_EQ(Global::build_data_directories("/h/kavlen", "/app", "FreeBSD", nullptr),
            QStringList({"/h/kavlen", "/app/kavlen_data", "/usr/local/share/kavlen", "/usr/share/kavlen"}));
  // The variable is passed for macOS and Windows too, to show that it is ignored there.
  EXPECT_EQ(Global::build_data_directories("/h", "/app", "macOS", &xdg),
            QStringList({"/h", "/app/../Resources/kavlen_data", "/app/kavlen_data"}));
  EXPECT_EQ(Global::build_data_directories("/h", "/app", "Windows", &xdg),
            QStringList({"/h", "/app/kavlen_data"}));

  g.load_settings();
  EXPECT_EQ(g.home_data_directory, dir.path());
  // The user's own folder comes first in the list, ahead of the program's and the system's
  // folders.
  EXPECT_EQ(g.data_directories.first(), dir.path());
  EXPECT_EQ(Global::CONFIG_PATH(), path("config.ini"));
  EXPECT_EQ(Global::RUNNING_FILE_PATH(), path(".running"));
}

TEST_F(GlobalSettingsTest, UpdateGridsAndGridSignals) {
  g.grids.clear();
  VariantDictionary data;
  // Key i gets the size (i + 1, i + 1), so the order shows in the result: made in stored order,
  // the first grid would be 3 x 3 from key 2 instead of 1 x 1 from key 0.
  for (int i : {2, 0, 1}) {  // stored out of order: made in key order
    QVariantMap record{{"grid_size", QPoint(i + 1, i + 1)}};
    if (i == 1) record.insert("y_separated", true);
    data.insert(qint64(i), record);
  }
  QSignalSpy spy(&g, &Global::grids_changed);
  g.update_grids(QVariant::fromValue(data));
  ASSERT_EQ(g.grids.size(), 3);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(g.grids[i]->grid_size(), QPoint(i + 1, i + 1));
  EXPECT_TRUE(g.grids[1]->special_flags().contains("y_separated"));
  // At least one signal is required, not an exact count, because update_grids may announce more
  // than once while it builds the list.
  EXPECT_GE(spy.count(), 1);
  // Emptied so that the next count covers the single setter call alone.
  spy.clear();
  // A grid made by update_grids must be wired to the hub: changing the grid itself makes the hub
  // emit its own signal, once.
  g.grids[0]->set_grid_offset(QPoint(1, 1));
  EXPECT_EQ(spy.count(), 1);
}

TEST_F(GlobalSettingsTest, MadeReadyWithoutAFile) {
  // The copies keep the open projects alive while the list is empty, and allow them to be put back
  // at the end.
  const auto saved_projects = g.projects;
  const auto saved_current = g.current_project_shared();
  // Emptied so that the one project counted below is known to come from ready().
  g.projects.clear();
  g.load_settings();
  g.ready();
  ASSERT_EQ(g.projects.size(), 1);
  Project* p = g.projects[0].get();
  // Size and fill are the defaults of default_width, default_height and default_fill_color, since
  // there is no file to change them.
  EXPECT_EQ(p->size(), QSize(64, 64));
  EXPECT_EQ(p->name(), "untitled");
  EXPECT_EQ(p->fill_color, Color(0, 0, 0, 0));
  EXPECT_EQ(g.current_project(), p);
  // A start with no stored grids still has one grid, of 2 x 2.
  ASSERT_EQ(g.grids.size(), 1);
  EXPECT_EQ(g.grids[0]->grid_size(), QPoint(2, 2));
  ASSERT_NE(g.shortcuts, nullptr);

  // Assigning max_undo_steps limits every open history at once.
  g.set_max_undo_steps(3);
  EXPECT_EQ(p->undo_redo->get_max_steps(), 3);
  // Back to the default of 0, as the hub outlives this test.
  g.set_max_undo_steps(0);

  // The list returns before the current project is set, so that the project is already among the
  // open ones.
  g.projects = saved_projects;
  g.set_current_project(saved_current);
}

TEST_F(GlobalSettingsTest, SettersApplyOnChangeOrAlways) {
  g.load_settings();
  // What each listener is told, in order.
  QSignalSpy zoom(&g, &Global::integer_zoom_changed);
  QSignalSpy rulers(&g, &Global::rulers_visibility_changed);
  QSignalSpy tint(&g, &Global::icon_tint_changed);
  // Collects the first argument of each emission in order, so one comparison checks both how often
  // a signal came and what it carried.
  auto told = [](const QSignalSpy& spy) {
    QVariantList values;
    for (const QVariantList& args : spy) values << args[0];
    return values;
  };
  g.set_integer_zoom(false);  // unchanged: nothing
  g.set_integer_zoom(true);
  g.set_integer_zoom(true);
  g.set_show_rulers(true);  // always
  g.set_show_rulers(true);
  g.set_show_rulers(false);
  // Three zoom calls give one emission, because only the step from false to true changes the
  // value. Three ruler calls give three, repeats included.
  EXPECT_EQ(told(zoom), QVariantList{true});
  EXPECT_EQ(told(rulers), (QVariantList{true, true, false}));
  EXPECT_TRUE(g.integer_zoom);
  EXPECT_FALSE(g.show_rulers);

  const Color before = g.modulate_icon_color;
  g.set_custom_icon_color(Color(1, 0, 0, 1));  // not in use yet: the icons keep their tint
  EXPECT_EQ(g.modulate_icon_color, before);
  // Now the red stored two steps earlier takes effect, without being set again.
  g.set_icon_color_from(Global::CUSTOM);
  // The hook must be in place before THEME is chosen, since that call asks it for the colour.
  g.theme_icon_color = [] { return Color(0, 1, 0, 1); };
  g.set_icon_color_from(Global::THEME);
  EXPECT_EQ(g.modulate_icon_color, Color(0, 1, 0, 1));
  QList<Color> tints;
  for (const QVariant& v : told(tint)) tints << v.value<Color>();
  // Two emissions for three setter calls: storing the custom colour while the theme was in charge
  // told nobody.
  EXPECT_EQ(tints, (QList<Color>{Color(1, 0, 0, 1), Color(0, 1, 0, 1)}));
  // Removed because the hook belongs to the shared hub and would keep giving green to later tests.
  g.theme_icon_color = nullptr;
}

TEST_F(GlobalSettingsTest, ShortcutRegistryHoldsEveryActionInOrder) {
  g.load_settings();
  // An earlier test may have left a registry with changed bindings. It is deleted and the pointer
  // cleared, so that the next call builds a new one.
  delete g.shortcuts;
  g.shortcuts = nullptr;
  g._initialize_shortcut_registry();
  ShortcutManager& m = *g.shortcuts;

  // The table's 156 and the four interface directions.
  EXPECT_EQ(m.get_actions().size(), 160);
  // Compared as an ordered list, so a group that moves fails here just like one that is missing.
  EXPECT_EQ(m.get_groups(), QStringList({"Canvas",
                                         "Cursor movement",
                                         "Reference images",
                                         "Timeline",
                                         "Global tool options",
                                         "Palettes",
                                         "Tools",
                                         "Left",
                                         "Right",
                                         "Menu",
                                         "File menu",
                                         "Edit menu",
                                         "View menu",
                                         "Select menu",
                                         "Image menu",
                                         "Effects menu",
                                         "Window menu",
                                         "Help menu",
                                         "Tool modifiers",
                                         "Draw tools",
                                         "Shape tools",
                                         "Selection tools",
                                         "Transformation tools",
                                         "Tileset panel",
                                         "Mouse drag"}));
  // Groups nest through their parent's name: "Cursor movement" sits under "Canvas", and the menu
  // groups under "Menu".
  EXPECT_EQ(m.get_group_entry("Cursor movement")->parent, "Canvas");
  EXPECT_EQ(m.get_group_entry("Help menu")->parent, "Menu");
  EXPECT_FALSE(m.get_group_entry("Canvas")->folded);
  EXPECT_TRUE(m.get_group_entry("Timeline")->folded);
  // A group may exist without any action of its own.
  EXPECT_TRUE(m.get_actions_in_group("Left").isEmpty());
  EXPECT_EQ(m.get_actions_in_group("File menu"),
            QStringList({"new_file", "open_file", "open_last_project", "save_file", "save_file_as",
                         "export_file", "export_file_as", "quit"}));
  EXPECT_EQ(m.get_actions_in_group("Help menu").last(), "about_kavlen");
  EXPECT_EQ(m.get_actions_in_group("Timeline").size(), 28);
  // With 28 actions in the group, mid(26) leaves the last two, so this pins the end of the order.
  EXPECT_EQ(m.get_actions_in_group("Timeline").mid(26), QStringList({"layer_visibility", "layer_lock"}));
  EXPECT_EQ(m.get_actions_in_group("Effects menu").size(), 17);

  struct FlagCase {
    const char* action;
    bool global;
  };
  // Samples both values of the flag across menu, canvas, tool and mouse drag actions.
  const FlagCase flags[] = {{"quit", true},
                            {"zoom_in", true},
                            {"reference_rotate", false},
                            {"change_tool_mode", false},
                            {"swap_tools", true},
                            {"draw_create_line", false},
                            {"tile_flip_vertical", false},
                            {"mm_color_change_hue", false},
                            {"change_layer_automatically", false}};
  for (const FlagCase& f : flags) EXPECT_EQ(m.get_action_entry(f.action)->global, f.global) << f.action;

  EXPECT_EQ(m.get_action_entry("draw_color_picker")->display_name, "Quick color picker");
  // An action registered without a display name keeps it empty; the action's own name is not
  // filled in.
  EXPECT_TRUE(m.get_action_entry("draw_create_line")->display_name.isEmpty());
  struct Drag {
    const char* action;
    QPointF dir;
  };
  // Hue and value follow vertical mouse movement, (0, 1), while saturation and alpha follow
  // horizontal movement, (1, 0). All four share one sensitivity.
  for (const Drag& d : {Drag{"mm_color_change_hue", {0, 1}}, Drag{"mm_color_change_saturation", {1, 0}},
                        Drag{"mm_color_change_value", {0, 1}}, Drag{"mm_color_change_alpha", {1, 0}}}) {
    const MouseMovementAction* a = m.get_mouse_movement_action(d.action);
    ASSERT_NE(a, nullptr) << d.action;
    EXPECT_EQ(a->mouse_dir, d.dir) << d.action;
    EXPECT_DOUBLE_EQ(a->sensitivity, 0.001) << d.action;
  }
  EXPECT_TRUE(m.is_action_ignored("ctrl"));
  EXPECT_FALSE(m.get_shortcut_text("undo").isEmpty());
  // The interface directions are ignored actions, yet each still carries exactly one binding, its
  // arrow key.
  const std::pair<const char*, Qt::Key> directions[] = {{"ui_up", Qt::Key_Up},
                                                        {"ui_down", Qt::Key_Down},
                                                        {"ui_left", Qt::Key_Left},
                                                        {"ui_right", Qt::Key_Right}};
  for (const auto& [name, key] : directions) {
    EXPECT_TRUE(m.is_action_ignored(name)) << name;
    EXPECT_EQ(m.get_bindings(name), QList<ShortcutManager::Binding>{ShortcutManager::Binding::from_key(key)})
        << name;
  }
}

TEST_F(GlobalSettingsTest, ShortcutProfileSurvivesTheConfigurationFile) {
  g.load_settings();
  delete g.shortcuts;
  g.shortcuts = nullptr;
  g._initialize_shortcut_registry();
  // The profile is added and selected before the binding changes, so that the change is recorded
  // under "Mine".
  ASSERT_TRUE(g.shortcuts->add_profile("Mine"));
  ASSERT_TRUE(g.shortcuts->select_profile("Mine"));
  const QList<ShortcutManager::Binding> custom{
      ShortcutManager::Binding::from_key(QKeySequence("Ctrl+Alt+U"))};
  ASSERT_TRUE(g.shortcuts->set_bindings("undo", custom));
  ASSERT_TRUE(g.save_config());

  // Imitates a second start. The old registry is thrown away, so the profile and its binding can
  // only come back from the saved file.
  g.load_settings();
  delete g.shortcuts;
  g.shortcuts = nullptr;
  g._initialize_shortcut_registry();
  EXPECT_EQ(g.shortcuts->get_selected_profile(), "Mine");
  EXPECT_EQ(g.shortcuts->get_bindings("undo"), custom);
  // Only the changed action differs; one that was left alone still has its defaults after the
  // reload.
  EXPECT_EQ(g.shortcuts->get_bindings("redo"), g.shortcuts->get_action_entry("redo")->defaults);
}

TEST_F(GlobalSettingsTest, LocaleMatchingAndCatalogues) {
  g.load_settings();
  EXPECT_EQ(g.loaded_locales.size(), 26);
  EXPECT_TRUE(std::is_sorted(g.loaded_locales.begin(), g.loaded_locales.end()));
  // An unknown region falls to the same language, a bare language to a region that is offered, and
  // an unknown language to en_US.
  EXPECT_EQ(g.find_nearest_locale("de_AT"), "de_DE");
  EXPECT_EQ(g.find_nearest_locale("pt"), "pt_BR");
  EXPECT_EQ(g.find_nearest_locale("xx_YY"), "en_US");

  // A copy of the catalogues, so one can go missing.
  QDir().mkpath(path("tr"));
  // Only these three are copied, which leaves every other offered locale without a file in this
  // folder.
  for (const char* code : {"de_DE", "fr_FR", "en_US"}) {
    ASSERT_TRUE(QFile::copy(kSourceCatalogues + "/" + code + ".po", path(QString("tr/%1.po").arg(code))));
  }
  InterfaceLocales::set_catalogue_folder(path("tr"));
  ASSERT_TRUE(g.set_locale("de_AT"));
  EXPECT_EQ(g.current_locale(), "de_DE");
  EXPECT_EQ(QCoreApplication::translate("Global", "untitled"), QString::fromUtf8("unbenannt"));
  // Untranslated entries fall back to English.
  EXPECT_EQ(QCoreApplication::translate("Global", "No such text"), "No such text");

  // Moves away from German and on to English, so that the later return to de_DE is a real switch.
  ASSERT_TRUE(g.set_locale("fr_FR"));
  ASSERT_TRUE(g.set_locale("en_US"));
  EXPECT_EQ(QCoreApplication::translate("Global", "untitled"), "untitled");
  // Used before in this run: not read again.
  ASSERT_TRUE(QFile::remove(path("tr/de_DE.po")));
  // Succeeds although the file has just been deleted, because the German catalogue loaded above is
  // still held in memory.
  EXPECT_TRUE(g.set_locale("de_DE"));
  EXPECT_EQ(QCoreApplication::translate("Global", "untitled"), QString::fromUtf8("unbenannt"));
  // A catalogue that does not load leaves the language as it was.
  EXPECT_FALSE(g.is_locale_loaded("it_IT"));
  // it_IT was not copied, so its load fails. The code must not count as loaded afterwards either,
  // or a later call could take it for a catalogue already in memory.
  EXPECT_FALSE(g.set_locale("it_IT"));
  EXPECT_EQ(g.current_locale(), "de_DE");
  EXPECT_FALSE(g.is_locale_loaded("it_IT"));
}

TEST_F(GlobalSettingsTest, FontsAndTheInterfaceFontChoice) {
  ASSERT_GE(g.loaded_fonts.size(), 2);
  EXPECT_EQ(g.loaded_fonts[1].family(), "Roboto");
  const qsizetype builtin = 2;
  // Drops fonts that earlier loading may have added, so that user fonts start at index 2.
  g.loaded_fonts.resize(builtin);

  const QString serif = "/usr/share/fonts/truetype/dejavu/DejaVuSerif.ttf";
  const QString mono = "/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf";
  // The test needs real font files from the system. A skip here leaves the hub with its built-in
  // fonts only.
  if (!QFile::exists(serif) || !QFile::exists(mono)) GTEST_SKIP() << "DejaVu fonts are not installed";
  QDir().mkpath(path("fonts"));
  ASSERT_TRUE(QFile::copy(serif, path("fonts/a_serif.ttf")));
  ASSERT_TRUE(QFile::copy(mono, path("fonts/b_mono.ttf")));
  // Must be passed over without adding an entry: three files in the folder, but only two more
  // fonts.
  write_file(path("fonts/c_not_a_font.ttf"), "not a font");
  g.load_user_fonts();
  // The prefixes a_ and b_ fix the order, so the serif font lands at index 2 and the mono font at
  // 3.
  ASSERT_EQ(g.loaded_fonts.size(), builtin + 2);
  EXPECT_EQ(g.loaded_fonts[2].family(), "DejaVu Serif");
  EXPECT_EQ(g.loaded_fonts[3].family(), "DejaVu Sans Mono");

  const QStringList names = g.get_available_font_names();
  // The system can offer the same family as a loaded font, and the name must still be listed once,
  // at the loaded font's index. That shared numbering lets one index serve both lists.
  EXPECT_EQ(names.count("DejaVu Serif"), 1);
  EXPECT_EQ(names.indexOf("DejaVu Serif"), 2);
  EXPECT_EQ(names.count("Roboto"), 1);

  g.set_theme_font_index(2);
  EXPECT_EQ(g.theme_font.family(), "DejaVu Serif");
  // An index past the end of the names falls back to Roboto, the built-in font at index 1.
  g.set_theme_font_index(int(names.size()) + 5);
  EXPECT_EQ(g.theme_font.family(), "Roboto");
  // Index 4 is the first name beyond the four loaded fonts. It exists only if the system adds
  // families of its own, and the font is then found by that name.
  if (names.size() > builtin + 2) {
    g.set_theme_font_index(int(builtin + 2));
    EXPECT_EQ(g.theme_font.family(), names[builtin + 2]);
  }
  EXPECT_EQ(g.find_font_from_name("DejaVu Sans Mono").family(), "DejaVu Sans Mono");
  // An unknown family gives the first loaded font, not a substitute picked by Qt.
  EXPECT_EQ(g.find_font_from_name("No Such Family 123"), g.loaded_fonts[0]);
  // The fonts loaded by this test are dropped, and index 1 is the default choice.
  g.loaded_fonts.resize(builtin);
  g.set_theme_font_index(1);
}

TEST_F(GlobalSettingsTest, CrashMarker) {
  const QString marker = path(".running");
  const qint64 now = QDateTime::currentSecsSinceEpoch();
  struct Case {
    const char* what;
    QByteArray content;
    bool crashed;
  };
  // A marker means a crash unless it holds a recent whole number of seconds. The current time is
  // accepted, 60 seconds ago is too old, and the current time written with ".0" is refused like
  // any other text.
  const Case cases[] = {
      {"fresh", QByteArray::number(now) + "\n", false},
      {"stale", QByteArray::number(now - 60) + "\n", true},
      {"garbage", "not a time\n", true},
      {"real", QByteArray::number(now) + ".0\n", true},
      {"empty", "", true},
  };
  // Each case is the first call of a new run.
  g.forget_session_crash_answer();
  EXPECT_FALSE(g.session_crashed_last_time()) << "no marker";
  for (const Case& c : cases) {
    // The order matters: the answer is kept until it is forgotten, and the call that works it out
    // also rewrites the marker. Each case therefore writes its content, drops the old answer and
    // only then asks.
    write_file(marker, c.content);
    g.forget_session_crash_answer();
    EXPECT_EQ(g.session_crashed_last_time(), c.crashed) << c.what;
  }
  // Six first calls have been made by now, one without a marker and five from the table, and they
  // must share one timer.
  EXPECT_EQ(g.findChildren<QTimer*>("SessionPingTimer").size(), 1);

  // The heartbeat rewrites the marker with the current time.
  QTimer* timer = g.findChild<QTimer*>("SessionPingTimer");
  ASSERT_NE(timer, nullptr);
  // This text converts to 0, so the wait below can end only when the timer has written a real
  // time.
  write_file(marker, "stale\n");
  timer->setInterval(1);
  // qWaitFor runs the event loop, without which the timer could not fire, and gives up after five
  // seconds.
  EXPECT_TRUE(QTest::qWaitFor([&] { return read_file(marker).trimmed().toLongLong() >= now; }, 5000));
  // The timer stays with the hub after this test, so it gets its normal period back, converted
  // from seconds to milliseconds.
  timer->setInterval(Global::SESSION_PING_PERIOD_SEC * 1000);
  g.forget_session_crash_answer();
  EXPECT_FALSE(g.session_crashed_last_time());

  // A normal exit deletes it.
  emit g.kavlen_about_to_close();
  EXPECT_FALSE(QFile::exists(marker));
  // With the marker gone, the next start has nothing to report.
  g.forget_session_crash_answer();
  EXPECT_FALSE(g.session_crashed_last_time());

  // The hub's listeners dropped after the first start: the next start still deletes it at exit.
  g.disconnect();
  // Calling disconnect() without arguments cuts everything connected to the hub's signals,
  // including whatever deleted the marker at exit. The next first call has to connect it again,
  // even though the timer already exists.
  g.forget_session_crash_answer();
  EXPECT_FALSE(g.session_crashed_last_time());
  write_file(marker, QByteArray::number(now) + "\n");
  emit g.kavlen_about_to_close();
  EXPECT_FALSE(QFile::exists(marker));
}

// The first call of a run writes the marker at once and keeps its answer: a program that dies
// in its first seconds (an extension hanging while it loads) still leaves a marker behind.
TEST_F(GlobalSettingsTest, CrashMarkerIsWrittenAtTheFirstCallAndTheAnswerKept) {
  const QString marker = path(".running");
  const qint64 now = QDateTime::currentSecsSinceEpoch();
  // Covers a start without a marker and one with a marker ten minutes old.
  for (const bool crashed : {false, true}) {
    if (crashed) {
      write_file(marker, QByteArray::number(now - 600) + "\n");
    } else {
      QFile::remove(marker);
    }
    g.forget_session_crash_answer();
    // This call replaces the old marker with a current one. If the answer were worked out again at
    // the second call below, the fresh marker would turn true into false.
    EXPECT_EQ(g.session_crashed_last_time(), crashed);
    ASSERT_TRUE(QFile::exists(marker)) << crashed;
    // In the crashed case the file held a time 600 seconds before now, so this also proves that it
    // was rewritten.
    EXPECT_GE(read_file(marker).trimmed().toLongLong(), now) << crashed;
    // Later callers of the same run (the restore offer) get the same answer.
    EXPECT_EQ(g.session_crashed_last_time(), crashed);
  }
  // Removes the marker and drops the kept answer, so that a later test begins like a new run.
  emit g.kavlen_about_to_close();
  g.forget_session_crash_answer();
}
