#pragma once

#include <QString>
#include <QStringList>
#include <memory>

class ConfigFile;
class Project;
class QObject;
class SelectionInterface;

// What the document model reads of the editor's session and tells it back: preferences and
// folders, whether a project is the one on screen, and the notices the panels wait for. The
// model declares it and never reaches further; the editor installs its implementation at
// start-up. Without one the defaults below hold, so a command-line tool or a test can work
// with several projects and no editor at all.
class SessionContext {
 public:
  virtual ~SessionContext() = default;

  // The installed context, or the defaults.
  static SessionContext& get();
  // Null puts the defaults back. The context must outlive its installation.
  static void install(SessionContext* context);
  // KAVLEN_USER_DATA_DIR when set (tests), else the system's per-user data folder + "kavlen".
  static QString default_user_data_dir();

  // --- Preferences and folders ---
  virtual int max_undo_steps() const { return 0; }
  virtual QString ffmpeg_path() const { return QString(); }
  virtual bool global_palettes_readonly() const { return true; }
  virtual QString current_version() const { return QString(); }
  virtual QString user_data_dir() const { return default_user_data_dir(); }
  // Empty until the editor has read its settings.
  virtual QString home_data_directory() const { return QString(); }
  // Searched in order for "Brushes", "Patterns" and "Palettes".
  virtual QStringList data_directories() const { return {}; }
  // The settings cache; the defaults keep one in memory.
  virtual ConfigFile& config_cache();
  struct Author {
    QString display_name, real_name, contact, company;
  };
  virtual Author author() const { return {}; }

  // --- Session state ---
  // Whether `project` is the one the editor shows.
  virtual bool is_current_project(const Project* project) const;
  // The canvas's selection, null without a canvas.
  virtual SelectionInterface* selection() const { return nullptr; }
  // Takes a project out of the open ones; the result keeps it alive while it says so.
  virtual std::shared_ptr<Project> close_project(Project* project);
  // The redo running now was asked for by the user.
  virtual void set_redone(bool) {}

  // --- Notices ---
  virtual void project_created(Project*) {}
  // The changed mark of `project` was set or cleared.
  virtual void changed_mark_set(Project*, bool) {}
  // "Undo: %1" / "Redo: %1" of a whole action, or of a step bound by hand (step_notice).
  virtual void history_notice(Project*, bool, const QString&, bool) {}
  virtual void step_notice(Project&, bool) {}
  virtual void popup_error(const QString&) {}
  virtual void cel_switched() {}
  virtual void selection_presence_changed(bool) {}
  virtual void project_brushes_changed(Project*) {}
  virtual void transparent_checker_update_requested() {}
  virtual void canvas_redraw_requested() {}
  virtual void palette_index_overlay_redraw_requested() {}

  // The timeline's row and cel button for a new layer or cel; null without a timeline.
  virtual QObject* new_layer_button() { return nullptr; }
  virtual QObject* new_cel_button() { return nullptr; }
};
