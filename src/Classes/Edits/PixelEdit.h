#pragma once

#include <QList>
#include <QRect>
#include <functional>
#include <memory>
#include <vector>

#include "Classes/Cels/TileMapCelInterface.h"
#include "Classes/Edits/Edit.h"
#include "Classes/UndoSnapshot.h"

class BaseCel;

// A change of the pixels of a set of cels, and optionally of the selection mask. Build it before
// the pixels change (it takes the "before" snapshot), change them, then commit (it takes the
// "after" snapshot; the images are compressed into the history). Linked cels share one image
// and are recorded once. Announced as cels_changed at every position that shows a recorded
// image, with the rectangle given.
class PixelEdit : public Edit {
 public:
  PixelEdit(Project& project, const QString& name, const QList<std::shared_ptr<BaseCel>>& cels);
  // With a "before" snapshot taken by the caller (it must name the same cels).
  PixelEdit(Project& project, const QString& name, const QList<std::shared_ptr<BaseCel>>& cels,
            const UndoSnapshot& before);
  // With both snapshots prepared: the pixels have not changed yet, commit writes `after`.
  static std::unique_ptr<PixelEdit> from_snapshots(Project& project, const QString& name,
                                                   const UndoSnapshot& before, const UndoSnapshot& after);

  // Steps that go with the pixels (a new project size...). Do runs the steps `before_pixels`,
  // the pixels, then the others; undo runs the pixels, then the undo steps in the same order.
  void add_step(std::function<void()> do_step, std::function<void()> undo_step, bool before_pixels = true);

  // The selection mask is part of the change; call before it changes.
  void include_selection();
  // Where the pixels change, in canvas pixels; grows with each call. Without one, anywhere.
  void add_changed_rect(const QRect& rect) { _rect |= rect; }
  // How tilemap cels re-derive their cells before the "after" snapshot (default: the current
  // mode of the tilemap tools).
  void set_tile_editing_mode(TileMapCelInterface::TileEditingMode mode) { _tile_mode = mode; }
  const UndoSnapshot& before() const { return _before; }

  // The closing step of steps bound by hand (Global::undo_or_redo): the textures of the cels at
  // the positions given, then cels_changed of them, anywhere in the cels.
  static void announce_cels(Project& project, const QList<int>& frames, const QList<int>& layers, bool undo);
  // The same for one cel when both indices are given (a warning and nothing when it does not
  // exist), else for every cel.
  static void announce_step(Project& project, int frame_index, int layer_index, bool undo);

 protected:
  void _add_steps(UndoRedo& history) override;
  std::function<void()> _announcer() override;

 private:
  QList<std::shared_ptr<BaseCel>> _cels;
  UndoSnapshot _before;
  UndoSnapshot _after;
  QRect _rect;
  bool _selection = false;
  bool _prepared = false;
  std::vector<std::function<void()>> _pre_do, _pre_undo, _post_do, _post_undo;
  TileMapCelInterface::TileEditingMode _tile_mode;
};
