/*
 * Backs the test session functions with a single SessionContext, installed while this file's
 * statics are initialized. The setters write its fields, and model code reads the same fields back
 * through the overridden methods. Making a project current also hands it to the Palettes
 * singleton, so the two change together.
 */
#include <QList>

#include "Classes/Palettes.h"
#include "Classes/Project.h"
#include "Classes/SessionContext.h"
#include "TestSupport/TestSession.h"

namespace {

// Below the editor the model runs with the defaults, plus the folders and selection a test sets.
struct ModelTestSession : SessionContext {
  QString home;
  QStringList dirs;
  SelectionInterface* selection_ = nullptr;
  QList<std::shared_ptr<Project>> projects;
  Project* current = nullptr;
  bool is_current_project(const Project* project) const override { return project && project == current; }
  // The list gives up its reference and the caller gets it, so the project lives until the caller
  // lets go; null when it is not in the list.
  std::shared_ptr<Project> close_project(Project* project) override {
    for (int i = 0; i < projects.size(); ++i) {
      if (projects[i].get() == project) return projects.takeAt(i);
    }
    return nullptr;
  }
  QString home_data_directory() const override { return home; }
  QStringList data_directories() const override { return dirs; }
  SelectionInterface* selection() const override { return selection_; }
};

ModelTestSession& session() {
  static ModelTestSession s;
  return s;
}

// The comma expression turns the install call into an initializer. session() builds its object on
// first use, so the pointer is already good here.
const bool installed = (SessionContext::install(&session()), true);

}  // namespace

namespace kavlen_test {

// The folders from set_data_folders survive a reset; a test that needs others has to set them
// itself.
void reset_session() {
  session().selection_ = nullptr;
  session().projects.clear();
  session().current = nullptr;
  Palettes::instance().set_project(nullptr);
}
void set_data_folders(const QString& home, const QStringList& data_directories) {
  session().home = home;
  session().dirs = data_directories;
}
QString session_home() { return session().home; }
QStringList session_data_directories() { return session().dirs; }
void set_session_selection(SelectionInterface* selection) { session().selection_ = selection; }
SelectionInterface* session_selection() { return session().selection_; }
void open_project(const std::shared_ptr<Project>& project, bool make_current) {
  if (!session().projects.contains(project)) session().projects.append(project);
  if (!make_current) return;
  session().current = project.get();
  Palettes::instance().set_project(project.get());
}

}  // namespace kavlen_test
