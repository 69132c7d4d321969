#pragma once

#include <QHash>
#include <QImage>
#include <QList>
#include <QObject>
#include <QPoint>

#include "Platform/Color.h"

class Project;
class QPainter;
class QTransform;

// One side of the onion skins ("OnionPast" or "OnionFuture"): faded copies of the cels of the
// frames before or after the current one. Each cel is drawn alone, without blend modes or
// layer opacity; copy i on its side has alpha opacity / i.
class OnionSkinning : public QObject {
  Q_OBJECT
 public:
  enum Type { PAST, FUTURE };

  struct Copy {
    QImage image;
    Color tint;  // alpha included
    QPoint position;
    int frame = 0;
    int layer = 0;
  };

  explicit OnionSkinning(Type type = PAST, QObject* parent = nullptr);
  ~OnionSkinning() override;

  // The node group "canvas_onion_skinning".
  static QList<OnionSkinning*> group();

  Type type = PAST;
  double opacity = 0.6;
  Color blue_red_color{1, 0, 0, 1};
  // Drawn over the composited frame; otherwise behind it.
  bool above_canvas = true;

  // What the draw pass draws, in order; empty when onion skinning is off or the count is 0.
  QList<Copy> copies(const Project& project, QPoint move_preview_location) const;
  // Draws the copies whose rectangles meet `visible` (canvas pixels) through canvas_to_view.
  void paint(QPainter& painter, const Project& project, const QTransform& canvas_to_view,
             QPoint move_preview_location, const QRectF& visible) const;
  void queue_redraw() { emit redraw_requested(); }

 signals:
  void redraw_requested();

 private:
  // Tinted copies are cached by source image and tint, so an idle redraw tints nothing.
  QImage _tinted(const QImage& image, const Color& tint) const;
  mutable QHash<QString, QImage> _tint_cache;
};
