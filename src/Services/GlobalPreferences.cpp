// The preference members of Global: the table of names, checks and setters.
#include <QDebug>
#include <QGuiApplication>
#include <QVector2D>
#include <cmath>
#include <limits>
#include <type_traits>

#include "Classes/Project.h"
#include "Platform/UndoRedo.h"
#include "Services/Global.h"

namespace {

// Chooses the check made in checked(). Enumerations have no kind of their own: they use Int, with
// their first and last enumerator as bounds.
enum class Kind { Bool, Int, Real, String, ColorValue };

// One row of the table: how a member is named, checked, read and written. The accessors are plain
// function pointers, so the lambdas that fill them may capture nothing and are handed the hub as
// an argument.
struct Preference {
  const char* name;
  Kind kind;
  // The bounds are inclusive and read only for Int and Real; rows of other kinds put 0 in both. A
  // double holds every int exactly, so the largest int works as a bound.
  double min;
  double max;
  QVariant (*get)(const Global&);
  // Through the setter, when the member has one.
  void (*set)(Global&, const QVariant&);
  // Straight into the member, with no effect (restoring the defaults).
  void (*assign)(Global&, const QVariant&);
};

// Integers and enumerations both leave as qint64, so callers and the configuration see one integer
// type whatever the member is. Other types are wrapped as they are.
template <class T>
QVariant to_variant(const T& v) {
  if constexpr (std::is_enum_v<T>) {
    return qint64(v);
  } else if constexpr (std::is_same_v<T, int>) {
    return qint64(v);
  } else {
    return QVariant::fromValue(v);
  }
}

// The reverse of to_variant(), with no checks of its own. It expects a value that has passed
// checked() or a recorded default. Narrowing to int loses nothing then, because the bounds of
// every Int row lie within int.
template <class T>
T from_variant(const QVariant& v) {
  if constexpr (std::is_enum_v<T>) {
    return static_cast<T>(v.toLongLong());
  } else if constexpr (std::is_same_v<T, int>) {
    return int(v.toLongLong());
  } else if constexpr (std::is_same_v<T, double>) {
    return v.toDouble();
  } else {
    return v.value<T>();
  }
}

// A member without a setter: assigning it has no effect at once.
#define KV_FIELD(T, NAME, KIND, MIN, MAX)                                                   \
  Preference {                                                                              \
#NAME, KIND, MIN, MAX, [](const Global& g) { return to_variant<T>(g.NAME); },             \
        [](Global& g, const QVariant& v) { g.NAME = from_variant<T>(v); },                  \
        [](Global& g, const QVariant& v) { g.NAME = from_variant<T>(v); } \
  }
// For members whose change must be acted upon. The setter's name is pasted together, so
// integer_zoom needs a set_integer_zoom, and a missing one stops the build. The last function
// still writes the member directly, which lets a reset pass without signals or file writes.
#define KV_SETTER(T, NAME, KIND, MIN, MAX)                                                  \
  Preference {                                                                              \
#NAME, KIND, MIN, MAX, [](const Global& g) { return to_variant<T>(g.NAME); },             \
        [](Global& g, const QVariant& v) { g.set_##NAME(from_variant<T>(v)); },             \
        [](Global& g, const QVariant& v) { g.NAME = from_variant<T>(v); } \
  }

// Built at the first call and constant from then on, which lets find_preference() keep pointers to
// its rows. A new preference needs a member in GlobalPreferenceValues and a row here; without the
// row it is neither restored from the configuration nor reset.
const QVector<Preference>& preferences() {
  static const QVector<Preference> table{
      KV_FIELD(bool, open_last_project, Kind::Bool, 0, 0),
      KV_FIELD(bool, quit_confirmation, Kind::Bool, 0, 0),
      KV_FIELD(QString, ffmpeg_path, Kind::String, 0, 0),
      KV_FIELD(bool, smooth_zoom, Kind::Bool, 0, 0),
      KV_SETTER(bool, integer_zoom, Kind::Bool, 0, 0),
      // The interface scale: beyond these the window cannot be used.
      KV_FIELD(double, shrink, Kind::Real, 0.25, 8.0),
      KV_FIELD(double, auto_content_scale_factor, Kind::Real, 0.25, 8.0),
      KV_SETTER(int, theme_font_index, Kind::Int, 0, 1e6),
      KV_FIELD(int, font_size, Kind::Int, 1, 256),
      KV_SETTER(int, screen_orientation, Kind::Int, 0, 6),
      KV_FIELD(bool, dim_on_popup, Kind::Bool, 0, 0),
      KV_FIELD(bool, show_notification_label, Kind::Bool, 0, 0),
      KV_SETTER(bool, use_native_file_dialogs, Kind::Bool, 0, 0),
      KV_SETTER(bool, collapse_main_menu, Kind::Bool, 0, 0),
      KV_SETTER(bool, single_window_mode, Kind::Bool, 0, 0),
      KV_FIELD(Color, modulate_icon_color, Kind::ColorValue, 0, 0),
      KV_SETTER(Global::ColorFrom, icon_color_from, Kind::Int, Global::THEME, Global::CUSTOM),
      KV_SETTER(Color, custom_icon_color, Kind::ColorValue, 0, 0),
      KV_SETTER(Color, modulate_clear_color, Kind::ColorValue, 0, 0),
      KV_SETTER(Global::ColorFrom, clear_color_from, Kind::Int, Global::THEME, Global::CUSTOM),
      KV_FIELD(bool, global_palettes_readonly, Kind::Bool, 0, 0),
      KV_SETTER(Global::ButtonSize, tool_button_size, Kind::Int, Global::SMALL, Global::BIG),
      KV_FIELD(bool, reset_swap_on_shortcut_release, Kind::Bool, 0, 0),
      KV_FIELD(bool, swap_color_on_tool_swap, Kind::Bool, 0, 0),
      KV_SETTER(bool, single_tool_mode, Kind::Bool, 0, 0),
      KV_SETTER(bool, share_options_between_tools, Kind::Bool, 0, 0),
      KV_SETTER(Color, left_tool_color, Kind::ColorValue, 0, 0),
      KV_SETTER(Color, right_tool_color, Kind::ColorValue, 0, 0),
      // Image sides are bounded everywhere by 16384.
      KV_FIELD(int, default_width, Kind::Int, 1, 16384),
      KV_FIELD(int, default_height, Kind::Int, 1, 16384),
      KV_FIELD(Color, default_fill_color, Kind::ColorValue, 0, 0),
      KV_FIELD(double, snapping_distance, Kind::Real, 0, 1e6),
      KV_SETTER(double, pixel_grid_show_at_zoom, Kind::Real, 0, 1e9),
      KV_SETTER(Color, pixel_grid_color, Kind::ColorValue, 0, 0),
      KV_SETTER(Color, guide_color, Kind::ColorValue, 0, 0),
      KV_SETTER(int, checker_size, Kind::Int, 1, 16384),
      KV_SETTER(Color, checker_color_1, Kind::ColorValue, 0, 0),
      KV_SETTER(Color, checker_color_2, Kind::ColorValue, 0, 0),
      KV_SETTER(bool, checker_follow_movement, Kind::Bool, 0, 0),
      KV_SETTER(bool, checker_follow_scale, Kind::Bool, 0, 0),
      KV_SETTER(double, tilemode_opacity, Kind::Real, 0, 1),
      KV_FIELD(bool, select_layer_on_button_click, Kind::Bool, 0, 0),
      KV_SETTER(Color, onion_skinning_past_color, Kind::ColorValue, 0, 0),
      KV_SETTER(Color, onion_skinning_future_color, Kind::ColorValue, 0, 0),
      KV_FIELD(bool, layer_locking_undoable, Kind::Bool, 0, 0),
      KV_FIELD(bool, layer_visibility_undoable, Kind::Bool, 0, 0),
      KV_FIELD(bool, layer_blend_mode_undoable, Kind::Bool, 0, 0),
      KV_FIELD(bool, layer_opacity_undoable, Kind::Bool, 0, 0),
      KV_FIELD(bool, cel_opacity_undoable, Kind::Bool, 0, 0),
      KV_SETTER(bool, selection_animated_borders, Kind::Bool, 0, 0),
      KV_SETTER(Color, selection_border_color_1, Kind::ColorValue, 0, 0),
      KV_SETTER(Color, selection_border_color_2, Kind::ColorValue, 0, 0),
      KV_SETTER(double, transformation_preview_alpha, Kind::Real, 0, 1),
      KV_FIELD(bool, pause_when_unfocused, Kind::Bool, 0, 0),
      KV_SETTER(int, fps_limit, Kind::Int, 0, 1000),
      KV_SETTER(int, max_undo_steps, Kind::Int, 0, std::numeric_limits<int>::max()),
      KV_SETTER(bool, update_continuously, Kind::Bool, 0, 0),
      KV_SETTER(bool, window_transparency, Kind::Bool, 0, 0),
      KV_SETTER(bool, dummy_audio_driver, Kind::Bool, 0, 0),
      // At least one folder: this run's own backups are never given up.
      KV_SETTER(double, max_backed_sessions, Kind::Real, 1, 1e6),
      // A zero interval would save without pause; below a second is never meant.
      KV_SETTER(double, autosave_interval, Kind::Real, 1.0 / 60.0, 1e6),
      KV_SETTER(bool, enable_autosave, Kind::Bool, 0, 0),
      KV_SETTER(int, tablet_driver, Kind::Int, 0, 64),
      KV_FIELD(QString, author_display_name, Kind::String, 0, 0),
      KV_FIELD(QString, author_real_name, Kind::String, 0, 0),
      KV_FIELD(QString, author_contact, Kind::String, 0, 0),
      KV_FIELD(QString, author_company, Kind::String, 0, 0),
      KV_FIELD(bool, show_left_tool_icon, Kind::Bool, 0, 0),
      KV_FIELD(bool, show_right_tool_icon, Kind::Bool, 0, 0),
      KV_FIELD(bool, left_square_indicator_visible, Kind::Bool, 0, 0),
      KV_FIELD(bool, right_square_indicator_visible, Kind::Bool, 0, 0),
      KV_SETTER(bool, native_cursors, Kind::Bool, 0, 0),
      KV_FIELD(bool, cross_cursor, Kind::Bool, 0, 0),
      KV_FIELD(bool, draw_grid, Kind::Bool, 0, 0),
      KV_FIELD(bool, draw_pixel_grid, Kind::Bool, 0, 0),
      KV_SETTER(bool, show_rulers, Kind::Bool, 0, 0),
      KV_FIELD(bool, show_guides, Kind::Bool, 0, 0),
      KV_FIELD(bool, show_mouse_guides, Kind::Bool, 0, 0),
      KV_SETTER(bool, show_pixel_indices, Kind::Bool, 0, 0),
      KV_SETTER(bool, show_reference_images, Kind::Bool, 0, 0),
      KV_SETTER(bool, display_layer_effects, Kind::Bool, 0, 0),
      KV_FIELD(bool, snap_to_rectangular_grid_boundary, Kind::Bool, 0, 0),
      KV_FIELD(bool, snap_to_rectangular_grid_center, Kind::Bool, 0, 0),
      KV_FIELD(bool, snap_to_guides, Kind::Bool, 0, 0),
      KV_FIELD(bool, snap_to_perspective_guides, Kind::Bool, 0, 0),
  };
  return table;
}

#undef KV_FIELD
#undef KV_SETTER

// The name index is also built once, at the first lookup. An unknown name gives null, which
// callers must test for.
const Preference* find_preference(const QString& name) {
  static const QHash<QString, const Preference*> index = [] {
    QHash<QString, const Preference*> out;
    for (const Preference& p : preferences()) out.insert(QString::fromLatin1(p.name), &p);
    return out;
  }();
  return index.value(name, nullptr);
}

// A bool is deliberately not among these types, so true is not taken for the number 1.
bool is_integer(const QVariant& v) {
  const int id = v.typeId();
  return id == QMetaType::Int || id == QMetaType::LongLong || id == QMetaType::UInt ||
         id == QMetaType::ULongLong;
}

// The value the member would take, or an invalid variant with the reason.
QVariant checked(const Preference& p, const QVariant& value, QString* why) {
  // Values are refused, never clamped: a font_size of 300 fails against 1 to 256 and the member
  // keeps what it had. The one conversion between kinds is that a Real also accepts an integer.
  switch (p.kind) {
    // Numbers and strings are not read as truth values, so neither 1 nor "true" passes.
    case Kind::Bool:
      if (value.typeId() == QMetaType::Bool) return value;
      *why = QStringLiteral("expected true or false");
      return {};
    case Kind::String:
      if (value.typeId() == QMetaType::QString) return value;
      *why = QStringLiteral("expected a string");
      return {};
    case Kind::ColorValue:
      if (value.userType() == qMetaTypeId<Color>()) {
        const Color c = value.value<Color>();
        // One infinite or NaN channel is enough to refuse the whole colour.
        if (std::isfinite(c.r) && std::isfinite(c.g) && std::isfinite(c.b) && std::isfinite(c.a))
          return value;
      }
      *why = QStringLiteral("expected a colour");
      return {};
    case Kind::Int: {
      if (!is_integer(value)) {
        *why = QStringLiteral("expected an integer");
        return {};
      }
      const qint64 v = value.toLongLong();
      if (double(v) < p.min || double(v) > p.max) {
        *why = QStringLiteral("expected an integer from %1 to %2").arg(p.min).arg(p.max);
        return {};
      }
      // Returned as qint64 whatever integer type came in, the form from_variant() and to_variant()
      // share.
      return qint64(v);
    }
    case Kind::Real: {
      // Whole numbers are welcome here: an autosave_interval given as the integer 2 is returned as
      // 2.0.
      if (!is_integer(value) && value.typeId() != QMetaType::Double && value.typeId() != QMetaType::Float) {
        *why = QStringLiteral("expected a number");
        return {};
      }
      const double v = value.toDouble();
      // The isfinite test is needed for NaN, which compares false with both bounds and would
      // otherwise pass as being in range.
      if (!std::isfinite(v) || v < p.min || v > p.max) {
        *why = QStringLiteral("expected a number from %1 to %2").arg(p.min).arg(p.max);
        return {};
      }
      return v;
    }
  }
  return {};
}

// Taken from a freshly constructed hub, before anything is applied.
QHash<QString, QVariant>& default_values() {
  // One table for the whole process, filled by the first _reset_preferences(). While it is empty,
  // the defaults have not been recorded yet.
  static QHash<QString, QVariant> values;
  return values;
}

}  // namespace

bool Global::has_preference(const QString& name) { return find_preference(name) != nullptr; }

// Gives an invalid variant for an unknown name, and for every name until the first hub has been
// constructed.
QVariant Global::default_preference(const QString& name) { return default_values().value(name); }

// The names come in the order of the table's rows, not sorted.
QStringList Global::preference_names() {
  QStringList names;
  for (const Preference& p : preferences()) names.append(QString::fromLatin1(p.name));
  return names;
}

// An unknown name gives an invalid variant. Integers and enumerations come back as qint64, so the
// result can be handed to set_preference() unchanged.
QVariant Global::get_preference(const QString& name) const {
  const Preference* p = find_preference(name);
  return p ? p->get(*this) : QVariant();
}

// Looks up the row, checks the value, then applies it through the setter where there is one.
// Setting tilemode_opacity to the integer 1 passes the check as 1.0 and ends in
// set_tilemode_opacity(1.0). False means an unknown name, which is silent, or a refused value,
// which is logged. True means only that the value was accepted: the setter may still find nothing
// to change.
bool Global::set_preference(const QString& name, const QVariant& value) {
  const Preference* p = find_preference(name);
  if (!p) return false;
  QString why;
  const QVariant v = checked(*p, value, &why);
  if (!v.isValid()) {
    qWarning().noquote() << QStringLiteral("Preference \"%1\" keeps %2: %3 (%4)")
                                .arg(name, VariantText::to_text(p->get(*this)), why,
                                     VariantText::to_text(value));
    return false;
  }
  p->set(*this, v);
  return true;
}

// Does two different jobs. The first call in the process records the members as they stand and
// changes nothing; later calls, also from another hub, write those recorded values back.
void Global::_reset_preferences() {
  QHash<QString, QVariant>& defaults = default_values();
  if (defaults.isEmpty()) {
    for (const Preference& p : preferences()) defaults.insert(QString::fromLatin1(p.name), p.get(*this));
    return;
  }
  // Uses assign and not set, so no listener is told and the override file is not written; whoever
  // shows these values has to be refreshed by other means.
  for (const Preference& p : preferences()) p.assign(*this, defaults.value(QString::fromLatin1(p.name)));
}

// --- Setters. "On change" ones return early on an equal value; the others always act. ---

void Global::set_integer_zoom(bool value) {
  if (value == integer_zoom) return;
  // The member is assigned before the signal is sent, here and in the setters below, so a listener
  // that reads the hub already finds the new value.
  integer_zoom = value;
  emit integer_zoom_changed(value);
}

// Indexes run through the loaded fonts first and then through the list of available names. With
// three loaded fonts, 2 is the third of them, while 5 is looked up in that list. The index is
// stored as given even when no font answers to it.
void Global::set_theme_font_index(int value) {
  theme_font_index = value;
  const qsizetype loaded = loaded_fonts.size();
  if (value >= 0 && value < loaded) {
    set_theme_font(loaded_fonts[value]);
    return;
  }
  // Built only when the index lies past the loaded fonts, as it means asking for and sorting all
  // the system's families.
  const QStringList names = get_available_font_names();
  if (value >= 0 && value < names.size()) {
    set_theme_font(find_font_from_name(names[value]));
  } else {
    // An index beyond both lists gives the built-in interface font in slot 1.
    set_theme_font(loaded_fonts.value(1, QFont()));
  }
}

// Does not compare with the present font, so each call sends the signal.
void Global::set_theme_font(const QFont& font) {
  theme_font = font;
  emit theme_font_changed(font);
}

void Global::set_screen_orientation(int value) {
  screen_orientation = value;
  emit screen_orientation_changed(value);
}

void Global::set_use_native_file_dialogs(bool value) {
  if (value == use_native_file_dialogs) return;
  use_native_file_dialogs = value;
  emit use_native_file_dialogs_changed(value);
}

void Global::set_collapse_main_menu(bool value) {
  if (value == collapse_main_menu) return;
  collapse_main_menu = value;
  emit collapse_main_menu_changed();
}

// Writes the override file and sends no signal, as the mode is only read at the next start. The
// early return also saves a needless write when _read_startup_settings() passes in the value
// already held.
void Global::set_single_window_mode(bool value) {
  if (value == single_window_mode) return;
  single_window_mode = value;
  _save_to_override_file();
}

// Works out the colour in use again and always announces it after a change of source.
void Global::set_icon_color_from(ColorFrom value) {
  if (value == icon_color_from) return;
  icon_color_from = value;
  if (value == THEME) {
    // theme_icon_color is a function supplied from outside. While none is set, the previous colour
    // stays.
    if (theme_icon_color) modulate_icon_color = theme_icon_color();
  } else {
    modulate_icon_color = custom_icon_color;
  }
  emit icon_tint_changed(modulate_icon_color);
}

// The colour is remembered in either mode but shown only in CUSTOM; under THEME it waits until
// set_icon_color_from() picks it up.
void Global::set_custom_icon_color(const Color& value) {
  if (value == custom_icon_color) return;
  custom_icon_color = value;
  if (icon_color_from == CUSTOM) {
    modulate_icon_color = value;
    emit icon_tint_changed(modulate_icon_color);
  }
}

// The signal carries no colour, so listeners read the hub for it.
void Global::set_modulate_clear_color(const Color& value) {
  if (value == modulate_clear_color) return;
  modulate_clear_color = value;
  emit clear_color_changed();
}

// Unlike the icon colour, nothing is worked out here: modulate_clear_color stays as it is, and
// listeners choose by clear_color_from.
void Global::set_clear_color_from(ColorFrom value) {
  if (value == clear_color_from) return;
  clear_color_from = value;
  emit clear_color_changed();
}

void Global::set_tool_button_size(ButtonSize value) {
  if (value == tool_button_size) return;
  tool_button_size = value;
  emit tool_button_size_changed(value);
}

// Sends its signal even for an equal value, so applying a stored setting that matches the default
// still reaches the listeners.
void Global::set_single_tool_mode(bool value) {
  single_tool_mode = value;
  emit single_tool_mode_changed(value);
}

void Global::set_share_options_between_tools(bool value) {
  share_options_between_tools = value;
  // The tool manager listens and offers the left slot's options to the right one.
  emit share_options_between_tools_changed(value);
}

void Global::set_left_tool_color(const Color& value) {
  if (value == left_tool_color) return;
  left_tool_color = value;
  emit left_tool_color_changed(value);
}

void Global::set_right_tool_color(const Color& value) {
  if (value == right_tool_color) return;
  right_tool_color = value;
  emit right_tool_color_changed(value);
}

// Shares pixel_grid_changed with the grid's colour; the signal does not say which of the two
// changed.
void Global::set_pixel_grid_show_at_zoom(double value) {
  if (value == pixel_grid_show_at_zoom) return;
  pixel_grid_show_at_zoom = value;
  emit pixel_grid_changed();
}

void Global::set_pixel_grid_color(const Color& value) {
  if (value == pixel_grid_color) return;
  pixel_grid_color = value;
  emit pixel_grid_changed();
}

void Global::set_guide_color(const Color& value) {
  if (value == guide_color) return;
  guide_color = value;
  emit guide_color_changed(value);
}

// The size, both colours and both follow switches of the checkerboard report through the same
// checker_changed, so a listener reads all five members again.
void Global::set_checker_size(int value) {
  if (value == checker_size) return;
  checker_size = value;
  emit checker_changed();
}

void Global::set_checker_color_1(const Color& value) {
  if (value == checker_color_1) return;
  checker_color_1 = value;
  emit checker_changed();
}

void Global::set_checker_color_2(const Color& value) {
  if (value == checker_color_2) return;
  checker_color_2 = value;
  emit checker_changed();
}

void Global::set_checker_follow_movement(bool value) {
  if (value == checker_follow_movement) return;
  checker_follow_movement = value;
  emit checker_changed();
}

void Global::set_checker_follow_scale(bool value) {
  if (value == checker_follow_scale) return;
  checker_follow_scale = value;
  emit checker_changed();
}

// Only asks for a redraw; the new opacity is read from the member when the tiles are drawn.
void Global::set_tilemode_opacity(double value) {
  if (value == tilemode_opacity) return;
  tilemode_opacity = value;
  emit tile_mode_redraw_requested();
}

// Both onion skinning colours share one signal without arguments, so listeners read the pair from
// the hub.
void Global::set_onion_skinning_past_color(const Color& value) {
  if (value == onion_skinning_past_color) return;
  onion_skinning_past_color = value;
  emit onion_skinning_colors_changed();
}

void Global::set_onion_skinning_future_color(const Color& value) {
  if (value == onion_skinning_future_color) return;
  onion_skinning_future_color = value;
  emit onion_skinning_colors_changed();
}

// The first argument names the outline parameter to update, so a listener must know these exact
// strings: "animated", "first_color" and "second_color".
void Global::set_selection_animated_borders(bool value) {
  if (value == selection_animated_borders) return;
  selection_animated_borders = value;
  emit selection_outline_parameter_changed(QStringLiteral("animated"), value);
}

// The colour travels wrapped in a QVariant because this signal also carries a bool for "animated".
// The colours ask for a redraw as well, which the animation switch does not.
void Global::set_selection_border_color_1(const Color& value) {
  if (value == selection_border_color_1) return;
  selection_border_color_1 = value;
  emit selection_outline_parameter_changed(QStringLiteral("first_color"), QVariant::fromValue(value));
  emit selection_redraw_requested();
}

void Global::set_selection_border_color_2(const Color& value) {
  if (value == selection_border_color_2) return;
  selection_border_color_2 = value;
  emit selection_outline_parameter_changed(QStringLiteral("second_color"), QVariant::fromValue(value));
  emit selection_redraw_requested();
}

void Global::set_transformation_preview_alpha(double value) {
  if (value == transformation_preview_alpha) return;
  transformation_preview_alpha = value;
  emit selection_redraw_requested();
}

void Global::set_fps_limit(int value) {
  if (value == fps_limit) return;
  fps_limit = value;
  emit fps_limit_changed(value);
}

// Passes the new limit on to the projects already open; one added to the list later gets nothing
// from here.
void Global::set_max_undo_steps(int value) {
  if (value == max_undo_steps) return;
  max_undo_steps = value;
  for (const std::shared_ptr<Project>& project : projects) {
    // Empty entries and projects without an undo history are skipped. The table already refuses
    // negative limits, so qMax matters only for direct calls.
    if (project && project->undo_redo) project->undo_redo->set_max_steps(qMax(value, 0));
  }
}

// The signal carries the opposite of the value: updating continuously means low processor mode is
// off, so true is sent on as false.
void Global::set_update_continuously(bool value) {
  update_continuously = value;
  emit low_processor_mode_changed(!value);
}

// Restart-only, like single_window_mode: the change goes into the override file and no signal is
// sent.
void Global::set_window_transparency(bool value) {
  if (value == window_transparency) return;
  window_transparency = value;
  _save_to_override_file();
}

// Turning this off removes the audio section from the override file altogether, since
// override_file_text() writes it only when on.
void Global::set_dummy_audio_driver(bool value) {
  if (value == dummy_audio_driver) return;
  dummy_audio_driver = value;
  _save_to_override_file();
}

void Global::set_max_backed_sessions(double value) {
  if (value == max_backed_sessions) return;
  max_backed_sessions = value;
  emit max_backed_sessions_changed(value);
}

// Shares autosave_settings_changed with the on/off switch below, so listeners take both the
// interval and the switch from the hub.
void Global::set_autosave_interval(double value) {
  if (value == autosave_interval) return;
  autosave_interval = value;
  emit autosave_settings_changed();
}

void Global::set_enable_autosave(bool value) {
  if (value == enable_autosave) return;
  enable_autosave = value;
  emit autosave_settings_changed();
}

void Global::set_tablet_driver(int value) {
  if (value == tablet_driver) return;
  tablet_driver = value;
  emit tablet_driver_changed(value);
}

// The change is accepted only where a real display is in use. Otherwise the member keeps its value
// and nothing is sent, though set_preference() still returns true.
void Global::set_native_cursors(bool value) {
  if (value == native_cursors) return;
  const QString platform = QGuiApplication::platformName();
  // Qt's offscreen and minimal platforms draw no windows on a screen. The cast also rules out
  // running with no application or one without a GUI.
  if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance()) ||
      platform == QLatin1String("offscreen") || platform == QLatin1String("minimal")) {
    return;
  }
  native_cursors = value;
  emit native_cursors_changed(value);
}

// Like the pixel index and reference image switches below, this has no early return, so setting
// the same value again brings the views back in line with the hub.
void Global::set_show_rulers(bool value) {
  show_rulers = value;
  emit rulers_visibility_changed(value);
}

// ready() sends this same signal once more after start, for listeners that did not exist when the
// stored value was applied.
void Global::set_show_pixel_indices(bool value) {
  show_pixel_indices = value;
  emit pixel_indices_visibility_changed(value);
}

void Global::set_show_reference_images(bool value) {
  show_reference_images = value;
  emit reference_images_visibility_changed(value);
}

void Global::set_display_layer_effects(bool value) {
  if (value == display_layer_effects) return;
  display_layer_effects = value;
  // The menu bar sets its check mark, the canvas refreshes every layer.
  emit display_layer_effects_changed(value);
  // Sent after the effects signal, so directly connected listeners of that one have finished
  // before the canvas is asked to redraw.
  emit canvas_redraw_requested();
}
