/*
 * Keeps a 3D scene as two records plus live objects built from them, and renders it to an image on
 * demand. A change in the live scene raises the revision; the next request on the main thread
 * copies the scene into a snapshot, which is rendered once and then reused for the texture. The
 * live scene belongs to the main thread, while the snapshot and the image are shared under one
 * mutex, so another thread renders only what was prepared before. Records are written as text and
 * checked entry by entry when read, after a conversion if they are of version 2.
 */
#include "Classes/Cels/Cel3D.h"

#include <QCoreApplication>
#include <QDebug>
#include <QRegularExpression>
#include <QThread>
#include <QVector2D>
#include <cmath>

#include "Classes/ImageExtended.h"
#include "Platform/Basis3D.h"
#include "Platform/FrameScheduler.h"
#include "Platform/VariantText.h"

namespace {

// Without an application object the answer is false, and _ensure_scene then builds nothing.
bool on_main_thread() {
  const QCoreApplication* app = QCoreApplication::instance();
  return app && QThread::currentThread() == app->thread();
}

bool finite(const QVector3D& v) {
  return std::isfinite(v.x()) && std::isfinite(v.y()) && std::isfinite(v.z());
}

// The numbers of an old text such as "1, 0, 0, 0, 1, 0, 0, 0, 1 - 0, 0, 3" or "(1, 2)".
QList<double> old_numbers(QString text) {
  // The separator before the origin has a space on both sides, so the minus sign in "0, -1" is not
  // touched.
  text.replace(QStringLiteral(" - "), QStringLiteral(", "));
  text.remove(QLatin1Char('(')).remove(QLatin1Char(')'));
  QList<double> out;
  for (const QString& part : text.split(QLatin1Char(','))) {
    bool ok = false;
    const double v = part.trimmed().toDouble(&ok);
    // One unreadable part voids the whole list, and so does an empty text, so callers need to
    // check only the count.
    if (!ok) return {};
    out.append(v);
  }
  return out;
}

// Takes exactly nine numbers for the basis and three for the origin; any other count gives
// nullopt, and the converter then leaves the old text in place.
std::optional<Transform3D> old_transform(const QVariant& v) {
  const QList<double> n = old_numbers(v.toString());
  if (n.size() != 12) return std::nullopt;
  return Transform3D(
      QVector3D(float(n[0]), float(n[1]), float(n[2])), QVector3D(float(n[3]), float(n[4]), float(n[5])),
      QVector3D(float(n[6]), float(n[7]), float(n[8])), QVector3D(float(n[9]), float(n[10]), float(n[11])));
}

std::optional<Color> old_color(const QVariant& v) {
  const QList<double> n = old_numbers(v.toString());
  if (n.size() != 4) return std::nullopt;
  return Color(float(n[0]), float(n[1]), float(n[2]), float(n[3]));
}

// Only the basis is scaled; the origin stays, so the object grows where it stands.
void scale_basis(Transform3D& t, float factor) {
  for (auto& row : t.basis) row *= factor;
}

// The basis turned in its own frame: basis * R(axis, angle).
void rotate_local(Transform3D& t, const QVector3D& axis, double angle) {
  Transform3D r;
  Basis3D::rotate(r, axis, angle);
  // The product goes into a copy because each element of a row needs all three old elements of
  // that row in t.
  Transform3D out = t;
  for (int i = 0; i < 3; ++i) {
    for (int j = 0; j < 3; ++j) {
      out.basis[size_t(i)][j] = t.basis[size_t(i)][0] * r.basis[0][j] +
                                t.basis[size_t(i)][1] * r.basis[1][j] + t.basis[size_t(i)][2] * r.basis[2][j];
    }
  }
  t.basis = out.basis;
}

// Vectors are halved in each component, and numbers become reals, so an integer 3 gives 1.5 and
// not 1. A value of another kind stays as it is.
void halve(QVariantMap& o, const char* key) {
  const QVariant v = o.value(key);
  if (v.userType() == QMetaType::QVector3D) {
    o[key] = QVariant::fromValue(v.value<QVector3D>() / 2);
  } else if (v.userType() == QMetaType::QVector2D) {
    o[key] = QVariant::fromValue(v.value<QVector2D>() / 2);
  } else if (VariantText::is_number(v)) {
    o[key] = v.toDouble() / 2;
  }
}

}  // namespace

Cel3D::Cel3D(QSize size_, bool from_kvl, const QMap<int, QVariantMap>& objects, const QVariantMap& scene)
    : size(size_), scene_properties(scene), object_properties(objects) {
  if (scene_properties.isEmpty()) scene_properties = default_scene_properties();
  _build_scene();
  // With from_kvl set, the default light and the next id are left out here, because deserialize
  // fills the objects and the id counter.
  if (!from_kvl) {
    // A new cel without objects gets one directional light under id 0. Its record has no "id" key,
    // so _add_object_node treats it as a short record and replaces it with the full one.
    if (object_properties.isEmpty()) {
      Transform3D t;
      t.origin = QVector3D(-2.5f, 0, 0);
      object_properties[0] =
          QVariantMap{{"type", qint64(Cel3DObject::DIR_LIGHT)}, {"transform", QVariant::fromValue(t)}};
      _add_object_node(0);
    }
    // The next free id is one past the highest key: keys 0 and 4 give 5.
    current_object_id = object_properties.isEmpty() ? 0 : object_properties.lastKey() + 1;
  }
}

// Deleting the viewport here takes the scene down while the cel's own members still exist, earlier
// than QObject's child cleanup would. After _release_scene the pointer is null and nothing
// happens.
Cel3D::~Cel3D() { delete viewport; }

// The keys must match those that deserialize_scene_properties reads, which logs a warning for each
// one it misses.
QVariantMap Cel3D::default_scene_properties() {
  Transform3D camera_transform;
  camera_transform.origin = QVector3D(0, 0, 3);
  return {{"camera_transform", QVariant::fromValue(camera_transform)},
          {"camera_projection", qint64(Camera3D::PERSPECTIVE)},
          {"camera_fov", 70.0},
          {"camera_size", 1.0},
          {"ambient_light_color", QVariant::fromValue(Color(0, 0, 0, 1))},
          {"ambient_light_energy", 1.0}};
}

// Selecting the same object again is silent. The new pointer is stored before the signal goes out,
// so a listener that calls selected() sees the new state; null clears the selection.
void Cel3D::set_selected(Cel3DObject* object) {
  if (object == _selected.data()) return;
  if (_selected) _selected->deselect();
  _selected = object;
  if (object) object->select();
  emit selected_object(object);
}

// --- The live scene ---

void Cel3D::_build_scene() {
  viewport = new Viewport3D(size, this);
  // The object nodes live under parent_node and that under the viewport, so deleting the viewport
  // removes them too.
  parent_node = new QObject(viewport);
  parent_node->setObjectName(QStringLiteral("parent_node"));
  camera = new Camera3D(viewport);
  connect(camera, &Camera3D::changed, this, &Cel3D::_on_scene_changed);
  connect(viewport->world_3d->environment, &Environment3D::changed, this, &Cel3D::_on_scene_changed);
  deserialize_scene_properties();
  // The viewport and camera must be set before this loop: each node is given the camera, and
  // _add_object_node calls _ensure_scene, which would build the scene again if the viewport were
  // still null.
  for (auto it = object_properties.cbegin(); it != object_properties.cend(); ++it) _add_object_node(it.key());
  _on_scene_changed();
}

// Rebuilds the live scene from the two records after _release_scene. On another thread it does
// nothing, so callers still have to test parent_node or camera for null.
void Cel3D::_ensure_scene() {
  if (!viewport && on_main_thread()) _build_scene();
}

// Drops the live nodes but keeps both records, from which _ensure_scene can build the scene again.
void Cel3D::_release_scene() {
  if (!viewport) return;
  for (Cel3DObject* object : objects()) object->leave_scene();
  // Cleared directly and not through set_selected, so no selected_object signal goes out.
  _selected = nullptr;
  // The connections are cut before the viewport is handed over for later release, so a late signal
  // from the old scene cannot raise this cel's revision.
  disconnect(camera, nullptr, this, nullptr);
  disconnect(viewport->world_3d->environment, nullptr, this, nullptr);
  for (Cel3DObject* object : objects()) disconnect(object, nullptr, this, nullptr);
  FrameScheduler::release_later(viewport);
  // The null pointers mark the scene as absent for the other methods. They are reset last because
  // objects() above still needs parent_node.
  viewport = nullptr;
  parent_node = nullptr;
  camera = nullptr;
}

// The revision rises before the signal, so a listener that asks for the picture at once finds the
// snapshot outdated and gets a new render.
void Cel3D::_on_scene_changed() {
  ++_revision;
  emit texture_changed();
}

void Cel3D::_connect_object(Cel3DObject* object) {
  connect(object, &Cel3DObject::scene_changed, this, &Cel3D::_on_scene_changed);
}

QList<Cel3DObject*> Cel3D::objects() const {
  QList<Cel3DObject*> out;
  if (!parent_node) return out;
  for (QObject* child : parent_node->children()) {
    if (auto* o = qobject_cast<Cel3DObject*>(child)) out.append(o);
  }
  return out;
}

Cel3DObject* Cel3D::get_object_from_id(int id) const {
  for (Cel3DObject* o : objects()) {
    if (o->id == id) return o;
  }
  return nullptr;
}

void Cel3D::_add_object_node(int id) {
  if (!object_properties.contains(id)) {
    qWarning().noquote() << "Object id not found.";
    return;
  }
  _ensure_scene();
  // Without a container the record simply stays in the map, and its node is made when the scene is
  // next built.
  if (!parent_node) return;
  auto* node = new Cel3DObject(parent_node);
  node->id = id;
  node->cel = this;
  node->camera = camera;
  _connect_object(node);
  const QVariantMap record = object_properties.value(id);
  // A record with an "id" is complete and is loaded whole. A short one, such as the default light
  // with only type and transform, is applied field by field and then replaced by the node's full
  // record.
  if (record.contains("id")) {
    node->deserialize(record);
  } else {
    if (record.value("transform").userType() == qMetaTypeId<Transform3D>())
      node->set_transform(record.value("transform").value<Transform3D>());
    if (record.contains("file_path")) node->set_file_path(record.value("file_path").toString());
    if (record.contains("type")) node->set_type(record.value("type").toInt());
    if (!node->node3d_type()) node->set_type(node->type());
    object_properties[id] = node->serialize();
  }
  // The snapshot leaves out a node that has no visual, so the type is applied again if none exists
  // yet.
  if (!node->node3d_type()) node->set_type(node->type());
  emit objects_changed();
  _on_scene_changed();
}

// Removes only the live node; the entry in object_properties is left to the caller.
// objects_changed goes out even when no node has this id.
void Cel3D::_remove_object_node(int id) {
  if (Cel3DObject* node = get_object_from_id(id)) {
    // The selection is cleared while the node is still in the scene, so it gets its deselect call
    // and listeners learn of the change.
    if (_selected == node) set_selected(nullptr);
    node->leave_scene();
    disconnect(node, nullptr, this, nullptr);
    // Out of the container at once, so a redo in the same frame never finds it.
    FrameScheduler::release_later(node);
    _on_scene_changed();
  }
  emit objects_changed();
}

// Loads the whole record into the existing node, not just the transform. It creates nothing: an id
// without a node only logs a warning.
void Cel3D::_update_objects_transform(int id) {
  Cel3DObject* node = get_object_from_id(id);
  if (!node) {
    qWarning().noquote() << QString("Object with id %1 not found").arg(id);
    return;
  }
  node->deserialize(object_properties.value(id));
}

// To be called after scene_properties was exchanged: the live scene is updated first, so listeners
// read the new values.
void Cel3D::_scene_property_changed() {
  deserialize_scene_properties();
  emit scene_property_changed();
}

// Reads the live camera and environment, which may differ from the stored scene_properties;
// without a scene the result is empty.
QVariantMap Cel3D::serialize_scene_properties() const {
  if (!camera) return {};
  const Environment3D* env = viewport->world_3d->environment;
  return {{"camera_transform", QVariant::fromValue(camera->transform())},
          {"camera_projection", qint64(camera->projection())},
          {"camera_fov", camera->fov()},
          {"camera_size", camera->size()},
          {"ambient_light_color", QVariant::fromValue(env->ambient_light_color())},
          {"ambient_light_energy", env->ambient_light_energy()}};
}

// Each value is checked on its own, so a bad or missing one keeps what the live scene has and does
// not cost the others.
void Cel3D::deserialize_scene_properties() {
  if (!camera) return;
  Environment3D* env = viewport->world_3d->environment;
  auto complain = [](const char* key) {
    qWarning().noquote()
        << QString("3D cel: scene value \"%1\" is missing or of the wrong kind; kept.").arg(key);
  };
  const QVariant t = scene_properties.value("camera_transform");
  if (t.userType() == qMetaTypeId<Transform3D>()) {
    const Transform3D tr = t.value<Transform3D>();
    // A value of the right type can still hold NaN or infinity, which would spread through the
    // matrix arithmetic of a render.
    if (finite(tr.basis[0]) && finite(tr.basis[1]) && finite(tr.basis[2]) && finite(tr.origin)) {
      camera->set_transform(tr);
    } else {
      complain("camera_transform");
    }
  } else {
    complain("camera_transform");
  }
  const QVariant projection = scene_properties.value("camera_projection");
  // The floor test refuses fractions such as 1.5 and also NaN. The clamp then makes the cast
  // defined: 1e20 does not fit an int and is passed on as 1000000.
  if (VariantText::is_number(projection) && projection.toDouble() == std::floor(projection.toDouble())) {
    camera->set_projection(int(std::clamp(projection.toDouble(), -1.0, 1e6)));
  } else {
    complain("camera_projection");
  }
  auto real = [this, &complain](const char* key, auto setter) {
    const QVariant v = scene_properties.value(key);
    if (VariantText::is_number(v) && std::isfinite(v.toDouble())) {
      setter(v.toDouble());
    } else {
      complain(key);
    }
  };
  real("camera_fov", [this](double v) { camera->set_fov(v); });
  real("camera_size", [this](double v) { camera->set_size(v); });
  real("ambient_light_energy", [env](double v) { env->set_ambient_light_energy(v); });
  const QVariant color = scene_properties.value("ambient_light_color");
  if (color.userType() == qMetaTypeId<Color>()) {
    env->set_ambient_light_color(color.value<Color>());
  } else {
    complain("ambient_light_color");
  }
}

// --- Picture ---

std::shared_ptr<const Renderer3D::Scene> Cel3D::_make_snapshot() {
  // Copies plain values out of the live objects, so a render on another thread need not touch
  // them. It reads the scene without a lock and therefore has to run on the main thread.
  auto scene = std::make_shared<Renderer3D::Scene>();
  if (!camera) return scene;
  scene->camera.transform = camera->transform();
  scene->camera.projection =
      camera->projection() == Camera3D::ORTHOGONAL ? Renderer3D::ORTHOGONAL : Renderer3D::PERSPECTIVE;
  scene->camera.fov = camera->fov();
  scene->camera.size = camera->size();
  const Environment3D* env = viewport->world_3d->environment;
  scene->ambient_color = env->ambient_light_color();
  scene->ambient_energy = env->ambient_light_energy();
  for (Cel3DObject* o : objects()) {
    Visual3D* visual = o->node3d_type();
    // Hidden objects, lights included, are left out completely, so they neither show nor light the
    // others.
    if (!o->visible() || !visual) continue;
    if (visual->is_light()) {
      Renderer3D::Light l;
      l.kind = o->type() == Cel3DObject::SPOT_LIGHT   ? Renderer3D::SPOT
               : o->type() == Cel3DObject::OMNI_LIGHT ? Renderer3D::OMNI
                                                      : Renderer3D::DIRECTIONAL;
      l.transform = o->transform();
      l.color = visual->light_color();
      l.energy = visual->light_energy();
      l.negative = visual->light_negative();
      l.shadow = visual->shadow_enabled();
      l.range = o->type() == Cel3DObject::SPOT_LIGHT ? visual->spot_range() : visual->omni_range();
      l.angle = visual->spot_angle();
      scene->lights.push_back(l);
    } else if (auto mesh = visual->mesh->get_mesh()) {
      // A visual that returns no mesh adds nothing to the snapshot.
      scene->instances.push_back({mesh, o->transform()});
    }
  }
  return scene;
}

bool Cel3D::prepare_snapshot() {
  // Other threads may not read the live scene, so they only learn whether the stored snapshot
  // fits; on false, the main thread has to call this first.
  if (!on_main_thread()) {
    std::lock_guard<std::mutex> lock(_render_mutex);
    return _snapshot && _snapshot_revision == _revision && _snapshot_size == size;
  }
  _ensure_scene();
  {
    // The inner scope frees the mutex before it is locked again below; std::mutex is not
    // recursive, so holding it on would block this thread for good.
    std::lock_guard<std::mutex> lock(_render_mutex);
    if (_snapshot && _snapshot_revision == _revision && _snapshot_size == size) return true;
  }
  // Read before the copy is made: if the revision rose meanwhile, the snapshot would carry the
  // older number and count as outdated, not as current.
  const quint64 revision = _revision;
  auto snapshot = _make_snapshot();
  std::lock_guard<std::mutex> lock(_render_mutex);
  _snapshot = std::move(snapshot);
  _snapshot_revision = revision;
  _snapshot_size = size;
  return true;
}

std::shared_ptr<ImageExtended> Cel3D::get_image() {
  if (on_main_thread()) prepare_snapshot();
  // Locked only after prepare_snapshot, which takes the same mutex. The lock is held through the
  // render, so a second caller waits and then gets the finished image.
  std::lock_guard<std::mutex> lock(_render_mutex);
  // The image is compared with the snapshot and not with _revision, because another thread can
  // deliver no more than the snapshot it was given.
  if (_image && _image_revision == _snapshot_revision && _image->size() == _snapshot_size) return _image;
  QImage picture;
  if (_snapshot && !_snapshot_size.isEmpty()) picture = Renderer3D::render(*_snapshot, _snapshot_size);
  // A missing snapshot, an empty size or a render without result all end in a transparent picture.
  // Before the first snapshot its size is invalid, so the cel's own size is used.
  if (picture.isNull()) {
    picture = QImage(_snapshot_size.isValid() ? _snapshot_size : size, QImage::Format_RGBA8888);
    picture.fill(Qt::transparent);
  }
  _image = std::make_shared<ImageExtended>(picture);
  // Made on a pool thread while exporting, the picture still belongs to the main thread.
  if (QCoreApplication* app = QCoreApplication::instance(); app && !on_main_thread())
    _image->moveToThread(app->thread());
  _image_revision = _snapshot_revision;
  ++_render_count;
  return _image;
}

std::shared_ptr<CelTexture> Cel3D::_get_image_texture() {
  auto image = get_image();
  // get_image returns the same object while nothing changed, so comparing pointers is enough to
  // raise the texture's revision once for each new picture.
  if (image != _texture_source) {
    image_texture->update(image);
    _texture_source = image;
  }
  return image_texture;
}

// --- Records ---

std::shared_ptr<BaseCel> Cel3D::duplicate_cel() {
  // The new cel builds its own scene from copies of both records, so later edits stay separate.
  // Object ids are the same in both, which is how the selected object is found again below.
  auto copy = std::make_shared<Cel3D>(size, false, object_properties, scene_properties);
  _copy_fields_to(*copy);
  if (_selected) copy->set_selected(copy->get_object_from_id(_selected->id));
  return copy;
}

// Writes the stored records and not the live nodes, so a change must have reached the records to
// be saved.
QVariantMap Cel3D::serialize() const {
  QVariantMap record = BaseCel::serialize();
  QVariantMap scene;
  for (auto it = scene_properties.cbegin(); it != scene_properties.cend(); ++it)
    scene.insert(it.key(), VariantText::to_text(it.value()));
  QVariantMap objects_map;
  // Text keys sort as text, so "10" comes before "2" here; reading them back into the integer map
  // restores the numeric order.
  for (auto it = object_properties.cbegin(); it != object_properties.cend(); ++it)
    objects_map.insert(QString::number(it.key()), VariantText::to_text(it.value()));
  record["scene_properties"] = scene;
  record["object_properties"] = objects_map;
  return record;
}

void Cel3D::deserialize(const QVariantMap& source) {
  QVariantMap dict = source;
  const QVariant version = dict.value("kvl_version");
  // The conversion works on a copy and comes before any reading, so the code below has to handle
  // only one form, in which the values are text.
  if (VariantText::is_number(version) && version.toDouble() == 2) convert_0x_to_1x(dict);
  BaseCel::deserialize(dict);

  _ensure_scene();
  // The old nodes have to leave before the new records arrive, or get_object_from_id could return
  // an old node for an id that both sets use.
  if (_selected) set_selected(nullptr);
  for (Cel3DObject* object : objects()) {
    object->leave_scene();
    disconnect(object, nullptr, this, nullptr);
    FrameScheduler::release_later(object);
  }

  scene_properties.clear();
  const QVariantMap scene = dict.value("scene_properties").toMap();
  for (auto it = scene.cbegin(); it != scene.cend(); ++it) {
    const VariantText::Result parsed = it.value().userType() == QMetaType::QString
                                           ? VariantText::parse(it.value().toString())
                                           : VariantText::Result{};
    // A dropped value is later missed by deserialize_scene_properties, which then keeps what the
    // camera or environment already has.
    if (it.value().userType() != QMetaType::QString || !parsed.ok()) {
      qWarning().noquote() << QString("3D cel: scene value \"%1\" cannot be read; dropped.").arg(it.key());
      continue;
    }
    scene_properties.insert(it.key(), parsed.value);
  }

  object_properties.clear();
  // Ten digits always fit a qint64, so the conversion cannot overflow. "9999999999" passes the
  // pattern but is refused by the MAX_ID check, while "-1" and "1a" fail the pattern.
  static const QRegularExpression digits(QStringLiteral("^[0-9]{1,10}$"));
  const QVariantMap objects_map = dict.value("object_properties").toMap();
  for (auto it = objects_map.cbegin(); it != objects_map.cend(); ++it) {
    const qint64 id = digits.match(it.key()).hasMatch() ? it.key().toLongLong() : -1;
    if (id < 0 || id > MAX_ID) {
      qWarning().noquote()
          << QString("3D cel: object key \"%1\" is no id; the object is dropped.").arg(it.key());
      continue;
    }
    VariantText::Result parsed;
    if (it.value().userType() == QMetaType::QString) parsed = VariantText::parse(it.value().toString());
    if (it.value().userType() != QMetaType::QString || !parsed.ok() ||
        parsed.value.userType() != QMetaType::QVariantMap) {
      qWarning().noquote() << QString("3D cel: object %1 cannot be read; dropped.").arg(id);
      continue;
    }
    QVariantMap rec = parsed.value.toMap();
    const QVariant type = rec.value("type");
    // The type must be a whole number, and it is clamped before the cast because a huge value
    // would not fit an int: 1e12 is tested as 100.
    if (!VariantText::is_number(type) || type.toDouble() != std::floor(type.toDouble()) ||
        !Cel3DObject::is_valid_type(int(std::clamp(type.toDouble(), -1.0, 100.0)))) {
      qWarning().noquote() << QString("3D cel: object %1 has no known type; dropped.").arg(id);
      continue;
    }
    // The map key decides, since lookups in object_properties go by key: a record under key 3 that
    // names id 5 gets id 3. A record without an id passes unchanged and is completed by
    // _add_object_node.
    if (rec.contains("id") && !(VariantText::is_number(rec.value("id")) && rec.value("id").toDouble() == double(id))) {
      qWarning().noquote() << QString("3D cel: object %1 names another id; it takes its key.").arg(id);
      rec["id"] = id;
    }
    current_object_id = std::max(current_object_id, int(id));
    object_properties.insert(int(id), rec);
  }
  // The defaults are used only when no entry survived; a partly read record stays partial.
  if (scene_properties.isEmpty()) scene_properties = default_scene_properties();
  // Moves from the highest id to the next free one: ids 0 and 4 loaded into a fresh cel give 5.
  ++current_object_id;
  deserialize_scene_properties();
  // A short record is replaced by its full form during this loop, but its key already exists, so
  // the map gains no entries while it is walked.
  for (auto it = object_properties.cbegin(); it != object_properties.cend(); ++it) _add_object_node(it.key());
}

void Cel3D::size_changed(QSize new_size) {
  size = new_size;
  if (viewport) viewport->size = new_size;
  _on_scene_changed();
}

// The records survive, so a cel that is put back can build its scene again on demand.
void Cel3D::on_remove() { _release_scene(); }

// Rewrites the dictionary into the form deserialize reads: one text for each scene value and one
// for each object. Entries it cannot interpret stay as they are, and deserialize then decides
// whether to drop them.
void Cel3D::convert_0x_to_1x(QVariantMap& dict) {
  QVariantMap scene = dict.value("scene_properties").toMap();
  if (scene.contains("camera_transform")) {
    if (auto t = old_transform(scene.value("camera_transform")))
      scene["camera_transform"] = VariantText::to_text(QVariant::fromValue(*t));
  }
  // Plain numbers must become text, since deserialize drops a scene value that is not a string.
  if (VariantText::is_number(scene.value("camera_projection")))
    scene["camera_projection"] = VariantText::to_text(qint64(scene.value("camera_projection").toDouble()));
  for (const char* key : {"camera_fov", "camera_size", "ambient_light_energy"}) {
    if (VariantText::is_number(scene.value(key))) scene[key] = VariantText::to_text(scene.value(key).toDouble());
  }
  if (scene.contains("ambient_light_color")) {
    if (auto c = old_color(scene.value("ambient_light_color")))
      scene["ambient_light_color"] = VariantText::to_text(QVariant::fromValue(*c));
  }
  if (dict.contains("scene_properties")) dict["scene_properties"] = scene;

  QVariantMap objects_map = dict.value("object_properties").toMap();
  for (auto it = objects_map.begin(); it != objects_map.end(); ++it) {
    if (it.value().userType() != QMetaType::QVariantMap) continue;
    QVariantMap o = it.value().toMap();
    for (auto k = o.begin(); k != o.end(); ++k) {
      const QString& key = k.key();
      const QVariant v = k.value();
      if (key == QLatin1String("id") || key == QLatin1String("type")) {
        if (VariantText::is_number(v)) k.value() = qint64(v.toDouble());
        continue;
      }
      if (v.userType() != QMetaType::QString) continue;
      // The kind of value is told from the key name, and the order of the tests matters:
      // "mesh_sizev2" contains both "v2" and "size" and must be read as two numbers, not three.
      if (key.contains(QLatin1String("color"))) {
        if (auto c = old_color(v)) k.value() = QVariant::fromValue(*c);
      } else if (key.contains(QLatin1String("transform"))) {
        if (auto t = old_transform(v)) k.value() = QVariant::fromValue(*t);
      } else if (key.contains(QLatin1String("v2"))) {
        const QList<double> n = old_numbers(v.toString());
        if (n.size() == 2) k.value() = QVariant::fromValue(QVector2D(float(n[0]), float(n[1])));
      } else if (key.contains(QLatin1String("size")) || key.contains(QLatin1String("center_offset"))) {
        const QList<double> n = old_numbers(v.toString());
        if (n.size() == 3) k.value() = QVariant::fromValue(QVector3D(float(n[0]), float(n[1]), float(n[2])));
      }
    }
    const int type = VariantText::is_number(o.value("type")) ? o.value("type").toInt() : -1;
    Transform3D t = o.value("transform").userType() == qMetaTypeId<Transform3D>()
                        ? o.value("transform").value<Transform3D>()
                        : Transform3D();
    // Remembers whether a readable transform was there, so that the default value of t is not
    // written into a record that had none.
    const bool has_transform = o.value("transform").userType() == qMetaTypeId<Transform3D>();
    // For the box, prism, sphere, cylinder and plane the basis doubles while the mesh measures
    // halve, so the drawn size stays the same: a box of size 2 at scale 1 becomes size 1 at scale
    // 2.
    switch (type) {
      case Cel3DObject::BOX:
      case Cel3DObject::PRISM:
        scale_basis(t, 2);
        halve(o, "mesh_size");
        break;
      case Cel3DObject::SPHERE:
        scale_basis(t, 2);
        halve(o, "mesh_radius");
        halve(o, "mesh_height");
        break;
      case Cel3DObject::CAPSULE: {
        scale_basis(t, 2);
        // The quarter turn is made in the capsule's own frame, so a rotation the object already
        // has still applies on top of it.
        rotate_local(t, QVector3D(-1, 0, 0), -M_PI / 2);
        halve(o, "mesh_radius");
        const double radius = o.value("mesh_radius").toDouble();
        o["mesh_height"] = o.value("mesh_mid_height").toDouble() + radius;
        break;
      }
      case Cel3DObject::CYLINDER:
        scale_basis(t, 2);
        halve(o, "mesh_height");
        halve(o, "mesh_bottom_radius");
        halve(o, "mesh_top_radius");
        break;
      case Cel3DObject::PLANE:
        scale_basis(t, 2);
        halve(o, "mesh_sizev2");
        break;
      case Cel3DObject::TEXT:
        // Text keeps its scale and gets fixed layout values, which replace those in the record.
        o["mesh_vertical_alignment"] = qint64(PrimitiveMesh3D::ALIGN_END);
        o["mesh_font_size"] = qint64(12);
        o["mesh_offset"] = QVariant::fromValue(QVector2D(0, -3));
        break;
      default:
        break;
    }
    if (has_transform) o["transform"] = QVariant::fromValue(t);
    it.value() = VariantText::to_text(o);
  }
  if (dict.contains("object_properties")) dict["object_properties"] = objects_map;
}
