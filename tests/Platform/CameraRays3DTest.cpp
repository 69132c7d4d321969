/*
 * Turns pixels into rays and world points for perspective and orthogonal cameras, and back again.
 * It also tests a segment against a transformed box. The expected values are simple geometry
 * worked out by hand, or a round trip in which projecting a pixel and unprojecting the result must
 * lead back to it. The helpers build a camera from angles in degrees and compare vectors by
 * component.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "Platform/Basis3D.h"
#include "Platform/CameraRays3D.h"

namespace {

// The angles come in degrees for readable tables and are turned into radians here, since the basis
// call takes radians. The scale stays 1, so the camera's axes remain unit vectors.
Renderer3D::Camera camera(int projection, const QVector3D& euler_degrees, const QVector3D& origin) {
  Renderer3D::Camera c;
  c.projection = projection;
  c.size = 4.0;
  c.transform.origin = origin;
  Basis3D::set_euler_scale(c.transform, euler_degrees * float(M_PI / 180.0), QVector3D(1, 1, 1));
  return c;
}

// The comparison is per component with an absolute tolerance, as the points come out of float
// trigonometry and rarely match exactly.
void expect_near(const QVector3D& a, const QVector3D& b, float tol = 1e-4f) {
  EXPECT_NEAR(a.x(), b.x(), tol);
  EXPECT_NEAR(a.y(), b.y(), tol);
  EXPECT_NEAR(a.z(), b.z(), tol);
}

}  // namespace

TEST(CameraRays3DTest, CentreRayAndDepthPoint) {
  const QSize size(64, 32);
  struct Case {
    int projection;
    QVector3D euler, origin;
    QVector3D expected_centre_at_depth_3;
  } cases[] = {
      {Renderer3D::PERSPECTIVE, {0, 0, 0}, {0, 0, 3}, {0, 0, 0}},
      {Renderer3D::ORTHOGONAL, {0, 0, 0}, {0, 0, 3}, {0, 0, 0}},
      // Turned 90 degrees about y, the camera looks down world -x.
      {Renderer3D::PERSPECTIVE, {0, 90, 0}, {1, 2, 0}, {-2, 2, 0}},
      {Renderer3D::ORTHOGONAL, {0, 90, 0}, {1, 2, 0}, {-2, 2, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.projection);
    const Renderer3D::Camera cam = camera(c.projection, c.euler, c.origin);
    // Pixel (32, 16) is the middle of the 64 by 32 view, so the point lies straight ahead: from z
    // = 3 a depth of 3 reaches z = 0, looking down -z.
    expect_near(CameraRays3D::project_position(cam, size, QPointF(32, 16), 3), c.expected_centre_at_depth_3);
    // An off-centre pixel is used here because there a perspective direction is slanted and has to
    // be normalized to reach length 1.
    EXPECT_NEAR(CameraRays3D::project_ray_normal(cam, size, QPointF(3, 29)).length(), 1.0, 1e-5);
  }
}

TEST(CameraRays3DTest, ProjectionRoundTripsAndKnowsWhatIsBehind) {
  const QSize size(64, 32);
  struct Case {
    int projection;
    QVector3D euler;
    QPointF pixel;
    double depth;
  } cases[] = {
      {Renderer3D::PERSPECTIVE, {0, 0, 0}, {0, 0}, 2.0},
      {Renderer3D::PERSPECTIVE, {20, -35, 10}, {50, 7}, 7.5},
      {Renderer3D::ORTHOGONAL, {0, 0, 0}, {63, 31}, 1.0},
      {Renderer3D::ORTHOGONAL, {-40, 15, 80}, {5, 20}, 9.0},
      {Renderer3D::PERSPECTIVE, {0, 180, 0}, {10.5, 3.25}, 0.3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.pixel.x() << "," << c.pixel.y());
    const Renderer3D::Camera cam = camera(c.projection, c.euler, QVector3D(1, -2, 4));
    const QVector3D p = CameraRays3D::project_position(cam, size, c.pixel, c.depth);
    const QPointF back = CameraRays3D::unproject_position(cam, size, p);
    EXPECT_NEAR(back.x(), c.pixel.x(), 1e-3);
    EXPECT_NEAR(back.y(), c.pixel.y(), 1e-3);
    // Depth is measured along the camera's forward axis, not along the slanted ray, so a point at
    // a corner pixel with depth 2 is farther than 2 from the eye.
    EXPECT_NEAR(QVector3D::dotProduct(p - cam.transform.origin, CameraRays3D::forward(cam)), c.depth, 1e-4);
    EXPECT_FALSE(CameraRays3D::is_position_behind(cam, p));
    // The mirror image through the eye lies behind the camera.
    EXPECT_TRUE(CameraRays3D::is_position_behind(cam, cam.transform.origin * 2 - p));
  }
}

TEST(CameraRays3DTest, SegmentBoxSlabTest) {
  // A default transform gives a cube of edge 1 centred on the origin, with faces at plus and minus
  // 0.5.
  Transform3D unit;
  Transform3D turned_far;
  turned_far.origin = QVector3D(0, 0, -10);
  Basis3D::set_euler_scale(turned_far, QVector3D(0, float(M_PI / 4), 0), QVector3D(2, 2, 2));
  Transform3D flat;  // zero scale on z: cannot be inverted
  flat.basis[2] = QVector3D(0, 0, 0);
  // The direction is the whole segment, not a unit vector, and a hit is returned as a fraction of
  // it.
  const QVector3D from(0, 0, 5), down(0, 0, -20);
  struct Case {
    const char* name;
    // The front face is at z = 0.5, so a start at z = 5 meets it after 4.5 of 20 units, at 0.225.
    // With a length of 4 the segment stops at z = 1, short of the box. At x = 0.6 it passes the
    // side at 0.5.
    Transform3D box;
    QVector3D from, dir;
    // Empty stands for no hit. It has to stay distinct from 0.0, which is the result for a segment
    // that starts inside the box.
    std::optional<double> expected;
  } cases[] = {
      {"hit front face", unit, from, down, 4.5 / 20},
      {"within reach only", unit, from, QVector3D(0, 0, -4), std::nullopt},
      {"starts inside", unit, QVector3D(0.2f, 0.1f, 0), down, 0.0},
      {"passes beside", unit, QVector3D(0.6f, 0, 5), down, std::nullopt},
      // A cube of edge 2 turned 45 degrees: its corner points at the ray, sqrt(2) from its centre.
      {"turned and scaled", turned_far, from, down, (15 - std::sqrt(2.0)) / 20},
      {"singular transform", flat, from, down, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::optional<double> hit = CameraRays3D::segment_box_hit(c.box, c.from, c.dir);
    // Checked first, so that both optionals are known to agree before either is dereferenced.
    ASSERT_EQ(hit.has_value(), c.expected.has_value());
    if (hit) {
      EXPECT_NEAR(*hit, *c.expected, 1e-5);
    }
  }
}
