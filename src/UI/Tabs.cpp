/*
 * Keeps a tab bar and the hub's project list in step, position by position. User actions on the
 * bar go through the slots to the hub, and hub signals come back through sync_with_projects and
 * the title connections. While the code itself changes tabs it sets _syncing, which makes the
 * slots ignore the signals QTabBar emits for it. ready must run once before use, since it
 * registers the bar with the hub and makes those connections.
 */
#include "UI/Tabs.h"

#include <QKeyEvent>
#include <QMessageBox>
#include <QPushButton>

#include "Classes/Project.h"
#include "Platform/ShortcutManager.h"
#include "Services/Global.h"

Tabs::Tabs(QWidget* parent) : QTabBar(parent) {
  setObjectName(QStringLiteral("Tabs"));
  setTabsClosable(true);
  setMovable(true);
  setExpanding(false);
  setDocumentMode(true);
  connect(this, &QTabBar::currentChanged, this, &Tabs::_on_Tabs_tab_changed);
  connect(this, &QTabBar::tabCloseRequested, this, &Tabs::_on_tab_close_pressed);
  connect(this, &QTabBar::tabMoved, this, [this](int from, int to) { _on_tab_moved(from, to); });
}

Tabs::~Tabs() = default;

void Tabs::ready(QWidget* main_window) {
  main = main_window;
  if (main) unsaved_changes_dialog = main->findChild<QMessageBox*>(QStringLiteral("UnsavedCanvasDialog"));
  if (unsaved_changes_dialog) {
    connect(unsaved_changes_dialog->button(QMessageBox::Ok), &QAbstractButton::clicked, this,
            &Tabs::_on_unsaved_confirmed);
    connect(unsaved_changes_dialog->button(QMessageBox::Cancel), &QAbstractButton::clicked, this,
            &Tabs::_on_unsaved_cancelled);
  }
  Global& g = Global::instance();
  g.tabs = this;
  connect(&g, &Global::project_switched, this, &Tabs::sync_with_projects);
  // A new project's tab comes at once; its creator appends it to the list and selects the tab.
  connect(&g, &Global::project_created, this, [this](Project* project) {
    // The first tab added to an empty bar becomes current and emits currentChanged; unguarded,
    // that would select a project that is not in the list yet.
    _syncing = true;
    addTab(project->name());
    _syncing = false;
    _follow_title(project);
  });
  for (const auto& project : g.projects) _follow_title(project.get());
  sync_with_projects();
}

void Tabs::_follow_title(Project* project) {
  // The position is looked up at each signal rather than captured, because tabs can be moved or
  // closed in between. A project not yet in the list matches nothing.
  auto retitle = [this, project] {
    const QList<std::shared_ptr<Project>>& projects = Global::instance().projects;
    for (int i = 0; i < projects.size() && i < count(); ++i) {
      if (projects[i].get() == project) setTabText(i, _title_of(project));
    }
  };
  connect(project, &Project::name_changed, this, retitle);
  connect(project, &Project::changed_mark_changed, this, retitle);
}

QString Tabs::_title_of(const Project* project) const {
  return project->has_changed() ? project->name() + QStringLiteral("(*)") : project->name();
}

// Surplus tabs can be dropped from the end whichever project went away, because each title is then
// written anew from the list.
void Tabs::sync_with_projects() {
  Global& g = Global::instance();
  _syncing = true;
  while (count() > g.projects.size()) removeTab(count() - 1);
  while (count() < g.projects.size()) addTab(QString());
  for (int i = 0; i < g.projects.size(); ++i) setTabText(i, _title_of(g.projects[i].get()));
  if (g.current_project_index() < count()) setCurrentIndex(g.current_project_index());
  _syncing = false;
}

void Tabs::_on_Tabs_tab_changed(int tab) {
  // The bar reports -1 when it has no current tab.
  if (_syncing || tab < 0) return;
  Global::instance().set_current_project_index(tab);
}

void Tabs::_on_tab_close_pressed(int tab) {
  Global& g = Global::instance();
  // The last project cannot be closed.
  if (g.projects.size() <= 1 || tab < 0 || tab >= g.projects.size()) return;
  const std::shared_ptr<Project>& project = g.projects[tab];
  if (project->has_changed() && unsaved_changes_dialog) {
    _pending_close = project;
    // open() returns at once; the answer arrives later in _on_unsaved_confirmed or
    // _on_unsaved_cancelled.
    unsaved_changes_dialog->open();
    g.dialog_open(true);
    return;
  }
  delete_tab(tab);
}

void Tabs::_on_unsaved_confirmed() {
  Global& g = Global::instance();
  g.dialog_open(false);
  const std::shared_ptr<Project> project = _pending_close.lock();
  _pending_close.reset();
  if (!project) return;
  // Searched again because the index may have changed while the question was open.
  for (int i = 0; i < g.projects.size(); ++i) {
    if (g.projects[i] == project) {
      delete_tab(i);
      return;
    }
  }
}

void Tabs::_on_unsaved_cancelled() {
  _pending_close.reset();
  Global::instance().dialog_open(false);
}

// Takes the tab away first, then the project, then corrects the index. With tab 2 current, closing
// 2 selects 1, closing 0 also gives 1 because everything moved down, and closing 3 changes
// nothing.
void Tabs::delete_tab(int tab) {
  Global& g = Global::instance();
  if (tab < 0 || tab >= g.projects.size() || g.projects.size() <= 1) return;
  const int current = g.current_project_index();
  _syncing = true;
  removeTab(tab);
  _syncing = false;
  // Held here so that the project outlives its own remove().
  const std::shared_ptr<Project> project = g.projects[tab];
  project->remove();
  // Covers both cases, whether or not remove() already took the project out of the list.
  if (g.projects.contains(project)) g.projects.removeAll(project);
  if (tab == current) {
    g.set_current_project_index(std::max(tab - 1, 0));
  } else if (tab < current) {
    g.set_current_project_index(current - 1);
  }
}

void Tabs::_on_active_tab_rearranged(int idx_to) {
  _on_tab_moved(Global::instance().current_project_index(), idx_to);
}

void Tabs::_on_tab_moved(int from, int idx_to) {
  if (_syncing) return;
  Global& g = Global::instance();
  if (from < 0 || from >= g.projects.size() || idx_to < 0 || idx_to >= g.projects.size()) return;
  // The bar has already moved its tab when it signals this. Dragging the first of A, B, C to
  // position 2 makes the list B, C, A as well.
  g.projects.move(from, idx_to);
  // The dragged tab is the current one; the index follows it through a switch.
  g.set_current_project_index(currentIndex());
}

void Tabs::_on_save_file_dialog_opened(bool opened) {
  for (int i = 0; i < count(); ++i) setTabEnabled(i, !opened);
}

bool Tabs::handle_input(const QEvent* event, const ShortcutManager* shortcuts) {
  if (!shortcuts || count() == 0) return false;
  // A held tool action blocks switching, so the project does not change in the middle of a stroke.
  if (shortcuts->is_action_held(QStringLiteral("activate_left_tool")) ||
      shortcuts->is_action_held(QStringLiteral("activate_right_tool"))) {
    return false;
  }
  int target = -1;
  if (shortcuts->is_action_released(QStringLiteral("next_project"), event, true)) {
    target = (currentIndex() + 1) % count();
  } else if (shortcuts->is_action_released(QStringLiteral("previous_project"), event, true)) {
    // Adding count() keeps the left side from going negative: from tab 0 of 3, (0 - 1 + 3) % 3
    // gives 2, the last tab.
    target = (currentIndex() - 1 + count()) % count();
  }
  if (target < 0) return false;
  // Emits currentChanged, through which _on_Tabs_tab_changed tells the hub.
  setCurrentIndex(target);
  return true;
}
