#pragma once

#include <QImage>
#include <QList>
#include <QMap>
#include <QPoint>
#include <QString>

#include "Platform/Color.h"

// The edges of an isometric box from its origin and up to four basis points (end of the left
// base side, end of the front gap, end of the right base side, height point).
class IsoBoxRaster {
 public:
  static const QStringList& edge_names();
  // "edge_up", "edge_down_left", "edge_down_right", "edge_left", "edge_right", "edge_0_1",
  // "edge_0_2" and "edge_1_2" to their pixels (empty where the points don't reach yet).
  static QMap<QString, QList<QPoint>> outline(const QList<QPoint>& points, int thickness);

  enum EdgeBlend { TOOL_COLOR = 0, ADJUSTED_AVERAGE = 1, BLEND_INTERFACE = 2, NONE = 3 };
  // The widest and highest box image made; larger ones come from points far outside the canvas.
  static constexpr int MAX_SIDE = 16384;

  // The colour of an edge between a face and its neighbour; `tool_color` serves TOOL_COLOR.
  static Color get_blend_color(const Color& face, const Color& interface, int blend_mode,
                               const Color& tool_color);
  // The shaded box with top, left and right faces; null for a box without area or one wider or
  // higher than MAX_SIDE.
  static QImage generate_isometric_box(QPoint a, QPoint gap, QPoint b, int box_height, const Color& c_t,
                                       const Color& c_l, const Color& c_r, int blend_mode, int thickness,
                                       const Color& tool_color);
};
