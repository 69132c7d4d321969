/*
 * Answers each session request by turning to the Global singleton: it reads a field, calls a
 * method or emits one of the hub's signals, so the session object holds no state of its own.
 * Values are fetched anew on every call, and a changed preference therefore shows at the next
 * question. Callers come in through SessionContext, which has this object only after install() has
 * run. Removing a project and reporting the unsaved mark are the two requests that also walk the
 * hub's project list.
 */
#include "Services/GlobalSession.h"

#include "Classes/Project.h"
#include "Services/Global.h"

namespace {

Global& hub() { return Global::instance(); }

}  // namespace

// The local static is built on the first call and lasts until the program exits, so the pointer
// handed over stays valid; a second call passes the same object.
void GlobalSession::install() {
  static GlobalSession session;
  SessionContext::install(&session);
}

int GlobalSession::max_undo_steps() const { return hub().max_undo_steps; }
QString GlobalSession::ffmpeg_path() const { return hub().ffmpeg_path; }
bool GlobalSession::global_palettes_readonly() const { return hub().global_palettes_readonly; }
QString GlobalSession::current_version() const { return hub().current_version; }
QString GlobalSession::user_data_dir() const { return Global::user_data_dir(); }
QString GlobalSession::home_data_directory() const { return hub().home_data_directory; }
QStringList GlobalSession::data_directories() const { return hub().data_directories; }
ConfigFile& GlobalSession::config_cache() { return hub().config_cache; }

SessionContext::Author GlobalSession::author() const {
  const Global& g = hub();
  return {g.author_display_name, g.author_real_name, g.author_contact, g.author_company};
}

// A null project yields false even when no project is current; comparing the pointers alone would
// call two nulls a match.
bool GlobalSession::is_current_project(const Project* project) const {
  return project && hub().current_project() == project;
}

SelectionInterface* GlobalSession::selection() const { return hub().selection; }

// takeAt moves the hub's own reference out of the list, so the project lives on only while the
// caller or another holder keeps it. A project not in the list gives nullptr and leaves the list
// as it was.
std::shared_ptr<Project> GlobalSession::close_project(Project* project) {
  Global& g = hub();
  for (int i = 0; i < g.projects.size(); ++i) {
    if (g.projects[i].get() == project) return g.projects.takeAt(i);
  }
  return nullptr;
}

void GlobalSession::set_redone(bool redone) { hub().redone = redone; }

void GlobalSession::project_created(Project* project) { emit hub().project_created(project); }

// The signal goes out only when the mark is set, but the page is told on both changes. The given
// value stands in for this project's own has_changed(). With A turning clean while B is still
// changed, any starts false, B makes it true, and the page keeps its guard.
void GlobalSession::changed_mark_set(Project* project, bool value) {
  Global& g = hub();
  if (value) emit g.project_data_changed(project);
  if (g.browser_eval) {
    // The page guards every open project, not only the last one whose mark changed.
    bool any = value;
    for (const auto& other : g.projects)
      any = any || (other.get() != project && other && other->has_changed());
    g.browser_eval(any ? "setUnsavedChanges(true);" : "setUnsavedChanges(false);");
  }
}

void GlobalSession::history_notice(Project* project, bool undo, const QString& action_name, bool silent) {
  hub().history_notice(project, undo, action_name, silent);
}

void GlobalSession::step_notice(Project& project, bool undo) {
  if (undo) {
    hub().general_undo(&project);
  } else {
    hub().general_redo(&project);
  }
}

void GlobalSession::popup_error(const QString& text) { hub().popup_error(text); }
void GlobalSession::cel_switched() { hub().announce_cel_switch(); }
void GlobalSession::selection_presence_changed(bool has_selection) {
  emit hub().selection_presence_changed(has_selection);
}
void GlobalSession::project_brushes_changed(Project* project) { emit hub().project_brushes_changed(project); }
void GlobalSession::transparent_checker_update_requested() {
  emit hub().transparent_checker_update_requested();
}
void GlobalSession::canvas_redraw_requested() { emit hub().canvas_redraw_requested(); }
void GlobalSession::palette_index_overlay_redraw_requested() {
  emit hub().palette_index_overlay_redraw_requested();
}

// Returns nullptr while no factory has been set, so callers must allow for that.
QObject* GlobalSession::new_layer_button() {
  const auto& factory = hub().layer_button_node;
  return factory ? factory() : nullptr;
}

QObject* GlobalSession::new_cel_button() {
  const auto& factory = hub().cel_button_scene;
  return factory ? factory() : nullptr;
}
