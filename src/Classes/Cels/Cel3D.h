#pragma once

#include <QMap>
#include <QSize>
#include <atomic>
#include <memory>
#include <mutex>

#include "Classes/Camera3D.h"
#include "Classes/Cel3DObject.h"
#include "Classes/Cels/BaseCel.h"
#include "Classes/Viewport3D.h"
#include "Platform/Renderer3D.h"

// A cel of a 3D layer: a small live scene (camera, environment, objects) built from two records,
// the scene record and the object records, which undo steps exchange and the project file
// stores. The picture is rendered on the CPU when asked for after the scene changed; canvas,
// thumbnails and export reuse it. Renders read a plain snapshot of the scene that the main
// thread makes, so frames may be composited on pool threads (one guarded render per revision).
// The cel's properties "camera" and "viewport" start the shape-edit tool's paths.
class Cel3D : public BaseCel {
  Q_OBJECT
  Q_PROPERTY(QObject* camera READ camera_object)
  Q_PROPERTY(QObject* viewport READ viewport_object)
 public:
  // Ids are the record keys: 0 to MAX_ID.
  static constexpr qint64 MAX_ID = 2147483646;

  explicit Cel3D(QSize size, bool from_kvl = false, const QMap<int, QVariantMap>& object_properties = {},
                 const QVariantMap& scene_properties = {});
  ~Cel3D() override;

  QSize size;
  Viewport3D* viewport = nullptr;
  QObject* parent_node = nullptr;
  Camera3D* camera = nullptr;
  QVariantMap scene_properties;
  // Keyed by the integer id, so they stay in numeric order.
  QMap<int, QVariantMap> object_properties;
  int current_object_id = 0;

  QObject* camera_object() const { return camera; }
  QObject* viewport_object() const { return viewport; }
  Cel3DObject* selected() const { return _selected; }
  void set_selected(Cel3DObject* object);

  static QVariantMap default_scene_properties();

  std::shared_ptr<CelTexture> _get_image_texture() override;
  std::shared_ptr<ImageExtended> get_image() override;
  std::shared_ptr<BaseCel> duplicate_cel() override;
  QVariantMap serialize() const override;
  void deserialize(const QVariantMap& record) override;
  void size_changed(QSize new_size) override;
  void on_remove() override;
  QString get_class_name() const override { return QStringLiteral("Cel3D"); }

  QVariantMap serialize_scene_properties() const;
  void deserialize_scene_properties();
  Cel3DObject* get_object_from_id(int id) const;
  QList<Cel3DObject*> objects() const;
  void _add_object_node(int id);
  void _remove_object_node(int id);
  void _update_objects_transform(int id);
  void _scene_property_changed();
  // Converts a cel dictionary of the version-2 file generation in place.
  static void convert_0x_to_1x(QVariantMap& dict);

  // Brings the render snapshot up to date. On the main thread it always can; elsewhere it
  // answers whether the snapshot is already current.
  bool prepare_snapshot();
  // Bumped on every change of the live scene or the size.
  quint64 scene_revision() const { return _revision; }
  // How many times the scene was rendered.
  int render_count() const { return _render_count; }

 signals:
  void selected_object(Cel3DObject* object);
  void scene_property_changed();
  void objects_changed();

 private:
  void _build_scene();
  void _ensure_scene();
  void _release_scene();
  void _on_scene_changed();
  void _connect_object(Cel3DObject* object);
  std::shared_ptr<const Renderer3D::Scene> _make_snapshot();

  QPointer<Cel3DObject> _selected;
  std::atomic<quint64> _revision{1};
  std::mutex _render_mutex;  // guards the snapshot and the picture
  std::shared_ptr<const Renderer3D::Scene> _snapshot;
  quint64 _snapshot_revision = 0;
  QSize _snapshot_size;
  std::shared_ptr<ImageExtended> _image;
  quint64 _image_revision = 0;
  std::shared_ptr<ImageExtended> _texture_source;
  std::atomic<int> _render_count{0};
};
