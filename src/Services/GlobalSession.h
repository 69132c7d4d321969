#pragma once

#include "Classes/SessionContext.h"

// The editor's answer to what the model asks of its session: the hub's preferences, open
// projects and signals. Installed once at start-up (and by the tests of the editor level).
class GlobalSession : public SessionContext {
 public:
  static void install();

  int max_undo_steps() const override;
  QString ffmpeg_path() const override;
  bool global_palettes_readonly() const override;
  QString current_version() const override;
  QString user_data_dir() const override;
  QString home_data_directory() const override;
  QStringList data_directories() const override;
  ConfigFile& config_cache() override;
  Author author() const override;

  bool is_current_project(const Project* project) const override;
  SelectionInterface* selection() const override;
  std::shared_ptr<Project> close_project(Project* project) override;
  void set_redone(bool redone) override;

  void project_created(Project* project) override;
  void changed_mark_set(Project* project, bool value) override;
  void history_notice(Project* project, bool undo, const QString& action_name, bool silent) override;
  void step_notice(Project& project, bool undo) override;
  void popup_error(const QString& text) override;
  void cel_switched() override;
  void selection_presence_changed(bool has_selection) override;
  void project_brushes_changed(Project* project) override;
  void transparent_checker_update_requested() override;
  void canvas_redraw_requested() override;
  void palette_index_overlay_redraw_requested() override;

  QObject* new_layer_button() override;
  QObject* new_cel_button() override;
};
