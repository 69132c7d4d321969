#pragma once

#include <QString>

class Camera3D;
class Cel3DObject;

// What 3D objects tell the gizmo overlay that the editor draws over the canvas: outlines and
// handles to compute or drop, light icons to show or withdraw. The model declares it; the
// editor's overlay installs itself. With none installed the calls go nowhere.
class Gizmos3DInterface {
 public:
  virtual ~Gizmos3DInterface() = default;

  static Gizmos3DInterface* get();
  // Null uninstalls; an overlay uninstalls itself when it goes.
  static void install(Gizmos3DInterface* gizmos);

  virtual void add_always_visible(Cel3DObject* object3d, const QString& icon) = 0;
  virtual void remove_always_visible(Cel3DObject* object3d) = 0;
  virtual void get_points(Camera3D* camera, Cel3DObject* object3d) = 0;
  virtual void clear_points(Cel3DObject* object3d) = 0;
  virtual void queue_gizmos_redraw() = 0;
};
