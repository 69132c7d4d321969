#pragma once

#include <QDir>
#include <QStringList>
#include <memory>
#include <optional>

#include "Classes/Frame.h"
#include "Classes/Layers/AudioLayer.h"
#include "Classes/Layers/GroupLayer.h"
#include "Classes/Layers/PixelLayer.h"
#include "Classes/Project.h"
#include "Services/Global.h"
#include "TestSupport/FakeSelection.h"

namespace model_test {

// Points the hub's per-user data folder at `home` (made if missing), with `shared` searched after
// it; the folders as they were come back when the guard ends.
class DataFoldersGuard {
 public:
  explicit DataFoldersGuard(const QString& home, const QStringList& shared = {})
      : _home(Global::instance().home_data_directory), _dirs(Global::instance().data_directories) {
    Global& g = Global::instance();
    g.home_data_directory = home;
    QDir().mkpath(home);
    g.data_directories = QStringList{home} + shared;
  }
  ~DataFoldersGuard() {
    Global& g = Global::instance();
    g.home_data_directory = _home;
    g.data_directories = _dirs;
  }
  DataFoldersGuard(const DataFoldersGuard&) = delete;
  DataFoldersGuard& operator=(const DataFoldersGuard&) = delete;

 private:
  QString _home;
  QStringList _dirs;
};

// Empties the hub between tests: no projects, no hooks.
inline void reset_global() {
  Global& g = Global::instance();
  g.projects.clear();
  g.set_current_project(nullptr);
  kavlen_test::reset_fake_selection();
  g.browser_eval = nullptr;
  g.show_notification_label = true;
  g.dim_on_popup = true;
  g.use_native_file_dialogs = false;
  g.disconnect();
}

// Layer kinds by letter, bottom first: 'p' pixel, 'g' group, 'a' audio.
inline std::shared_ptr<Project> make_project(int frame_count, const char* kinds, QSize size = QSize(4, 4)) {
  auto project = std::make_shared<Project>(QList<std::shared_ptr<Frame>>{}, "test", size);
  for (int i = 0; kinds[i]; ++i) {
    std::shared_ptr<BaseLayer> layer;
    switch (kinds[i]) {
      case 'g':
        layer = std::make_shared<GroupLayer>(project.get());
        break;
      case 'a':
        layer = std::make_shared<AudioLayer>(project.get());
        break;
      default:
        layer = std::make_shared<PixelLayer>(project.get());
    }
    layer->index = i;
    project->layers.append(layer);
  }
  for (int f = 0; f < frame_count; ++f) project->frames.append(project->new_empty_frame());
  return project;
}

}  // namespace model_test
