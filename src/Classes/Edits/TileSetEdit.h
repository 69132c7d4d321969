#pragma once

#include <QList>
#include <QVariantMap>
#include <functional>
#include <memory>
#include <vector>

#include "Classes/Edits/Edit.h"

class BaseCel;
class TileSetCustom;

// A change of a tileset's tiles together with the cells of every tilemap cel of the project that
// draws from it (deleting a tile renumbers them, duplicating one leaves them as they were). Built
// before the change, it takes the tileset's snapshot and each cel's cells; commit takes both
// again and registers the restores. The tile records that have no undo (probability, user data,
// an edited tile written back) are plain steps applied without history. Announced as
// cels_changed of every position showing one of those cels.
class TileSetEdit : public Edit {
 public:
  TileSetEdit(Project& project, const QString& name, std::shared_ptr<TileSetCustom> tileset);

  // A change of the tile records that commit or apply_without_history runs.
  void add_step(std::function<void()> do_step, std::function<void()> undo_step);
  // Takes the "after" snapshots now (the change was done outside the edit). Without this call
  // commit takes them after running the steps.
  void take_after();
  // The tilemap cels of the project on this tileset, each once.
  const QList<std::shared_ptr<BaseCel>>& cels() const { return _cels; }

 protected:
  void _add_steps(UndoRedo& history) override;
  void _apply() override;
  std::function<void()> _announcer() override;

 private:
  struct State {
    QVariantMap tileset;
    QList<QVariantMap> cells;
  };
  State _take() const;

  std::shared_ptr<TileSetCustom> _tileset;
  QList<std::shared_ptr<BaseCel>> _cels;
  State _before;
  State _after;
  bool _after_taken = false;
  std::vector<std::function<void()>> _do;
  std::vector<std::function<void()>> _undo;
};
