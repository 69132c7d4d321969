/*
 * Draws a scene of triangle meshes to an image on the CPU, with lights and shadow maps. render
 * sets up the view, build_geometry turns meshes into clipped screen triangles binned by bands of
 * rows, and rasterize finds the nearest triangle at each pixel. Shadow maps run the same two steps
 * from a light's view, for depth only, before a last pass shades the covered pixels. Band tasks
 * write only their own rows, so they need no locks. The big buffers live in a per-thread Workspace
 * that later renders reuse, and shadow maps point into it.
 */
#include "Platform/Renderer3D.h"

#include <QThread>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentMap>
#include <algorithm>
#include <array>
#include <cmath>
#include <deque>
#include <limits>
#include <map>
#include <mutex>
#include <numeric>

namespace {

constexpr double PI = 3.14159265358979323846;
constexpr int BAND_ROWS = 16;
constexpr int SUB = 256;  // sub-pixel steps of the fixed-point edge functions

// Default-constructed values are left unset (vertex arrays are filled on the pool); D3() is zero.
struct D3 {
  double x, y, z;
  D3() = default;
  D3(double x_, double y_, double z_) : x(x_), y(y_), z(z_) {}
  explicit D3(const QVector3D& v) : x(v.x()), y(v.y()), z(v.z()) {}
  D3 operator+(const D3& o) const { return {x + o.x, y + o.y, z + o.z}; }
  D3 operator-(const D3& o) const { return {x - o.x, y - o.y, z - o.z}; }
  D3 operator*(double s) const { return {x * s, y * s, z * s}; }
  D3 operator-() const { return {-x, -y, -z}; }
};
double dot(const D3& a, const D3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
D3 cross(const D3& a, const D3& b) {
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
double length(const D3& a) { return std::sqrt(dot(a, a)); }
// A zero or not-a-number length gives the zero vector instead of a bad division; rigid relies on
// this to detect degenerate axes.
D3 normalized(const D3& a) {
  const double l = length(a);
  return l > 0 ? a * (1.0 / l) : D3(0, 0, 0);
}

// m[r][c]: rows as in Transform3D::basis.
struct Affine {
  double m[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
  D3 o{0, 0, 0};

  static Affine from(const Transform3D& t) {
    Affine a;
    for (int r = 0; r < 3; ++r) {
      a.m[r][0] = t.basis[r].x();
      a.m[r][1] = t.basis[r].y();
      a.m[r][2] = t.basis[r].z();
    }
    a.o = D3(t.origin);
    return a;
  }
  D3 vec(const D3& p) const {
    return {m[0][0] * p.x + m[0][1] * p.y + m[0][2] * p.z, m[1][0] * p.x + m[1][1] * p.y + m[1][2] * p.z,
            m[2][0] * p.x + m[2][1] * p.y + m[2][2] * p.z};
  }
  D3 apply(const D3& p) const { return vec(p) + o; }
  D3 column(int c) const { return {m[0][c], m[1][c], m[2][c]}; }
  double det() const {
    return m[0][0] * (m[1][1] * m[2][2] - m[1][2] * m[2][1]) -
           m[0][1] * (m[1][0] * m[2][2] - m[1][2] * m[2][0]) +
           m[0][2] * (m[1][0] * m[2][1] - m[1][1] * m[2][0]);
  }
  // The inverse of the 3x3 part (transposed cofactors / det); false when singular.
  bool inverse3(double out[3][3]) const {
    // out must not be this object's own m, which is still being read while out is written. On
    // failure out is left untouched, so a caller can preset a fallback.
    const double d = det();
    if (d == 0 || !std::isfinite(d)) return false;
    out[0][0] = (m[1][1] * m[2][2] - m[1][2] * m[2][1]) / d;
    out[0][1] = (m[0][2] * m[2][1] - m[0][1] * m[2][2]) / d;
    out[0][2] = (m[0][1] * m[1][2] - m[0][2] * m[1][1]) / d;
    out[1][0] = (m[1][2] * m[2][0] - m[1][0] * m[2][2]) / d;
    out[1][1] = (m[0][0] * m[2][2] - m[0][2] * m[2][0]) / d;
    out[1][2] = (m[0][2] * m[1][0] - m[0][0] * m[1][2]) / d;
    out[2][0] = (m[1][0] * m[2][1] - m[1][1] * m[2][0]) / d;
    out[2][1] = (m[0][1] * m[2][0] - m[0][0] * m[2][1]) / d;
    out[2][2] = (m[0][0] * m[1][1] - m[0][1] * m[1][0]) / d;
    return true;
  }
  bool inverse(Affine& out) const {
    if (!inverse3(out.m)) return false;
    // From q = M p + o follows p = inv(M) q - inv(M) o, so the new origin needs the inverted
    // matrix already in place.
    out.o = -out.vec(o);
    return true;
  }
};

// A frame with orthonormal axes from a transform (scale removed), looking down its -z.
Affine rigid(const Transform3D& t) {
  const Affine a = Affine::from(t);
  D3 z = normalized(a.column(2));
  D3 y = a.column(1);
  if (length(z) == 0) z = D3(0, 0, 1);
  // The axes come from z and y alone, so a mirrored transform still gives a right-handed frame. If
  // y is zero or parallel to z the cross product vanishes and world y stands in, then world x when
  // z itself runs along world y.
  D3 x = normalized(cross(y, z));
  if (length(x) == 0) {
    x = normalized(cross(D3(0, 1, 0), z));
    if (length(x) == 0) x = normalized(cross(D3(1, 0, 0), z));
  }
  y = cross(z, x);
  Affine r;
  for (int i = 0; i < 3; ++i) {
    r.m[i][0] = i == 0 ? x.x : i == 1 ? x.y : x.z;
    r.m[i][1] = i == 0 ? y.x : i == 1 ? y.y : y.z;
    r.m[i][2] = i == 0 ? z.x : i == 1 ? z.y : z.z;
  }
  r.o = a.o;
  return r;
}

// How a camera or a light projects the world. Both kinds look along -z, so the depth of a point is
// -z in view space, and both clip at near. Perspective views use fx and fy, orthogonal ones the
// four extents.
struct View {
  Affine to_view;
  bool perspective = true;
  double fx = 1, fy = 1;                              // perspective scale of x and y
  double left = -1, right = 1, bottom = -1, top = 1;  // orthogonal extent
  double near = 0.05;
  int width = 1, height = 1;
};

struct ClipVertex {
  D3 view, world, normal;
  double u, v;
};

// Attributes vary linearly along an edge before the divide by depth, so a plain blend is exact for
// clipping. The blended normal is not unit length; shading normalizes it after interpolation.
ClipVertex lerp(const ClipVertex& a, const ClipVertex& b, double t) {
  ClipVertex c;
  c.view = a.view + (b.view - a.view) * t;
  c.world = a.world + (b.world - a.world) * t;
  c.normal = a.normal + (b.normal - a.normal) * t;
  c.u = a.u + (b.u - a.u) * t;
  c.v = a.v + (b.v - a.v) * t;
  return c;
}

// A triangle's vertices: those of its mesh, or ones made by clipping (kept by its chunk).
struct Prim {
  std::array<const ClipVertex*, 3> v;
  const Mesh3D::Material* material = nullptr;
};

// Entry i of each array belongs to the same vertex as entry i of the matching Prim. Stored
// triangles have a positive area and inclusive pixel bounds already cut to the picture.
struct ScreenTri {
  qint64 x[3], y[3];  // fixed point, SUB steps a pixel
  double key[3];      // depth key, linear in screen space; smaller is nearer
  double invw[3];     // 1 / w for perspective-correct attributes
  qint64 area = 0;
  int minx = 0, maxx = 0, miny = 0, maxy = 0;
  bool top_left[3] = {false, false, false};
};

// Twice the signed area of the triangle a, b, p. With y running down, clockwise on screen is
// positive: (0,0), (4,0), (0,4) gives 4 * 4 - 0 * 0 = 16.
qint64 edge(qint64 ax, qint64 ay, qint64 bx, qint64 by, qint64 px, qint64 py) {
  return (bx - ax) * (py - ay) - (by - ay) * (px - ax);
}

// Plain division rounds towards zero, which would shift pixels left of or above the picture.
// floor_div(-1, 256) is -((1 + 255) / 256) = -1, not 0. The divisor must be positive.
qint64 floor_div(qint64 a, qint64 b) { return a >= 0 ? a / b : -((-a + b - 1) / b); }
qint64 ceil_div(qint64 a, qint64 b) { return -floor_div(-a, b); }

// Where the tasks of one render run: a pool and how many threads may work at once (1: inline).
struct Exec {
  QThreadPool* pool = nullptr;
  int threads = 1;
};

// Calls f once for each index and returns when all calls are done, so f may refer to the caller's
// locals. On a pool the order is open, so tasks must not depend on each other or write the same
// data.
template <class F>
void run_tasks(int count, const Exec& ex, const F& f) {
  if (count <= 0) return;
  if (ex.threads <= 1 || count == 1 || !ex.pool) {
    for (int i = 0; i < count; ++i) f(i);
    return;
  }
  std::vector<int> ids(static_cast<size_t>(count));
  std::iota(ids.begin(), ids.end(), 0);
  QtConcurrent::blockingMap(ex.pool, ids, [&f](int i) { f(i); });
}

// Triangles are set up in chunks on the pool; a triangle's id packs its chunk and its place in
// it. Rasterising walks the chunks in order, so ties in depth go to the same triangle whatever
// the thread count.
constexpr int LOCAL_BITS = 20;
constexpr int LOCAL_MASK = (1 << LOCAL_BITS) - 1;
// Twenty bits hold the place in the chunk, which leaves 11 of the 31 bits below the sign, or 2048
// chunk numbers. Chunk 3, triangle 5 packs to 3 * 1048576 + 5 = 3145733. The sign bit stays out of
// the layout because -1 marks a pixel with no triangle.
constexpr int MAX_CHUNKS = 1 << (31 - LOCAL_BITS);

struct Chunk {
  std::vector<Prim> prims;  // empty when only depth is wanted
  // A deque, because prims keep pointers to these vertices and adding to its end does not move the
  // earlier ones. A vector would leave those pointers dangling when it grows.
  std::deque<ClipVertex> clipped;
  std::vector<ScreenTri> tris;
  std::vector<std::vector<int>> bins;  // local ids by band of rows, in triangle order
};

// mesh is borrowed from the scene and holds only for the render that set it. A kept Inst can carry
// an old pointer, which is why loops stop at inst_count and not at the vector's size.
struct Inst {
  const Mesh3D* mesh;
  Affine model, normal_matrix;
  std::vector<ClipVertex> verts;
};

// Kept from render to render on the same thread: the vectors keep their memory, so a scene drawn
// again does not fault fresh pages in. Only the first inst_count insts and chunk_count chunks
// belong to the present render.
struct Geometry {
  std::vector<Inst> insts;
  std::vector<Chunk> chunks;
  size_t inst_count = 0, chunk_count = 0;
  int bands = 0;
  const ScreenTri& tri(int id) const {
    return chunks[size_t(id >> LOCAL_BITS)].tris[size_t(id & LOCAL_MASK)];
  }
  const Prim& prim(int id) const { return chunks[size_t(id >> LOCAL_BITS)].prims[size_t(id & LOCAL_MASK)]; }
  bool empty() const {
    for (size_t c = 0; c < chunk_count; ++c)
      if (!chunks[c].tris.empty()) return false;
    return true;
  }
};

// Transforms, clips against the near plane, projects and bins every triangle of the scene.
void build_geometry(Geometry& g, const Renderer3D::Scene& scene, const View& view, bool attributes,
                    const Exec& threads) {
  // Rounded up, so a height of 100 gives 7 bands, the last with 4 rows.
  g.bands = (view.height + BAND_ROWS - 1) / BAND_ROWS;
  // Projected corners are clamped to this many pixels, which bounds the fixed-point coordinates
  // and with them the products in edge.
  const double limit = double(Renderer3D::MAX_SIDE) * 4;

  // Vertices of every instance, transformed in ranges on the pool.
  std::vector<Inst>& insts = g.insts;
  g.inst_count = 0;
  size_t total = 0;
  for (const Renderer3D::Instance& inst : scene.instances) {
    if (!inst.mesh || inst.mesh->empty()) continue;
    if (insts.size() <= g.inst_count) insts.emplace_back();
    Inst& in = insts[g.inst_count++];
    in.mesh = inst.mesh.get();
    in.model = Affine::from(inst.transform);
    // Reset first, since a reused Inst still holds its former matrix. The identity remains when
    // the model cannot be inverted.
    in.normal_matrix = Affine();
    double normal_m[3][3];
    if (in.model.inverse3(normal_m)) {
      // The transposed inverse keeps normals at right angles to a surface under uneven scale.
      // Scaling x by 2 turns the direction (1, -1, 0) into (2, -1, 0) and its normal (1, 1, 0)
      // into (0.5, 1, 0), whose dot product is still 0.
      for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) in.normal_matrix.m[r][c] = normal_m[c][r];
    }
    in.verts.resize(inst.mesh->positions.size());
    total += inst.mesh->triangle_count();
  }
  // Chunks hold 4096 triangles until that would need more than 2048 of them for the total; ten
  // million triangles give 4883 a chunk. A chunk never spans two instances.
  const size_t per_chunk = std::max<size_t>(4096, (total + MAX_CHUNKS - 1) / MAX_CHUNKS);
  struct Range {
    size_t inst, first, end;
  };
  std::vector<Range> vert_jobs, tri_jobs;
  for (size_t i = 0; i < g.inst_count; ++i) {
    const size_t nv = insts[i].verts.size(), nt = insts[i].mesh->triangle_count();
    for (size_t a = 0; a < nv; a += 8192) vert_jobs.push_back({i, a, std::min(nv, a + 8192)});
    for (size_t a = 0; a < nt; a += per_chunk) tri_jobs.push_back({i, a, std::min(nt, a + per_chunk)});
  }
  // Has to finish before the triangle tasks start, because triangles in different chunks share
  // these vertices.
  run_tasks(int(vert_jobs.size()), threads, [&](int j) {
    const Range r = vert_jobs[size_t(j)];
    Inst& in = insts[r.inst];
    const Mesh3D& mesh = *in.mesh;
    for (size_t i = r.first; i < r.end; ++i) {
      ClipVertex& c = in.verts[i];
      c.world = in.model.apply(D3(mesh.positions[i]));
      c.view = view.to_view.apply(c.world);
      c.u = c.v = 0;
      // A depth-only pass needs normals just for culling, and only closed meshes are culled.
      if (!attributes && !mesh.closed) {
        c.normal = D3(0, 0, 0);
        continue;
      }
      c.normal =
          i < mesh.normals.size() ? normalized(in.normal_matrix.vec(D3(mesh.normals[i]))) : D3(0, 0, 0);
      if (i < mesh.uvs.size()) {
        c.u = mesh.uvs[i].x();
        c.v = mesh.uvs[i].y();
      }
    }
  });

  // Runs after near clipping, so points behind the view do not reach the divide. In perspective
  // the key is -1/w, which is linear on screen: depth 1 gives -1 and depth 10 gives -0.1, so
  // nearer stays smaller. The y axis is flipped because image rows run downwards.
  auto project = [&view, limit](const ClipVertex& c, double& sx, double& sy, double& key, double& invw) {
    double nx, ny;
    if (view.perspective) {
      const double w = -c.view.z;
      invw = 1.0 / w;
      nx = view.fx * c.view.x * invw;
      ny = view.fy * c.view.y * invw;
      key = -invw;
    } else {
      invw = 1.0;
      nx = (2 * c.view.x - (view.right + view.left)) / (view.right - view.left);
      ny = (2 * c.view.y - (view.top + view.bottom)) / (view.top - view.bottom);
      key = -c.view.z;
    }
    sx = std::clamp((nx + 1) * 0.5 * view.width, -limit, limit);
    sy = std::clamp((1 - ny) * 0.5 * view.height, -limit, limit);
  };

  // Where the view looks from, to skip the far side of closed meshes.
  Affine from_view;
  // The inverse maps view space to the world, so its origin is the eye and its third column points
  // back towards the viewer. Without an inverse nothing is culled.
  const bool can_cull = view.to_view.inverse(from_view);
  const D3 eye = from_view.o, back = normalized(from_view.column(2));
  // Perspective needs the direction from each point to the eye, while an orthogonal view has one
  // for all. A missing normal is zero, gives a dot product of 0 and so never causes culling.
  auto faces_away = [&](const ClipVertex& c) {
    return dot(c.normal, view.perspective ? eye - c.world : back) < 0;
  };

  // Sized before the tasks start, as each task keeps a reference to its chunk. The vector only
  // grows here, so older chunks can remain past chunk_count.
  if (g.chunks.size() < tri_jobs.size()) g.chunks.resize(tri_jobs.size());
  g.chunk_count = tri_jobs.size();
  run_tasks(int(tri_jobs.size()), threads, [&](int j) {
    const Range r = tri_jobs[size_t(j)];
    const Inst& in = insts[r.inst];
    const Mesh3D& mesh = *in.mesh;
    Chunk& chunk = g.chunks[size_t(j)];
    chunk.prims.clear();
    chunk.tris.clear();
    chunk.clipped.clear();
    chunk.bins.resize(size_t(g.bands));
    for (auto& bin : chunk.bins) bin.clear();
    auto emit_tri = [&](const ClipVertex* a, const ClipVertex* b, const ClipVertex* c,
                        const Mesh3D::Material* mat) {
      Prim p{{a, b, c}, mat};
      ScreenTri t;
      double sx[3], sy[3];
      for (int i = 0; i < 3; ++i) {
        project(*p.v[size_t(i)], sx[i], sy[i], t.key[i], t.invw[i]);
        // clamp lets not-a-number through, and rounding that to an integer has no defined result,
        // so the triangle is dropped first.
        if (!std::isfinite(sx[i]) || !std::isfinite(sy[i]) || !std::isfinite(t.key[i])) return;
        t.x[i] = qint64(std::llround(sx[i] * SUB));
        t.y[i] = qint64(std::llround(sy[i] * SUB));
      }
      t.area = edge(t.x[0], t.y[0], t.x[1], t.y[1], t.x[2], t.y[2]);
      if (t.area == 0) return;
      // Flipping the order makes all three edge values positive inside, so triangles of either
      // winding are drawn. Every per-vertex array and the Prim must swap together, or weights
      // would be paired with the wrong vertices.
      if (t.area < 0) {
        std::swap(p.v[1], p.v[2]);
        std::swap(t.x[1], t.x[2]);
        std::swap(t.y[1], t.y[2]);
        std::swap(t.key[1], t.key[2]);
        std::swap(t.invw[1], t.invw[2]);
        t.area = -t.area;
      }
      // Bounds from 300 to 600 in fixed point give ceil(172 / 256) = 1 and floor(472 / 256) = 1,
      // so only pixel 1, whose centre is at 384, is tested. A triangle that falls between centres
      // ends with min above max and is dropped.
      const qint64 lo_x = std::min({t.x[0], t.x[1], t.x[2]}), hi_x = std::max({t.x[0], t.x[1], t.x[2]});
      const qint64 lo_y = std::min({t.y[0], t.y[1], t.y[2]}), hi_y = std::max({t.y[0], t.y[1], t.y[2]});
      // Pixels whose centre (i + 0.5) lies within the bounds.
      t.minx = int(std::max<qint64>(0, ceil_div(lo_x - SUB / 2, SUB)));
      t.maxx = int(std::min<qint64>(view.width - 1, floor_div(hi_x - SUB / 2, SUB)));
      t.miny = int(std::max<qint64>(0, ceil_div(lo_y - SUB / 2, SUB)));
      t.maxy = int(std::min<qint64>(view.height - 1, floor_div(hi_y - SUB / 2, SUB)));
      if (t.minx > t.maxx || t.miny > t.maxy) return;
      // Edge i is the one opposite vertex i: from vertex i+1 to vertex i+2.
      for (int i = 0; i < 3; ++i) {
        const int ea = (i + 1) % 3, eb = (i + 2) % 3;
        // With positive area, a top edge runs to the right and a left edge runs upwards. Two
        // triangles sharing an edge cross it in opposite directions, so a centre exactly on it is
        // drawn by one of them, without a gap or a double hit.
        t.top_left[i] = (t.y[ea] == t.y[eb] && t.x[eb] > t.x[ea]) || t.y[eb] < t.y[ea];
      }
      const int id = int(chunk.tris.size());
      chunk.tris.push_back(t);
      // Kept in step with tris, since one local id indexes both.
      if (attributes) chunk.prims.push_back(p);
      for (int band = t.miny / BAND_ROWS; band <= t.maxy / BAND_ROWS; ++band)
        chunk.bins[size_t(band)].push_back(id);
    };
    for (size_t t = r.first; t < r.end; ++t) {
      const uint32_t ia = mesh.indices[t * 3], ib = mesh.indices[t * 3 + 1], ic = mesh.indices[t * 3 + 2];
      if (ia >= in.verts.size() || ib >= in.verts.size() || ic >= in.verts.size()) continue;
      // A triangle without a material number uses material 0. A number beyond the list gives null,
      // which is shaded as opaque white.
      const size_t m = t < mesh.triangle_material.size() ? mesh.triangle_material[t] : 0;
      const Mesh3D::Material* mat = m < mesh.materials.size() ? &mesh.materials[m] : nullptr;
      const ClipVertex* tri[3] = {&in.verts[ia], &in.verts[ib], &in.verts[ic]};
      // Seen from behind at all three corners, a closed mesh's triangle lies behind its near side.
      if (mesh.closed && can_cull && faces_away(*tri[0]) && faces_away(*tri[1]) && faces_away(*tri[2]))
        continue;
      // Keep the part in front of the near plane (view z <= -near).
      if (-tri[0]->view.z >= view.near && -tri[1]->view.z >= view.near && -tri[2]->view.z >= view.near) {
        emit_tri(tri[0], tri[1], tri[2], mat);
        continue;
      }
      // One plane cuts a triangle into a polygon of at most four corners. Walking the edges in
      // order keeps its outline, with a new vertex wherever an edge changes sides.
      const ClipVertex* poly[4];
      int n = 0;
      for (int i = 0; i < 3; ++i) {
        const ClipVertex& a = *tri[i];
        const ClipVertex& b = *tri[(i + 1) % 3];
        const double da = -a.view.z - view.near, db = -b.view.z - view.near;
        if (da >= 0) poly[n++] = &a;
        if ((da >= 0) != (db >= 0)) {
          // The signs differ here, so da - db is not zero. With da = 3 and db = -1 the crossing
          // lies at 3 / 4 of the way from a to b.
          chunk.clipped.push_back(lerp(a, b, da / (da - db)));
          poly[n++] = &chunk.clipped.back();
        }
      }
      // A fan from the first corner: three corners make one triangle, four make two, and a polygon
      // wholly behind the plane makes none.
      for (int i = 1; i + 1 < n; ++i) emit_tri(poly[0], poly[i], poly[i + 1], mat);
    }
  });
}

struct Buffers {
  int width = 0, height = 0;
  bool ids = false;
  std::vector<float> depth;
  std::vector<int> id;
};

// Clears and draws one band. A triangle can sit in the bins of several bands, so its rows are cut
// to this one; writing outside would race with the neighbouring tasks.
void raster_band(const Geometry& g, int band, Buffers& buf) {
  const bool ids = buf.ids;
  const int y0 = band * BAND_ROWS, y1 = std::min(buf.height, y0 + BAND_ROWS);
  const size_t first = size_t(y0) * size_t(buf.width), last = size_t(y1) * size_t(buf.width);
  std::fill(buf.depth.begin() + qsizetype(first), buf.depth.begin() + qsizetype(last),
            std::numeric_limits<float>::infinity());
  if (ids) std::fill(buf.id.begin() + qsizetype(first), buf.id.begin() + qsizetype(last), -1);
  for (size_t c = 0; c < g.chunk_count; ++c) {
    const Chunk& chunk = g.chunks[c];
    const int base = int(c << LOCAL_BITS);
    for (const int t : chunk.bins[size_t(band)]) {
      const ScreenTri& s = chunk.tris[size_t(t)];
      const int ya = std::max(s.miny, y0), yb = std::min(s.maxy, y1 - 1);
      const double inv_area = 1.0 / double(s.area);
      // Edge functions step by a constant per pixel along a row.
      const qint64 dx0 = -(s.y[2] - s.y[1]) * SUB, dx1 = -(s.y[0] - s.y[2]) * SUB,
                   dx2 = -(s.y[1] - s.y[0]) * SUB;
      for (int y = ya; y <= yb; ++y) {
        const qint64 py = qint64(y) * SUB + SUB / 2;
        const qint64 px0 = qint64(s.minx) * SUB + SUB / 2;
        qint64 w0 = edge(s.x[1], s.y[1], s.x[2], s.y[2], px0, py);
        qint64 w1 = edge(s.x[2], s.y[2], s.x[0], s.y[0], px0, py);
        qint64 w2 = edge(s.x[0], s.y[0], s.x[1], s.y[1], px0, py);
        const size_t row = size_t(y) * size_t(buf.width);
        for (int x = s.minx; x <= s.maxx; ++x, w0 += dx0, w1 += dx1, w2 += dx2) {
          if (w0 < 0 || (w0 == 0 && !s.top_left[0])) continue;
          if (w1 < 0 || (w1 == 0 && !s.top_left[1])) continue;
          if (w2 < 0 || (w2 == 0 && !s.top_left[2])) continue;
          // The three edge values add up to the area, so dividing by it gives the weighted mean of
          // the corner keys.
          const float key =
              float((double(w0) * s.key[0] + double(w1) * s.key[1] + double(w2) * s.key[2]) * inv_area);
          const size_t i = row + size_t(x);
          // The strict test keeps the first triangle on equal depth and, written this way, also
          // refuses a key that is not a number.
          if (!(key < buf.depth[i])) continue;
          buf.depth[i] = key;
          if (ids) buf.id[i] = base | t;
        }
      }
    }
  }
}

// height must match the view given to build_geometry, because the band count comes from the
// geometry. Resizing does not clear old contents; each band does that for its own rows.
void rasterize(Buffers& buf, const Geometry& g, int width, int height, const Exec& threads, bool ids) {
  buf.width = width;
  buf.height = height;
  buf.ids = ids;
  const size_t n = size_t(width) * size_t(height);
  buf.depth.resize(n);
  if (ids) buf.id.resize(n);
  run_tasks(g.bands, threads, [&](int band) { raster_band(g, band, buf); });
}

// What one thread keeps between renders.
struct Workspace {
  Geometry geometry;
  Buffers buffers;
  std::deque<Geometry> shadow_geometry;
  // Deques, so that adding a slot for the next map does not move the buffers that earlier maps
  // point to.
  std::deque<Buffers> shadow_buffers;
  size_t shadow_maps = 0;  // used in the present render
};

// Each thread gets its own object, so tasks on a pool must use the references handed to them;
// calling this from a task would give that worker's workspace.
Workspace& workspace() {
  thread_local Workspace w;
  return w;
}

// A light's depth picture: the depth keys of its view (perspective: -1/w; orthogonal: depth).
struct ShadowMap {
  View view;
  // Points into a shadow buffer of the workspace, and holds until a later render reuses that slot
  // or the workspace is reset.
  const std::vector<float>* keys = nullptr;
  double texel = 0;  // world size of a texel at depth 1 (perspective) or anywhere (orthogonal)
};

// Takes the next free slot of the workspace. The counter must be set to 0 at the start of a
// render, after which no two maps of that render share a buffer.
ShadowMap shadow_map(const Renderer3D::Scene& scene, const View& view, const Exec& threads) {
  Workspace& w = workspace();
  if (w.shadow_geometry.size() <= w.shadow_maps) {
    w.shadow_geometry.emplace_back();
    w.shadow_buffers.emplace_back();
  }
  Geometry& g = w.shadow_geometry[w.shadow_maps];
  Buffers& buf = w.shadow_buffers[w.shadow_maps];
  ++w.shadow_maps;
  build_geometry(g, scene, view, false, threads);
  rasterize(buf, g, view.width, view.height, threads, false);
  ShadowMap map;
  map.view = view;
  map.keys = &buf.depth;
  // At depth 1 a perspective view spans 2 / fy, so fy = 1 and 500 texels give 0.004. The width
  // serves for the height, as shadow maps are square.
  map.texel = view.perspective ? 2.0 / (view.fy * view.width) : (view.top - view.bottom) / view.height;
  return map;
}

// Whether the point is lit in the map: true outside it.
bool lit_in(const ShadowMap& map, const D3& world, const D3& normal) {
  const D3 v0 = map.view.to_view.apply(world);
  const double d0 = -v0.z;
  // A perspective texel widens with distance: at depth 4 it covers four times its size at depth 1.
  // That is why the unshifted point is transformed first, to learn its depth.
  const double texel = map.view.perspective ? map.texel * std::max(d0, 0.0) : map.texel;
  // Offset along the normal and a depth bias of a couple of texels against self-shadowing.
  const D3 v = map.view.to_view.apply(world + normal * (texel * 1.5));
  const double d = -v.z;
  if (d <= 0) return true;
  double nx, ny;
  if (map.view.perspective) {
    nx = map.view.fx * v.x / d;
    ny = map.view.fy * v.y / d;
  } else {
    nx = (2 * v.x - (map.view.right + map.view.left)) / (map.view.right - map.view.left);
    ny = (2 * v.y - (map.view.top + map.view.bottom)) / (map.view.top - map.view.bottom);
  }
  if (!(nx >= -1 && nx < 1 && ny > -1 && ny <= 1)) return true;  // also not a number
  const int x = std::clamp(int(std::floor((nx + 1) * 0.5 * map.view.width)), 0, map.view.width - 1);
  const int y = std::clamp(int(std::floor((1 - ny) * 0.5 * map.view.height)), 0, map.view.height - 1);
  const double key = double((*map.keys)[size_t(y) * size_t(map.view.width) + size_t(x)]);
  // Infinity means that nothing was drawn there, so nothing stands in the way.
  if (!std::isfinite(key)) return true;
  // Undoes the perspective key: -0.25 was stored for depth 4.
  const double nearest = map.view.perspective ? -1.0 / key : key;
  return d <= nearest + texel * 2;
}

// light points into the scene, which must outlive this. The number of maps tells shadow_factor how
// to look them up.
struct PreparedLight {
  const Renderer3D::Light* light = nullptr;
  D3 position, direction;  // direction: where the light shines (its -z)
  double cos_angle = 0;
  std::vector<ShadowMap> maps;  // one, six for an omni light, none without shadows
};

// up must not be parallel to forward, or the cross product is zero and the frame collapses.
Affine look_frame(const D3& eye, const D3& forward, const D3& up) {
  const D3 z = normalized(-forward);
  const D3 x = normalized(cross(up, z));
  const D3 y = cross(z, x);
  Affine r;
  const D3 cols[3] = {x, y, z};
  for (int c = 0; c < 3; ++c) {
    r.m[0][c] = cols[c].x;
    r.m[1][c] = cols[c].y;
    r.m[2][c] = cols[c].z;
  }
  r.o = eye;
  return r;
}

View perspective_view(const Affine& frame, double fov_degrees, int size) {
  View v;
  frame.inverse(v.to_view);
  v.perspective = true;
  // Half the angle in radians is degrees * PI / 360, so 90 degrees gives tan(PI / 4) = 1 and a
  // scale of 1.
  v.fy = 1.0 / std::tan(fov_degrees * PI / 360.0);
  v.fx = v.fy;
  v.width = v.height = size;
  return v;
}

PreparedLight prepare_light(const Renderer3D::Scene& scene, const Renderer3D::Light& light,
                            const Exec& threads) {
  PreparedLight p;
  p.light = &light;
  const Affine frame = rigid(light.transform);
  p.position = frame.o;
  p.direction = -frame.column(2);
  p.cos_angle = std::cos(std::clamp(light.angle, 0.0, 180.0) * PI / 180.0);
  if (!light.shadow) return p;
  const int size = Renderer3D::SHADOW_MAP_SIZE;
  if (light.kind == Renderer3D::DIRECTIONAL) {
    // An orthogonal picture along the light that holds every mesh.
    Affine rot = frame;
    // Only the rotation is used to measure the scene, giving its bounds along the light's own
    // axes.
    rot.o = D3();
    Affine inv;
    rot.inverse(inv);
    double lo[3] = {INFINITY, INFINITY, INFINITY}, hi[3] = {-INFINITY, -INFINITY, -INFINITY};
    for (const auto& inst : scene.instances) {
      if (!inst.mesh) continue;
      const Affine model = Affine::from(inst.transform);
      for (const QVector3D& pos : inst.mesh->positions) {
        const D3 q = inv.apply(model.apply(D3(pos)));
        const double c[3] = {q.x, q.y, q.z};
        for (int k = 0; k < 3; ++k) {
          lo[k] = std::min(lo[k], c[k]);
          hi[k] = std::max(hi[k], c[k]);
        }
      }
    }
    // Without any vertex lo stays at infinity; the light then has no map and casts no shadows.
    if (!(lo[0] <= hi[0])) return p;
    // The larger side sets a square extent: spans of 4 and 10 give 10 / 2 * 1.01 = 5.05. The small
    // minimum keeps a scene without width from causing a division by zero.
    const double half = std::max({hi[0] - lo[0], hi[1] - lo[1], 1e-6}) / 2 * 1.01;
    const double cx = (lo[0] + hi[0]) / 2, cy = (lo[1] + hi[1]) / 2;
    Affine eye = rot;
    // The light looks down -z, so the highest z is nearest to it. Standing 1 unit beyond that
    // keeps every vertex past the near distance of 0.05.
    eye.o = rot.apply(D3(cx, cy, hi[2] + 1.0));
    View v;
    eye.inverse(v.to_view);
    v.perspective = false;
    v.left = -half;
    v.right = half;
    v.bottom = -half;
    v.top = half;
    v.width = v.height = size;
    p.maps.push_back(shadow_map(scene, v, threads));
  } else if (light.kind == Renderer3D::SPOT) {
    // angle is measured from the axis to the edge of the cone, so it is doubled, with a spare
    // degree on each side: 30 gives 62.
    const double fov = std::clamp(light.angle * 2 + 2, 2.0, 170.0);
    p.maps.push_back(shadow_map(scene, perspective_view(frame, fov, size), threads));
  } else {
    // The order +x, -x, +y, -y, +z, -z is the one shadow_factor counts by, so both must change
    // together. The y faces take another up vector because world y would be parallel to them.
    const D3 dirs[6] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
    const D3 ups[6] = {{0, 1, 0}, {0, 1, 0}, {0, 0, -1}, {0, 0, 1}, {0, 1, 0}, {0, 1, 0}};
    for (int f = 0; f < 6; ++f) {
      // Slightly over 90 degrees so the faces meet without gaps.
      p.maps.push_back(shadow_map(
          scene, perspective_view(look_frame(p.position, dirs[f], ups[f]), 92, size / 2), threads));
    }
  }
  return p;
}

double shadow_factor(const PreparedLight& p, const D3& world, const D3& normal) {
  if (p.maps.empty()) return 1.0;
  if (p.maps.size() == 1) return lit_in(p.maps[0], world, normal) ? 1.0 : 0.0;
  // The omni light's face along the major axis of the direction to the point.
  const D3 d = world - p.position;
  const double ax = std::abs(d.x), ay = std::abs(d.y), az = std::abs(d.z);
  int face;
  // For d = (1, -3, 2) the y part is largest and negative, which picks face 3. Ties go to x, then
  // y.
  if (ax >= ay && ax >= az) {
    face = d.x >= 0 ? 0 : 1;
  } else if (ay >= az) {
    face = d.y >= 0 ? 2 : 3;
  } else {
    face = d.z >= 0 ? 4 : 5;
  }
  return lit_in(p.maps[size_t(face)], world, normal) ? 1.0 : 0.0;
}

// A pool of exactly n threads, kept for later renders with the same count.
QThreadPool* pool_of(int n) {
  static std::mutex mutex;
  static std::map<int, std::unique_ptr<QThreadPool>> pools;
  std::lock_guard<std::mutex> lock(mutex);
  // The first use of a count creates an empty slot, filled below under the same lock. Pools are
  // not removed, so the returned pointer stays valid after the lock is released.
  std::unique_ptr<QThreadPool>& pool = pools[n];
  if (!pool) {
    pool = std::make_unique<QThreadPool>();
    pool->setMaxThreadCount(n);
    pool->setExpiryTimeout(-1);
  }
  return pool.get();
}

// Adding 0.5 rounds to the nearest step: 0.5 becomes 127.5 + 0.5 = 128. Light sums below 0 or
// above 1 are cut here.
uchar to8(double v) { return uchar(int(std::clamp(v, 0.0, 1.0) * 255.0 + 0.5)); }

}  // namespace

// A size out of range gives a null image, while a camera that cannot be inverted or a view with
// nothing in it gives a transparent one. With threads at 0 or less the global pool is used, 1
// works inline, and more takes a pool of that size.
QImage Renderer3D::render(const Scene& scene, QSize size, int threads) {
  if (size.width() <= 0 || size.height() <= 0 || size.width() > MAX_SIDE || size.height() > MAX_SIDE)
    return {};
  QImage out(size, QImage::Format_RGBA8888);
  out.fill(Qt::transparent);

  // One pool for the whole render.
  Exec threads_of;
  if (threads <= 0) {
    threads_of.pool = QThreadPool::globalInstance();
    // On a pool thread (frames rendered in parallel) waiting for queued bands could deadlock.
    const bool inside = threads_of.pool->contains(QThread::currentThread());
    threads_of.threads = inside ? 1 : std::max(1, threads_of.pool->maxThreadCount());
  } else if (threads > 1) {
    threads_of.pool = pool_of(threads);
    threads_of.threads = threads;
  }
  const Camera& cam = scene.camera;
  const Affine cam_frame = Affine::from(cam.transform);
  View view;
  if (!cam_frame.inverse(view.to_view)) return out;
  view.width = size.width();
  view.height = size.height();
  view.near = cam.near;
  const double aspect = double(size.width()) / size.height();
  if (cam.projection == ORTHOGONAL) {
    view.perspective = false;
    // size is the full height of the view: 10 in a 200 by 100 picture gives -5 to 5 vertically and
    // -10 to 10 across.
    const double h = cam.size / 2;
    view.bottom = -h;
    view.top = h;
    view.left = -h * aspect;
    view.right = h * aspect;
  } else {
    view.perspective = true;
    view.fy = 1.0 / std::tan(std::clamp(cam.fov, 1.0, 179.0) * PI / 360.0);
    view.fx = view.fy / aspect;
  }
  Workspace& w = workspace();
  // Frees the shadow slots for this render, so it has to come before prepare_light takes any.
  w.shadow_maps = 0;
  Geometry& g = w.geometry;
  build_geometry(g, scene, view, true, threads_of);
  if (g.empty()) return out;
  Buffers& buf = w.buffers;
  rasterize(buf, g, size.width(), size.height(), threads_of, true);

  std::vector<PreparedLight> lights;
  lights.reserve(scene.lights.size());
  // Lights are prepared one after another on this thread, as they share its workspace; the work
  // within each map is what runs in parallel.
  for (const Light& l : scene.lights) lights.push_back(prepare_light(scene, l, threads_of));

  const D3 cam_pos = cam_frame.o;
  const D3 cam_back = normalized(cam_frame.column(2));
  const D3 ambient =
      D3(scene.ambient_color.r, scene.ambient_color.g, scene.ambient_color.b) * scene.ambient_energy;
  const int width = size.width();

  // Rows are written through one pointer: scanLine() would detach from several threads.
  uchar* const bits = out.bits();
  const qsizetype stride = out.bytesPerLine();
  run_tasks(g.bands, threads_of, [&](int band) {
    const int y0 = band * BAND_ROWS, y1 = std::min(size.height(), y0 + BAND_ROWS);
    for (int y = y0; y < y1; ++y) {
      uchar* line = bits + qsizetype(y) * stride;
      for (int x = 0; x < width; ++x) {
        const size_t i = size_t(y) * size_t(width) + size_t(x);
        const int id = buf.id[i];
        if (id < 0) continue;
        const Prim& p = g.prim(id);
        const ScreenTri& s = g.tri(id);
        // The pixel's screen weights again from the exact edge functions.
        const qint64 cx = qint64(x) * SUB + SUB / 2, cy = qint64(y) * SUB + SUB / 2;
        // Weights times 1/w, divided by their sum, follow the surface instead of the screen.
        // Halfway on screen between depths 1 and 3 the parts are 0.5 and 0.167, which become 0.75
        // and 0.25. The area cancels out in the division.
        double w0 = double(edge(s.x[1], s.y[1], s.x[2], s.y[2], cx, cy)) * s.invw[0];
        double w1 = double(edge(s.x[2], s.y[2], s.x[0], s.y[0], cx, cy)) * s.invw[1];
        double w2 = double(edge(s.x[0], s.y[0], s.x[1], s.y[1], cx, cy)) * s.invw[2];
        const double sum = w0 + w1 + w2;
        w0 /= sum;
        w1 /= sum;
        w2 /= sum;
        const ClipVertex &v0 = *p.v[0], &v1 = *p.v[1], &v2 = *p.v[2];
        const D3 world = v0.world * w0 + v1.world * w1 + v2.world * w2;
        D3 n = normalized(v0.normal * w0 + v1.normal * w1 + v2.normal * w2);
        const double u = v0.u * w0 + v1.u * w1 + v2.u * w2;
        const double v = v0.v * w0 + v1.v * w1 + v2.v * w2;

        double r = 1, gg = 1, b = 1, a = 1;
        if (p.material) {
          r = p.material->albedo.r;
          gg = p.material->albedo.g;
          b = p.material->albedo.b;
          a = p.material->albedo.a;
          const QImage& tex = p.material->texture;
          if (!tex.isNull()) {
            const int tw = tex.width(), th = tex.height();
            // Repeating: only the fraction of a coordinate counts (any size, even not finite).
            const double fu = std::isfinite(u) ? u - std::floor(u) : 0.0;
            const double fv = std::isfinite(v) ? v - std::floor(v) : 0.0;
            const int tx = std::clamp(int(fu * tw), 0, tw - 1), ty = std::clamp(int(fv * th), 0, th - 1);
            // Texels are read as four bytes in the order red, green, blue, alpha, so the texture
            // must already be in that layout.
            const uchar* t = tex.constScanLine(ty) + 4 * tx;
            r *= t[0] / 255.0;
            gg *= t[1] / 255.0;
            b *= t[2] / 255.0;
            a *= t[3] / 255.0;
          }
        }
        // Both sides of a surface are lit: the normal turns towards the viewer.
        const D3 to_eye = view.perspective ? cam_pos - world : cam_back;
        if (dot(n, to_eye) < 0) n = -n;

        D3 light = ambient;
        for (const PreparedLight& pl : lights) {
          const Light& l = *pl.light;
          D3 to_light;
          double attenuation = 1.0;
          if (l.kind == DIRECTIONAL) {
            to_light = -pl.direction;
          } else {
            const D3 d = pl.position - world;
            const double dist = length(d);
            // At the light's own position there is no direction to divide out, so that point is
            // skipped along with those out of range.
            if (dist >= l.range || dist == 0) continue;
            to_light = d * (1.0 / dist);
            // Falls smoothly to 0 at the range: half way there f is 0.5 and a quarter of the light
            // is left.
            const double f = 1.0 - dist / l.range;
            attenuation = f * f;
            if (l.kind == SPOT && dot(-to_light, pl.direction) < pl.cos_angle) continue;
          }
          const double ndl = dot(n, to_light);
          // Surfaces turned away are skipped before the costlier shadow lookup. A zero normal ends
          // here too, so it gets ambient light only.
          if (ndl <= 0) continue;
          const double shade = shadow_factor(pl, world, n);
          if (shade == 0) continue;
          // A negative light subtracts, so the running sum may drop below 0 until to8 cuts it.
          const double k = ndl * attenuation * shade * l.energy * (l.negative ? -1.0 : 1.0);
          light = light + D3(l.color.r, l.color.g, l.color.b) * k;
        }
        uchar* px = line + 4 * x;
        px[0] = to8(r * light.x);
        px[1] = to8(gg * light.y);
        px[2] = to8(b * light.z);
        // Alpha is stored unlit and the colour is not multiplied by it. Nothing is blended: only
        // the nearest triangle shows, even when its alpha is below 1.
        px[3] = to8(a);
      }
    }
  });
  // A very large render does not keep its memory for the next one.
  size_t vertices = 0;
  for (size_t k = 0; k < g.inst_count; ++k) vertices += g.insts[k].verts.size();
  // The limits are 4194304 pixels or two million vertices. The reset frees the buffers that the
  // shadow maps point to, so it must stay after the shading pass.
  if (qint64(size.width()) * size.height() > 2048 * 2048 || vertices > 2000000) w = Workspace();
  return out;
}
