#pragma once

#include <QObject>
#include <QPointer>
#include <QVariantMap>
#include <QVector3D>

#include "Classes/Camera3D.h"
#include "Classes/Visual3D.h"
#include "Platform/VariantTypes.h"

class Cel3D;

// One object of a 3D cel's scene: a primitive mesh, a 3D text, a light or an imported model.
// It owns its visual (`node3d_type`), reads and writes its record, and applies the steps of a
// gizmo drag. Its properties carry the names of the shape-edit tool's paths ("visible",
// "position", "rotation_degrees", "scale", "node3d_type:..."). Own axes are the basis columns.
// Created and released only by its cel.
class Cel3DObject : public QObject {
  Q_OBJECT
  Q_PROPERTY(bool visible READ visible WRITE set_visible NOTIFY property_changed)
  Q_PROPERTY(QVector3D position READ position WRITE set_position NOTIFY property_changed)
  Q_PROPERTY(QVector3D rotation READ rotation WRITE set_rotation NOTIFY property_changed)
  Q_PROPERTY(
      QVector3D rotation_degrees READ rotation_degrees WRITE set_rotation_degrees NOTIFY property_changed)
  Q_PROPERTY(QVector3D scale READ scale WRITE set_scale NOTIFY property_changed)
  Q_PROPERTY(QObject* node3d_type READ node3d_type_object NOTIFY property_changed)
  Q_PROPERTY(int id MEMBER id)
  Q_PROPERTY(int type READ type WRITE set_type)
  Q_PROPERTY(QString file_path READ file_path WRITE set_file_path)
  Q_PROPERTY(bool selected MEMBER selected)
  Q_PROPERTY(bool hovered MEMBER hovered)
  Q_PROPERTY(int applying_gizmos MEMBER applying_gizmos)
 public:
  enum Type {
    BOX = 0,
    SPHERE,
    CAPSULE,
    CYLINDER,
    PRISM,
    TORUS,
    PLANE,
    TEXT,
    DIR_LIGHT,
    SPOT_LIGHT,
    OMNI_LIGHT,
    IMPORTED,
  };
  Q_ENUM(Type)
  enum Gizmos { NONE = 0, X_POS, Y_POS, Z_POS, X_ROT, Y_ROT, Z_ROT, X_SCALE, Y_SCALE, Z_SCALE };
  Q_ENUM(Gizmos)

  // Scale components keep at least this magnitude, so the basis never collapses.
  static constexpr float MIN_SCALE = 0.001f;

  explicit Cel3DObject(QObject* parent = nullptr);
  ~Cel3DObject() override;

  static bool is_light_type(int type) { return type >= DIR_LIGHT && type <= OMNI_LIGHT; }
  static bool is_valid_type(int type) { return type >= BOX && type <= IMPORTED; }
  // The overlay's icon of a light type ("directional_light.svg", ...); empty for the others.
  static QString light_icon(int type);

  QPointer<Cel3D> cel;
  int id = -1;
  bool selected = false;
  bool hovered = false;
  int applying_gizmos = NONE;
  // The scene's camera, taken when the object is put into its cel's container.
  QPointer<Camera3D> camera;
  // The pick box: the unit cube under the object's transform.
  QVector3D box_shape_size{1, 1, 1};

  int type() const { return _type; }
  void set_type(int value);
  QString file_path() const { return _file_path; }
  void set_file_path(const QString& value);
  Visual3D* node3d_type() const { return _visual; }
  QObject* node3d_type_object() const { return _visual; }

  Transform3D transform() const { return _transform; }
  void set_transform(const Transform3D& t);
  bool visible() const { return _visible; }
  void set_visible(bool v);
  QVector3D position() const { return _transform.origin; }
  void set_position(const QVector3D& p);
  QVector3D rotation() const;
  void set_rotation(const QVector3D& radians);
  QVector3D rotation_degrees() const;
  void set_rotation_degrees(const QVector3D& degrees);
  QVector3D scale() const;
  // Each component keeps a magnitude of at least MIN_SCALE.
  void set_scale(const QVector3D& s);

  // Whether the owning cel is its project's current cel in the current project.
  bool find_cel() const;
  QVariantMap serialize() const;
  // Applies a record key by key; a missing or mistyped key keeps the present value.
  void deserialize(const QVariantMap& record);
  void select();
  void deselect();
  void hover();
  void unhover();
  void change_transform(const QVector3D& a, const QVector3D& b);
  void move(const QVector3D& pos);
  void move_axis(const QVector3D& diff, const QVector3D& axis);
  void change_rotation(const QVector3D& a, const QVector3D& b, const QVector3D& axis);
  void change_scale(const QVector3D& diff, const QVector3D& axis, const QVector3D& dir);
  void change_property();
  // Leaving the scene: deselects and withdraws from the overlay.
  void leave_scene();

 signals:
  void property_changed();
  // Anything that changes the picture: transform, visibility, visual or mesh values.
  void scene_changed();

 private:
  void _release_visual();
  void _load_model();

  int _type = BOX;
  QString _file_path;
  Visual3D* _visual = nullptr;
  Transform3D _transform;
  bool _visible = true;
};
