/*
 * Tests the 3D cel as the content of a layer: loading, checking and converting its records,
 * copying, undo, saving, and rendering on several threads. The records in object_properties and
 * scene_properties are the stored form, the nodes and camera the live one; the cel's update calls
 * carry a changed record over to them. The helpers build records and dictionaries as a project
 * file holds them, and loaded passes these through deserialize. The picture is rendered when asked
 * for and reused until the scene changes, and other threads depend on a snapshot made beforehand
 * on the main one.
 */
#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QVector2D>
#include <thread>

#include "../ModelTestUtil.h"
#include "Classes/Cels/Cel3D.h"
#include "Classes/ImageExtended.h"
#include "Classes/Layers/GroupLayer.h"
#include "Classes/Layers/Layer3D.h"
#include "Classes/ProjectFileWriter.h"
#include "Platform/VariantText.h"
#include "Services/Model/DrawingAlgos.h"

using model_test::make_project;

namespace {

QString text(const QVariant& v) { return VariantText::to_text(v); }

// Has all six keys of a box record, so nothing is left for the object to fill in and a stored
// record can be compared as it is.
QVariantMap box_record(int id, const QVector3D& at) {
  Transform3D t;
  t.origin = at;
  return {{"id", qint64(id)},
          {"type", qint64(Cel3DObject::BOX)},
          {"transform", QVariant::fromValue(t)},
          {"visible", true},
          {"file_path", QString()},
          {"mesh_size", QVariant::fromValue(QVector3D(1, 1, 1))}};
}

// A cel dictionary as the project file holds it.
QVariantMap cel_dict(const QMap<QString, QVariantMap>& objects, int version = 5) {
  QVariantMap records;
  // Each record becomes a single text, under its id as a text key. Such keys sort as text, with
  // "10" before "2", so the cel has to bring them into number order itself.
  for (auto it = objects.cbegin(); it != objects.cend(); ++it) records.insert(it.key(), text(it.value()));
  return {{"opacity", 1.0}, {"kvl_version", version}, {"object_properties", records}};
}

// The size comes from the constructor, since a cel's dictionary does not hold one.
std::shared_ptr<Cel3D> loaded(const QVariantMap& dict, QSize size = QSize(8, 8)) {
  auto cel = std::make_shared<Cel3D>(size, true);
  cel->deserialize(dict);
  return cel;
}

// A record of the version-2 generation: plain texts and numbers in a JSON object.
QVariantMap v2_object(int type, QVariantMap keys) {
  // Numbers are doubles here, as JSON delivers them, and the id and type have to be accepted in
  // that form.
  keys["id"] = 0.0;
  keys["type"] = double(type);
  // Nine numbers of the basis, then a dash and the origin: no turn, no scale, at (1, 2, 3).
  keys["transform"] = "1, 0, 0, 0, 1, 0, 0, 0, 1 - 1, 2, 3";
  keys["visible"] = true;
  keys["file_path"] = "";
  return keys;
}

// The cel is handed back through the reference because it owns the returned object. A second call
// with the same variable releases the earlier cel, so objects from an earlier call must not be
// used after it.
Cel3DObject* v2_loaded(std::shared_ptr<Cel3D>& cel, const QVariantMap& object) {
  QVariantMap dict{
      {"kvl_version", 2},
      {"scene_properties", QVariantMap{{"camera_transform", "1, 0, 0, 0, 1, 0, 0, 0, 1 - 0, 0, 3"},
                                       {"camera_projection", 0.0},
                                       {"camera_fov", 70.0},
                                       {"camera_size", 1.0},
                                       {"ambient_light_color", "0, 0, 0, 1"},
                                       {"ambient_light_energy", 1.0}}},
      {"object_properties", QVariantMap{{"0", object}}}};
  cel = loaded(dict);
  return cel->get_object_from_id(0);
}

bool same(const QVector3D& a, const QVector3D& b, float eps = 1e-5f) { return (a - b).length() <= eps; }

}  // namespace

class Cel3DTest : public ::testing::Test {
 protected:
  void SetUp() override { model_test::reset_global(); }
  void TearDown() override { model_test::reset_global(); }
};

TEST_F(Cel3DTest, NewLayerCelHoldsTheDefaultLightAndIdsOnlyGrow) {
  auto project = make_project(1, "p", QSize(8, 8));
  Layer3D layer(project.get());
  auto cel = std::dynamic_pointer_cast<Cel3D>(layer.new_empty_cel());
  ASSERT_TRUE(cel);
  EXPECT_EQ(cel->size, QSize(8, 8));
  ASSERT_EQ(cel->object_properties.keys(), QList<int>{0});
  Cel3DObject* light = cel->get_object_from_id(0);
  ASSERT_TRUE(light);
  EXPECT_EQ(light->type(), Cel3DObject::DIR_LIGHT);
  EXPECT_EQ(light->position(), QVector3D(-2.5f, 0, 0));
  // The short record was completed by the object.
  EXPECT_EQ(cel->object_properties[0].value("id").toInt(), 0);
  EXPECT_TRUE(cel->object_properties[0].contains("light_energy"));
  // This is the next id to hand out, one past the light's 0.
  EXPECT_EQ(cel->current_object_id, 1);
  EXPECT_EQ(cel->scene_properties, Cel3D::default_scene_properties());
  EXPECT_EQ(layer.get_layer_type(), 2);
  EXPECT_EQ(layer.serialize().value("type").toInt(), 2);
  EXPECT_EQ(cel->get_class_name(), "Cel3D");
}

TEST_F(Cel3DTest, LoadingTakesTheNextIdFromTheLargest) {
  auto cel = loaded(cel_dict({{"7", box_record(7, {})}, {"2", box_record(2, {})}}));
  // The next id is the largest plus one, 7 + 1 = 8. The number of records would give 2, an id that
  // is already taken.
  EXPECT_EQ(cel->current_object_id, 8);
  // Keyed by number: 2 before 7, and "10" after "2".
  EXPECT_EQ(cel->object_properties.keys(), (QList<int>{2, 7}));
  cel = loaded(cel_dict({{"10", box_record(10, {})}, {"2", box_record(2, {})}}));
  EXPECT_EQ(cel->object_properties.keys(), (QList<int>{2, 10}));
  EXPECT_EQ(cel->objects().size(), 2);
  // Without records: no objects, and the default scene.
  cel = loaded(QVariantMap{{"opacity", 1.0}});
  EXPECT_TRUE(cel->objects().isEmpty());
  // Even without objects the next id is 1, which leaves 0 to the default light.
  EXPECT_EQ(cel->current_object_id, 1);
  EXPECT_EQ(cel->scene_properties, Cel3D::default_scene_properties());
}

TEST_F(Cel3DTest, CopiesKeepIdsAndNeverShareRecords) {
  auto source = loaded(cel_dict({{"0", box_record(0, {})}, {"2", box_record(2, {1, 0, 0})}}));
  source->opacity = 0.5;
  source->set_selected(source->get_object_from_id(2));
  auto copy = std::dynamic_pointer_cast<Cel3D>(source->duplicate_cel());
  ASSERT_TRUE(copy);
  EXPECT_EQ(copy->object_properties.keys(), (QList<int>{0, 2}));
  // The gap between 0 and 2 is kept, and the next id is 2 + 1 = 3.
  EXPECT_EQ(copy->current_object_id, 3);
  EXPECT_DOUBLE_EQ(copy->opacity, 0.5);
  // The selection is carried over by id and must name the copy's own object.
  ASSERT_TRUE(copy->selected());
  EXPECT_EQ(copy->selected()->id, 2);
  // A write to the copy's record has to stay there; the source's value is read back below to show
  // it.
  copy->object_properties[2]["visible"] = false;
  EXPECT_TRUE(source->object_properties[2].value("visible").toBool());

  // A source without objects stays so; its copy holds the default light.
  auto empty = loaded(QVariantMap{});
  auto empty_copy = std::dynamic_pointer_cast<Cel3D>(empty->duplicate_cel());
  EXPECT_TRUE(empty->object_properties.isEmpty());
  ASSERT_EQ(empty_copy->object_properties.size(), 1);
  EXPECT_EQ(empty_copy->get_object_from_id(0)->type(), Cel3DObject::DIR_LIGHT);
}

TEST_F(Cel3DTest, AddingAndUpdatingMissingIdsChangeNothing) {
  auto cel = loaded(cel_dict({{"0", box_record(0, {})}}));
  // The spy counts from here on, so signals from loading do not enter the numbers below.
  QSignalSpy objects(cel.get(), &Cel3D::objects_changed);
  // Id 5 has no record, so there is nothing to build a node from and no signal is due.
  cel->_add_object_node(5);
  EXPECT_EQ(objects.count(), 0);
  EXPECT_EQ(cel->objects().size(), 1);
  cel->_update_objects_transform(5);
  EXPECT_EQ(cel->objects().size(), 1);

  // A short record made by the tool is completed when its node is added.
  cel->object_properties[1] = QVariantMap{{"type", qint64(Cel3DObject::TORUS)}};
  cel->_add_object_node(1);
  EXPECT_EQ(objects.count(), 1);
  EXPECT_TRUE(cel->object_properties[1].contains("mesh_ring_segments"));
  // Removal takes the node out at once, even before it is deleted.
  cel->set_selected(cel->get_object_from_id(1));
  cel->_remove_object_node(1);
  EXPECT_FALSE(cel->get_object_from_id(1));
  EXPECT_FALSE(cel->selected());
  EXPECT_EQ(objects.count(), 2);
}

TEST_F(Cel3DTest, RecordsApplyOnUndoSteps) {
  auto cel = loaded(cel_dict({{"0", box_record(0, {})}}));
  // An undo step works in this order: the record is replaced first, then the cel is told to apply
  // it to the object that already exists.
  cel->object_properties[0] = box_record(0, {0, 1, 0});
  cel->_update_objects_transform(0);
  EXPECT_EQ(cel->get_object_from_id(0)->position(), QVector3D(0, 1, 0));
  QSignalSpy scene(cel.get(), &Cel3D::scene_property_changed);
  // Writing to the map alone does not reach the camera; the call below applies it and emits the
  // signal.
  cel->scene_properties["camera_fov"] = 40.0;
  cel->_scene_property_changed();
  EXPECT_EQ(scene.count(), 1);
  EXPECT_DOUBLE_EQ(cel->camera->fov(), 40.0);
  // The live values are read back, the records stay as they are.
  cel->camera->set_fov(50.0);
  EXPECT_DOUBLE_EQ(cel->serialize_scene_properties().value("camera_fov").toDouble(), 50.0);
  EXPECT_DOUBLE_EQ(cel->scene_properties.value("camera_fov").toDouble(), 40.0);
}

TEST_F(Cel3DTest, SerializeWritesTextsAndLoadsTheSameScene) {
  auto cel = loaded(cel_dict({{"0", box_record(0, {})}}));
  cel->object_properties[3] = QVariantMap{
      {"type", qint64(Cel3DObject::OMNI_LIGHT)},
      {"transform", QVariant::fromValue(Transform3D({1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {1, 1, 2}))}};
  cel->_add_object_node(3);
  const QVariantMap dict = cel->serialize();
  // A version inside the cel would take precedence over the document's on loading, so a current
  // cel writes none.
  EXPECT_FALSE(dict.contains("kvl_version"));
  const QVariantMap scene = dict.value("scene_properties").toMap();
  EXPECT_EQ(scene.size(), 6);
  for (const QVariant& v : scene) EXPECT_EQ(v.userType(), QMetaType::QString);
  const QVariantMap objects = dict.value("object_properties").toMap();
  EXPECT_EQ(objects.keys(), (QStringList{"0", "3"}));
  auto again = loaded(dict);
  EXPECT_EQ(again->object_properties, cel->object_properties);
  // Equal records could still hide a difference in the live scene, so the rendered pixels are
  // compared too.
  EXPECT_EQ(again->get_image()->image, cel->get_image()->image);
}

TEST_F(Cel3DTest, Version2RecordsAreConverted) {
  std::shared_ptr<Cel3D> cel;
  // A box of old size 2: size 1, basis doubled, origin kept.
  Cel3DObject* box = v2_loaded(cel, v2_object(Cel3DObject::BOX, {{"mesh_size", "(2, 2, 2)"}}));
  ASSERT_TRUE(box);
  // The visible size is unchanged: the new size 1 under a basis scaled by 2 is the old size 2.
  EXPECT_EQ(box->node3d_type()->mesh->size().value<QVector3D>(), QVector3D(1, 1, 1));
  EXPECT_EQ(box->transform(), Transform3D({2, 0, 0}, {0, 2, 0}, {0, 0, 2}, {1, 2, 3}));
  EXPECT_EQ(cel->camera->position(), QVector3D(0, 0, 3));
  // A capsule: radius halved, height = mid height + radius, doubled and turned a quarter.
  Cel3DObject* capsule = v2_loaded(cel, v2_object(Cel3DObject::CAPSULE, {{"mesh_radius", 1.0},
                                                                         {"mesh_mid_height", 1.0},
                                                                         {"mesh_radial_segments", 64.0},
                                                                         {"mesh_rings", 8.0}}));
  ASSERT_TRUE(capsule);
  EXPECT_DOUBLE_EQ(capsule->node3d_type()->mesh->radius(), 0.5);
  // The height is 1 + 0.5 = 1.5. At a scale of 2 that is 3, the old mid height of 1 plus a cap of
  // radius 1 at both ends.
  EXPECT_DOUBLE_EQ(capsule->node3d_type()->mesh->height(), 1.5);
  EXPECT_TRUE(same(capsule->scale(), QVector3D(2, 2, 2)));
  // Its own y axis, the new capsule's length, lies along the old one's z.
  EXPECT_TRUE(same(Basis3D::column(capsule->transform(), 1), QVector3D(0, 0, 2)));
  // Together the two columns describe a quarter turn about x: y goes to z and z to -y, each with
  // length 2.
  EXPECT_TRUE(same(Basis3D::column(capsule->transform(), 2), QVector3D(0, -2, 0)));
  // The old key stays in the record.
  EXPECT_TRUE(cel->object_properties[0].contains("mesh_mid_height"));
  // A 3D text: bottom alignment, font size 12, offset (0, -3).
  Cel3DObject* text3d =
      v2_loaded(cel, v2_object(Cel3DObject::TEXT, {{"mesh_text", "Hi"}, {"mesh_vertical_alignment", 1.0}}));
  ASSERT_TRUE(text3d);
  EXPECT_EQ(text3d->node3d_type()->mesh->vertical_alignment(), PrimitiveMesh3D::ALIGN_END);
  EXPECT_EQ(text3d->node3d_type()->mesh->font_size(), 12);
  EXPECT_EQ(text3d->node3d_type()->mesh->offset(), QVector2D(0, -3));
  EXPECT_EQ(text3d->node3d_type()->mesh->text(), "Hi");
}

TEST_F(Cel3DTest, IdsAndRecordValuesFromFilesAreChecked) {
  struct Case {
    const char* name;
    QString key;
    QVariant value;  // the record text
    QList<int> ids;  // what is kept
  };
  // The key decides: this record says 9 but is stored under 4, and the object must end up with id
  // 4.
  QVariantMap other_id = box_record(9, {});
  QVariantMap bad_type = box_record(1, {});
  bad_type["type"] = qint64(12);
  QVariantMap text_type = box_record(1, {});
  // Converted to a number, this text would name the box. The type has to be a number already, so
  // the record is dropped.
  text_type["type"] = QString("0");
  // The id limit follows from the next id being the largest plus one: 2147483646 still leaves
  // 2147483647, the largest int, while 2147483647 would overflow.
  const Case cases[] = {
      {"a key that is no integer", "x1", text(box_record(1, {})), {}},
      {"a negative key", "-1", text(box_record(1, {})), {}},
      {"a key past the id range", "2147483647", text(box_record(1, {})), {}},
      {"the largest id", "2147483646", text(box_record(1, {})), {2147483646}},
      {"an id other than its key", "4", text(other_id), {4}},
      {"a type past the kinds", "1", text(bad_type), {}},
      {"a type as text", "1", text(text_type), {}},
      {"a record that is no dictionary", "1", text(QVariantList{1, 2}), {}},
      {"a record that does not parse", "1", QString("{\"type\": "), {}},
      {"a record that is no text", "1", QVariant::fromValue(box_record(1, {})), {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto cel = loaded(QVariantMap{{"object_properties", QVariantMap{{c.key, c.value}}}});
    // A rejected record leaves neither a key nor an object, and the rest of the load goes on.
    EXPECT_EQ(cel->object_properties.keys(), c.ids);
    EXPECT_EQ(cel->objects().size(), c.ids.size());
    for (const int id : c.ids) {
      EXPECT_EQ(cel->object_properties[id].value("id").toLongLong(), id);
      EXPECT_EQ(cel->get_object_from_id(id)->id, id);
    }
  }
}

TEST_F(Cel3DTest, MissingOrMistypedValuesKeepTheDefaults) {
  // A sphere record with a text radius, no height and an unknown projection in the scene.
  QVariantMap sphere{{"id", qint64(0)},
                     {"type", qint64(Cel3DObject::SPHERE)},
                     {"mesh_radius", QString("big")},
                     {"mesh_radial_segments", qint64(5000)},
                     {"mesh_rings", qint64(8)},
                     {"mesh_is_hemisphere", false}};
  // Two rules meet here: a value of the wrong type or one that is not finite leaves the default,
  // while a finite number out of range is moved to the nearest bound.
  QVariantMap dict{{"object_properties", QVariantMap{{"0", text(sphere)}}},
                   {"scene_properties", QVariantMap{{"camera_projection", text(qint64(7))},
                                                    {"camera_fov", text(500.0)},
                                                    {"camera_size", text(-1.0)},
                                                    {"ambient_light_energy", QString("inf")}}}};
  auto cel = loaded(dict);
  Cel3DObject* o = cel->get_object_from_id(0);
  ASSERT_TRUE(o);
  PrimitiveMesh3D* mesh = o->node3d_type()->mesh;
  EXPECT_DOUBLE_EQ(mesh->radius(), 0.5);
  EXPECT_DOUBLE_EQ(mesh->height(), 1.0);
  // The 5000 segments are a proper number, so they are cut to the upper bound and not replaced by
  // the default.
  EXPECT_EQ(mesh->radial_segments(), 1024);
  EXPECT_EQ(mesh->rings(), 8);
  EXPECT_TRUE(o->visible());
  EXPECT_EQ(o->transform(), Transform3D());
  EXPECT_EQ(cel->camera->projection(), Camera3D::PERSPECTIVE);
  // The bound lies below 180 because half of that, 90 degrees, has no finite tangent to project
  // with.
  EXPECT_DOUBLE_EQ(cel->camera->fov(), 179.0);
  EXPECT_GT(cel->camera->size(), 0.0);
  EXPECT_DOUBLE_EQ(cel->viewport->world_3d->environment->ambient_light_energy(), 1.0);
  EXPECT_FALSE(mesh->get_mesh()->empty());
}

TEST_F(Cel3DTest, SizeChangesAndRemovalRenderTheSceneAgain) {
  auto project = make_project(1, "p", QSize(6, 4));
  auto layer = std::make_shared<Layer3D>(project.get());
  // A frame's cels stand in the order of the project's layers, so the layer at index 1 needs its
  // cel appended as the frame's second.
  layer->index = 1;
  project->layers.append(layer);
  auto cel = std::dynamic_pointer_cast<Cel3D>(layer->new_empty_cel());
  project->frames[0]->cels.append(cel);
  cel->object_properties[1] = box_record(1, {});
  cel->_add_object_node(1);
  const QImage before = cel->get_image()->image;
  EXPECT_EQ(before.size(), QSize(6, 4));
  // The box at the origin covers the middle of the picture and leaves the corner clear, so a blank
  // or completely filled picture would not pass.
  EXPECT_GT(before.pixelColor(3, 2).alpha(), 0);
  EXPECT_EQ(before.pixelColor(0, 0).alpha(), 0);
  // The picture is reused until the scene changes.
  const int renders = cel->render_count();
  cel->get_image();
  cel->get_image_texture();
  EXPECT_EQ(cel->render_count(), renders);
  cel->get_object_from_id(1)->set_position(QVector3D(0.1f, 0, 0));
  cel->get_image();
  // The move only marks the picture as out of date; the one new render happens when it is next
  // asked for.
  EXPECT_EQ(cel->render_count(), renders + 1);
  // The box goes back to the origin so that later pictures can be compared with the first one.
  cel->get_object_from_id(1)->set_position(QVector3D());

  // The one "Scale" edit resizes the render target, on do and undo.
  DrawingAlgos::resize_canvas(10, 8, 0, 0, project.get());
  EXPECT_EQ(cel->get_image()->image.size(), QSize(10, 8));
  // Undo has to restore the size as well as the picture.
  ASSERT_TRUE(project->undo_redo->undo());
  EXPECT_EQ(cel->get_image()->image, before);

  // Released with its frame, then brought back: the scene is rebuilt from the records.
  cel->on_remove();
  EXPECT_FALSE(cel->camera);
  EXPECT_EQ(cel->get_image()->image, before);
  // The default light under 0 and the box under 1 are both back, since releasing the scene left
  // their records in place.
  EXPECT_EQ(cel->objects().size(), 2);
}

TEST_F(Cel3DTest, TwoThreadsReadingThePictureGetOneRender) {
  auto cel = loaded(cel_dict({{"0", box_record(0, {})}}), QSize(48, 32));
  cel->object_properties[1] = QVariantMap{{"type", qint64(Cel3DObject::DIR_LIGHT)}};
  cel->_add_object_node(1);
  // The snapshot has to be made here on the main thread before the others start. It does not
  // render yet, which is why the count taken next still rises by one.
  ASSERT_TRUE(cel->prepare_snapshot());
  const int renders = cel->render_count();
  std::shared_ptr<ImageExtended> a, b;
  std::thread t1([&] { a = cel->get_image(); });
  std::thread t2([&] { b = cel->get_image(); });
  t1.join();
  t2.join();
  ASSERT_TRUE(a && b);
  EXPECT_EQ(a->image, b->image);
  // Whichever thread comes second has to use the first one's picture; a rise of two would mean
  // that both rendered.
  EXPECT_EQ(cel->render_count(), renders + 1);
  // Off the main thread a stale snapshot cannot be made again: concurrent blending says no.
  cel->get_object_from_id(0)->set_position(QVector3D(0, 1, 0));
  // Starting from true, the value can only become false through the thread's own answer.
  bool ready = true;
  std::thread t3([&] { ready = cel->prepare_snapshot(); });
  t3.join();
  EXPECT_FALSE(ready);
}

TEST_F(Cel3DTest, HiddenOrLockedLayersCannotBeDrawnOn) {
  auto project = make_project(1, "g");
  auto group = std::dynamic_pointer_cast<GroupLayer>(project->layers[0]);
  auto layer = std::make_shared<Layer3D>(project.get(), "scene");
  layer->parent = group.get();
  EXPECT_EQ(layer->name(), "scene");
  EXPECT_TRUE(layer->can_layer_get_drawn());
  layer->set_visible(false);
  EXPECT_FALSE(layer->can_layer_get_drawn());
  // The layer is made visible again first, so that the group's lock is the only thing left to
  // forbid drawing.
  layer->set_visible(true);
  group->set_locked(true);
  EXPECT_FALSE(layer->can_layer_get_drawn());
}

TEST_F(Cel3DTest, ProjectSaveHoldsSceneTextsAndNoPixels) {
  auto project = make_project(1, "p", QSize(4, 4));
  auto layer = std::make_shared<Layer3D>(project.get());
  layer->index = 1;
  project->layers.append(layer);
  project->frames[0]->cels.append(layer->new_empty_cel());
  ProjectFileWriter::Entries entries;
  ASSERT_EQ(ProjectFileWriter::build_entries(*project, false, entries), ProjectFileWriter::Status::OK);
  QStringList names;
  QVariantMap cel_record;
  for (const auto& e : entries) {
    names.append(e.first);
    // Only this entry holds the cel records. The 3D cel is the second in its frame, hence index 1
    // below.
    if (e.first == "data.json") {
      const auto doc = Project::document_from_json(e.second);
      ASSERT_TRUE(doc);
      cel_record = doc->value("frames").toList()[0].toMap().value("cels").toList()[1].toMap();
    }
  }
  // Names of pixel entries count from one, so frame 0 and layer index 1 would give this name.
  EXPECT_FALSE(names.contains("image_data/frames/1/layer_2"));
  EXPECT_EQ(cel_record.value("scene_properties").toMap().size(), 6);
  // The single record is the default light that new_empty_cel adds.
  EXPECT_EQ(cel_record.value("object_properties").toMap().size(), 1);
}

TEST_F(Cel3DTest, ARecordsOwnVersionWinsOverTheDocuments) {
  // Re-saved by a program that kept the scene unconverted: a version-5 document whose 3D cel
  // still carries version 2 and its old-form box.
  const QByteArray json =
      "{\"kvl_version\": 5, \"size_x\": 4, \"size_y\": 4, \"layers\": [{\"type\": 2, \"name\": \"s\"}], "
      "\"frames\": [{\"cels\": [{\"opacity\": 1, \"kvl_version\": 2, \"object_properties\": {\"0\": {\"id\": "
      "0, "
      "\"type\": 0, \"transform\": \"1, 0, 0, 0, 1, 0, 0, 0, 1 - 0, 0, 0\", \"visible\": true, "
      "\"file_path\": \"\", "
      "\"mesh_size\": \"(2, 2, 2)\"}}}]}]}";
  Project project;
  QString error;
  ASSERT_TRUE(project.deserialize(*Project::document_from_json(json), nullptr, nullptr, &error))
      << error.toStdString();
  auto* cel = dynamic_cast<Cel3D*>(project.frames[0]->cels[0].get());
  ASSERT_TRUE(cel);
  EXPECT_EQ(cel->size, QSize(4, 4));
  Cel3DObject* box = cel->get_object_from_id(0);
  ASSERT_TRUE(box);
  // Size 1 shows that the old box was converted; under the document's version 5 the halving from 2
  // would not have taken place.
  EXPECT_EQ(box->node3d_type()->mesh->size().value<QVector3D>(), QVector3D(1, 1, 1));
  // Once converted, the cel must not carry version 2 into the next save, or its box would be
  // converted a second time on loading.
  EXPECT_FALSE(cel->serialize().contains("kvl_version"));
}

TEST_F(Cel3DTest, FramesOfScenesBlendOnOtherThreadsAsOnTheMainOne) {
  auto project = make_project(2, "p", QSize(24, 16));
  auto layer = std::make_shared<Layer3D>(project.get());
  layer->index = 1;
  project->layers.append(layer);
  for (int f = 0; f < 2; ++f) {
    auto cel = std::dynamic_pointer_cast<Cel3D>(layer->new_empty_cel());
    // The box sits at x = 0 in the first frame and at 0.3 in the second, so the pictures differ
    // and a mix-up between the threads would show.
    cel->object_properties[1] = box_record(1, QVector3D(0.3f * float(f), 0, 0));
    cel->_add_object_node(1);
    project->frames[f]->cels.append(cel);
  }
  // Asked on the main thread, it makes every scene's snapshot.
  ASSERT_TRUE(DrawingAlgos::can_blend_frames_concurrently(*project));
  QImage off[2];
  // Each thread writes its own array element and blends its own frame; the project is shared and
  // only read.
  std::thread t0([&] {
    off[0] = project->new_empty_image();
    DrawingAlgos::blend_layers(off[0], project->frames[0].get(), QPoint(), project.get());
  });
  std::thread t1([&] {
    off[1] = project->new_empty_image();
    DrawingAlgos::blend_layers(off[1], project->frames[1].get(), QPoint(), project.get());
  });
  t0.join();
  t1.join();
  for (int f = 0; f < 2; ++f) {
    QImage main = project->new_empty_image();
    DrawingAlgos::blend_layers(main, project->frames[f].get(), QPoint(), project.get());
    EXPECT_EQ(off[f], main) << f;
    // The centre pixel must be covered, since two empty pictures would also count as equal.
    EXPECT_GT(main.pixelColor(12, 8).alpha(), 0);
  }
  EXPECT_NE(off[0], off[1]);
}

TEST_F(Cel3DTest, AnObjectFindsItsCelOnlyWhenItIsTheCurrentOne) {
  auto project = make_project(1, "p", QSize(4, 4));
  auto layer = std::make_shared<Layer3D>(project.get());
  layer->index = 1;
  project->layers.append(layer);
  auto cel = std::dynamic_pointer_cast<Cel3D>(layer->new_empty_cel());
  project->frames[0]->cels.append(cel);
  Cel3DObject* light = cel->get_object_from_id(0);
  kavlen_test::open_project(project);
  // The open project is the right one, but its current layer is the other one, so the lookup finds
  // a cel that does not hold this light.
  project->current_layer = 0;
  EXPECT_FALSE(light->find_cel());
  project->current_layer = 1;
  EXPECT_TRUE(light->find_cel());
  // The local pointer keeps the first project and its cel alive, so the light can still be asked;
  // it finds nothing because another project is now the open one.
  kavlen_test::open_project(make_project(1, "p"));
  EXPECT_FALSE(light->find_cel());
}
