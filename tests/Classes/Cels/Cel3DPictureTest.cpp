/*
 * Renders one scene with the mesh kinds, a textured OBJ model and three lights that cast shadows,
 * then renders it again without shadows and compares the two pictures pixel by pixel. Objects are
 * built from records through the cel and then adjusted with their setters; a later get_image picks
 * up such changes. Both pictures are saved below the system's temporary directory, and a failed
 * save fails the test.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <cmath>

#include "../ModelTestUtil.h"
#include "Classes/Cels/Cel3D.h"
#include "Classes/ImageExtended.h"
#include "TestSupport/Screenshots.h"

namespace {

// Tilts by 0.6 of the turn about x as well: the default 0.5 gives 0.3 about x and 0.5 about y, so
// a box shows more than one face. A turn of 0 leaves the axes straight.
Transform3D placed(const QVector3D& at, double turn = 0.5) {
  Transform3D t;
  Basis3D::set_euler_scale(t, QVector3D(float(turn * 0.6), float(turn), 0), QVector3D(1, 1, 1));
  t.origin = at;
  return t;
}

}  // namespace

// Every kind of object, an OBJ model with its texture and shadowed lights in one scene: the
// picture is written for a person to look at, and checked for what must show.
TEST(Cel3DPicture, EveryKindWithShadowsAndATexturedModel) {
  model_test::reset_global();
  Cel3D cel(QSize(320, 200), true);
  auto add = [&cel](int id, int type, const Transform3D& t, const QString& path = QString()) {
    QVariantMap record{{"type", qint64(type)}, {"transform", QVariant::fromValue(t)}};
    // The path goes into the record before the node is built, so the model is loaded as the object
    // is made.
    if (!path.isEmpty()) record["file_path"] = path;
    cel.object_properties[id] = record;
    cel._add_object_node(id);
    return cel.get_object_from_id(id);
  };
  cel.camera->set_transform(placed(QVector3D(0, 2.2f, 6.5f), 0.0));
  // Looking 18 degrees down from a height of 2.2, the view's centre meets height 0 after 2.2 /
  // tan(18) = 6.8 units, close to the middle of the scene.
  cel.camera->set_rotation_degrees(QVector3D(-18, 0, 0));
  cel.viewport->world_3d->environment->set_ambient_light_color(Color(0.15f, 0.15f, 0.2f, 1));

  Cel3DObject* floor = add(0, Cel3DObject::PLANE, Transform3D());
  floor->node3d_type()->mesh->set_size(QVariant::fromValue(QVector2D(12, 8)));
  floor->set_position(QVector3D(0, -0.6f, 0));
  const int meshes[] = {Cel3DObject::BOX,   Cel3DObject::SPHERE, Cel3DObject::CAPSULE, Cel3DObject::CYLINDER,
                        Cel3DObject::PRISM, Cel3DObject::TORUS,  Cel3DObject::TEXT};
  // The count stops at six because the text, last in the array, gets a place of its own below. The
  // x positions run from -3.3 to 2.7, and odd indices stand further back so that neighbours
  // overlap less.
  for (int i = 0; i < 6; ++i) {
    const float x = -3.3f + 1.2f * float(i);
    Cel3DObject* o = add(1 + i, meshes[i], placed(QVector3D(x, 0.1f, i % 2 ? -0.8f : 0.4f)));
    o->set_scale(QVector3D(0.6f, 0.6f, 0.6f));
  }
  Cel3DObject* text = add(7, Cel3DObject::TEXT, placed(QVector3D(-0.4f, -0.25f, 2.0f), 0.0));
  text->node3d_type()->mesh->set_font_size(48);
  text->node3d_type()->mesh->set_depth(0.2);
  Cel3DObject* model = add(8, Cel3DObject::IMPORTED, placed(QVector3D(3.6f, 0.3f, 0.6f), 0.3),
                           QStringLiteral(KAVLEN_TEST_DATA_DIR "/obj/textured.obj"));
  model->set_scale(QVector3D(1.2f, 1.2f, 1.2f));

  Cel3DObject* sun = add(9, Cel3DObject::DIR_LIGHT, Transform3D());
  sun->set_rotation_degrees(QVector3D(-55, 30, 0));
  sun->node3d_type()->set_shadow_enabled(true);
  sun->node3d_type()->set_light_energy(0.8);
  Cel3DObject* spot = add(10, Cel3DObject::SPOT_LIGHT, Transform3D());
  spot->set_position(QVector3D(-2, 3, 1));
  spot->set_rotation_degrees(QVector3D(-80, 0, 0));
  spot->node3d_type()->set_shadow_enabled(true);
  spot->node3d_type()->set_light_color(Color(1, 0.6f, 0.3f, 1));
  spot->node3d_type()->set_spot_range(8);
  spot->node3d_type()->set_spot_angle(30);
  Cel3DObject* omni = add(11, Cel3DObject::OMNI_LIGHT, Transform3D());
  omni->set_position(QVector3D(2, 1.2f, 1.5f));
  omni->node3d_type()->set_light_color(Color(0.3f, 0.6f, 1, 1));
  omni->node3d_type()->set_omni_range(4);
  omni->node3d_type()->set_shadow_enabled(true);

  // The QImage copy keeps the shadowed pixels when the cel renders again below.
  const QImage picture = cel.get_image()->image;
  ASSERT_EQ(picture.size(), QSize(320, 200));
  // Sky transparent, floor and objects opaque.
  EXPECT_EQ(picture.pixelColor(5, 2).alpha(), 0);
  EXPECT_EQ(picture.pixelColor(160, 170).alpha(), 255);
  // The model's texture shows: some pixel is far more red than green and blue.
  bool red = false;
  for (int y = 0; y < picture.height() && !red; ++y)
    for (int x = 220; x < picture.width() && !red; ++x) {
      const QColor c = picture.pixelColor(x, y);
      red = c.alpha() == 255 && c.red() > 120 && c.green() < 40 && c.blue() < 40;
    }
  EXPECT_TRUE(red);
  // Turning the shadows off lightens the picture somewhere, and never darkens it.
  for (Cel3DObject* l : {sun, spot, omni}) l->node3d_type()->set_shadow_enabled(false);
  const QImage unshadowed = cel.get_image()->image;
  int lighter = 0;
  for (int y = 0; y < picture.height(); ++y)
    for (int x = 0; x < picture.width(); ++x) {
      const int a = picture.pixelColor(x, y).lightness(), b = unshadowed.pixelColor(x, y).lightness();
      // A shadow only takes light away, so no pixel may be darker without it.
      EXPECT_GE(b, a);
      lighter += b > a ? 1 : 0;
    }
  // Of the 64000 pixels, 500 are under one percent: enough to rule out stray rounding without
  // fixing the exact shape of the shadows.
  EXPECT_GT(lighter, 500);
  EXPECT_TRUE(
      kavlen_test::save_screenshot(picture, "cel3d_every_kind", QDir::temp().filePath("kavlen-shots")));
  EXPECT_TRUE(kavlen_test::save_screenshot(unshadowed, "cel3d_every_kind_unshadowed",
                                           QDir::temp().filePath("kavlen-shots")));
}
