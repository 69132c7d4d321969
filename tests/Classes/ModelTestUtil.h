#pragma once

#include <QDir>
#include <QStringList>
#include <memory>
#include <optional>

#include "Classes/Frame.h"
#include "Classes/Layers/AudioLayer.h"
#include "Classes/Layers/GroupLayer.h"
#include "Classes/Layers/Layer3D.h"
#include "Classes/Layers/LayerTileMap.h"
#include "Classes/Layers/PixelLayer.h"
#include "Classes/Project.h"
#include "Classes/TileSetCustom.h"
#include "TestSupport/FakeSelection.h"
#include "TestSupport/TestSession.h"

namespace model_test {

// Points the session's per-user data folder at `home` (made if missing), with `shared` searched
// after it; the folders as they were come back when the guard ends.
class DataFoldersGuard {
 public:
  explicit DataFoldersGuard(const QString& home, const QStringList& shared = {})
      : _home(kavlen_test::session_home()), _dirs(kavlen_test::session_data_directories()) {
    QDir().mkpath(home);
    kavlen_test::set_data_folders(home, QStringList{home} + shared);
  }
  ~DataFoldersGuard() { kavlen_test::set_data_folders(_home, _dirs); }
  DataFoldersGuard(const DataFoldersGuard&) = delete;
  DataFoldersGuard& operator=(const DataFoldersGuard&) = delete;

 private:
  QString _home;
  QStringList _dirs;
};

// Empties the session between tests: no projects, no hooks.
inline void reset_global() {
  kavlen_test::reset_fake_selection();
  kavlen_test::reset_session();
}

// Layer kinds by letter, bottom first: 'p' pixel, 'g' group, 'a' audio, '3' 3D.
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
      case '3':
        layer = std::make_shared<Layer3D>(project.get());
        break;
      case 't':  // a tilemap layer on a new 4 x 4 tileset of its own
        layer = std::make_shared<LayerTileMap>(project.get(), std::make_shared<TileSetCustom>(QSize(4, 4)));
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
