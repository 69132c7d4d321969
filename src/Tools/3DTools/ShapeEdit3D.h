#pragma once

#include <QMap>
#include <QPointer>
#include <QStringList>
#include <QVariant>
#include <vector>

#include "Tools/BaseTool.h"

class Cel3D;
class Cel3DObject;
class QComboBox;
class QFileDialog;
class QMenu;
class QPushButton;
class QTimer;
class QToolButton;
class CollapsibleContainer;

// The tool of 3D layers: picks objects of the current 3D cel by pointing at them, drags them
// freely or by the gizmo handles, adds and removes objects, and edits the selected object or,
// with none selected, the cel's camera and ambient light in its panel. Every change is a
// Cel3DEdit. Control edits are coalesced by a single-shot timer; the pending edit remembers its
// target and is registered at once when the selection or the cel changes, on save, when the
// tool leaves its slot and on quit.
class ShapeEdit3D : public BaseTool {
  Q_OBJECT
 public:
  // How far the pointer's ray reaches.
  static constexpr double RAY_LENGTH = 20.0;
  static constexpr int UNDO_REDO_DELAY_MS = 300;

  explicit ShapeEdit3D(QWidget* parent = nullptr);
  ~ShapeEdit3D() override;

  QPointer<Cel3D> _cel;
  bool _can_start_timer = true;
  QPointer<Cel3DObject> _hovering;
  bool _dragging = false;
  bool _has_been_dragged = false;
  QPoint _prev_mouse_pos;
  bool _checker_update_qued = false;
  QMap<int, QString> _object_names;

  QComboBox* object_list = nullptr;
  QToolButton* new_object_button = nullptr;
  QMenu* new_object_menu = nullptr;
  QPushButton* remove_object = nullptr;
  QWidget* cel_options = nullptr;
  QWidget* object_options = nullptr;
  CollapsibleContainer* mesh_options = nullptr;
  CollapsibleContainer* light_options = nullptr;
  QTimer* undo_redo_timer = nullptr;
  QFileDialog* load_model_dialog = nullptr;
  QComboBox* mesh_font = nullptr;

  void draw_start(QPoint pos, const ToolInput& input = {}) override;
  void draw_move(QPoint pos, const ToolInput& input = {}) override;
  void draw_end(QPoint pos, const ToolInput& input = {}) override;
  void cursor_move(QPoint pos, const ToolInput& input = {}) override;
  void leave_panel() override;

  // The object that the ray through the pixel meets first, within RAY_LENGTH.
  static Cel3DObject* pick(const Cel3D& cel, QPointF pixel);

  void _cel_switched();
  void _fill_object_option_button();
  void _selected_object(Cel3DObject* object);
  void _set_cel_node_values();
  void _set_object_node_values();
  void _new_object_popup_id_pressed(int id);
  void _on_LoadModelDialog_files_selected(const QStringList& paths);
  void _on_RemoveObject_pressed();
  void _on_UndoRedoTimer_timeout();
  void _add_object(int type, const QString& file_path = QString());
  // Registers the edit the running timer waits for, now.
  void register_pending_edit();

  // The panel's control bound to a path, for tests and the end-to-end run.
  QWidget* control_for(const QString& path) const;
  // Whether the row of that path is shown (its control not hidden by the panel).
  bool row_shown(const QString& path) const;

  // Reads and writes a value at a ':'-separated property path under `root`. The path rules: a
  // trailing "v2" is dropped.
  static QVariant get_at_path(QObject* root, const QString& path);
  static bool set_at_path(QObject* root, const QString& path, const QVariant& value);

 private:
  struct Binding {
    QString path;
    QWidget* control = nullptr;
    QWidget* label = nullptr;
    bool scene = false;
  };
  void _build_panel();
  void _bind(QWidget* container, QWidget* control, const QString& path, const QString& label, bool scene);
  void _set_node_values(QObject* root, bool scene);
  void _value_changed(const Binding& binding);
  QVariant _control_value(const Binding& binding) const;
  void _set_control_value(const Binding& binding, const QVariant& value);
  void _sprite_changed_this_frame();
  Cel3D* _current_3d_cel() const;
  std::shared_ptr<Cel3D> _shared(Cel3D* cel) const;
  bool _can_press(Cel3D* cel) const;
  void _connect_cel(Cel3D* cel);

  std::vector<Binding> _bindings;
  QList<QPointer<Cel3D>> _connected_cels;
  QList<QPointer<Cel3DObject>> _connected_objects;
  // The target of the pending timer step: the object, or the cel's scene when it is null.
  QPointer<Cel3D> _pending_cel;
  QPointer<Cel3DObject> _pending_object;
};
