/*
 * Lets the user pick, drag and edit the objects of a 3D cel, and edit its camera and ambient
 * light. Rows are described by bindings, each joining a control to a property path:
 * _set_node_values() copies properties into the controls and _value_changed() writes them back.
 * Typed changes wait on a single-shot timer and become one undoable edit after a pause, while a
 * canvas drag is committed in draw_end(). register_pending_edit() flushes a waiting edit and must
 * run before the selection, the cel or the object list changes.
 */
#include "Tools/3DTools/ShapeEdit3D.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QFileDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QInputDevice>
#include <QLabel>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPointerEvent>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <QVector2D>

#include "Classes/Camera3D.h"
#include "Classes/Cel3DObject.h"
#include "Classes/Cels/Cel3D.h"
#include "Classes/Edits/Cel3DEdit.h"
#include "Classes/Frame.h"
#include "Classes/Layers/BaseLayer.h"
#include "Classes/Project.h"
#include "Platform/CameraRays3D.h"
#include "Platform/FrameScheduler.h"
#include "Platform/Widgets/ColorPicker.h"
#include "Services/Global.h"
#include "Services/OpenSave.h"
#include "UI/Canvas/Canvas.h"
#include "UI/Canvas/Gizmos3D.h"
#include "UI/Nodes/CollapsibleContainer.h"
#include "UI/Nodes/ValueSlider.h"
#include "UI/Nodes/ValueSliderV2.h"
#include "UI/Nodes/ValueSliderV3.h"

namespace {

// The path as read and written: a trailing "v2" only picks the two-axis row.
QString stripped(const QString& path) { return path.endsWith(QLatin1String("v2")) ? path.chopped(2) : path; }

bool is_scale_path(const QString& path) { return path.contains(QLatin1String("scale")); }

// True for "node3d_type:mesh:font" but not for "node3d_type:mesh:font_size", which is an ordinary
// number.
bool is_font_path(const QString& path) {
  return path.contains(QLatin1String("font")) && !path.contains(QLatin1String("font_"));
}

// The record key that tells whether an object has the property of this path.
QString record_key(const QString& path) {
  // "node3d_type:mesh:radius" gives "mesh_radius" and "node3d_type:omni_range" gives "omni_range".
  // Other paths, such as "position", give an empty key, which _selected_object() takes as no
  // record check. The mesh prefix starts with the shorter one, so it has to be tested first.
  static const QString mesh = QStringLiteral("node3d_type:mesh:");
  static const QString visual = QStringLiteral("node3d_type:");
  if (path.startsWith(mesh)) {
    const QString rest = path.mid(mesh.size());
    return rest == QLatin1String("font") ? QStringLiteral("mesh_font_name") : QStringLiteral("mesh_") + rest;
  }
  if (path.startsWith(visual)) return path.mid(visual.size());
  return {};
}

// Dereferences the camera, so callers check cel.camera first.
Renderer3D::Camera camera_of(const Cel3D& cel) { return Gizmos3D::render_camera(*cel.camera); }

// The device behind the event decides first. Failing that, a touch screen attached to the system
// is enough, so the answer can be true for a mouse press; draw_start() then merely looks for the
// hovered object once more.
bool is_touch(const ToolInput& input) {
  if (auto* e = dynamic_cast<QPointerEvent*>(input.event)) {
    if (e->device() && e->device()->type() == QInputDevice::DeviceType::TouchScreen) return true;
  }
  for (const QInputDevice* d : QInputDevice::devices()) {
    if (d->type() == QInputDevice::DeviceType::TouchScreen) return true;
  }
  return false;
}

// Returned without a parent; the form layout in _bind() gives it one.
ValueSlider* slider(double min, double max, double step) {
  auto* s = new ValueSlider();
  s->set_min_value(min);
  s->set_max_value(max);
  s->set_step(step);
  s->set_allow_greater(true);
  s->set_allow_lesser(true);
  return s;
}

template <typename V>
V* vector_slider(float min, float max, double step) {
  auto* s = new V();
  // The two slider types take different vector types, so the branch has to be settled at compile
  // time. The same limits go to all axes.
  if constexpr (std::is_same_v<V, ValueSliderV3>) {
    s->set_min_value(QVector3D(min, min, min));
    s->set_max_value(QVector3D(max, max, max));
  } else {
    s->set_min_value(QVector2D(min, min));
    s->set_max_value(QVector2D(max, max));
  }
  s->set_step(step);
  s->set_allow_greater(true);
  s->set_allow_lesser(true);
  return s;
}

QComboBox* options(const QStringList& items) {
  auto* c = new QComboBox();
  c->addItems(items);
  return c;
}

}  // namespace

ShapeEdit3D::ShapeEdit3D(QWidget* parent) : BaseTool(parent) {
  // Indexed directly by the object type, so the order must match the enum from BOX to IMPORTED.
  // The map has to be filled before _build_panel(), which makes the "New" menu from it.
  const char* names[] = {"Box",   "Sphere", "Capsule",           "Cylinder",  "Prism",       "Torus",
                         "Plane", "Text",   "Directional light", "Spotlight", "Point light", "Custom model"};
  for (int i = Cel3DObject::BOX; i <= Cel3DObject::IMPORTED; ++i) _object_names[i] = tr(names[i]);
  undo_redo_timer = new QTimer(this);
  undo_redo_timer->setObjectName(QStringLiteral("UndoRedoTimer"));
  // Single-shot and restarted by each change, so a series of quick changes ends in one edit.
  undo_redo_timer->setSingleShot(true);
  undo_redo_timer->setInterval(UNDO_REDO_DELAY_MS);
  connect(undo_redo_timer, &QTimer::timeout, this, &ShapeEdit3D::_on_UndoRedoTimer_timeout);
  _build_panel();

  Global& g = Global::instance();
  load_model_dialog = new QFileDialog(this, tr("Load model"), QString(), tr("3D models (*.obj)"));
  load_model_dialog->setObjectName(QStringLiteral("LoadModelDialog"));
  load_model_dialog->setFileMode(QFileDialog::ExistingFiles);
  load_model_dialog->setOption(QFileDialog::DontUseNativeDialog, !g.use_native_file_dialogs);
  connect(load_model_dialog, &QFileDialog::filesSelected, this,
          &ShapeEdit3D::_on_LoadModelDialog_files_selected);
  // finished comes after both accept and cancel, so the dialog_open(true) made when the dialog was
  // shown is undone either way.
  connect(load_model_dialog, &QFileDialog::finished, this, [] { Global::instance().dialog_open(false); });
  connect(&g, &Global::use_native_file_dialogs_changed, load_model_dialog,
          [this](bool on) { load_model_dialog->setOption(QFileDialog::DontUseNativeDialog, !on); });
  // The pending edit reaches the records before anything else can see them.
  connect(&g, &Global::cel_switched, this, &ShapeEdit3D::register_pending_edit);
  // Connected after register_pending_edit on purpose: slots run in the order of their connection,
  // so the waiting edit is committed before the panel moves to the new cel.
  connect(&g, &Global::cel_switched, this, &ShapeEdit3D::_cel_switched);
  connect(&OpenSave::instance(), &OpenSave::about_to_save, this, &ShapeEdit3D::register_pending_edit);
  connect(qApp, &QCoreApplication::aboutToQuit, this, &ShapeEdit3D::register_pending_edit);
  // Shows the cel that is current already, for which no signal will come.
  _cel_switched();
}

// The timer is a child object and still exists here, since QObject deletes children after this
// body has run.
ShapeEdit3D::~ShapeEdit3D() { register_pending_edit(); }

// Leaving the tool does not wait for the timer; the edit is committed at once.
void ShapeEdit3D::leave_panel() {
  register_pending_edit();
  BaseTool::leave_panel();
}

void ShapeEdit3D::_build_panel() {
  auto* top = new QHBoxLayout();
  object_list = new QComboBox(this);
  object_list->setObjectName(QStringLiteral("ObjectList"));
  new_object_button = new QToolButton(this);
  new_object_button->setObjectName(QStringLiteral("NewObject"));
  new_object_button->setText(tr("New"));
  new_object_button->setPopupMode(QToolButton::InstantPopup);
  new_object_menu = new QMenu(new_object_button);
  for (auto it = _object_names.cbegin(); it != _object_names.cend(); ++it) {
    QAction* a = new_object_menu->addAction(it.value());
    const int id = it.key();
    connect(a, &QAction::triggered, this, [this, id] { _new_object_popup_id_pressed(id); });
  }
  new_object_button->setMenu(new_object_menu);
  remove_object = new QPushButton(tr("Remove"), this);
  remove_object->setObjectName(QStringLiteral("RemoveObject"));
  remove_object->setEnabled(false);
  top->addWidget(object_list, 1);
  top->addWidget(new_object_button);
  top->addWidget(remove_object);
  column()->addLayout(top);
  // activated is emitted for a choice by the user and not for setCurrentIndex(), so refreshing the
  // list does not change the selection. Entries carry the object id plus 1: object 3 is stored as
  // 4, and "None" as 0, which asks for id -1.
  connect(object_list, qOverload<int>(&QComboBox::activated), this, [this](int index) {
    if (!_cel) return;
    Cel3DObject* object = _cel->get_object_from_id(object_list->itemData(index).toInt() - 1);
    _cel->set_selected(object);
  });
  connect(remove_object, &QPushButton::clicked, this, &ShapeEdit3D::_on_RemoveObject_pressed);

  cel_options = new QWidget(this);
  cel_options->setObjectName(QStringLiteral("CelOptions"));
  cel_options->setLayout(new QFormLayout());
  column()->addWidget(cel_options);
  // The index of the chosen item is what gets written to the property, so the order of the items
  // is part of the meaning. The last argument marks a row that belongs to the cel and not to the
  // selected object.
  _bind(cel_options, options({tr("Perspective"), tr("Orthogonal")}), "camera:projection", tr("Projection:"),
        true);
  _bind(cel_options, vector_slider<ValueSliderV3>(-180, 180, 0.1), "camera:rotation_degrees", tr("Rotation:"),
        true);
  _bind(cel_options, slider(1, 179, 0.1), "camera:fov", tr("Field of view:"), true);
  _bind(cel_options, slider(0.01, 1024, 0.01), "camera:size", tr("Size:"), true);
  _bind(cel_options, new widgets::ColorPickerButton(), "viewport:world_3d:environment:ambient_light_color",
        tr("Ambient color:"), true);
  _bind(cel_options, slider(0, 16, 0.01), "viewport:world_3d:environment:ambient_light_energy",
        tr("Ambient energy:"), true);

  object_options = new QWidget(this);
  object_options->setObjectName(QStringLiteral("ObjectOptions"));
  auto* object_column = new QVBoxLayout(object_options);
  object_column->setContentsMargins(0, 0, 0, 0);
  auto* transform_rows = new QWidget(object_options);
  transform_rows->setLayout(new QFormLayout());
  object_column->addWidget(transform_rows);
  mesh_options = new CollapsibleContainer(tr("Mesh options"), object_options);
  mesh_options->setObjectName(QStringLiteral("MeshOptions"));
  auto* mesh_rows = new QWidget();
  mesh_rows->setLayout(new QFormLayout());
  mesh_options->add_content(mesh_rows);
  mesh_options->set_visible_content(true);
  object_column->addWidget(mesh_options);
  light_options = new CollapsibleContainer(tr("Light options"), object_options);
  light_options->setObjectName(QStringLiteral("LightOptions"));
  auto* light_rows = new QWidget();
  light_rows->setLayout(new QFormLayout());
  light_options->add_content(light_rows);
  light_options->set_visible_content(true);
  object_column->addWidget(light_options);
  column()->addWidget(object_options);
  // Stays hidden until an object is selected; _selected_object() swaps it with the cel options.
  object_options->hide();

  _bind(transform_rows, new QCheckBox(), "visible", tr("Visible:"), false);
  _bind(transform_rows, vector_slider<ValueSliderV3>(-100, 100, 0.01), "position", tr("Position:"), false);
  _bind(transform_rows, vector_slider<ValueSliderV3>(-180, 180, 0.1), "rotation_degrees", tr("Rotation:"),
        false);
  // Shown in percent: a scale of 1.0 reads 100. _set_node_values() and _value_changed() convert
  // between the two.
  _bind(transform_rows, vector_slider<ValueSliderV3>(-1000, 1000, 0.1), "scale", tr("Scale:"), false);
  const QString m = QStringLiteral("node3d_type:mesh:");
  _bind(mesh_rows, vector_slider<ValueSliderV3>(0, 100, 0.01), m + "size", tr("Size:"), false);
  // Reads the same "size" property as the row above, because the "v2" is cut off the path. The
  // type of the value decides which of the two rows can be shown.
  _bind(mesh_rows, vector_slider<ValueSliderV2>(0, 100, 0.01), m + "sizev2", tr("Size:"), false);
  _bind(mesh_rows, slider(-2, 2, 0.01), m + "left_to_right", tr("Left to right:"), false);
  _bind(mesh_rows, slider(0.001, 100, 0.001), m + "radius", tr("Radius:"), false);
  _bind(mesh_rows, slider(0.001, 100, 0.001), m + "height", tr("Height:"), false);
  _bind(mesh_rows, slider(3, 256, 1), m + "radial_segments", tr("Radial segments:"), false);
  _bind(mesh_rows, slider(1, 256, 1), m + "rings", tr("Rings:"), false);
  _bind(mesh_rows, new QCheckBox(), m + "is_hemisphere", tr("Is hemisphere:"), false);
  _bind(mesh_rows, slider(0, 100, 0.001), m + "top_radius", tr("Top radius:"), false);
  _bind(mesh_rows, slider(0, 100, 0.001), m + "bottom_radius", tr("Bottom radius:"), false);
  auto* text = new QPlainTextEdit();
  text->setMaximumHeight(80);
  _bind(mesh_rows, text, m + "text", tr("Text:"), false);
  mesh_font = new QComboBox();
  mesh_font->setObjectName(QStringLiteral("MeshFont"));
  // The font row works with positions in this list, and the item text is used to find the font
  // again.
  mesh_font->addItems(Global::instance().get_available_font_names());
  _bind(mesh_rows, mesh_font, m + "font", tr("Font:"), false);
  _bind(mesh_rows, slider(0.001, 10, 0.001), m + "pixel_size", tr("Pixel size:"), false);
  _bind(mesh_rows, slider(1, 512, 1), m + "font_size", tr("Font size:"), false);
  _bind(mesh_rows, vector_slider<ValueSliderV2>(-100, 100, 0.01), m + "offset", tr("Offset:"), false);
  _bind(mesh_rows, slider(0, 10, 0.001), m + "depth", tr("Depth:"), false);
  _bind(mesh_rows, slider(0.1, 10, 0.1), m + "curve_step", tr("Curve step:"), false);
  // As with the projection, the position of an item is the value written, so items must not be
  // reordered or translated into another order.
  _bind(mesh_rows, options({tr("Left"), tr("Center"), tr("Right"), tr("Fill")}), m + "horizontal_alignment",
        tr("Horizontal alignment:"), false);
  _bind(mesh_rows, options({tr("Top"), tr("Center"), tr("Bottom"), tr("Fill")}), m + "vertical_alignment",
        tr("Vertical alignment:"), false);
  _bind(mesh_rows, slider(-100, 100, 0.1), m + "line_spacing", tr("Line spacing:"), false);
  const QString v = QStringLiteral("node3d_type:");
  _bind(light_rows, new widgets::ColorPickerButton(), v + "light_color", tr("Color:"), false);
  _bind(light_rows, slider(-16, 16, 0.01), v + "light_energy", tr("Energy:"), false);
  _bind(light_rows, new QCheckBox(), v + "light_negative", tr("Negative:"), false);
  _bind(light_rows, new QCheckBox(), v + "shadow_enabled", tr("Shadow:"), false);
  // Two rows share the label "Range:". The record of the selected light tells which of them
  // applies.
  _bind(light_rows, slider(0, 4096, 0.01), v + "omni_range", tr("Range:"), false);
  _bind(light_rows, slider(0, 4096, 0.01), v + "spot_range", tr("Range:"), false);
  _bind(light_rows, slider(0, 180, 0.1), v + "spot_angle", tr("Angle:"), false);
  column()->addStretch();
}

// Adds a row and connects the change signal that fits the control's class. The container must
// already have a QFormLayout, as the cast is not checked, and a new kind of control needs a branch
// here as well as in _set_control_value() and _control_value().
void ShapeEdit3D::_bind(QWidget* container, QWidget* control, const QString& path, const QString& label,
                        bool scene) {
  auto* l = new QLabel(label);
  static_cast<QFormLayout*>(container->layout())->addRow(l, control);
  _bindings.push_back({path, control, l, scene});
  // The lambda keeps the index and not a reference, because the list still grows while the panel
  // is built and its elements may move.
  const size_t index = _bindings.size() - 1;
  auto changed = [this, index] { _value_changed(_bindings[index]); };
  if (auto* s = qobject_cast<ValueSlider*>(control)) connect(s, &ValueSlider::value_changed, this, changed);
  if (auto* s = qobject_cast<ValueSliderV2*>(control))
    connect(s, &ValueSliderV2::value_changed, this, changed);
  if (auto* s = qobject_cast<ValueSliderV3*>(control))
    connect(s, &ValueSliderV3::value_changed, this, changed);
  if (auto* c = qobject_cast<QComboBox*>(control))
    connect(c, qOverload<int>(&QComboBox::activated), this, changed);
  if (auto* c = qobject_cast<widgets::ColorPickerButton*>(control))
    connect(c, &widgets::ColorPickerButton::color_changed, this, changed);
  // toggled and textChanged are also emitted when code changes the control, which is why filling
  // the panel has to block the timer through _can_start_timer.
  if (auto* c = qobject_cast<QCheckBox*>(control)) connect(c, &QCheckBox::toggled, this, changed);
  if (auto* t = qobject_cast<QPlainTextEdit*>(control))
    connect(t, &QPlainTextEdit::textChanged, this, changed);
}

// The path must be given as bound, with its "v2" if it has one. Null when no row has it.
QWidget* ShapeEdit3D::control_for(const QString& path) const {
  for (const Binding& b : _bindings) {
    if (b.path == path) return b.control;
  }
  return nullptr;
}

bool ShapeEdit3D::row_shown(const QString& path) const {
  for (const Binding& b : _bindings) {
    // isHidden() reports an explicit hide, so the answer is right even while the panel itself is
    // not on screen.
    if (b.path == path) return !b.control->isHidden() && !b.label->isHidden();
  }
  return false;
}

// Follows the path object by object and reads the last part as a property. For
// "node3d_type:mesh:radius" it fetches node3d_type, then its mesh, then reads radius. A missing
// object or property gives an invalid value, which _selected_object() uses to hide the row.
QVariant ShapeEdit3D::get_at_path(QObject* root, const QString& path) {
  const QStringList parts = stripped(path).split(QLatin1Char(':'));
  QObject* node = root;
  for (int i = 0; node && i + 1 < parts.size(); ++i)
    node = node->property(parts[i].toUtf8()).value<QObject*>();
  if (!node) return {};
  return node->property(parts.last().toUtf8());
}

// The same walk as get_at_path(). False means that an object on the way was missing or that the
// property did not take the value.
bool ShapeEdit3D::set_at_path(QObject* root, const QString& path, const QVariant& value) {
  const QStringList parts = stripped(path).split(QLatin1Char(':'));
  QObject* node = root;
  for (int i = 0; node && i + 1 < parts.size(); ++i)
    node = node->property(parts[i].toUtf8()).value<QObject*>();
  if (!node) return false;
  return node->setProperty(parts.last().toUtf8(), value);
}

Cel3D* ShapeEdit3D::_current_3d_cel() const {
  const ToolContext c = context();
  return qobject_cast<Cel3D*>(c.cel.get());
}

// Edits take a shared pointer while the tool holds plain ones, so the owning pointer is looked up
// in the project's frames. Null means that the cel is no longer part of its project, and callers
// then make no edit.
std::shared_ptr<Cel3D> ShapeEdit3D::_shared(Cel3D* cel) const {
  if (!cel || !cel->project) return nullptr;
  for (const auto& frame : cel->project->frames) {
    for (const auto& c : frame->cels) {
      if (c.get() == cel) return std::static_pointer_cast<Cel3D>(c);
    }
  }
  return nullptr;
}

bool ShapeEdit3D::_can_press(Cel3D* cel) const {
  Project* project = cel->project.data();
  if (!project) return false;
  for (int f = 0; f < project->frames.size(); ++f) {
    const auto& cels = project->frames[f]->cels;
    for (int l = 0; l < cels.size(); ++l) {
      if (cels[l].get() != _cel.data()) continue;
      // Selected cels are stored as (frame, layer), so layer 1 of frame 2 is QPoint(2, 1).
      if (!project->selected_cels.contains(QPoint(f, l))) continue;
      // value() gives null for a layer position outside the list, so the layer is asked only when
      // it exists.
      if (l == project->current_layer && project->layers.value(l) &&
          !project->layers[l]->can_layer_be_modified())
        return false;
      return true;
    }
  }
  return false;
}

// Sends a segment of RAY_LENGTH from the camera through the pixel and tests it against the box of
// each object. Returns null without a camera or a hit.
Cel3DObject* ShapeEdit3D::pick(const Cel3D& cel, QPointF pixel) {
  if (!cel.camera) return nullptr;
  const Renderer3D::Camera cam = camera_of(cel);
  const QVector3D from = CameraRays3D::project_ray_origin(cam, cel.size, pixel);
  const QVector3D dir = CameraRays3D::project_ray_normal(cam, cel.size, pixel) * float(RAY_LENGTH);
  Cel3DObject* nearest = nullptr;
  // Smaller results are nearer: with hits at 0.4 and 0.3 the second object wins, and on a tie the
  // first one found stays.
  double best = 2.0;
  for (Cel3DObject* object : cel.objects()) {
    const std::optional<double> hit =
        CameraRays3D::segment_box_hit(object->transform(), from, dir, object->box_shape_size / 2);
    if (hit && *hit < best) {
      best = *hit;
      nearest = object;
    }
  }
  return nearest;
}

void ShapeEdit3D::cursor_move(QPoint pos, const ToolInput& input) {
  BaseTool::cursor_move(pos, input);
  Cel3D* cel = _current_3d_cel();
  if (!cel) return;
  Cel3DObject* met = pick(*cel, QPointF(pos));
  // The old object is released before the new one is marked, so an object that stays under the
  // pointer ends up hovered.
  if (_hovering) _hovering->unhover();
  _hovering = met;
  if (met) met->hover();
}

void ShapeEdit3D::draw_start(QPoint pos, const ToolInput& input) {
  Cel3D* cel = _current_3d_cel();
  if (!cel || !_can_press(cel)) return;
  const ToolContext c = context();
  if (c.project && c.project->layers.value(c.project->current_layer) &&
      !c.project->layers[c.project->current_layer]->can_layer_be_modified())
    return;
  // A finger touches down without hovering first, so the object beneath it has to be found now.
  if (is_touch(input)) cursor_move(pos, input);
  Cel3DObject* selected = cel->selected();
  if (selected) {
    // The canvas position keeps the fraction of a pixel that the integer pos has lost, which helps
    // to hit thin gizmo handles.
    const QPointF exact = c.canvas ? c.canvas->current_pixel : input.position;
    selected->applying_gizmos =
        c.canvas && c.canvas->gizmos_3d ? c.canvas->gizmos_3d->get_hovering_gizmo(exact) : Cel3DObject::NONE;
  }
  // An object under the pointer wins and is selected and dragged. On empty space a gizmo of the
  // selected object starts a drag, and with neither the selection is cleared.
  if (_hovering) {
    cel->set_selected(_hovering);
    _dragging = true;
    _prev_mouse_pos = pos;
  } else if (selected) {
    if (selected->applying_gizmos == Cel3DObject::NONE) {
      cel->set_selected(nullptr);
    } else {
      _dragging = true;
      _prev_mouse_pos = pos;
    }
  }
}

void ShapeEdit3D::draw_move(QPoint pos, const ToolInput& input) {
  Q_UNUSED(input);
  Cel3D* cel = _current_3d_cel();
  if (!cel) return;
  if (_dragging && cel->selected() && cel->camera) {
    // Set by a move and not by the press, so a plain click leaves no undo step behind.
    _has_been_dragged = true;
    const Renderer3D::Camera cam = camera_of(*cel);
    const double depth = cam.transform.origin.z();
    // Both pointer positions are projected to the same depth, so the difference between the two
    // points comes from the pointer alone.
    const QVector3D a = CameraRays3D::project_position(cam, cel->size, QPointF(pos), depth);
    const QVector3D b = CameraRays3D::project_position(cam, cel->size, QPointF(_prev_mouse_pos), depth);
    cel->selected()->change_transform(a, b);
    // Each move starts where the last one ended, so change_transform() receives small steps and
    // not the whole way from the press.
    _prev_mouse_pos = pos;
  }
  _sprite_changed_this_frame();
}

void ShapeEdit3D::draw_end(QPoint pos, const ToolInput& input) {
  Q_UNUSED(pos);
  Q_UNUSED(input);
  Cel3D* cel = _current_3d_cel();
  if (!cel) return;
  _dragging = false;
  Cel3DObject* selected = cel->selected();
  if (selected && _has_been_dragged) {
    selected->applying_gizmos = Cel3DObject::NONE;
    // The object has been changed step by step during the drag; this one edit covers the whole of
    // it.
    if (std::shared_ptr<Cel3D> shared = _shared(cel))
      Cel3DEdit::change_object(*cel->project, shared, selected->id)->commit();
  }
  _has_been_dragged = false;
  _sprite_changed_this_frame();
}

void ShapeEdit3D::_sprite_changed_this_frame() {
  const ToolContext c = context();
  if (c.canvas) c.canvas->sprite_changed_this_frame = true;
  // Several calls before the next drawn frame share one update: five moves mark the canvas five
  // times but refresh the texture once.
  if (_checker_update_qued) return;
  _checker_update_qued = true;
  // After the next drawn frame, so that the thumbnail shows a drag's last step.
  auto notify = [this] {
    // Cleared first, so a change made while the texture updates can queue another round.
    _checker_update_qued = false;
    if (_cel) _cel->update_texture();
  };
  if (FrameScheduler* scheduler = FrameScheduler::instance()) {
    scheduler->call_after_frame_drawn(notify, this);
  } else {
    notify();
  }
}

// Connects a cel once, however often the user returns to it. Entries of deleted cels have turned
// null and are swept out here. The connections stay after a switch, so the refreshing slots work
// on _cel and not on the sender.
void ShapeEdit3D::_connect_cel(Cel3D* cel) {
  if (_connected_cels.contains(cel)) return;
  _connected_cels.removeAll(nullptr);
  _connected_cels.append(cel);
  connect(cel, &Cel3D::scene_property_changed, this, &ShapeEdit3D::_set_cel_node_values);
  connect(cel, &Cel3D::objects_changed, this, &ShapeEdit3D::_fill_object_option_button);
  connect(cel, &Cel3D::selected_object, this, &ShapeEdit3D::_selected_object);
}

void ShapeEdit3D::_cel_switched() {
  Cel3D* cel = _current_3d_cel();
  if (!cel) {
    hide();
    return;
  }
  show();
  _cel = cel;
  // The selection is dropped and restored at the end, once the signals are connected and the list
  // is filled. Restoring it sends selected_object, which builds the rows for that object.
  QPointer<Cel3DObject> remembered = cel->selected();
  cel->set_selected(nullptr);
  _connect_cel(cel);
  cel_options->show();
  object_options->hide();
  _set_cel_node_values();
  _fill_object_option_button();
  _sprite_changed_this_frame();
  if (remembered) cel->set_selected(remembered);
}

void ShapeEdit3D::_fill_object_option_button() {
  if (!_cel) return;
  object_list->clear();
  // Ids start at 0, so they are stored plus 1 to leave 0 for "None".
  object_list->addItem(tr("None"), 0);
  QMap<QString, int> counts;
  for (auto it = _cel->object_properties.cbegin(); it != _cel->object_properties.cend(); ++it) {
    const int type = it.value().value("type").toInt();
    const QString name = _object_names.value(type);
    // Numbers repeated types: three boxes read "Box", "Box (2)" and "Box (3)".
    const int n = ++counts[name];
    object_list->addItem(n == 1 ? name : QStringLiteral("%1 (%2)").arg(name).arg(n), it.key() + 1);
  }
  if (Cel3DObject* selected = _cel->selected()) {
    const int index = object_list->findData(selected->id + 1);
    // findData() gives -1 when the object is not listed; "None" is shown then.
    object_list->setCurrentIndex(std::max(0, index));
  }
}

void ShapeEdit3D::_selected_object(Cel3DObject* object) {
  // An edit waiting for the previous selection is registered for it first.
  register_pending_edit();
  if (!object) {
    cel_options->show();
    object_options->hide();
    remove_object->setEnabled(false);
    object_list->setCurrentIndex(0);
    return;
  }
  cel_options->hide();
  object_options->show();
  remove_object->setEnabled(true);
  const QVariantMap record = object->serialize();
  for (const Binding& b : _bindings) {
    if (b.scene) continue;
    const QString key = record_key(b.path);
    const QVariant value = get_at_path(object, b.path);
    // A row appears when the object has the property and its record lists it. Vector rows also
    // need a matching type, so a size that reads as QVector2D hides the three-axis row.
    bool shown = value.isValid() && (key.isEmpty() || record.contains(key));
    if (qobject_cast<ValueSliderV3*>(b.control)) shown = shown && value.userType() == QMetaType::QVector3D;
    if (qobject_cast<ValueSliderV2*>(b.control)) shown = shown && value.userType() == QMetaType::QVector2D;
    b.control->setVisible(shown);
    b.label->setVisible(shown);
  }
  const bool light = object->node3d_type() && object->node3d_type()->is_light();
  // Without a node3d_type both groups stay hidden.
  mesh_options->setVisible(object->node3d_type() && !light);
  light_options->setVisible(light);
  _set_object_node_values();
  // Connected once per object, as in _connect_cel(), since selecting it again would otherwise
  // refresh the panel several times per change.
  if (!_connected_objects.contains(object)) {
    _connected_objects.removeAll(nullptr);
    _connected_objects.append(object);
    connect(object, &Cel3DObject::property_changed, this, &ShapeEdit3D::_set_object_node_values);
  }
  object_list->setCurrentIndex(std::max(0, object_list->findData(object->id + 1)));
}

void ShapeEdit3D::_set_cel_node_values() {
  if (!_cel || !_cel->camera) return;
  const bool perspective = _cel->camera->projection() == Camera3D::PERSPECTIVE;
  for (const Binding& b : _bindings) {
    if (b.path == QLatin1String("camera:fov") || b.path == QLatin1String("camera:size")) {
      // Perspective shows the field of view and orthogonal the size. For the size row the left
      // side is false, so it is shown when perspective is false as well.
      const bool shown = (b.path == QLatin1String("camera:fov")) == perspective;
      b.control->setVisible(shown);
      b.label->setVisible(shown);
    }
  }
  _set_node_values(_cel, true);
}

void ShapeEdit3D::_set_object_node_values() {
  if (!_cel || !_cel->selected()) return;
  _set_node_values(_cel->selected(), false);
}

// Copies the properties of root into the rows of its kind. Setting a control can emit its change
// signal and so reach _value_changed(), and the cleared flag keeps that from starting the undo
// timer.
void ShapeEdit3D::_set_node_values(QObject* root, bool scene) {
  const bool was = _can_start_timer;
  _can_start_timer = false;
  for (const Binding& b : _bindings) {
    if (b.scene != scene) continue;
    QVariant value = get_at_path(root, b.path);
    // Rows whose property this object lacks keep their old content; _selected_object() has hidden
    // them.
    if (!value.isValid()) continue;
    // A scale of 1.5 becomes 150.
    if (is_scale_path(b.path)) {
      if (value.userType() == QMetaType::QVector3D)
        value = value.value<QVector3D>() * 100.0f;
      else if (value.canConvert<double>())
        value = value.toDouble() * 100.0;
    }
    if (is_font_path(b.path)) {
      const QString family = value.value<QFont>().family();
      // A family missing from the list falls back to the first entry.
      int index = 0;
      for (int i = 0; i < mesh_font->count(); ++i) {
        if (mesh_font->itemText(i) == family) index = i;
      }
      value = index;
    }
    _set_control_value(b, value);
  }
  // Restores the former value and not simply true, so a nested call does not release the block of
  // the outer one.
  _can_start_timer = was;
}

void ShapeEdit3D::_set_control_value(const Binding& b, const QVariant& value) {
  if (auto* s = qobject_cast<ValueSlider*>(b.control)) {
    s->set_value(value.toDouble());
  } else if (auto* s = qobject_cast<ValueSliderV3*>(b.control)) {
    // Both size rows read the same property, so the type is checked and the row of the other kind
    // is left alone.
    if (value.userType() == QMetaType::QVector3D) s->set_value(value.value<QVector3D>());
  } else if (auto* s = qobject_cast<ValueSliderV2*>(b.control)) {
    if (value.userType() == QMetaType::QVector2D) s->set_value(value.value<QVector2D>());
  } else if (auto* c = qobject_cast<QComboBox*>(b.control)) {
    c->setCurrentIndex(value.toInt());
  } else if (auto* c = qobject_cast<widgets::ColorPickerButton*>(b.control)) {
    c->set_color(value.value<Color>());
  } else if (auto* c = qobject_cast<QCheckBox*>(b.control)) {
    c->setChecked(value.toBool());
  } else if (auto* t = qobject_cast<QPlainTextEdit*>(b.control)) {
    // setPlainText() resets the cursor, so text that is already the same is left alone; otherwise
    // typing would be disturbed by its own update.
    if (t->toPlainText() != value.toString()) t->setPlainText(value.toString());
  }
}

// The counterpart of _set_control_value(). The result is in the control's own terms, percent for
// the scale and a list position for the font, and _value_changed() converts it.
QVariant ShapeEdit3D::_control_value(const Binding& b) const {
  if (auto* s = qobject_cast<ValueSlider*>(b.control)) return s->value();
  if (auto* s = qobject_cast<ValueSliderV3*>(b.control)) return QVariant::fromValue(s->value());
  if (auto* s = qobject_cast<ValueSliderV2*>(b.control)) return QVariant::fromValue(s->value());
  if (auto* c = qobject_cast<QComboBox*>(b.control)) return c->currentIndex();
  if (auto* c = qobject_cast<widgets::ColorPickerButton*>(b.control)) return QVariant::fromValue(c->color());
  if (auto* c = qobject_cast<QCheckBox*>(b.control)) return c->isChecked();
  if (auto* t = qobject_cast<QPlainTextEdit*>(b.control)) return t->toPlainText();
  return {};
}

// Writes a control's value to its property, then starts or restarts the undo timer. It also runs
// while the panel is being filled; the property is written then too, but no edit is queued.
void ShapeEdit3D::_value_changed(const Binding& b) {
  if (!_cel) return;
  QObject* target = b.scene ? static_cast<QObject*>(_cel.data()) : _cel->selected();
  if (!target) return;
  QVariant value = _control_value(b);
  if (is_scale_path(b.path)) {
    if (value.userType() == QMetaType::QVector3D)
      value = QVariant::fromValue(value.value<QVector3D>() / 100.0f);
    else
      value = value.toDouble() / 100.0;
  }
  if (is_font_path(b.path))
    value = QVariant::fromValue(Global::instance().find_font_from_name(mesh_font->itemText(value.toInt())));
  // Whole-number properties take the slider's value as an integer.
  const QVariant current = get_at_path(target, b.path);
  // A slider gives a floating-point number: 31.6 is written as 32.
  if (current.userType() == QMetaType::Int) value = int(std::lround(value.toDouble()));
  set_at_path(target, b.path, value);
  if (b.scene) {
    // The new projection decides whether the field of view or the size row is shown.
    if (b.path == QLatin1String("camera:projection")) _set_cel_node_values();
    if (Gizmos3DInterface* gizmos = Gizmos3DInterface::get()) gizmos->queue_gizmos_redraw();
  }
  if (!_can_start_timer) return;
  // A change for another target than the waiting one registers that one first.
  Cel3DObject* object = b.scene ? nullptr : _cel->selected();
  // Without this, moving from one target to another within the delay would overwrite the waiting
  // one, and its change would get no edit.
  if (undo_redo_timer->isActive() && (_pending_cel != _cel || _pending_object != object))
    register_pending_edit();
  _pending_cel = _cel;
  _pending_object = object;
  undo_redo_timer->start();
}

// Commits the waiting edit now. Without an active timer it does nothing, so it can be called
// before each step that needs up-to-date records.
void ShapeEdit3D::register_pending_edit() {
  if (!undo_redo_timer || !undo_redo_timer->isActive()) return;
  // Stopped before the handler runs, so the same edit is not committed a second time by the
  // timeout.
  undo_redo_timer->stop();
  _on_UndoRedoTimer_timeout();
}

void ShapeEdit3D::_on_UndoRedoTimer_timeout() {
  Cel3D* cel = _pending_cel.data();
  if (!cel) return;
  const std::shared_ptr<Cel3D> shared = _shared(cel);
  if (!shared) return;
  if (Cel3DObject* object = _pending_object.data()) {
    // An object that no longer belongs to the waiting cel gets no edit.
    if (object->cel == cel) Cel3DEdit::change_object(*cel->project, shared, object->id)->commit();
  } else {
    Cel3DEdit::change_scene(*cel->project, shared)->commit();
  }
  _pending_cel = nullptr;
  _pending_object = nullptr;
}

void ShapeEdit3D::_new_object_popup_id_pressed(int id) {
  // An imported model needs a file first, so the dialog opens and the object is added from
  // filesSelected. The other types are added at once.
  if (id == Cel3DObject::IMPORTED) {
    Global::instance().dialog_open(true, true);
    if (QWidget* window = this->window()) {
      // Sized before the move, because centring uses the dialog's width and height.
      load_model_dialog->adjustSize();
      load_model_dialog->move(window->geometry().center() - load_model_dialog->rect().center());
    }
    load_model_dialog->open();
    return;
  }
  _add_object(id);
}

void ShapeEdit3D::_on_LoadModelDialog_files_selected(const QStringList& paths) {
  // Each file becomes an object with an edit of its own.
  for (const QString& path : paths) _add_object(Cel3DObject::IMPORTED, path);
}

void ShapeEdit3D::_add_object(int type, const QString& file_path) {
  if (!_cel || !_cel->project) return;
  const std::shared_ptr<Cel3D> shared = _shared(_cel);
  if (!shared) return;
  // Committed first, so that the undo history keeps the order in which the user worked.
  register_pending_edit();
  // The counter moves on after a successful commit, so a model that fails to load does not use up
  // an id.
  if (Cel3DEdit::add_object(*_cel->project, shared, type, file_path)->commit()) _cel->current_object_id += 1;
  _sprite_changed_this_frame();
}

void ShapeEdit3D::_on_RemoveObject_pressed() {
  if (!_cel || !_cel->selected()) return;
  const std::shared_ptr<Cel3D> shared = _shared(_cel);
  if (!shared) return;
  register_pending_edit();
  // Read before the selection is cleared, since selected() no longer gives the object afterwards.
  // Clearing it first also takes the panel off the object before it is removed.
  const int id = _cel->selected()->id;
  _cel->set_selected(nullptr);
  Cel3DEdit::remove_object(*_cel->project, shared, id)->commit();
  _sprite_changed_this_frame();
}
