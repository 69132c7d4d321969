/*
 * Renders small scenes to images and checks pixels against values worked out by hand, or against a
 * second rendering of the same scene. The helpers give a tilt, a coloured plane and an orthogonal
 * camera with black ambient light, so a test adds just the lights and instances it is about. With
 * a known view height and image size, the world position of a pixel centre follows by arithmetic,
 * and the expected numbers rest on that.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "Platform/Mesh3D.h"
#include "Platform/Renderer3D.h"

namespace {

// Rotation about x by `a` radians, as basis rows.
Transform3D rot_x(double a, const QVector3D& origin = QVector3D()) {
  // At a = pi/2 the vector (0, 1, 0) becomes (0, c, s) = (0, 0, 1), which turns a plane's upward
  // normal towards a camera looking along -z.
  const float c = float(std::cos(a)), s = float(std::sin(a));
  return Transform3D(QVector3D(1, 0, 0), QVector3D(0, c, -s), QVector3D(0, s, c), origin);
}

std::shared_ptr<Mesh3D> plane_facing_camera(const QVector2D& size, const Color& albedo) {
  auto mesh = std::make_shared<Mesh3D>(MeshPrimitives::plane(size, QVector3D()));
  mesh->materials[0].albedo = albedo;
  return mesh;
}

Renderer3D::Scene ortho_scene(double view_height) {
  Renderer3D::Scene scene;
  scene.camera.projection = Renderer3D::ORTHOGONAL;
  // The height of the view in world units. The images rendered from these scenes are square, so
  // the width is the same: 2.0 on 8 pixels gives 0.25 units a pixel.
  scene.camera.size = view_height;
  scene.ambient_color = Color(0, 0, 0, 1);
  return scene;
}

// Rounds to the nearest step: 0.32 gives 81.6 and so 82, where a plain cast would give 81. Sums
// outside 0 to 1 are clamped first, so they cannot wrap in a uchar.
uchar expected8(double v) { return uchar(std::lround(std::clamp(v, 0.0, 1.0) * 255.0)); }

}  // namespace

TEST(Renderer3DTest, LitPlaneIsAlbedoTimesAmbientPlusEnergyCosine) {
  const Color albedo(0.8f, 0.6f, 0.4f, 1);
  // cos(60°) = 0.5, so the light adds 0.7 * 0.5 = 0.35. Red is then 0.8 * (0.05 + 0.35) = 0.32, or
  // 82 of 255.
  const double theta = M_PI / 3, energy = 0.7;
  Renderer3D::Scene scene = ortho_scene(2.0);
  scene.ambient_color = Color(0.1f, 0.2f, 0.3f, 1);
  scene.ambient_energy = 0.5;
  // A 1x1 plane turned to face +z, in a view two units high: it covers pixels 2 to 5.
  scene.instances.push_back({plane_facing_camera(QVector2D(1, 1), albedo), rot_x(M_PI / 2)});
  Renderer3D::Light light;
  light.transform = rot_x(theta);
  light.energy = energy;
  scene.lights.push_back(light);

  const QImage image = Renderer3D::render(scene, QSize(8, 8), 1);
  ASSERT_EQ(image.format(), QImage::Format_RGBA8888);
  const double ambient[3] = {0.05, 0.1, 0.15};
  const double alb[3] = {albedo.r, albedo.g, albedo.b};
  for (int y = 0; y < 8; ++y) {
    for (int x = 0; x < 8; ++x) {
      const uchar* p = image.constScanLine(y) + 4 * x;
      const bool inside = x >= 2 && x < 6 && y >= 2 && y < 6;
      SCOPED_TRACE(testing::Message() << "pixel " << x << "," << y);
      if (!inside) {
        EXPECT_EQ(p[3], 0);
        continue;
      }
      for (int c = 0; c < 3; ++c)
        EXPECT_EQ(p[c], expected8(alb[c] * (ambient[c] + energy * std::cos(theta))));
      EXPECT_EQ(p[3], 255);
    }
  }
}

TEST(Renderer3DTest, NegativeLightSubtracts) {
  Renderer3D::Scene scene = ortho_scene(2.0);
  scene.instances.push_back({plane_facing_camera(QVector2D(4, 4), Color(1, 1, 1, 1)), rot_x(M_PI / 2)});
  Renderer3D::Light bright, dark;
  // White lit by 1 - 0.25 = 0.75 gives 191.25, stored as 191.
  dark.energy = 0.25;
  dark.negative = true;
  scene.lights = {bright, dark};
  const QImage image = Renderer3D::render(scene, QSize(4, 4), 1);
  EXPECT_EQ(image.pixelColor(1, 1), QColor(191, 191, 191));
  // Alone, the negative light leaves black.
  scene.lights = {dark};
  EXPECT_EQ(Renderer3D::render(scene, QSize(4, 4), 1).pixelColor(1, 1), QColor(0, 0, 0));
}

TEST(Renderer3DTest, SpotLightsOnlyInsideItsCone) {
  Renderer3D::Scene scene = ortho_scene(4.0);
  scene.instances.push_back({plane_facing_camera(QVector2D(4, 4), Color(1, 1, 1, 1)), rot_x(M_PI / 2)});
  Renderer3D::Light spot;
  spot.kind = Renderer3D::SPOT;
  spot.transform.origin = QVector3D(0, 0, 2);
  spot.angle = 20;
  spot.range = 10;
  scene.lights.push_back(spot);
  const QImage image = Renderer3D::render(scene, QSize(8, 8), 1);
  // Pixel centres lie at -1.75 + 0.5 i; the cone meets the plane within 2 tan 20° = 0.73.
  struct Case {
    int x, y;
    bool lit;
  };
  // Pixel (3, 3) is 0.35 from the axis and lit; (5, 3) at (0.75, 0.25) is 0.79 away and just
  // outside. Unlit pixels are opaque black, since the plane still covers them.
  for (const Case& c :
       {Case{3, 3, true}, Case{4, 3, true}, Case{5, 3, false}, Case{0, 0, false}, Case{4, 6, false}}) {
    const QColor px = image.pixelColor(c.x, c.y);
    EXPECT_EQ(px.alpha(), 255);
    EXPECT_EQ(px.red() > 0, c.lit) << c.x << "," << c.y;
  }
}

TEST(Renderer3DTest, ShadowFallsBehindABoxOnlyWhenEnabled) {
  Renderer3D::Scene scene = ortho_scene(6.0);
  // Seen from above: the camera at y = 5 looks down.
  scene.camera.transform =
      Transform3D(QVector3D(1, 0, 0), QVector3D(0, 0, 1), QVector3D(0, -1, 0), QVector3D(0, 5, 0));
  auto plane = std::make_shared<Mesh3D>(MeshPrimitives::plane(QVector2D(6, 6), QVector3D()));
  // The unit box is raised to y = 0.5 to 1.5, so along (1, -1, 0) its shadow covers x = 0 to 2 on
  // the plane. From above, the part beyond x = 0.5 shows past the box.
  auto box = std::make_shared<Mesh3D>(MeshPrimitives::box(QVector3D(1, 1, 1)));
  scene.instances.push_back({plane, Transform3D()});
  scene.instances.push_back(
      {box, Transform3D(QVector3D(1, 0, 0), QVector3D(0, 1, 0), QVector3D(0, 0, 1), QVector3D(0, 1, 0))});
  // Shining along (1, -1, 0): the box's shadow falls towards +x.
  const float a = float(M_SQRT1_2);
  Renderer3D::Light sun;
  // Lights shine along the -z axis of their transform, which is the negated third column of these
  // rows: -(-a, a, 0) = (a, -a, 0).
  sun.transform = Transform3D(QVector3D(a, 0, -a), QVector3D(a, 0, a), QVector3D(0, -1, 0), QVector3D());
  sun.shadow = true;
  scene.lights.push_back(sun);
  // 12 pixels over 6 units: x = 1.25 is pixel 6, x = -2.25 pixel 1; z = 0 is between rows 5 and 6.
  const QImage shadowed = Renderer3D::render(scene, QSize(12, 12), 1);
  // Pixel 8 has its centre at x = -3 + 8.5 * 0.5 = 1.25, in the visible part of the shadow.
  EXPECT_EQ(shadowed.pixelColor(8, 5), QColor(0, 0, 0));
  EXPECT_GT(shadowed.pixelColor(1, 5).red(), 100);
  scene.lights[0].shadow = false;
  const QImage unshadowed = Renderer3D::render(scene, QSize(12, 12), 1);
  EXPECT_EQ(unshadowed.pixelColor(8, 5), unshadowed.pixelColor(1, 5));
}

TEST(Renderer3DTest, SameBytesForAnyThreadCount) {
  Renderer3D::Scene scene;
  auto add = [&scene](Mesh3D mesh, const QVector3D& at) {
    scene.instances.push_back({std::make_shared<Mesh3D>(std::move(mesh)), rot_x(0.4, at)});
  };
  add(MeshPrimitives::sphere(0.5, 1, 32, 16, false), QVector3D(-1, 0.5, 0));
  add(MeshPrimitives::torus(0.3, 0.6, 48, 24), QVector3D(1, 0.5, -0.5));
  add(MeshPrimitives::capsule(0.3, 1.2, 24, 4), QVector3D(0, -0.6, 0.5));
  add(MeshPrimitives::plane(QVector2D(6, 6), QVector3D(0, -1, 0)), QVector3D());
  Renderer3D::Light spot, omni;
  spot.kind = Renderer3D::SPOT;
  spot.transform = rot_x(-0.6, QVector3D(0, 3, 3));
  spot.shadow = true;
  spot.range = 10;
  omni.kind = Renderer3D::OMNI;
  omni.transform.origin = QVector3D(2, 2, 1);
  omni.shadow = true;
  omni.color = Color(1, 0.5f, 0.2f, 1);
  scene.lights = {spot, omni};
  const QImage one = Renderer3D::render(scene, QSize(96, 80), 1);
  const QImage eight = Renderer3D::render(scene, QSize(96, 80), 8);
  const QImage pool = Renderer3D::render(scene, QSize(96, 80), 0);
  // Two null images compare equal, so without this check the test would pass with nothing
  // rendered.
  ASSERT_FALSE(one.isNull());
  EXPECT_EQ(one, eight);
  EXPECT_EQ(one, pool);
}

TEST(Renderer3DTest, NearPlaneClipsWhatLiesBehindTheCamera) {
  Renderer3D::Scene scene;
  // A plane through the camera: only the half in front is drawn, without a fault.
  scene.instances.push_back(
      {std::make_shared<Mesh3D>(MeshPrimitives::plane(QVector2D(10, 10), QVector3D())),
       Transform3D(QVector3D(1, 0, 0), QVector3D(0, 1, 0), QVector3D(0, 0, 1), QVector3D(0, -0.5f, 3))});
  scene.lights.push_back(Renderer3D::Light());
  const QImage image = Renderer3D::render(scene, QSize(16, 16), 1);
  // The plane lies below eye level, so the top row looks over it and the bottom row meets it.
  EXPECT_EQ(image.pixelColor(8, 0).alpha(), 0);
  EXPECT_EQ(image.pixelColor(8, 15).alpha(), 255);
}

TEST(Renderer3DTest, EdgesThroughPixelCentresFollowTheTopLeftRule) {
  // One unit a pixel; the square's edges pass through the centres of columns and rows 1 and 5.
  Renderer3D::Scene scene = ortho_scene(8.0);
  scene.ambient_color = Color(1, 1, 1, 1);
  // The square spans x = -2.5 to 1.5 and y = -1.5 to 2.5. A centre on its left or top edge counts
  // as covered, one on its right or bottom edge does not, so triangles that share an edge neither
  // draw a pixel twice nor leave a gap.
  scene.instances.push_back(
      {plane_facing_camera(QVector2D(4, 4), Color(1, 1, 1, 1)), rot_x(M_PI / 2, QVector3D(-0.5f, 0.5f, 0))});
  const QImage image = Renderer3D::render(scene, QSize(8, 8), 1);
  for (int y = 0; y < 8; ++y) {
    for (int x = 0; x < 8; ++x) {
      const bool inside = x >= 1 && x <= 4 && y >= 1 && y <= 4;
      EXPECT_EQ(image.pixelColor(x, y).alpha(), inside ? 255 : 0) << x << "," << y;
    }
  }
}
