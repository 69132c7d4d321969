#pragma once

#include <QFont>
#include <QObject>
#include <QVariant>
#include <QVector2D>
#include <QVector3D>
#include <atomic>
#include <memory>

#include "Platform/Mesh3D.h"

// The mesh of a 3D object's visual ("node3d_type:mesh"): a primitive, a 3D text or an imported
// model, with the properties the shape-edit tool's paths name. Every setter keeps its value
// within bounds (counts, text length, font size, curve step) and refuses non-finite numbers, so
// building the triangles never allocates more than those bounds allow. The triangles are made
// on the main thread when first asked for after a change.
class PrimitiveMesh3D : public QObject {
  Q_OBJECT
  // A Vector3 for boxes and prisms; the plane's size is a Vector2.
  Q_PROPERTY(QVariant size READ size WRITE set_size NOTIFY changed)
  Q_PROPERTY(double left_to_right READ left_to_right WRITE set_left_to_right NOTIFY changed)
  Q_PROPERTY(double radius READ radius WRITE set_radius NOTIFY changed)
  Q_PROPERTY(double height READ height WRITE set_height NOTIFY changed)
  Q_PROPERTY(int radial_segments READ radial_segments WRITE set_radial_segments NOTIFY changed)
  Q_PROPERTY(int rings READ rings WRITE set_rings NOTIFY changed)
  Q_PROPERTY(bool is_hemisphere READ is_hemisphere WRITE set_is_hemisphere NOTIFY changed)
  Q_PROPERTY(double top_radius READ top_radius WRITE set_top_radius NOTIFY changed)
  Q_PROPERTY(double bottom_radius READ bottom_radius WRITE set_bottom_radius NOTIFY changed)
  Q_PROPERTY(double inner_radius READ inner_radius WRITE set_inner_radius NOTIFY changed)
  Q_PROPERTY(double outer_radius READ outer_radius WRITE set_outer_radius NOTIFY changed)
  Q_PROPERTY(int ring_segments READ ring_segments WRITE set_ring_segments NOTIFY changed)
  Q_PROPERTY(QVector3D center_offset READ center_offset WRITE set_center_offset NOTIFY changed)
  Q_PROPERTY(QString text READ text WRITE set_text NOTIFY changed)
  Q_PROPERTY(QFont font READ font WRITE set_font NOTIFY changed)
  Q_PROPERTY(double pixel_size READ pixel_size WRITE set_pixel_size NOTIFY changed)
  Q_PROPERTY(int font_size READ font_size WRITE set_font_size NOTIFY changed)
  Q_PROPERTY(QVector2D offset READ offset WRITE set_offset NOTIFY changed)
  Q_PROPERTY(double depth READ depth WRITE set_depth NOTIFY changed)
  Q_PROPERTY(double curve_step READ curve_step WRITE set_curve_step NOTIFY changed)
  Q_PROPERTY(int horizontal_alignment READ horizontal_alignment WRITE set_horizontal_alignment NOTIFY changed)
  Q_PROPERTY(int vertical_alignment READ vertical_alignment WRITE set_vertical_alignment NOTIFY changed)
  Q_PROPERTY(double line_spacing READ line_spacing WRITE set_line_spacing NOTIFY changed)
 public:
  // The kinds, with the codes of Cel3DObject::Type.
  enum Kind { BOX = 0, SPHERE, CAPSULE, CYLINDER, PRISM, TORUS, PLANE, TEXT, IMPORTED = 11 };
  enum Alignment { ALIGN_BEGIN = 0, ALIGN_CENTER = 1, ALIGN_END = 2, ALIGN_FILL = 3 };

  explicit PrimitiveMesh3D(int kind, QObject* parent = nullptr);
  ~PrimitiveMesh3D() override;

  // Triangles of all built primitive and text meshes together: a mesh that would pass the limit
  // is not built (a console message), so records of a few bytes cannot ask for gigabytes.
  static inline std::atomic<qint64> built_triangles{0};
  static inline qint64 max_built_triangles = 40000000;
  // The triangles the present values make (text: an upper guess is checked while building).
  qint64 estimated_triangles() const;

  int kind() const { return _kind; }
  // The triangles for the present values (null for an imported object without a model).
  std::shared_ptr<const Mesh3D> get_mesh();
  // An imported model's triangles.
  void set_model(std::shared_ptr<const Mesh3D> model);

  QVariant size() const;
  void set_size(const QVariant& value);
  double left_to_right() const { return _left_to_right; }
  void set_left_to_right(double v) { _set_real(_left_to_right, v); }
  double radius() const { return _radius; }
  void set_radius(double v) { _set_real(_radius, v); }
  double height() const { return _height; }
  void set_height(double v) { _set_real(_height, v); }
  int radial_segments() const { return _radial_segments; }
  void set_radial_segments(int v) { _set_count(_radial_segments, v, 4); }
  int rings() const { return _rings; }
  void set_rings(int v) { _set_count(_rings, v, _kind == TORUS ? 3 : 0); }
  bool is_hemisphere() const { return _is_hemisphere; }
  void set_is_hemisphere(bool v);
  double top_radius() const { return _top_radius; }
  void set_top_radius(double v) { _set_real(_top_radius, v); }
  double bottom_radius() const { return _bottom_radius; }
  void set_bottom_radius(double v) { _set_real(_bottom_radius, v); }
  double inner_radius() const { return _inner_radius; }
  void set_inner_radius(double v) { _set_real(_inner_radius, v); }
  double outer_radius() const { return _outer_radius; }
  void set_outer_radius(double v) { _set_real(_outer_radius, v); }
  int ring_segments() const { return _ring_segments; }
  void set_ring_segments(int v) { _set_count(_ring_segments, v, 3); }
  QVector3D center_offset() const { return _center_offset; }
  void set_center_offset(const QVector3D& v);
  QString text() const { return _text; }
  void set_text(const QString& v);
  QFont font() const { return _font; }
  void set_font(const QFont& v);
  double pixel_size() const { return _pixel_size; }
  void set_pixel_size(double v) { _set_real(_pixel_size, v); }
  int font_size() const { return _font_size; }
  void set_font_size(int v);
  QVector2D offset() const { return _offset; }
  void set_offset(const QVector2D& v);
  double depth() const { return _depth; }
  void set_depth(double v) { _set_real(_depth, v); }
  double curve_step() const { return _curve_step; }
  void set_curve_step(double v);
  int horizontal_alignment() const { return _h_align; }
  void set_horizontal_alignment(int v) { _set_alignment(_h_align, v); }
  int vertical_alignment() const { return _v_align; }
  void set_vertical_alignment(int v) { _set_alignment(_v_align, v); }
  double line_spacing() const { return _line_spacing; }
  void set_line_spacing(double v) { _set_real(_line_spacing, v); }

 signals:
  void changed();

 private:
  void _changed();
  void _set_real(double& field, double v);
  void _set_count(int& field, int v, int minimum);
  void _set_alignment(int& field, int v);

  int _kind;
  QVector3D _size3{1, 1, 1};
  QVector2D _size2{2, 2};
  double _left_to_right = 0.5;
  double _radius = 0.5;
  double _height = 1.0;
  int _radial_segments = 64;
  int _rings = 32;
  bool _is_hemisphere = false;
  double _top_radius = 0.5;
  double _bottom_radius = 0.5;
  double _inner_radius = 0.5;
  double _outer_radius = 1.0;
  int _ring_segments = 32;
  QVector3D _center_offset;
  QString _text;
  QFont _font;
  double _pixel_size = 0.01;
  int _font_size = 16;
  QVector2D _offset;
  double _depth = 0.05;
  double _curve_step = 0.5;
  int _h_align = ALIGN_CENTER;
  int _v_align = ALIGN_CENTER;
  double _line_spacing = 0.0;
  std::shared_ptr<const Mesh3D> _built;
  qint64 _built_count = 0;
  bool _refused = false;
  std::shared_ptr<const Mesh3D> _model;
};
