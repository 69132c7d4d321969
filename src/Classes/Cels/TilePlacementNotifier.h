#pragma once

#include <QObject>

// Tells the tools that the tile placement state changed (placing tiles, the selected tile, the
// flip and transpose flags, the editing mode), so their brushes show the picked tile.
class TilePlacementNotifier : public QObject {
  Q_OBJECT
 signals:
  void placement_changed();
};
