#pragma once

#include <QObject>
#include <QVector3D>

#include "Platform/Basis3D.h"
#include "Platform/VariantTypes.h"

// The one camera of a 3D cel's scene. Its properties carry the names the shape-edit tool's
// paths use ("camera:fov", ...). Looks down its own -z axis.
class Camera3D : public QObject {
  Q_OBJECT
  Q_PROPERTY(int projection READ projection WRITE set_projection NOTIFY changed)
  Q_PROPERTY(double fov READ fov WRITE set_fov NOTIFY changed)
  Q_PROPERTY(double size READ size WRITE set_size NOTIFY changed)
  Q_PROPERTY(QVector3D position READ position WRITE set_position NOTIFY changed)
  Q_PROPERTY(QVector3D rotation_degrees READ rotation_degrees WRITE set_rotation_degrees NOTIFY changed)
 public:
  enum Projection { PERSPECTIVE = 0, ORTHOGONAL = 1 };
  static constexpr double MIN_FOV = 1.0;
  static constexpr double MAX_FOV = 179.0;
  static constexpr double MIN_SIZE = 0.001;

  using QObject::QObject;

  Transform3D transform() const { return _transform; }
  void set_transform(const Transform3D& t);
  int projection() const { return _projection; }
  // An unknown code is the perspective projection.
  void set_projection(int value);
  double fov() const { return _fov; }
  // Kept within 1 to 179 degrees; a non-finite value changes nothing.
  void set_fov(double value);
  double size() const { return _size; }
  // Kept above zero; a non-finite value changes nothing.
  void set_size(double value);
  QVector3D position() const { return _transform.origin; }
  void set_position(const QVector3D& p);
  QVector3D rotation_degrees() const;
  void set_rotation_degrees(const QVector3D& degrees);

 signals:
  void changed();

 private:
  Transform3D _transform;
  int _projection = PERSPECTIVE;
  double _fov = 70.0;
  double _size = 1.0;
};
