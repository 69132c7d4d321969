/*
 * Makes changes to a 3D cel undoable by swapping whole copies of its records. A factory builds the
 * edit with equal before and after copies and then alters only the after side; `_add_steps` turns
 * the pair into do and undo steps, and `_announcer` reports where the cel is shown. The copies are
 * taken when the edit is built, so a record changed between then and running the steps is
 * overwritten.
 */
#include "Classes/Edits/Cel3DEdit.h"

#include <QCoreApplication>

#include "Classes/Cels/Cel3D.h"
#include "Classes/Frame.h"
#include "Classes/Project.h"

Cel3DEdit::Cel3DEdit(Project& project, const QString& name, Kind kind, const std::shared_ptr<Cel3D>& cel,
                     int id)
    : Edit(project, name), _kind(kind), _cel(cel), _id(id) {
  // The cel must not be null. Both sides start equal, so whatever a factory leaves alone is
  // written back unchanged by either step.
  _records_before = cel->object_properties;
  _records_after = _records_before;
  _scene_before = cel->scene_properties;
  _scene_after = _scene_before;
}

std::unique_ptr<Cel3DEdit> Cel3DEdit::add_object(Project& project, const std::shared_ptr<Cel3D>& cel,
                                                 int type, const QString& file_path) {
  std::unique_ptr<Cel3DEdit> e(new Cel3DEdit(
      project, QCoreApplication::translate("Cel3DEdit", "Add 3D object"), ADD, cel, cel->current_object_id));
  // A record already stored under this id would be replaced.
  e->_records_after[e->_id] = QVariantMap{{"type", qint64(type)}, {"file_path", file_path}};
  return e;
}

std::unique_ptr<Cel3DEdit> Cel3DEdit::remove_object(Project& project, const std::shared_ptr<Cel3D>& cel,
                                                    int id) {
  std::unique_ptr<Cel3DEdit> e(
      new Cel3DEdit(project, QCoreApplication::translate("Cel3DEdit", "Remove 3D object"), REMOVE, cel, id));
  e->_records_after.remove(id);
  return e;
}

std::unique_ptr<Cel3DEdit> Cel3DEdit::change_object(Project& project, const std::shared_ptr<Cel3D>& cel,
                                                    int id) {
  std::unique_ptr<Cel3DEdit> e(new Cel3DEdit(
      project, QCoreApplication::translate("Cel3DEdit", "Change object transform"), CHANGE_OBJECT, cel, id));
  // The live node must already have its new transform here, while object_properties still holds
  // the old record. If the id has no node, before and after stay equal.
  if (Cel3DObject* node = cel->get_object_from_id(id)) e->_records_after[id] = node->serialize();
  return e;
}

std::unique_ptr<Cel3DEdit> Cel3DEdit::change_scene(Project& project, const std::shared_ptr<Cel3D>& cel) {
  std::unique_ptr<Cel3DEdit> e(
      new Cel3DEdit(project, QCoreApplication::translate("Cel3DEdit", "Change 3D layer properties"),
                    CHANGE_SCENE, cel, -1));
  // As with an object, the scene is changed first and the edit is made afterwards; `_scene_before`
  // comes from the stored record.
  e->_scene_after = cel->serialize_scene_properties();
  return e;
}

void Cel3DEdit::_add_steps(UndoRedo& history) {
  // Copied into locals so that the steps capture values and not `this`; they stay valid without
  // the edit, and the shared pointer keeps the cel alive as long as they exist.
  const std::shared_ptr<Cel3D> cel = _cel;
  const int id = _id;
  const auto before = _records_before, after = _records_after;
  switch (_kind) {
    case ADD:
      history.add_do_method([cel, id, after] {
        // The records are swapped before the node call in each step, so a node being added can
        // find its record under the id.
        cel->object_properties = after;
        cel->_add_object_node(id);
      });
      history.add_undo_method([cel, id, before] {
        cel->object_properties = before;
        cel->_remove_object_node(id);
      });
      break;
    case REMOVE:
      history.add_do_method([cel, id, after] {
        cel->object_properties = after;
        cel->_remove_object_node(id);
      });
      history.add_undo_method([cel, id, before] {
        cel->object_properties = before;
        cel->_add_object_node(id);
      });
      break;
    case CHANGE_OBJECT:
      history.add_do_method([cel, id, after] {
        cel->object_properties = after;
        cel->_update_objects_transform(id);
      });
      history.add_undo_method([cel, id, before] {
        cel->object_properties = before;
        cel->_update_objects_transform(id);
      });
      break;
    case CHANGE_SCENE: {
      const QVariantMap scene_before = _scene_before, scene_after = _scene_after;
      history.add_do_method([cel, scene_after] {
        // Must come first: the next call takes no argument and can only work from the cel's own
        // state.
        cel->scene_properties = scene_after;
        cel->deserialize_scene_properties();
        cel->_scene_property_changed();
      });
      history.add_undo_method([cel, scene_before] {
        cel->scene_properties = scene_before;
        cel->deserialize_scene_properties();
        cel->_scene_property_changed();
      });
      break;
    }
  }
}

std::function<void()> Cel3DEdit::_announcer() {
  Project* project_ptr = &project();
  // The announcer does not keep the cel alive and does nothing once it is gone. The project is a
  // plain pointer and must outlive the returned function.
  const std::weak_ptr<Cel3D> weak = _cel;
  return [project_ptr, weak] {
    const std::shared_ptr<Cel3D> cel = weak.lock();
    if (!cel) return;
    Project& p = *project_ptr;
    QList<int> frames, layers;
    for (int f = 0; f < p.frames.size(); ++f) {
      const auto& cels = p.frames[f]->cels;
      for (int l = 0; l < cels.size(); ++l) {
        // One cel can sit in several places. Found in frames 0 and 2 of layer 1, it gives frames
        // [0, 2] and layers [1].
        if (cels[l].get() != cel.get()) continue;
        if (!frames.contains(f)) frames.append(f);
        if (!layers.contains(l)) layers.append(l);
      }
    }
    // A cel that is in no frame is not announced.
    if (frames.isEmpty()) return;
    emit p.cels_changed(frames, layers, QRect(QPoint(0, 0), p.size()));
  };
}
