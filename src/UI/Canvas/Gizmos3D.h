#pragma once

#include <QColor>
#include <QImage>
#include <QPointF>
#include <QPointer>
#include <QPolygonF>
#include <QRectF>
#include <QSize>
#include <array>
#include <vector>

#include "Classes/Gizmos3DInterface.h"
#include "Platform/Renderer3D.h"
#include "UI/Canvas/CanvasOverlay.h"

class Canvas;
class CanvasCamera;
class Camera3D;
class Cel3DObject;

// The 3D gizmo overlay ("Gizmos3D"): light icons of the current 3D cel, the outline of the hovered
// object and the outline and move, rotate and scale handles of the selected one, drawn in canvas
// coordinates by the main view. Objects hand it their outlines and icons (Gizmos3DInterface);
// entries are held by QPointer, so a freed object leaves none behind. Handles are sized in gizmo
// units of 10 screen pixels at every zoom.
class Gizmos3D : public CanvasOverlay, public Gizmos3DInterface {
  Q_OBJECT
 public:
  static constexpr double ARROW_LENGTH = 14;
  static constexpr double LIGHT_ARROW_LENGTH = 25;
  static constexpr double GIZMO_WIDTH = 0.4;
  static constexpr double SCALE_CIRCLE_LENGTH = 8;
  static constexpr double SCALE_CIRCLE_RADIUS = 1;
  static constexpr double CHAR_SCALE = 0.1;
  static constexpr double DISAPPEAR_THRESHOLD = 1;
  // Widths that the view factor would take to zero or below are drawn this wide.
  static constexpr double MIN_LINE_WIDTH = 0.1;

  explicit Gizmos3D(Canvas* canvas, QObject* parent = nullptr);
  ~Gizmos3D() override;

  QColor selected_color = Qt::white;
  QColor hovered_color = QColor(150, 150, 150);
  // The handle geometry of the object last projected while selected, in gizmo units.
  QPointF gizmos_origin;
  bool has_handles = false;
  QPointF proj_right_local, proj_up_local, proj_back_local;
  double right_axis_width = 1.0, up_axis_width = 1.0, back_axis_width = 1.0;
  QPointF proj_right_local_scale, proj_up_local_scale, proj_back_local_scale;
  QPolygonF gizmo_pos_x, gizmo_pos_y, gizmo_pos_z;
  QPolygonF gizmo_rot_x, gizmo_rot_y, gizmo_rot_z;
  Canvas* const canvas;

  void add_always_visible(Cel3DObject* object3d, const QString& icon) override;
  void remove_always_visible(Cel3DObject* object3d) override;
  void get_points(Camera3D* camera, Cel3DObject* object3d) override;
  void clear_points(Cel3DObject* object3d) override;
  void queue_gizmos_redraw() override;
  // The handle (Cel3DObject::Gizmos) under the canvas point, NONE when none is.
  int get_hovering_gizmo(QPointF pos) const;
  // The outline of an object, as segment end point pairs; empty when it has none.
  QList<QPointF> points_of(const Cel3DObject* object3d) const;
  bool shows_icon(const Cel3DObject* object3d) const;
  // Canvas pixels per gizmo unit: 10 / zoom of the main canvas camera.
  double gizmo_scale() const;
  // What the overlay paints now, in canvas pixels.
  QRectF bounds() const;

  void paint(QPainter& painter, const View& view) override;

  // Resizes v to length l, never longer than v itself.
  static QPointF resize(QPointF v, double l);
  static QPolygonF arrow_head(QPointF a, double tilt = 0.5);
  static QPolygonF arc(QPointF a, QPointF b);
  static Renderer3D::Camera render_camera(const Camera3D& camera);

 private:
  struct Outline {
    QPointer<Cel3DObject> object;
    QList<QPointF> points;
  };
  struct Icon {
    QPointer<Cel3DObject> object;
    QImage image;
  };
  void _cel_switched();
  void _adopt_current_lights();
  void _watch_camera();
  void _changed();
  void _prune();
  bool _light_icon_geometry(const Cel3DObject* light, QPointF& p, QPointF& v, double& width) const;
  void _paint_handles(QPainter& painter, const Cel3DObject* object) const;

  std::vector<Outline> _points_per_object;
  std::vector<Icon> _always_visible;
  QRectF _painted;
  QPointer<QObject> _watched;
};
