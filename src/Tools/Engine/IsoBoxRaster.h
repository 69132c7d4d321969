#pragma once

#include <QList>
#include <QMap>
#include <QPoint>
#include <QString>

// The edges of an isometric box from its origin and up to four basis points (end of the left
// base side, end of the front gap, end of the right base side, height point).
class IsoBoxRaster {
 public:
  static const QStringList& edge_names();
  // "edge_up", "edge_down_left", "edge_down_right", "edge_left", "edge_right", "edge_0_1",
  // "edge_0_2" and "edge_1_2" to their pixels (empty where the points don't reach yet).
  static QMap<QString, QList<QPoint>> outline(const QList<QPoint>& points, int thickness);
};
