#include "Classes/Project.h"
#include "Services/Global.h"
#include "Services/GlobalSession.h"
#include "TestSupport/TestSession.h"

// The editor-level tests run with the hub as the model's session, as the program does.
namespace {
const bool installed = (GlobalSession::install(), true);
}  // namespace

namespace kavlen_test {

// Empties the hub between tests: no projects, no hooks.
void reset_session() {
  Global& g = Global::instance();
  g.projects.clear();
  g.set_current_project(nullptr);
  g.browser_eval = nullptr;
  g.show_notification_label = true;
  g.dim_on_popup = true;
  g.use_native_file_dialogs = false;
  g.disconnect();
}
void set_data_folders(const QString& home, const QStringList& data_directories) {
  Global& g = Global::instance();
  g.home_data_directory = home;
  g.data_directories = data_directories;
}
QString session_home() { return Global::instance().home_data_directory; }
QStringList session_data_directories() { return Global::instance().data_directories; }
void set_session_selection(SelectionInterface* selection) { Global::instance().selection = selection; }
SelectionInterface* session_selection() { return Global::instance().selection; }
void open_project(const std::shared_ptr<Project>& project, bool make_current) {
  Global& g = Global::instance();
  if (!g.projects.contains(project)) g.projects.append(project);
  if (make_current) g.set_current_project(project);
}

}  // namespace kavlen_test
