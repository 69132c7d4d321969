#pragma once

#include <QFont>
#include <QImage>
#include <QString>
#include <QVector2D>
#include <QVector3D>
#include <cstdint>
#include <limits>
#include <vector>

#include "Platform/Color.h"

// A triangle mesh for the CPU 3D renderer: shared vertices, three indices per triangle and a
// material per triangle. UVs are in image orientation (v = 0 is the top row of the texture).
struct Mesh3D {
  struct Material {
    Color albedo = Color(1, 1, 1, 1);
    QImage texture;  // RGBA8888 or null; multiplied with the albedo, sampled nearest, repeating
  };

  std::vector<QVector3D> positions;
  std::vector<QVector3D> normals;
  std::vector<QVector2D> uvs;
  std::vector<uint32_t> indices;
  std::vector<uint16_t> triangle_material;  // one per triangle, into materials
  std::vector<Material> materials{Material{}};
  // A closed surface with outward normals: the renderer may skip triangles facing away.
  bool closed = false;

  size_t triangle_count() const { return indices.size() / 3; }
  bool empty() const { return indices.empty(); }
  // Adds a vertex and returns its index.
  uint32_t add_vertex(const QVector3D& p, const QVector3D& n, const QVector2D& uv = QVector2D());
  void add_triangle(uint32_t a, uint32_t b, uint32_t c, uint16_t material = 0);
};

// The primitive meshes with their parameters, as a 3D object's visual holds them. Counts and
// sizes are taken as given: callers keep them within the bounds below.
namespace MeshPrimitives {

constexpr int MAX_SEGMENTS = 1024;
constexpr int MAX_TEXT_LENGTH = 4096;
constexpr int MAX_FONT_SIZE = 1024;
constexpr double MIN_CURVE_STEP = 0.1;

Mesh3D box(const QVector3D& size);
Mesh3D sphere(double radius, double height, int radial_segments, int rings, bool is_hemisphere);
Mesh3D capsule(double radius, double height, int radial_segments, int rings);
Mesh3D cylinder(double top_radius, double bottom_radius, double height, int radial_segments, int rings);
// A prism of a triangle section whose apex lies at `left_to_right` (0 = left, 1 = right) of the top.
Mesh3D prism(const QVector3D& size, double left_to_right);
Mesh3D torus(double inner_radius, double outer_radius, int rings, int ring_segments);
// A plane in x-z facing +y.
Mesh3D plane(const QVector2D& size, const QVector3D& center_offset);

struct TextParams {
  QString text;
  QFont font;
  int font_size = 16;
  double pixel_size = 0.01;
  double depth = 0.05;
  QVector2D offset;
  double curve_step = 0.5;
  int horizontal_alignment = 1;  // 0 left, 1 centre, 2 right, 3 fill (as left)
  int vertical_alignment = 1;    // 0 top, 1 centre, 2 bottom, 3 fill (as top)
  double line_spacing = 0.0;
  // More would be needed: the text gives an empty mesh (checked on the flattened outline).
  qint64 max_triangles = std::numeric_limits<qint64>::max();
};
// The text's outline flattened at `curve_step` font pixels, the caps tessellated, the sides
// extruded by `depth`. One font pixel is `pixel_size` units; the text faces +z.
Mesh3D text(const TextParams& params);

}  // namespace MeshPrimitives
