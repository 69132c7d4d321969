/*
 * Tests a 3D object through the cel that owns it: the record it serializes to, the property paths
 * that reach its mesh, light and camera, its drag handles, and its selection. The helper add
 * stores a short record in the cel's object_properties and has the cel build the node from it, so
 * objects here come about as they do in the tool. The last two tests leave the cel aside and build
 * meshes and a camera directly, to check the bounds on their values and the shared limit on built
 * triangles.
 */
#include <gtest/gtest.h>

#include <QFontDatabase>
#include <QGuiApplication>
#include <QVector2D>
#include <cmath>

#include "Classes/Cel3DObject.h"
#include "Classes/Cels/Cel3D.h"
#include "ModelTestUtil.h"
#include "Platform/Basis3D.h"

namespace {

const QStringList COMMON = {"file_path", "id", "transform", "type", "visible"};

// The list is taken by value, so the caller's stays as it is. Sorting lets the result be compared
// with sorted record keys: {"mesh_size"} becomes file_path, id, mesh_size, transform, type,
// visible.
QStringList with_common(QStringList keys) {
  keys += COMMON;
  keys.sort();
  return keys;
}

// An object of the given type in a cel of its own, as the tool adds one.
Cel3DObject* add(Cel3D& cel, int type, int id = 1) {
  // The record must be in the map before the node is asked for, because the cel builds the node
  // from the record and does nothing for an id without one. A record already under this id is
  // replaced.
  cel.object_properties[id] = QVariantMap{{"type", qint64(type)}};
  cel._add_object_node(id);
  return cel.get_object_from_id(id);
}

// The tolerance absorbs the float rounding that turns and scales leave behind.
bool near(const QVector3D& a, const QVector3D& b) { return (a - b).length() < 1e-4f; }

}  // namespace

class Cel3DObjectTest : public ::testing::Test {
 protected:
  void SetUp() override { model_test::reset_global(); }
  void TearDown() override { model_test::reset_global(); }
  // As a member the cel is built before SetUp and destroyed after TearDown, so both resets run
  // while it exists.
  Cel3D cel{QSize(8, 8), true};
};

TEST_F(Cel3DObjectTest, RecordsHoldTheKeysOfTheirType) {
  struct Case {
    int type;
    QStringList keys;
  };
  const QStringList light = {"light_color", "light_energy", "light_negative", "shadow_enabled"};
  const Case cases[] = {
      {Cel3DObject::BOX, {"mesh_size"}},
      {Cel3DObject::PLANE, {"mesh_center_offset", "mesh_sizev2"}},
      {Cel3DObject::PRISM, {"mesh_left_to_right", "mesh_size"}},
      {Cel3DObject::SPHERE,
       {"mesh_height", "mesh_is_hemisphere", "mesh_radial_segments", "mesh_radius", "mesh_rings"}},
      {Cel3DObject::CAPSULE, {"mesh_height", "mesh_radial_segments", "mesh_radius", "mesh_rings"}},
      {Cel3DObject::CYLINDER,
       {"mesh_bottom_radius", "mesh_height", "mesh_radial_segments", "mesh_rings", "mesh_top_radius"}},
      {Cel3DObject::TORUS, {"mesh_inner_radius", "mesh_outer_radius", "mesh_ring_segments", "mesh_rings"}},
      {Cel3DObject::TEXT,
       {"mesh_curve_step", "mesh_depth", "mesh_font_name", "mesh_font_size", "mesh_horizontal_alignment",
        "mesh_line_spacing", "mesh_offset", "mesh_pixel_size", "mesh_text", "mesh_vertical_alignment"}},
      {Cel3DObject::IMPORTED, {}},
      {Cel3DObject::DIR_LIGHT, light},
      {Cel3DObject::OMNI_LIGHT, light + QStringList{"omni_range"}},
      {Cel3DObject::SPOT_LIGHT, light + QStringList{"spot_angle", "spot_range"}},
  };
  int id = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    // The id is raised within the call, so the twelve objects get 0 to 11 and their copies below
    // 101 to 112. No copy replaces an object still in use.
    Cel3DObject* o = add(cel, c.type, id++);
    ASSERT_TRUE(o);
    QStringList keys = o->serialize().keys();
    keys.sort();
    EXPECT_EQ(keys, with_common(c.keys));
    // Read back, a record gives the same record.
    Cel3DObject* copy = add(cel, c.type, 100 + id);
    copy->deserialize(o->serialize());
    // The comparison includes the id: the copy was added under another one and must report the
    // original's after reading its record.
    EXPECT_EQ(copy->serialize(), o->serialize());
  }
}

TEST_F(Cel3DObjectTest, PathsOfTheShapeEditToolResolve) {
  Cel3DObject* text = add(cel, Cel3DObject::TEXT);
  Cel3DObject* spot = add(cel, Cel3DObject::SPOT_LIGHT, 2);
  // Walks a colon-separated path one property at a time, as camera:fov goes from the cel to its
  // camera and then to the fov. Each step but the last must yield a QObject; otherwise the result
  // is an invalid QVariant.
  auto path = [](QObject* root, const QString& p) {
    QVariant v = QVariant::fromValue(root);
    for (const QString& part : p.split(':')) {
      QObject* o = v.value<QObject*>();
      if (!o) return QVariant();
      v = o->property(part.toUtf8().constData());
    }
    return v;
  };
  EXPECT_DOUBLE_EQ(path(&cel, "camera:fov").toDouble(), 70.0);
  EXPECT_EQ(path(&cel, "camera:rotation_degrees").value<QVector3D>(), QVector3D());
  EXPECT_EQ(path(&cel, "viewport:world_3d:environment:ambient_light_color").value<Color>(),
            Color(0, 0, 0, 1));
  EXPECT_DOUBLE_EQ(path(&cel, "viewport:world_3d:environment:ambient_light_energy").toDouble(), 1.0);
  EXPECT_EQ(path(text, "node3d_type:mesh:text").toString(), "Sample");
  EXPECT_EQ(path(text, "node3d_type:mesh:font").value<QFont>().family(), QGuiApplication::font().family());
  EXPECT_EQ(path(text, "scale").value<QVector3D>(), QVector3D(1, 1, 1));
  EXPECT_DOUBLE_EQ(path(spot, "node3d_type:spot_angle").toDouble(), 45.0);
  // Writing through a path changes the live object.
  ASSERT_TRUE(spot->node3d_type()->setProperty("spot_range", 7.5));
  EXPECT_DOUBLE_EQ(spot->serialize().value("spot_range").toDouble(), 7.5);
  Cel3DObject* plane = add(cel, Cel3DObject::PLANE, 3);
  // The size property takes the type that suits the shape: a QVector2D for a plane, recorded as
  // mesh_sizev2, and a QVector3D for a box, recorded as mesh_size.
  ASSERT_TRUE(plane->node3d_type()->mesh->setProperty("size", QVariant::fromValue(QVector2D(3, 4))));
  EXPECT_EQ(plane->serialize().value("mesh_sizev2").value<QVector2D>(), QVector2D(3, 4));
}

TEST_F(Cel3DObjectTest, TextFontIsFoundAgainByName) {
  Cel3DObject* text = add(cel, Cel3DObject::TEXT);
  const QStringList families = QFontDatabase::families();
  ASSERT_FALSE(families.isEmpty());
  QVariantMap record = text->serialize();
  // The text starts with the application's font, so a name that was ignored would show up as the
  // wrong family, unless the last family happens to be that font.
  record["mesh_font_name"] = families.last();
  text->deserialize(record);
  EXPECT_EQ(text->node3d_type()->mesh->font().family(), families.last());
  EXPECT_EQ(text->serialize().value("mesh_font_name").toString(), families.last());
  EXPECT_FALSE(text->node3d_type()->mesh->get_mesh()->empty());
}

TEST_F(Cel3DObjectTest, AxisDragsFollowTheObjectsOwnAxes) {
  Cel3DObject* o = add(cel, Cel3DObject::BOX);
  // Own x along world z: its screen direction comes from the axis's y and z.
  o->set_transform(Transform3D({0, 0, -1}, {0, 1, 0}, {1, 0, 0}, {}));
  // The vectors given above are the rows of the basis, so column 0, the object's own x axis,
  // collects their first components: (0, 0, 1). Read as columns they would give (0, 0, -1).
  ASSERT_TRUE(near(Basis3D::column(o->transform(), 0), QVector3D(0, 0, 1)));
  o->applying_gizmos = Cel3DObject::X_POS;
  o->change_transform(QVector3D(0, 0.5f, 0), QVector3D());
  EXPECT_TRUE(near(o->position(), QVector3D(0, 0, 0.5f)));

  // Scaled 2 along x: twice as far for the same drag.
  Cel3DObject* plain = add(cel, Cel3DObject::BOX, 2);
  Cel3DObject* scaled = add(cel, Cel3DObject::BOX, 3);
  scaled->set_scale(QVector3D(2, 1, 1));
  for (Cel3DObject* x : {plain, scaled}) {
    x->applying_gizmos = Cel3DObject::X_POS;
    x->change_transform(QVector3D(0.3f, 0, 0), QVector3D());
  }
  EXPECT_TRUE(near(plain->position(), QVector3D(0.3f, 0, 0)));
  EXPECT_TRUE(near(scaled->position(), QVector3D(0.6f, 0, 0)));

  // A scale drag on y changes only y, and never below the smallest magnitude.
  plain->applying_gizmos = Cel3DObject::Y_SCALE;
  plain->change_transform(QVector3D(0, 0.5f, 0), QVector3D());
  EXPECT_TRUE(near(plain->scale(), QVector3D(1, 1.5f, 1)));
  // From 1.5 a drag of -5 would lead to -3.5 and mirror the object; the scale stops at the
  // positive minimum instead.
  plain->change_transform(QVector3D(0, -5, 0), QVector3D());
  EXPECT_TRUE(near(plain->scale(), QVector3D(1, Cel3DObject::MIN_SCALE, 1)));
  // set_scale holds each axis to the same minimum on its own: 0 and 0.0001 are raised, 3 is kept.
  plain->set_scale(QVector3D(0, 0.0001f, 3));
  EXPECT_TRUE(near(plain->scale(), QVector3D(Cel3DObject::MIN_SCALE, Cel3DObject::MIN_SCALE, 3)));
  // Setting a box's size leaves its pick box at the unit cube.
  plain->node3d_type()->mesh->set_size(QVariant::fromValue(QVector3D(3, 3, 3)));
  EXPECT_EQ(plain->box_shape_size, QVector3D(1, 1, 1));
}

TEST_F(Cel3DObjectTest, RotationDragsKeepEulerAnglesInRange) {
  Cel3DObject* o = add(cel, Cel3DObject::BOX);
  const int handles[] = {Cel3DObject::X_ROT, Cel3DObject::Y_ROT, Cel3DObject::Z_ROT};
  // The handles take turns, and each drag covers 1.3 radians from a new starting angle. Simply
  // added up, the 14 drags on x would come to 18.2, far beyond pi, so the angles have to be
  // wrapped.
  for (int i = 0; i < 40; ++i) {
    o->applying_gizmos = handles[i % 3];
    const double a = 0.37 * i;
    o->change_transform(QVector3D(float(std::cos(a + 1.3)), float(std::sin(a + 1.3)), 0),
                        QVector3D(float(std::cos(a)), float(std::sin(a)), 0));
    const QVector3D e = o->rotation();
    for (const float v : {e.x(), e.y(), e.z()}) {
      // The range includes -pi and excludes pi. Comparing as double matters: pi rounded to float
      // is slightly larger than M_PI, so an angle left at that value fails at either end.
      EXPECT_GE(double(v), -M_PI);
      EXPECT_LT(double(v), M_PI);
    }
  }
  // A quarter turn about z by a drag from +x to +y.
  Cel3DObject* z = add(cel, Cel3DObject::BOX, 2);
  z->applying_gizmos = Cel3DObject::Z_ROT;
  // The first point is where the drag has arrived and the second where it came from; swapped, the
  // turn would be -90 degrees.
  z->change_transform(QVector3D(0, 1, 0), QVector3D(1, 0, 0));
  EXPECT_TRUE(near(z->rotation_degrees(), QVector3D(0, 0, 90)));
}

TEST_F(Cel3DObjectTest, ReleasedObjectsLeaveTheSelection) {
  Cel3DObject* o = add(cel, Cel3DObject::OMNI_LIGHT);
  cel.set_selected(o);
  EXPECT_TRUE(o->selected);
  // A QPointer becomes null when its object is deleted, so the assert below can stop the test
  // before a deleted object is read.
  QPointer<Cel3DObject> guard(o);
  cel._remove_object_node(1);
  ASSERT_TRUE(guard);  // deleted later
  EXPECT_FALSE(guard->selected);
  EXPECT_FALSE(cel.selected());
  EXPECT_EQ(Cel3DObject::light_icon(Cel3DObject::OMNI_LIGHT), "omni_light.svg");
}

TEST_F(Cel3DObjectTest, ImportedModelsReadOnlyRegularFiles) {
  Cel3DObject* o = add(cel, Cel3DObject::IMPORTED);
  EXPECT_FALSE(o->node3d_type()->mesh->get_mesh());
  // This device can be opened but never ends, so reading it whole would not return. The path is
  // still kept in the record, only no mesh comes of it.
  o->set_file_path("/dev/zero");
  EXPECT_FALSE(o->node3d_type()->mesh->get_mesh());
  EXPECT_EQ(o->serialize().value("file_path").toString(), "/dev/zero");
  o->set_file_path(QStringLiteral(KAVLEN_TEST_DATA_DIR "/obj/textured.obj"));
  ASSERT_TRUE(o->node3d_type()->mesh->get_mesh());
  EXPECT_EQ(o->node3d_type()->mesh->get_mesh()->triangle_count(), 2u);
}

TEST_F(Cel3DObjectTest, MeshValuesStayWithinBounds) {
  PrimitiveMesh3D text(PrimitiveMesh3D::TEXT);
  text.set_text(QString(5000, QLatin1Char('a')));
  EXPECT_EQ(text.text().size(), 4096);
  text.set_font_size(100000);
  EXPECT_EQ(text.font_size(), 1024);
  text.set_curve_step(0.0);
  EXPECT_DOUBLE_EQ(text.curve_step(), 0.1);
  // NaN compares false with everything, so a plain clamp may let it through; the depth has to end
  // at a finite value.
  text.set_depth(std::nan(""));
  EXPECT_DOUBLE_EQ(text.depth(), 0.05);
  text.set_horizontal_alignment(9);
  EXPECT_EQ(text.horizontal_alignment(), PrimitiveMesh3D::ALIGN_CENTER);
  PrimitiveMesh3D torus(PrimitiveMesh3D::TORUS);
  torus.set_rings(1 << 30);
  // Three is the fewest sides a closed ring can have.
  torus.set_ring_segments(-4);
  EXPECT_EQ(torus.rings(), 1024);
  EXPECT_EQ(torus.ring_segments(), 3);
  torus.set_outer_radius(INFINITY);
  EXPECT_DOUBLE_EQ(torus.outer_radius(), 1.0);
  Camera3D camera;
  camera.set_fov(0.0);
  EXPECT_DOUBLE_EQ(camera.fov(), 1.0);
  camera.set_size(0.0);
  EXPECT_GT(camera.size(), 0.0);
  camera.set_size(NAN);
  EXPECT_GT(camera.size(), 0.0);
}

TEST_F(Cel3DObjectTest, MeshesPastTheTriangleBudgetAreNotBuilt) {
  const qint64 saved = PrimitiveMesh3D::max_built_triangles;
  // The limit counts triangles of all meshes alive in the process, so it is set relative to the
  // present count and leaves this test room for 5000.
  PrimitiveMesh3D::max_built_triangles = PrimitiveMesh3D::built_triangles + 5000;
  {
    PrimitiveMesh3D sphere(PrimitiveMesh3D::SPHERE);  // 64 x 33 quads: 4288 triangles
    ASSERT_TRUE(sphere.get_mesh());
    PrimitiveMesh3D torus(PrimitiveMesh3D::TORUS);
    // The sphere has used up most of the room, and a torus at its default detail no longer fits,
    // so it gets no mesh.
    EXPECT_FALSE(torus.get_mesh());
    PrimitiveMesh3D text(PrimitiveMesh3D::TEXT);
    text.set_text(QString(200, QLatin1Char('W')));
    text.set_font_size(200);
    text.set_curve_step(0.1);
    const auto text_mesh = text.get_mesh();
    EXPECT_TRUE(!text_mesh || text_mesh->empty());
    // A smaller sphere fits once the first one is made smaller.
    sphere.set_radial_segments(8);
    sphere.set_rings(4);
    ASSERT_TRUE(sphere.get_mesh());
    torus.set_rings(8);
    torus.set_ring_segments(8);
    EXPECT_TRUE(torus.get_mesh());
  }
  // The limit is static and so shared with later tests. It is put back after the block above has
  // destroyed its meshes.
  PrimitiveMesh3D::max_built_triangles = saved;
}
