// The configuration file, the data folders, the restart-only settings file, and the hub's
// construction and made-ready steps.
#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QInputDevice>
#include <QLocale>
#include <QSaveFile>
#include <QStandardPaths>

#include "Classes/Project.h"
#include "Classes/SessionContext.h"
#include "Platform/FrameScheduler.h"
#include "Platform/VariantTypes.h"
#include "Services/Global.h"

namespace {

// An empty base gives sub alone, a path relative to the working folder, and a base that already
// ends in a slash gets no second one: "/usr/share/" and "x" give "/usr/share/x".
QString join(const QString& base, const QString& sub) {
  if (base.isEmpty()) return sub;
  return base.endsWith('/') ? base + sub : base + '/' + sub;
}

// The names returned here are the ones build_data_directories compares against, so the two must
// change together. Android is tested before Linux because Qt defines Q_OS_LINUX on Android as
// well; in the other order Android would be reported as Linux and given the Unix data folders.
QString os_name() {
#if defined(Q_OS_MACOS)
  return QStringLiteral("macOS");
#elif defined(Q_OS_WIN)
  return QStringLiteral("Windows");
#elif defined(Q_OS_FREEBSD)
  return QStringLiteral("FreeBSD");
#elif defined(Q_OS_NETBSD)
  return QStringLiteral("NetBSD");
#elif defined(Q_OS_OPENBSD)
  return QStringLiteral("OpenBSD");
#elif defined(Q_OS_ANDROID)
  return QStringLiteral("Android");
#elif defined(Q_OS_LINUX)
  return QStringLiteral("Linux");
#else
  return QStringLiteral("BSD");
#endif
}

// Reads a list whose content cannot be relied on, since it comes from a file users may edit. A
// value that is no list gives an empty result, and elements that are not strings are dropped:
// "/a", 5, "/b" becomes "/a", "/b".
QStringList string_list(const QVariant& v) {
  QStringList out;
  if (v.typeId() != QMetaType::QVariantList && v.typeId() != QMetaType::QStringList) return out;
  for (const QVariant& e : v.toList()) {
    if (e.typeId() == QMetaType::QString) out.append(e.toString());
  }
  return out;
}

}  // namespace

// Slot 0 of the font list is the default font and slot 1 the built-in interface font. The initial
// theme_font_index of 1 and the fallback in set_theme_font_index both count on that order.
Global::Global() {
  // The built-in fonts come first in the font list, whatever the user adds later.
  loaded_fonts.append(QFont());
  // Slot 1 is filled with a default font first, so it exists even when the built-in font cannot be
  // loaded or there is no GUI application.
  loaded_fonts.append(QFont());
  // The font database needs a QGuiApplication. The cast gives null for a plain QCoreApplication
  // and for no application at all, and the font is then skipped without a warning.
  if (qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
    const int id = QFontDatabase::addApplicationFont(QStringLiteral(":/assets/fonts/Roboto-Regular.ttf"));
    const QStringList families = id >= 0 ? QFontDatabase::applicationFontFamilies(id) : QStringList();
    if (!families.isEmpty()) {
      loaded_fonts[1] = QFont(families.first());
    } else {
      qWarning().noquote() << "The built-in interface font is missing; the fallback font is used.";
    }
  }
  // Assigned straight to the member, so no theme_font_changed is sent during construction.
  theme_font = loaded_fonts[1];
  load_settings();
}

QString Global::user_data_dir() { return SessionContext::default_user_data_dir(); }

// Each of these paths is built again from user_data_dir() on every call; nothing is cached, and
// asking for a path does not create it.
QString Global::CONFIG_PATH() { return join(user_data_dir(), QStringLiteral("config.ini")); }
QString Global::OVERRIDE_FILE() { return join(user_data_dir(), QStringLiteral("override.cfg")); }
QString Global::LAYOUT_DIR() { return join(user_data_dir(), QStringLiteral("layouts")); }
QString Global::FONTS_DIR_PATH() { return join(user_data_dir(), QStringLiteral("fonts")); }
QString Global::RUNNING_FILE_PATH() { return join(user_data_dir(), QStringLiteral(".running")); }

// Builds the search list with the user's own folder first. The inputs are parameters rather than
// read here, so the result depends on nothing else. A null xdg_data_dirs means the variable is
// unset and brings in the two standard folders; a non-null one replaces them. On Linux with
// "/a:/b" the list is home, the folder beside the program, then the subfolders of /a and /b.
QStringList Global::build_data_directories(const QString& home, const QString& root, const QString& os,
                                           const QByteArray* xdg_data_dirs) {
  QStringList dirs{home};
  // In a macOS bundle the program lies in Contents/MacOS, so "../Resources" leads to
  // Contents/Resources. That folder goes ahead of the one beside the program.
  if (os == QLatin1String("macOS"))
    dirs.append(join(join(root, QStringLiteral("../Resources")), CONFIG_SUBDIR_NAME));
  dirs.append(join(root, CONFIG_SUBDIR_NAME));
  static const QStringList unix_like{"Linux", "FreeBSD", "NetBSD", "OpenBSD", "BSD"};
  if (unix_like.contains(os)) {
    if (xdg_data_dirs) {
      // Empty entries are kept: they stand for the folder "kavlen" itself.
      for (const QString& entry : QString::fromLocal8Bit(*xdg_data_dirs).split(':')) {
        dirs.append(join(entry, HOME_SUBDIR_NAME));
      }
    } else {
      dirs.append(join(QStringLiteral("/usr/local/share"), HOME_SUBDIR_NAME));
      dirs.append(join(QStringLiteral("/usr/share"), HOME_SUBDIR_NAME));
    }
  }
  return dirs;
}

// Mobile systems are settled when compiling, while Flatpak and Snap are recognised at run time by
// the environment variables they set. ready() uses the answer to force the system file dialogs.
bool Global::is_sandboxed_or_mobile() {
#if defined(Q_OS_ANDROID) || defined(Q_OS_IOS)
  return true;
#else
  return qEnvironmentVariableIsSet("FLATPAK_ID") || qEnvironmentVariableIsSet("SNAP");
#endif
}

// Brings the hub to its starting state from the defaults, the machine and the files on disk. The
// stored preferences are only loaded into config_cache here; they reach the members later, when
// ready() calls apply_stored_preferences().
void Global::load_settings() {
  // Has to come before any preference is touched: the first call records the members' present
  // values as the defaults, so a value changed earlier would be taken for a default.
  _reset_preferences();
  // Defaults that depend on the machine.
  single_tool_mode = false;
  for (const QInputDevice* device : QInputDevice::devices()) {
    if (device->type() == QInputDevice::DeviceType::TouchScreen) single_tool_mode = true;
  }
#if defined(Q_OS_ANDROID) || defined(Q_OS_IOS)
  collapse_main_menu = true;
#endif

  // 1. The configuration file. A damaged one is left alone on disk and gives defaults.
  config_cache.clear();
  // A missing file is normal and passes without a warning, leaving the cache empty. Only a file
  // that exists and fails to load is reported.
  const QString config_path = CONFIG_PATH();
  if (QFileInfo::exists(config_path) && !config_cache.load(config_path)) {
    qWarning().noquote() << QStringLiteral("Cannot read %1 (%2); using the default settings.")
                                .arg(config_path, config_cache.error_string());
    // Cleared again so that nothing a failed load may have read is mixed with the defaults.
    config_cache.clear();
  }

  // 2, 3. The interface language.
  loaded_locales = InterfaceLocales::codes();
  loaded_locales.sort();
  // No default is given, so a missing entry, like one that is not a string, fails the type test
  // below and the system's language is used.
  const QVariant saved_locale =
      config_cache.get_value(QStringLiteral("preferences"), QStringLiteral("locale"));
  const QString locale =
      saved_locale.typeId() == QMetaType::QString ? saved_locale.toString() : QLocale::system().name();
  // The shortcut texts are left alone, since the shortcut registry is only set up later, in
  // ready().
  set_locale(locale, false);

  // 4. Folders.
  root_directory =
      QCoreApplication::instance() ? QCoreApplication::applicationDirPath() : QStringLiteral(".");
  home_data_directory = user_data_dir();
  // qgetenv returns an empty array both for an unset variable and for an empty one, so the
  // separate test below decides whether a pointer or null is passed. The array is a named local
  // because the callee reads it through that pointer.
  const QByteArray xdg = qgetenv("XDG_DATA_DIRS");
  data_directories = build_data_directories(home_data_directory, root_directory, os_name(),
                                            qEnvironmentVariableIsSet("XDG_DATA_DIRS") ? &xdg : nullptr);

  // 5. The built-in file dialogs' shared lists.
  file_dialog_favourite_paths =
      string_list(config_cache.get_value(QStringLiteral("FileDialog"), QStringLiteral("favourite_paths")));
  file_dialog_recent_paths =
      string_list(config_cache.get_value(QStringLiteral("FileDialog"), QStringLiteral("recent_paths")));

  // 6. What the program started with.
  _read_startup_settings();
}

void Global::_read_startup_settings() {
  // The start-up settings are those of the override file, read before the program runs; without
  // it the platform starts with the members' defaults. The tablet driver setting "winink"
  // exists on Windows only, where it maps to index 1.
  ConfigFile startup;
  const QString path = OVERRIDE_FILE();
  // Without the file the three members keep the values _reset_preferences() left in them.
  if (!QFileInfo::exists(path)) return;
  if (!startup.load(path)) {
    qWarning().noquote() << QStringLiteral("Cannot read %1 (%2)").arg(path, startup.error_string());
    return;
  }
  const QVariant embed = startup.get_value("display", "window/subwindows/embed_subwindows", true);
  const QVariant transparency = startup.get_value("display", "window/per_pixel_transparency/allowed", false);
  const QVariant driver = startup.get_value("audio", "driver/driver", QString());
  // An entry of the wrong type counts as absent: embedding falls back to true, the other two to
  // false. The setters return early on an equal value, so a file that agrees with the defaults is
  // not written again.
  set_single_window_mode(embed.typeId() == QMetaType::Bool ? embed.toBool() : true);
  set_window_transparency(transparency.typeId() == QMetaType::Bool && transparency.toBool());
  set_dummy_audio_driver(driver.typeId() == QMetaType::QString &&
                         driver.toString() == QLatin1String("Dummy"));
}

// Writes the cache as it stands; members changed since are included only if someone has put them
// into config_cache. The result of mkpath is not looked at, because a folder that could not be
// made shows up as a failed save.
bool Global::save_config() {
  QDir().mkpath(user_data_dir());
  if (!config_cache.save(CONFIG_PATH())) {
    qWarning().noquote()
        << QStringLiteral("Cannot save %1: %2").arg(CONFIG_PATH(), config_cache.error_string());
    return false;
  }
  return true;
}

// The section and key names must match those _read_startup_settings() asks for. With true, false,
// false the text holds the display section alone, its entries being true and false; the absent
// audio section is read back as no dummy driver.
QString Global::override_file_text(bool single_window, bool transparency, bool dummy_audio) {
  const auto word = [](bool on) { return on ? QStringLiteral("true") : QStringLiteral("false"); };
  QString text = QStringLiteral("[display]\n\n");
  text += QStringLiteral("window/subwindows/embed_subwindows=") + word(single_window) + '\n';
  text += QStringLiteral("window/per_pixel_transparency/allowed=") + word(transparency) + '\n';
  if (dummy_audio) text += QStringLiteral("[audio]\n\ndriver/driver=\"Dummy\"\n");
  return text;
}

// Writes all three restart-only members at once, so a setter must assign its member before calling
// this, or the old value goes to disk.
void Global::_save_to_override_file() {
  const QString path = OVERRIDE_FILE();
  QDir().mkpath(QFileInfo(path).absolutePath());
  // QSaveFile writes to a temporary file and replaces the target only at commit(), so a failed
  // write leaves the previous file whole.
  QSaveFile file(path);
  const QByteArray bytes =
      override_file_text(single_window_mode, window_transparency, dummy_audio_driver).toUtf8();
  if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
    qWarning().noquote() << QStringLiteral("Cannot write %1: %2").arg(path, file.errorString());
  }
}

// The list shares ownership of the grid, and the returned pointer is only good while something
// still holds it; update_grids() empties the list. Later changes to the grid are passed on as
// grids_changed, but adding it sends nothing, so callers announce that themselves.
Grid* Global::add_grid(const Grid::Record& record) {
  auto grid = std::make_shared<Grid>(record);
  connect(grid.get(), &Grid::changed, this, &Global::grids_changed);
  grids.append(grid);
  return grid.get();
}

// Replaces every grid with those described by a dictionary or a map. Any other type leaves no
// entries and so no grids, which is why apply_stored_preferences() filters out empty values first.
void Global::update_grids(const QVariant& grids_data) {
  grids.clear();
  // Listeners hear about the empty list first and about the filled one at the end, so they must
  // cope with having no grids.
  emit grids_changed();
  // Keys 0 .. n-1 in order; a missing key gives a default grid, like an empty record.
  QList<QPair<QVariant, QVariant>> entries;
  if (grids_data.userType() == qMetaTypeId<VariantDictionary>()) {
    entries = grids_data.value<VariantDictionary>().entries;
  } else if (grids_data.typeId() == QMetaType::QVariantMap) {
    const QVariantMap map = grids_data.toMap();
    for (auto it = map.cbegin(); it != map.cend(); ++it) entries.append({it.key(), it.value()});
  }
  // Entries are gathered by number because a string-keyed map sorts as text, with "10" before "2".
  // When two entries have the same number, the later one wins.
  QHash<qint64, QVariant> by_index;
  for (const auto& [key, value] : entries) {
    bool ok = key.typeId() == QMetaType::LongLong || key.typeId() == QMetaType::Int;
    qint64 index = key.toLongLong();
    // String keys are parsed, and ok is overwritten with the outcome: "3" becomes 3, while "abc"
    // is left out of the index.
    if (key.typeId() == QMetaType::QString) index = key.toString().toLongLong(&ok);
    if (ok) by_index.insert(index, value);
  }
  for (qsizetype i = 0; i < entries.size(); ++i) add_grid(Grid::record_from_variant(by_index.value(i)));
  emit grids_changed();
}

// Values go through set_preference(), so one that fails its check is reported and the member stays
// as it was, without stopping the rest.
void Global::apply_stored_preferences() {
  const QString section = QStringLiteral("preferences");
  for (const QString& key : config_cache.get_section_keys(section)) {
    const QVariant value = config_cache.get_value(section, key);
    // The grids are not in the preference table, so they are handled here. An empty value is
    // skipped to keep the grid ready() has made, as update_grids() would otherwise leave none.
    if (key == QLatin1String("grids")) {
      const bool empty = (value.typeId() == QMetaType::QVariantMap && value.toMap().isEmpty()) ||
                         (value.userType() == qMetaTypeId<VariantDictionary>() &&
                          value.value<VariantDictionary>().isEmpty()) ||
                         value.isNull();
      if (!empty) update_grids(value);
      continue;
    }
    // Keys of other owners ("locale", "theme", "startup") name no member.
    if (has_preference(key)) set_preference(key, value);
  }
}

// The order of the steps matters. User fonts come before the preferences because theme_font_index
// counts into the font list, and the project comes before them because set_max_undo_steps() walks
// the open projects. The sandbox rule comes after them, or a stored value would override it, and
// so does the author data.
void Global::ready() {
  // 1. User fonts.
  load_user_fonts();
  // 2. The first grid.
  grids.clear();
  add_grid({});
  // 3. Shortcuts.
  _initialize_shortcut_registry();
  // 4. The size and fill of the first project.
  const QString section = QStringLiteral("preferences");
  // These three are needed before the rest, since the first project is built from them just below.
  // apply_stored_preferences() meets them again and assigns the same values.
  for (const char* key : {"default_width", "default_height", "default_fill_color"}) {
    if (config_cache.has_section_key(section, key)) set_preference(key, config_cache.get_value(section, key));
  }
  // 5. The first project; the main window gives it its first layer and frame.
  auto project = std::make_shared<Project>(QList<std::shared_ptr<Frame>>{}, tr("untitled"),
                                           QSize(default_width, default_height));
  // The project is in the list before the stored preferences are applied, so a stored undo limit
  // reaches it too.
  projects.append(project);
  set_current_project(project);
  project->fill_color = default_fill_color;
  // 6. The stored preferences.
  apply_stored_preferences();
  // 7. Sandboxed and mobile systems use the system dialogs (not stored).
  if (is_sandboxed_or_mobile()) set_use_native_file_dialogs(true);
  // 8. The first project takes the author preferences.
  project->initialize_author_data();
  // 9. Once the panels exist.
  const auto announce = [this] {
    emit project_switched();
    emit pixel_indices_visibility_changed(show_pixel_indices);
  };
  // With a frame scheduler the two signals wait for the next frame; without one they go out at
  // once, while ready() is still running.
  if (FrameScheduler* scheduler = FrameScheduler::instance()) {
    scheduler->call_next_frame(announce, this);
  } else {
    announce();
  }
}
