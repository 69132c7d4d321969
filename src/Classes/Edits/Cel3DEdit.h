#pragma once

#include <QMap>
#include <QVariantMap>
#include <memory>

#include "Classes/Edits/Edit.h"

class Cel3D;

// A change of a 3D cel's records: the object records or the scene record are exchanged as a
// whole, and the live scene follows them. Announced as cels_changed for the cel's frame and layer
// (found when announcing), so the canvas and the thumbnail follow every step.
class Cel3DEdit : public Edit {
 public:
  // "Add 3D object": a short record {"type", "file_path"} under the cel's current_object_id.
  static std::unique_ptr<Cel3DEdit> add_object(Project& project, const std::shared_ptr<Cel3D>& cel, int type,
                                               const QString& file_path = QString());
  // "Remove 3D object" of the object with that id.
  static std::unique_ptr<Cel3DEdit> remove_object(Project& project, const std::shared_ptr<Cel3D>& cel,
                                                  int id);
  // "Change object transform": the object's fresh record replaces its stored one.
  static std::unique_ptr<Cel3DEdit> change_object(Project& project, const std::shared_ptr<Cel3D>& cel,
                                                  int id);
  // "Change 3D layer properties": the scene record read from the live scene.
  static std::unique_ptr<Cel3DEdit> change_scene(Project& project, const std::shared_ptr<Cel3D>& cel);

  int object_id() const { return _id; }

 protected:
  void _add_steps(UndoRedo& history) override;
  std::function<void()> _announcer() override;

 private:
  enum Kind { ADD, REMOVE, CHANGE_OBJECT, CHANGE_SCENE };
  Cel3DEdit(Project& project, const QString& name, Kind kind, const std::shared_ptr<Cel3D>& cel, int id);

  Kind _kind;
  std::shared_ptr<Cel3D> _cel;
  int _id;
  QMap<int, QVariantMap> _records_before, _records_after;
  QVariantMap _scene_before, _scene_after;
};
