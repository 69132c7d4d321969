#pragma once

#include <QList>
#include <QPointF>
#include <QPointer>
#include <QVariantMap>
#include <memory>

#include "UI/Canvas/CanvasOverlay.h"

class Canvas;
class Project;
class QMenu;
class ReferenceImage;

// The canvas's reference-image layer: draws the current project's pictures behind the frame
// and their outlines, chooses the picture to edit by a click or the quick menu, and moves,
// rotates and scales the current picture by dragging, one undo step per drag. A project's
// pictures are made from its document records the first time it is shown; every change of
// them rewrites those records, which the project file saves.
class ReferenceImages : public CanvasOverlay {
  Q_OBJECT
 public:
  enum Mode { SELECT, MOVE, ROTATE, SCALE };
  Q_ENUM(Mode)
  static constexpr double ROTATION_SNAP = 0.01;  // degrees

  explicit ReferenceImages(Canvas* canvas, QObject* parent = nullptr);
  ~ReferenceImages() override;

  Mode mode = SELECT;
  // The current project's reference index (-1 without a project).
  int index() const;
  bool dragging = false;
  bool lmb_held = false;

  // The pictures of a project in list order (made from its records first when needed).
  QList<ReferenceImage*> pictures(Project* project);
  ReferenceImage* current() const;

  void update_index(int new_index);
  // position, scale, rotation, overlay_color, filter, monochrome, color_clamping; empty
  // without a picture.
  static QVariantMap undo_data_of(const ReferenceImage* picture);
  QVariantMap get_undo_data() const;
  // One action over `picture` (the current one when null): do sets its current values, undo
  // the given ones. Each step reaches the picture it was made for, and does nothing once that
  // picture is freed.
  void commit_undo(const QString& action, const QVariantMap& undo_data, ReferenceImage* picture = nullptr);
  // Not undoable; the project is marked changed.
  void remove_reference_image(int idx);
  // id 0 is "None"; picture p of the project's list has id p + 1, whatever the items are.
  void populate_reference_menu(const QList<ReferenceImage*>& items, bool with_default = false);
  QMenu* reference_menu() const { return _menu.get(); }
  // Chooses the menu item with this id, as a click on it does.
  void choose_menu_id(int id);
  static QString menu_label(int id, const QString& image_path);

  // A new picture of the current project from a file or from memory, placed and recorded; false
  // when nothing was added (no project, or the file is not a picture we read).
  bool add_reference_image_from_path(const QString& path);
  bool add_reference_image_from_image(const QImage& image);
  // Rewrites the project's document records from its pictures.
  void write_document(Project* project);

  void paint(QPainter& painter, const View& view) override;
  bool input(QEvent* event, QPointF canvas_position) override;
  void pointer_released() override;

 signals:
  void reference_image_changed(int index);

 private:
  void _project_switched();
  void _place(Project* project, ReferenceImage* picture);
  void _picture_changed(ReferenceImage* picture);
  void _redraw_picture(ReferenceImage* picture);
  void _open_menu();
  void _transform(ReferenceImage* picture, QPointF mouse);
  void _finish_press();
  QList<ReferenceImage*> _under(QPointF point);

  Canvas* _canvas;
  QList<QPointer<Project>> _made;
  QMetaObject::Connection _index_connection;
  std::unique_ptr<QMenu> _menu;
  QPointF _mouse;
  QPointF _drag_start;
  QPointF _start_position;
  QPointF _start_scale;
  double _start_rotation = 0.0;
  QVariantMap _undo_data;
  QPointer<ReferenceImage> _undo_target;
  QPointer<ReferenceImage> _hovered;
};
