/*
 * Manages the reference pictures of the current project on the canvas: it makes them from the
 * project's records, draws them with their outlines, and lets the pointer choose, move, rotate and
 * scale them. input stores the placement at the press, _transform derives the new one from it on
 * motion, and the release passes both to commit_undo. Property changes return through
 * _picture_changed, which writes the records back to the project and redraws. A project's pictures
 * must be made through pictures() before its list is extended or its records are written.
 */
#include "UI/Canvas/ReferenceImages.h"

#include <QCursor>
#include <QDebug>
#include <QFileInfo>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QTabletEvent>
#include <cmath>

#include "Classes/Edits/PropertyEdit.h"
#include "Classes/Project.h"
#include "Platform/FrameScheduler.h"
#include "Platform/ShortcutManager.h"
#include "Services/Global.h"
#include "UI/Canvas/Canvas.h"
#include "UI/Canvas/CanvasCamera.h"
#include "UI/Canvas/ReferenceImage.h"

namespace {

// Null for a null object or one of another class, so callers can filter the project's QObject list
// with it.
ReferenceImage* _as_picture(QObject* object) { return qobject_cast<ReferenceImage*>(object); }

// button() is the button that caused the event, so a right click while the left button is held
// doesn't count.
bool _left(QEvent* event, QEvent::Type mouse_type, QEvent::Type tablet_type) {
  if (event->type() == mouse_type) return static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton;
  if (event->type() == tablet_type) return static_cast<QTabletEvent*>(event)->button() == Qt::LeftButton;
  return false;
}

// Rounds down rather than towards zero, so that negative positions name the right pixel: (3.7,
// -0.2) reads (3, -1).
QString _pair(double x, double y) {
  return QStringLiteral("(%1, %2)").arg(qint64(std::floor(x))).arg(qint64(std::floor(y)));
}

// Takes radians but returns degrees, rounded to the nearest multiple of ROTATION_SNAP.
double _snapped_degrees(double radians) {
  const double degrees = radians * 180.0 / M_PI;
  return std::round(degrees / ReferenceImages::ROTATION_SNAP) * ReferenceImages::ROTATION_SNAP;
}

// Sets just the keys present and emits nothing; the caller follows with one change_properties for
// the whole set. The keys must match those of undo_data_of.
void _apply_data(ReferenceImage& picture, const QVariantMap& data) {
  if (data.contains("position")) picture.position = data.value("position").toPointF();
  if (data.contains("scale")) picture.scale = data.value("scale").toPointF();
  if (data.contains("rotation")) picture.rotation = data.value("rotation").toDouble();
  if (data.contains("overlay_color")) picture.overlay_color = data.value("overlay_color").value<Color>();
  if (data.contains("filter")) picture.filter = data.value("filter").toBool();
  if (data.contains("monochrome")) picture.monochrome = data.value("monochrome").toBool();
  if (data.contains("color_clamping")) picture.color_clamping = data.value("color_clamping").toDouble();
}

}  // namespace

ReferenceImages::ReferenceImages(Canvas* canvas, QObject* parent) : CanvasOverlay(parent), _canvas(canvas) {
  setObjectName(QStringLiteral("ReferenceImages"));
  Global& g = Global::instance();
  set_visible(g.show_reference_images);
  connect(&g, &Global::reference_images_visibility_changed, this, &ReferenceImages::set_visible);
  connect(&g, &Global::project_switched, this, &ReferenceImages::_project_switched);
  // A project may already be current at this point, and no signal would announce it.
  _project_switched();
}

ReferenceImages::~ReferenceImages() = default;

int ReferenceImages::index() const {
  Project* project = Global::instance().current_project();
  return project ? project->reference_index : -1;
}

// Makes the project's pictures on the first call and afterwards returns the list as it stands,
// skipping deleted entries.
QList<ReferenceImage*> ReferenceImages::pictures(Project* project) {
  QList<ReferenceImage*> out;
  if (!project) return out;
  if (!_made.contains(project)) {
    _made.append(project);
    // The records as the file held them; the pictures are made once, on first showing.
    const QVariantList records = project->document_reference_images;
    for (const QVariant& record : records) {
      auto* picture = new ReferenceImage(this);
      picture->project = project;
      // deserialize emits properties_changed before _place connects it. Connected earlier, the
      // first picture would make write_document replace the records with a list of one.
      picture->deserialize(record.toMap());
      _place(project, picture);
    }
  }
  for (const QPointer<QObject>& object : project->reference_images) {
    if (ReferenceImage* picture = _as_picture(object.data())) out.append(picture);
  }
  return out;
}

ReferenceImage* ReferenceImages::current() const {
  Project* project = Global::instance().current_project();
  return project ? _as_picture(project->get_current_reference_image()) : nullptr;
}

void ReferenceImages::_place(Project* project, ReferenceImage* picture) {
  project->reference_images.append(picture);
  connect(picture, &ReferenceImage::properties_changed, this, [this, picture] { _picture_changed(picture); });
  _redraw_picture(picture);
}

void ReferenceImages::_project_switched() {
  disconnect(_index_connection);
  // Drops entries whose project has been deleted: their pointers have turned null and compare
  // equal to an empty one.
  _made.removeAll(QPointer<Project>());
  Project* project = Global::instance().current_project();
  if (project) {
    pictures(project);
    // The connection is kept so that the next switch can cut it; otherwise index changes of a
    // project left behind would still arrive here.
    _index_connection =
        connect(project, &Project::reference_index_changed, this, &ReferenceImages::update_index);
  }
  _hovered = nullptr;
  // Press state belongs to the project just left, so a drag can't carry over to a picture of the
  // new one.
  dragging = false;
  lmb_held = false;
  _undo_data.clear();
  queue_redraw();
}

void ReferenceImages::update_index(int new_index) {
  emit reference_image_changed(new_index);
  queue_redraw();
}

void ReferenceImages::_picture_changed(ReferenceImage* picture) {
  if (picture->project) write_document(picture->project);
  _redraw_picture(picture);
}

// Redraws the old and the new place together, or a moved picture would leave its former image
// behind. A picture going from x 0..10 to 20..30 asks for 0..30, widened by one pixel at the
// sides. The last bounds are kept in a dynamic property of the picture, also while its project
// isn't the current one.
void ReferenceImages::_redraw_picture(ReferenceImage* picture) {
  const QRectF now = picture->bounds();
  QRectF area = now;
  const QVariant before = picture->property("_drawn_bounds");
  if (before.isValid()) area |= before.toRectF();
  picture->setProperty("_drawn_bounds", now);
  if (_canvas && picture->project == Global::instance().current_project())
    _canvas->queue_overlay_redraw(area.toAlignedRect().adjusted(-1, -1, 1, 1));
}

void ReferenceImages::write_document(Project* project) {
  // Until a project's pictures are made, its records are the sole copy of them; writing the still
  // empty list would erase them.
  if (!project || !_made.contains(project)) return;
  QVariantList records;
  for (const QPointer<QObject>& object : project->reference_images) {
    if (ReferenceImage* picture = _as_picture(object.data())) records.append(picture->serialize());
  }
  project->document_reference_images = records;
}

QVariantMap ReferenceImages::undo_data_of(const ReferenceImage* picture) {
  QVariantMap data;
  if (!picture) return data;
  data["position"] = picture->position;
  data["scale"] = picture->scale;
  data["rotation"] = picture->rotation;
  data["overlay_color"] = QVariant::fromValue(picture->overlay_color);
  data["filter"] = picture->filter;
  data["monochrome"] = picture->monochrome;
  data["color_clamping"] = picture->color_clamping;
  return data;
}

QVariantMap ReferenceImages::get_undo_data() const { return undo_data_of(current()); }

// Records a change that has already happened: undo_data is the state taken before it, and the redo
// state is read from the picture now. After a move from (0, 0) to (5, 3) the undo step holds the
// first position and the redo step the second. An empty undo_data or a missing picture ends in a
// warning with nothing recorded.
void ReferenceImages::commit_undo(const QString& action, const QVariantMap& undo_data,
                                  ReferenceImage* picture) {
  if (undo_data.isEmpty()) {
    qWarning().noquote() << "No undo data found for ReferenceImages!";
    return;
  }
  if (!picture) picture = current();
  if (!picture || !picture->project) {
    qWarning().noquote() << "No Reference Image ReferenceImages!";
    return;
  }
  const QVariantMap redo_data = undo_data_of(picture);
  QVariantMap undo_values, redo_values;
  for (auto it = undo_data.constBegin(); it != undo_data.constEnd(); ++it) {
    if (!redo_data.contains(it.key())) continue;
    undo_values.insert(it.key(), it.value());
    redo_values.insert(it.key(), redo_data.value(it.key()));
  }
  // The steps can outlive the picture, so they hold a guarded pointer and do nothing once it's
  // deleted.
  const QPointer<ReferenceImage> target(picture);
  PropertyEdit edit(*picture->project, action, Project::REFERENCE_PROPERTIES);
  edit.add_step(
      [target, redo_values] {
        if (!target) return;
        _apply_data(*target, redo_values);
        target->change_properties();
      },
      [target, undo_values] {
        if (!target) return;
        _apply_data(*target, undo_values);
        target->change_properties();
      });
  edit.commit();
  // Callers pass _undo_data itself by reference, so it may be cleared only here, after its last
  // use.
  _undo_data.clear();
  _undo_target = nullptr;
}

void ReferenceImages::remove_reference_image(int idx) {
  Project* project = Global::instance().current_project();
  if (!project || idx < 0 || idx >= project->reference_images.size()) return;
  QPointer<QObject> doomed = project->reference_images[idx];
  PropertyEdit edit(*project, QStringLiteral("Remove Reference Image"), Project::REFERENCE_PROPERTIES);
  // The undo half is empty because the removal is applied without a history entry.
  edit.add_step([project, idx] { project->reference_images.removeAt(idx); }, [] {});
  edit.apply_without_history();
  if (ReferenceImage* picture = _as_picture(doomed.data())) {
    _redraw_picture(picture);
    // From here on a change of the picture no longer writes the document, even though the object
    // lives a little longer.
    disconnect(picture, nullptr, this, nullptr);
    // Deletion waits until later, so code still working with the pointer can finish. The guarded
    // pointer turns null if the picture is destroyed first, and deleting null does nothing.
    if (FrameScheduler* scheduler = FrameScheduler::instance())
      scheduler->call_deferred([doomed] { delete doomed.data(); }, picture);
    else
      picture->deleteLater();
  }
  // Comes after the removal, so the records no longer contain the picture.
  write_document(project);
  project->set_reference_image_index(-1);
}

// The dots are appended to short names as well: id 1 and cat.png give "(1) cat.png...". Of a
// longer text 22 characters remain, so "(1) " leaves 18 for the name; an empty path gives "(1)
// ...".
QString ReferenceImages::menu_label(int id, const QString& image_path) {
  const QString text = QStringLiteral("(%1) %2").arg(id).arg(QFileInfo(image_path).fileName());
  return text.left(22) + QStringLiteral("...");
}

void ReferenceImages::populate_reference_menu(const QList<ReferenceImage*>& items, bool with_default) {
  if (!_menu) {
    _menu = std::make_unique<QMenu>();
    _menu->setObjectName(QStringLiteral("ReferenceImagesQuickMenu"));
    connect(_menu.get(), &QMenu::triggered, this,
            [this](QAction* action) { choose_menu_id(action->data().toInt()); });
    // Balances the dialog_open(true) of _open_menu, also when the menu is dismissed without a
    // choice.
    connect(_menu.get(), &QMenu::aboutToHide, this, [] { Global::instance().dialog_open(false); });
  }
  _menu->clear();
  if (with_default) {
    // Menu ids are list indexes plus one, which leaves 0 for no picture.
    _menu->addAction(tr("None"))->setData(0);
    _menu->addSeparator();
  }
  Project* project = Global::instance().current_project();
  if (!project) return;
  for (ReferenceImage* picture : items) {
    const int number = project->reference_images.indexOf(QPointer<QObject>(picture));
    // A picture that isn't in the current project's list has no id to choose it by.
    if (number < 0) continue;
    _menu->addAction(menu_label(number + 1, picture->image_path))->setData(number + 1);
  }
}

void ReferenceImages::choose_menu_id(int id) {
  Global& g = Global::instance();
  g.can_draw = true;
  // Undoes the offset of the menu ids: 3 selects index 2, and 0 gives -1, which means no picture.
  if (Project* project = g.current_project()) project->set_reference_image_index(id - 1);
  if (_menu) _menu->close();
}

void ReferenceImages::_open_menu() {
  if (!_menu) return;
  Global::instance().dialog_open(true);
  _menu->popup(QCursor::pos());
}

QList<ReferenceImage*> ReferenceImages::_under(QPointF point) {
  QList<ReferenceImage*> out;
  for (ReferenceImage* picture : pictures(Global::instance().current_project())) {
    // Tests the placed polygon rather than its bounding box, so the empty corners around a rotated
    // picture don't count as hits.
    if (picture->outline().containsPoint(point, Qt::OddEvenFill)) out.append(picture);
  }
  return out;
}

// Computes the placement from the values stored at the press, not from the previous motion, so
// flooring and snapping don't add up over a drag.
void ReferenceImages::_transform(ReferenceImage* picture, QPointF mouse) {
  ShortcutManager* keys = CanvasCamera::shortcut_manager();
  enum { MOVING, ROTATING, SCALING } how = MOVING;
  if (mode == ROTATE) how = ROTATING;
  if (mode == SCALE) how = SCALING;
  // Held keys matter just in SELECT mode, where scaling wins if both are down and moving is the
  // default.
  if (mode == SELECT && keys) {
    if (keys->is_action_held(QStringLiteral("reference_scale")))
      how = SCALING;
    else if (keys->is_action_held(QStringLiteral("reference_rotate")))
      how = ROTATING;
  }
  QString text;
  if (how == MOVING) {
    const QPointF old = _start_position;
    // Keeps the grabbed point under the pointer. With start (10, 10), press (12, 12) and pointer
    // (15.5, 12), moved is (13.5, 10) and the picture lands on (13, 10).
    const QPointF moved = mouse - (_drag_start - _start_position);
    picture->position = QPointF(std::floor(moved.x()), std::floor(moved.y()));
    text = tr("Moving to: ") + _pair(old.x(), old.y()) + " -> " +
           _pair(picture->position.x(), picture->position.y());
  } else if (how == ROTATING) {
    const double old = _snapped_degrees(_start_rotation);
    const QPointF from = _drag_start - _start_position;
    const QPointF to = mouse - picture->position;
    // Adds the angle swept about the picture's position since the press: from straight right to
    // straight down is +90 degrees, as y grows downwards.
    double angle = _start_rotation - std::atan2(from.y(), from.x()) + std::atan2(to.y(), to.x());
    // Brings the angle into -180 to 180 degrees: 170 plus a sweep of 20 becomes -170.
    angle = std::remainder(angle, 2.0 * M_PI);
    const double degrees = _snapped_degrees(angle);
    picture->rotation = degrees * M_PI / 180.0;
    text = tr("Rotating: ") + QString::number(old) + "° -> " + QString::number(degrees) + "°";
  } else {
    const QPointF old = _start_scale;
    const QPointF moved = mouse - _drag_start;
    // A drag of 100 canvas pixels changes the scale by 1. The smaller component counts for both
    // axes, so (50, 20) adds 0.2 to each and keeps their difference.
    const double s = std::min(moved.x(), moved.y()) / 100.0;
    picture->scale = _start_scale + QPointF(s, s);
    text = tr("Moving: ") + _pair(old.x() * 100, old.y() * 100) + " -> " +
           _pair(picture->scale.x() * 100, picture->scale.y() * 100);
  }
  emit Global::instance().on_cursor_position_text_changed(text);
  // Redraws without change_properties, so motion events don't rewrite the project's records.
  _redraw_picture(picture);
}

void ReferenceImages::_finish_press() {
  lmb_held = false;
  dragging = false;
}

// Handles one event with canvas coordinates; the order of the checks matters. The menu comes first
// because it must work with no picture chosen, whereas the later steps need one and give up
// without it.
bool ReferenceImages::input(QEvent* event, QPointF canvas_position) {
  Global& g = Global::instance();
  Project* project = g.current_project();
  if (!project) return false;
  ShortcutManager* keys = CanvasCamera::shortcut_manager();
  _mouse = canvas_position;
  // 1. The quick menu, with or without a current picture.
  if (keys && keys->is_action_pressed(QStringLiteral("reference_quick_menu"), event)) {
    populate_reference_menu(pictures(project), true);
    _open_menu();
    return true;
  }
  // 2.
  ReferenceImage* picture = current();
  if (!picture) return false;
  // 3. Cancel: back to the placement at the press; the press still counts as held.
  if (dragging && keys && keys->is_action_pressed(QStringLiteral("cancel_reference_transform"), event)) {
    picture->position = _start_position;
    picture->scale = _start_scale;
    picture->rotation = _start_rotation;
    dragging = false;
    commit_undo(QStringLiteral("Cancel Transform Content"), _undo_data,
                _undo_target ? _undo_target.data() : picture);
    _redraw_picture(picture);
    return true;
  }
  // 4. Press.
  if (_left(event, QEvent::MouseButtonPress, QEvent::TabletPress)) {
    lmb_held = true;
    dragging = false;
    // Taken before any motion alters the picture, since commit_undo reads the new state from the
    // picture itself. The target is stored too, so the commit reaches the pressed picture even if
    // the selection has changed.
    _undo_data = get_undo_data();
    _undo_target = picture;
    if (_canvas) _canvas->take_pointer(this);
    _drag_start = canvas_position;
    _start_position = picture->position;
    _start_scale = picture->scale;
    _start_rotation = picture->rotation;
    return true;
  }
  // 5. Release: the end of a drag, or a click choosing a picture.
  if (lmb_held && _left(event, QEvent::MouseButtonRelease, QEvent::TabletRelease)) {
    // Motion while the button is held sets dragging, so this is a click only if no move event came
    // in between. A click on one picture selects it, on several opens a menu of them, and on none
    // clears the selection.
    if (dragging) {
      commit_undo(QStringLiteral("Transform Content"), _undo_data,
                  _undo_target ? _undo_target.data() : picture);
    } else {
      const QList<ReferenceImage*> under = _under(canvas_position);
      if (under.size() == 1) {
        project->set_reference_image_index(
            project->reference_images.indexOf(QPointer<QObject>(under.first())));
      } else if (under.size() > 1) {
        populate_reference_menu(under, true);
        _open_menu();
      } else {
        project->set_reference_image_index(-1);
      }
    }
    _undo_data.clear();
    _undo_target = nullptr;
    _finish_press();
    queue_redraw();
    return true;
  }
  // 6. Motion.
  const QEvent::Type type = event->type();
  if (type == QEvent::MouseMove || type == QEvent::TabletMove) {
    if (lmb_held && !dragging) dragging = true;
    if (dragging) {
      _transform(picture, canvas_position);
      return true;
    }
    const QList<ReferenceImage*> under = _under(canvas_position);
    ReferenceImage* hovered = nullptr;
    for (ReferenceImage* p : under) {
      // The last match wins; as paint draws in list order, that is the topmost picture besides the
      // current one.
      if (p != picture) hovered = p;
    }
    // Redraws just on a change: the old picture to remove its outline, the new one to show it.
    if (hovered != _hovered.data()) {
      if (_hovered) _redraw_picture(_hovered);
      _hovered = hovered;
      if (hovered) _redraw_picture(hovered);
    }
  }
  return lmb_held;
}

void ReferenceImages::pointer_released() {
  // The press ended without its release (focus loss, project switch): a drag keeps what it did.
  if (dragging && !_undo_data.isEmpty())
    commit_undo(QStringLiteral("Transform Content"), _undo_data, _undo_target);
  _undo_data.clear();
  _undo_target = nullptr;
  _finish_press();
}

bool ReferenceImages::add_reference_image_from_path(const QString& path) {
  Project* project = Global::instance().current_project();
  if (!project) return false;
  // Makes the pictures of the stored records first, so the new one is appended after them and
  // write_document accepts the project.
  pictures(project);
  auto* picture = new ReferenceImage(this);
  picture->project = project;
  // load_picture refuses relative paths, so the path is made absolute here.
  picture->deserialize({{"image_path", QFileInfo(path).absoluteFilePath()}});
  if (!picture->has_texture()) {
    // Nothing refers to the picture yet, as _place hasn't run, so it can be deleted at once.
    delete picture;
    return false;
  }
  PropertyEdit edit(*project, QStringLiteral("Add Reference Image"), Project::REFERENCE_PROPERTIES);
  edit.add_step([this, project, picture] { _place(project, picture); }, [] {});
  edit.apply_without_history();
  // Needed explicitly: deserialize emitted its signal before _place connected it, so the new
  // picture isn't in the records yet.
  write_document(project);
  return true;
}

bool ReferenceImages::add_reference_image_from_image(const QImage& image) {
  Project* project = Global::instance().current_project();
  if (!project || image.isNull()) return false;
  // As for a path, the stored pictures must exist before one is appended.
  pictures(project);
  auto* picture = new ReferenceImage(this);
  picture->project = project;
  picture->create_from_image(image);
  PropertyEdit edit(*project, QStringLiteral("Add Reference Image"), Project::REFERENCE_PROPERTIES);
  edit.add_step([this, project, picture] { _place(project, picture); }, [] {});
  edit.apply_without_history();
  write_document(project);
  return true;
}

void ReferenceImages::paint(QPainter& painter, const View& view) {
  if (!view.project) return;
  const QList<ReferenceImage*> list = pictures(view.project);
  const QRectF visible(view.visible);
  for (ReferenceImage* picture : list) {
    // A picture without a texture has empty bounds, which intersect nothing, so it's skipped here.
    if (picture->bounds().intersects(visible)) picture->paint(painter, view);
  }
  ReferenceImage* chosen = _as_picture(view.project->get_current_reference_image());
  if (!chosen) return;
  painter.save();
  // The pictures set their own transforms; the outlines are given in canvas coordinates and follow
  // all pictures, so none covers them.
  painter.setTransform(view.canvas_to_view);
  painter.setRenderHint(QPainter::Antialiasing, true);
  auto outline = [&](const QPolygonF& polygon, const QColor& color) {
    QPen pen(color, 2.0);
    pen.setCosmetic(true);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    painter.drawPolygon(polygon);
  };
  if (dragging) {
    // A temporary picture with the placement at the press, used just for its outline. It needs the
    // texture because outline() takes the size from it; QImage shares the pixels, so nothing is
    // copied.
    ReferenceImage ghost;
    ghost.texture = chosen->texture;
    ghost.position = _start_position;
    ghost.scale = _start_scale;
    ghost.rotation = _start_rotation;
    outline(ghost.outline(), QColor::fromRgbF(1, 0.29f, 0.29f));
  }
  outline(chosen->outline(), QColor::fromRgbF(0.5f, 0.99f, 0.29f));
  // The list check leaves out a hovered picture that isn't among those of the project this view
  // shows.
  if (!dragging && _hovered && _hovered != chosen && list.contains(_hovered.data()))
    outline(_hovered->outline(), QColor::fromRgbF(0.98f, 0.8f, 0.29f));
  painter.restore();
}
