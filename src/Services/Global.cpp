/*
 * Implements the hub's project switch, its announcements of a changed cel, and small helpers for
 * the panels. The helpers mostly emit signals and leave the visible work to listeners, so they run
 * without widgets. CelSwitchHold and announce_cel_switch share a counter and a flag that merge
 * several cel changes into one signal.
 */
#include "Services/Global.h"

#include <QCursor>
#include <QDebug>

#include "Classes/Palettes.h"
#include "Classes/Project.h"
#include "Classes/SelectionInterface.h"

Global& Global::instance() {
  static Global hub;
  return hub;
}

void Global::set_current_project(const std::shared_ptr<Project>& project) {
  _current_project = project;
  Palettes::instance().set_project(project.get());
  // The index names the same project, so a switch by tab never compares against one that
  // was current in an earlier list.
  const qsizetype at = project ? projects.indexOf(project) : -1;
  // A null project, or one not in the list, gives index 0.
  _current_project_index = at >= 0 ? int(at) : 0;
  // The resource kind comes with its own class; the menu follows it by class name.
  _file_menu_export_enabled = !(project && project->inherits("ResourceProject"));
  // The flag above is updated even without a menu; only the signal depends on it.
  if (top_menu_container) emit file_menu_export_items_enabled(_file_menu_export_enabled);
}

void Global::set_current_project_index(int index) {
  if (index < 0 || index >= projects.size()) return;
  // Pending transformed content is confirmed while the old project is still current, before
  // listeners hear of the switch.
  if (selection) selection->transform_content_confirm();
  emit project_about_to_switch();
  set_current_project(projects[index]);
  // Restores the exact index asked for: if a project is listed at 0 and 2, the search in
  // set_current_project finds 0 even when 2 was chosen.
  _current_project_index = index;
  // Connected last and for this one emission only, so the project's own refresh runs after
  // every other listener.
  const std::shared_ptr<Project> project = projects[index];
  // The local shared pointer keeps the project alive through the emission, even if a listener
  // changes the list.
  const QMetaObject::Connection once =
      connect(this, &Global::project_switched, project.get(), &Project::change_project);
  emit project_switched();
  disconnect(once);
  emit cel_switched();
}

Global::CelSwitchHold::CelSwitchHold() { ++Global::instance()._cel_switch_holds; }

Global::CelSwitchHold::~CelSwitchHold() {
  Global& g = Global::instance();
  // Holds may nest. With two alive and three switches held, the first to end only lowers the count
  // to 1; the second reaches 0 and sends one signal.
  if (--g._cel_switch_holds > 0 || !g._cel_switch_held) return;
  // Cleared before emitting, so a listener that opens and closes a hold of its own does not
  // announce the same switch again.
  g._cel_switch_held = false;
  emit g.cel_switched();
}

void Global::announce_cel_switch() {
  if (_cel_switch_holds > 0) {
    _cel_switch_held = true;
    return;
  }
  emit cel_switched();
}

void Global::dialog_open(bool open, bool is_file_dialog) {
  if (is_file_dialog && use_native_file_dialogs) return;
  // Closing asks for white whatever dim_on_popup says, so the dimming is lifted even if the
  // preference changed meanwhile.
  const Color target = (open && dim_on_popup) ? Color(0.5f, 0.5f, 0.5f, 1.0f) : Color(1, 1, 1, 1);
  emit main_window_modulate_requested(target);
}

void Global::popup_error(const QString& text) {
  if (!error_dialog) qWarning().noquote() << text;
  emit error_popup_requested(text);
  dialog_open(true);
}

void Global::notification_label(const QString& text) {
  if (!show_notification_label) return;
  emit notification_label_requested(tr(text.toUtf8().constData()));
}

void Global::disable_button(QObject* button, bool disable) {
  if (!button) return;
  // Properties are looked up by name, so any QObject is accepted and one lacking a property skips
  // that step.
  if (button->metaObject()->indexOfProperty("enabled") >= 0) button->setProperty("enabled", !disable);
  if (button->metaObject()->indexOfProperty("cursor") >= 0) {
    button->setProperty("cursor", QCursor(disable ? Qt::ForbiddenCursor : Qt::PointingHandCursor));
  }
  emit button_icon_alpha_requested(button, disable ? 0.5 : 1.0);
}

// An empty base yields the subpath alone; "a" and "a/" joined with "b" both give "a/b".
QStringList Global::path_join_array(const QStringList& basepaths, const QString& subpath) {
  QStringList joined;
  joined.reserve(basepaths.size());
  for (const QString& base : basepaths) {
    if (base.isEmpty()) {
      joined.append(subpath);
    } else {
      joined.append(base.endsWith('/') ? base + subpath : base + '/' + subpath);
    }
  }
  return joined;
}

void Global::change_button_texturerect(QObject* texture_rect, const QString& new_file_name) {
  if (!texture_rect) return;
  emit button_texture_change_requested(texture_rect, new_file_name);
}
