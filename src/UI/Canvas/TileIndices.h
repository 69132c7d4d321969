#pragma once

#include <QList>
#include <QPointF>
#include <QString>

#include "UI/Canvas/CanvasOverlay.h"

class QKeyEvent;

// The tile indices of the current tilemap cel, shown while the "ctrl" action is held.
class TileIndices : public CanvasOverlay {
  Q_OBJECT
 public:
  static constexpr int FONT_SIZE = 16;

  struct Label {
    QPointF position;  // canvas pixels: the cell's top-left corner, moved down (see paint)
    double width = 0;  // the tile width the text is centred across, canvas pixels
    double scale = 1;  // f = min(tile side) / 32
    QString text;
  };

  explicit TileIndices(QObject* parent = nullptr);

  bool held() const { return _held; }
  void set_held(bool held);
  // The labels of the current cel, empty unless held over a tilemap cel.
  QList<Label> labels(const Project& project) const;
  void paint(QPainter& painter, const View& view) override;
  bool input(QEvent* event, QPointF canvas_position) override;

 private:
  bool _held = false;
};
