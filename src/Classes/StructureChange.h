#pragma once

#include <QList>
#include <QMetaType>

// One position that a structural edit changed. structure_changed carries them in the order the
// edit changed them, so a view that keeps state per row (the timeline) replays them instead of
// rebuilding; positions are those at the moment of each change.
struct StructureChange {
  enum Kind {
    FRAME_ADDED,
    FRAME_REMOVED,
    LAYER_ADDED,
    LAYER_REMOVED,
    CEL_ADDED,
    CEL_REMOVED,
    // Frames changed places: the playback range is to be worked out again.
    FRAME_RANGE,
    // The cels of `layer` moved within their row: every cel of the row is to be redrawn.
    CEL_ROW,
  };
  Kind kind = FRAME_ADDED;
  int frame = -1;
  int layer = -1;

  bool operator==(const StructureChange& other) const = default;
};
using StructureChanges = QList<StructureChange>;

Q_DECLARE_METATYPE(StructureChange)
