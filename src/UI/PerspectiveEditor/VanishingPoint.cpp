/*
 * Edits one vanishing point and keeps its record in the project up to date. initiate fills the row
 * from a record, or stores the defaults, and then connects the colour button and the position
 * sliders, so later edits pass through refresh and update_data_to_project. The sliders hold the
 * position itself, while angles and lengths live in the line objects and are mirrored by sliders
 * in the line rows. _filling holds back storing while a record is loaded. On the canvas,
 * point_input moves the point through the same sliders, so dragging and typing take one path.
 */
#include "UI/PerspectiveEditor/VanishingPoint.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QRandomGenerator>
#include <QTabletEvent>
#include <QVBoxLayout>
#include <cmath>

#include "Classes/Edits/PropertyEdit.h"
#include "Classes/Project.h"
#include "Platform/Widgets/ColorPicker.h"
#include "Services/Global.h"
#include "UI/Canvas/Canvas.h"
#include "UI/Canvas/CanvasCamera.h"
#include "UI/Nodes/ValueSlider.h"
#include "UI/PerspectiveEditor/PerspectiveEditor.h"
#include "UI/PerspectiveEditor/PerspectiveLine.h"
#include "UI/PerspectiveEditor/PointCollapseContainer.h"

namespace {

// Two hex digits per channel in the order red, green, blue, alpha, without a leading #: opaque
// (255, 128, 0) becomes "ff8000ff". Qt's own eight-digit names put alpha first, so they can't be
// swapped in here.
QString _hex(const QColor& c) {
  return QStringLiteral("%1%2%3%4")
      .arg(c.red(), 2, 16, QLatin1Char('0'))
      .arg(c.green(), 2, 16, QLatin1Char('0'))
      .arg(c.blue(), 2, 16, QLatin1Char('0'))
      .arg(c.alpha(), 2, 16, QLatin1Char('0'));
}

// Reads what _hex writes, and also accepts a leading # or six digits without alpha. "ff800080"
// gives red 255, green 128, blue 0 and alpha 128; six digits give an opaque colour. Another length
// or a non-hex digit gives nullopt, and the caller keeps the colour it had.
std::optional<QColor> _from_hex(const QString& text) {
  QString t = text.trimmed();
  if (t.startsWith(QLatin1Char('#'))) t = t.mid(1);
  if (t.size() != 8 && t.size() != 6) return std::nullopt;
  bool ok = false;
  const uint v = t.toUInt(&ok, 16);
  if (!ok) return std::nullopt;
  if (t.size() == 6) return QColor(int(v >> 16) & 255, int(v >> 8) & 255, int(v) & 255);
  return QColor(int(v >> 24) & 255, int(v >> 16) & 255, int(v >> 8) & 255, int(v) & 255);
}

ValueSlider* _slider(const QString& name, QWidget* parent) {
  auto* s = new ValueSlider(parent);
  s->setObjectName(name);
  return s;
}

QWidget* _strip(QWidget* parent, bool vertical) {
  auto* w = new QWidget(parent);
  w->setAutoFillBackground(true);
  if (vertical)
    w->setFixedWidth(4);
  else
    w->setFixedHeight(4);
  return w;
}

}  // namespace

VanishingPoint::VanishingPoint(PerspectiveEditor* editor, QWidget* parent)
    : QWidget(parent), perspective_editor(editor) {
  QRandomGenerator* random = QRandomGenerator::global();
  color = QColor::fromRgbF(float(random->generateDouble()), float(random->generateDouble()),
                           float(random->generateDouble()), 1.0f);
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  outer->setSpacing(0);
  auto* middle = new QHBoxLayout;
  middle->setSpacing(2);
  boundary_l = _strip(this, true);
  boundary_r = _strip(this, true);
  boundary_b = _strip(this, false);
  auto* body = new QVBoxLayout;
  title = new PointCollapseContainer(this);
  body->addWidget(title);
  auto* content = new QWidget(this);
  auto* content_box = new QVBoxLayout(content);
  content_box->setContentsMargins(4, 0, 0, 0);
  auto* position_row = new QHBoxLayout;
  pos_x = _slider(QStringLiteral("X"), content);
  pos_y = _slider(QStringLiteral("Y"), content);
  for (ValueSlider* s : {pos_x, pos_y}) {
    // Points are often dragged outside the image.
    s->set_allow_greater(true);
    s->set_allow_lesser(true);
    s->set_min_value(0);
    position_row->addWidget(s);
  }
  pos_x->set_prefix(QStringLiteral("X: "));
  pos_y->set_prefix(QStringLiteral("Y: "));
  color_picker_button = new widgets::ColorPickerButton(content);
  color_picker_button->setObjectName(QStringLiteral("ColorPickerButton"));
  color_picker_button->setMinimumSize(32, 20);
  position_row->addWidget(color_picker_button);
  content_box->addLayout(position_row);
  line_buttons_container = new QWidget(content);
  line_buttons_container->setObjectName(QStringLiteral("LinesContainer"));
  auto* lines_box = new QVBoxLayout(line_buttons_container);
  lines_box->setContentsMargins(0, 0, 0, 0);
  // This button stays last in the layout; add_line inserts the line rows before it.
  add_line_button = new QPushButton(tr("Add Line"), line_buttons_container);
  add_line_button->setObjectName(QStringLiteral("AddLine"));
  lines_box->addWidget(add_line_button);
  content_box->addWidget(line_buttons_container);
  delete_button = new QPushButton(tr("Delete Point"), content);
  delete_button->setObjectName(QStringLiteral("Delete"));
  content_box->addWidget(delete_button);
  title->set_content(content);
  body->addWidget(content);
  middle->addWidget(boundary_l);
  middle->addLayout(body, 1);
  middle->addWidget(boundary_r);
  outer->addLayout(middle);
  outer->addWidget(boundary_b);
  connect(add_line_button, &QPushButton::clicked, this, &VanishingPoint::_on_AddLine_pressed);
  connect(delete_button, &QPushButton::clicked, this, &VanishingPoint::_on_Delete_pressed);
  Project* project = editor ? editor->project() : nullptr;
  if (project) {
    _filling = true;
    // Starts at the middle of the canvas, rounded down: a width of 65 gives 32.
    pos_x->set_value(std::floor(project->size().width() / 2.0));
    pos_y->set_value(std::floor(project->size().height() / 2.0));
    _filling = false;
  }
}

VanishingPoint::~VanishingPoint() {
  // The lines live on the canvas; they leave with their row.
  delete tracker_line;
  // add_line makes the lines without a QObject parent, so Qt would not delete them together with
  // this widget.
  qDeleteAll(perspective_lines);
}

QPointF VanishingPoint::position() const { return QPointF(pos_x->value(), pos_y->value()); }

// Searched anew on each call, because the place changes when an earlier row goes. It is -1 without
// an editor or while the row is not in the editor's list.
int VanishingPoint::index() const {
  return perspective_editor ? int(perspective_editor->rows().indexOf(const_cast<VanishingPoint*>(this))) : -1;
}

// The tracker is not part of perspective_lines and so does not reach the record.
QVariantMap VanishingPoint::serialize() const {
  QVariantList lines;
  for (const PerspectiveLine* line : perspective_lines) lines.append(line->serialize());
  return {{"pos_x", pos_x->value()}, {"pos_y", pos_y->value()}, {"lines", lines}, {"color", _hex(color)}};
}

void VanishingPoint::deserialize(const QVariantMap& data) {
  // While this is set, update_data_to_project returns at once, so a half-read record can't be
  // written back over the stored one.
  _filling = true;
  bool okx = false, oky = false;
  const double x = data.value("pos_x").toDouble(&okx);
  const double y = data.value("pos_y").toDouble(&oky);
  // The position is taken whole or not at all: if one coordinate is missing or not a number, both
  // sliders keep their values.
  if (data.contains("pos_x") && data.contains("pos_y") && okx && oky) {
    pos_x->set_value(x);
    pos_y->set_value(y);
  }
  // Sets just the field; the strips, the button and the final alpha follow when initiate calls
  // set_color.
  if (const auto c = _from_hex(data.value("color").toString())) color = *c;
  // Lines are appended, not replaced, so a second call on the same row would add the record's
  // lines again.
  for (const QVariant& line : data.value("lines").toList()) add_line(line.toMap());
  _filling = false;
}

// With an empty record the row must already be in the editor's list, because
// update_data_to_project stores nothing while index() is -1. The sliders are connected after the
// record's values are set, so loading them does not count as an edit.
void VanishingPoint::initiate(const QVariantMap& data, int idx) {
  if (!data.isEmpty()) {
    deserialize(data);
  } else {
    update_data_to_project();
  }
  add_line({}, true);
  set_color(color);
  // Shown numbers start at 1: idx 0 reads "Point: 1". Without an idx the row count is used, which
  // fits a row that was just appended.
  title->set_point_text(
      tr("Point: ") +
      QString::number(idx >= 0 ? idx + 1 : (perspective_editor ? perspective_editor->rows().size() : 1)));
  connect(color_picker_button, &widgets::ColorPickerButton::color_changed, this, [this](const Color& c) {
    set_color(c.to_qcolor());
    refresh();
    update_data_to_project();
  });
  for (ValueSlider* s : {pos_x, pos_y}) {
    connect(s, &ValueSlider::value_changed, this, [this] {
      if (_filling) return;
      refresh();
      update_data_to_project();
    });
  }
  Project* project = perspective_editor ? perspective_editor->project() : nullptr;
  if (project) {
    pos_x->set_max_value(project->size().width());
    pos_y->set_max_value(project->size().height());
  }
}

// The alpha passed in is replaced by one that falls with brightness, so light colours are more
// transparent. The luminance weights add up to 1: black gets 0.9, white 0.5, and pure green 0.9 -
// 0.4 * 0.7152, about 0.61.
void VanishingPoint::set_color(const QColor& value) {
  QColor c = value;
  const double luminance = 0.2126 * c.redF() + 0.7152 * c.greenF() + 0.0722 * c.blueF();
  c.setAlphaF(float(0.9 - 0.4 * luminance));
  color = c;
  for (QWidget* strip : {boundary_l, boundary_r, boundary_b}) {
    QPalette palette = strip->palette();
    palette.setColor(QPalette::Window, c);
    strip->setPalette(palette);
  }
  Color picked = Color::from_qcolor(c);
  // The button's color_changed handler calls set_color and stores the record, so its signals are
  // blocked here to keep this update from counting as a user's choice.
  const bool blocked = color_picker_button->blockSignals(true);
  color_picker_button->set_color(picked);
  color_picker_button->blockSignals(blocked);
  for (PerspectiveLine* line : perspective_lines) line->refresh();
  if (tracker_line) tracker_line->refresh();
}

// Values come in stages: fixed defaults, then the record's own keys over them, then start values
// for an empty record. A record that holds just an angle therefore gets length 19999, not the
// canvas width.
void VanishingPoint::add_line(const QVariantMap& record, bool is_tracker) {
  Project* project = perspective_editor ? perspective_editor->project() : nullptr;
  QVariantMap data{{"angle", 0.0}, {"length", 19999.0}};
  for (auto it = record.constBegin(); it != record.constEnd(); ++it) data.insert(it.key(), it.value());
  const double half_width = project ? std::floor(project->size().width() / 2.0) : 0.0;
  // A point right of the middle starts its line leftwards, back over the image: on a canvas 64
  // wide, x = 40 gives 180 degrees and x = 32 gives 0.
  if (record.isEmpty() && pos_x->value() > half_width) data["angle"] = 180.0;
  // A row has one tracker; asking for a second changes nothing.
  if (is_tracker && tracker_line) return;
  if (!is_tracker && record.isEmpty() && project) data["length"] = double(project->size().width());
  auto* line = new PerspectiveLine(this);
  line->initiate(data, Global::instance().canvas.data());
  // The tracker gets no row in the panel and stays out of perspective_lines, so it is neither
  // numbered nor stored.
  if (is_tracker) {
    line->track_mouse = true;
    line->hide_perspective_line();
    tracker_line = line;
    line->refresh();
    return;
  }
  auto* row = new QWidget(line_buttons_container);
  auto* row_box = new QVBoxLayout(row);
  row_box->setContentsMargins(0, 0, 0, 0);
  auto* head = new QHBoxLayout;
  auto* name = new QLabel(row);
  name->setObjectName(QStringLiteral("Title"));
  head->addWidget(name, 1);
  auto* remove = new QPushButton(tr("Delete"), row);
  remove->setObjectName(QStringLiteral("Delete"));
  head->addWidget(remove);
  row_box->addLayout(head);
  ValueSlider* angle = _slider(QStringLiteral("AngleSlider"), row);
  angle->set_min_value(0);
  angle->set_max_value(360);
  angle->set_step(0.01);
  angle->set_allow_greater(true);
  angle->set_allow_lesser(true);
  angle->set_suffix(QStringLiteral("°"));
  ValueSlider* length = _slider(QStringLiteral("LengthSlider"), row);
  length->set_min_value(0);
  length->set_max_value(19999);
  length->set_allow_greater(true);
  row_box->addWidget(angle);
  row_box->addWidget(length);
  auto* lines_box = static_cast<QVBoxLayout*>(line_buttons_container->layout());
  // The last item is the Add Line button, so count() - 1 puts the row right above it; for the
  // first line that is index 0.
  lines_box->insertWidget(lines_box->count() - 1, row);
  // _line_of finds a line by this widget and _line_title numbers it by its place in the list, so
  // both must be set before the title is written and the sliders are connected.
  line->line_button = row;
  perspective_lines.append(line);
  angle->set_value_no_signal_update_display(std::abs(line->angle));
  length->set_value_no_signal_update_display(line->length);
  _line_title(line);
  connect(angle, &ValueSlider::value_changed, this, [this, row](double v) { angle_changed(v, row); });
  connect(length, &ValueSlider::value_changed, this, [this, row](double v) { length_changed(v, row); });
  connect(remove, &QPushButton::clicked, this, [this, line] { _delete_line(line); });
  line->refresh();
}

// The number is the line's current place plus one, and the angle loses its fraction: the second
// line at 45.7 degrees reads "Line2 (45°)".
void VanishingPoint::_line_title(PerspectiveLine* line) {
  if (!line->line_button) return;
  auto* name = line->line_button->findChild<QLabel*>(QStringLiteral("Title"));
  const int position = int(perspective_lines.indexOf(line)) + 1;
  if (name) name->setText(QStringLiteral("Line%1 (%2°)").arg(position).arg(int(std::abs(line->angle))));
}

PerspectiveLine* VanishingPoint::_line_of(QWidget* line_button) const {
  for (PerspectiveLine* line : perspective_lines)
    if (line->line_button == line_button) return line;
  return nullptr;
}

// Found by the object name given in add_line. If the names no longer match, this returns null and
// angle_changed does nothing.
ValueSlider* VanishingPoint::angle_slider(QWidget* b) const {
  return b ? b->findChild<ValueSlider*>(QStringLiteral("AngleSlider")) : nullptr;
}
ValueSlider* VanishingPoint::length_slider(QWidget* b) const {
  return b ? b->findChild<ValueSlider*>(QStringLiteral("LengthSlider")) : nullptr;
}
QPushButton* VanishingPoint::line_delete_button(QWidget* b) const {
  return b ? b->findChild<QPushButton*>(QStringLiteral("Delete")) : nullptr;
}

// Serves the slider's signal as well as callers that bring a new angle. A differing value goes to
// the slider first; its signal calls this method again with equal values, and that inner call
// updates the line. The line thus receives the value the slider took.
void VanishingPoint::angle_changed(double value, QWidget* line_button) {
  PerspectiveLine* line = _line_of(line_button);
  ValueSlider* slider = angle_slider(line_button);
  if (!line || !slider) return;
  if (slider->value() != value) {
    slider->set_value(value);  // comes back here with the value shown
  } else {
    line->angle = value;
    line->refresh();
    _line_title(line);
  }
  if (!_filling) update_data_to_project();
}

// Makes the same round trip through the slider as angle_changed, but leaves the title alone, since
// it shows no length.
void VanishingPoint::length_changed(double value, QWidget* line_button) {
  PerspectiveLine* line = _line_of(line_button);
  ValueSlider* slider = length_slider(line_button);
  if (!line || !slider) return;
  if (slider->value() != value) {
    slider->set_value(value);
  } else {
    line->length = value;
    line->refresh();
  }
  if (!_filling) update_data_to_project();
}

void VanishingPoint::refresh(int index) {
  if (index < 0) {
    if (tracker_line) tracker_line->refresh();
    for (PerspectiveLine* line : perspective_lines) {
      line->refresh();
      _line_title(line);
    }
    return;
  }
  // An index past the end is ignored.
  if (index < perspective_lines.size()) {
    perspective_lines[index]->refresh();
    _line_title(perspective_lines[index]);
  }
}

void VanishingPoint::_delete_line(PerspectiveLine* line) {
  // The line leaves the list before it is freed, so the loops over perspective_lines can't meet a
  // dead pointer. The remaining titles are rewritten below because the lines behind it move up by
  // one.
  perspective_lines.removeAll(line);
  if (line->line_button) {
    // The click being handled came from a button inside this row, so the row is hidden and
    // detached now but destroyed later, from the event loop.
    line->line_button->hide();
    line->line_button->setParent(nullptr);
    line->line_button->deleteLater();
  }
  delete line;
  for (PerspectiveLine* l : perspective_lines) _line_title(l);
  update_data_to_project();
}

// The row's place in the panel and the record's place in the project's list must agree. A removal
// therefore has to run while the row is still in the panel; afterwards index() is -1 and the
// record would stay.
void VanishingPoint::update_data_to_project(bool removal) {
  Project* project = perspective_editor ? perspective_editor->project() : nullptr;
  if (!project || _filling) return;
  const int idx = index();
  if (idx < 0) return;
  if (removal) {
    if (idx < project->vanishing_points.size()) project->vanishing_points.removeAt(idx);
    return;
  }
  const QVariantMap record = serialize();
  // Stored without history, but the project is marked changed.
  PropertyEdit edit(*project, QStringLiteral("Vanishing Point"), Project::REFERENCE_PROPERTIES);
  edit.add_step(
      [project, idx, record] {
        // Replaces the record at this place or appends it when the list is shorter: with two
        // records stored, a third row has idx 2 and is appended.
        if (idx < project->vanishing_points.size())
          project->vanishing_points[idx] = record;
        else
          project->vanishing_points.append(record);
      },
      [] {});
  edit.apply_without_history();
}

void VanishingPoint::_on_AddLine_pressed() {
  add_line();
  update_data_to_project();
}

void VanishingPoint::_on_Delete_pressed() {
  if (perspective_editor) perspective_editor->delete_point(index());
}

// A press near the point starts a drag and later moves carry it on; the result is true when the
// event was used here.
bool VanishingPoint::point_input(QEvent* event, QPointF pos) {
  Global& g = Global::instance();
  const QEvent::Type type = event->type();
  const bool press =
      (type == QEvent::MouseButtonPress && static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) ||
      (type == QEvent::TabletPress && static_cast<QTabletEvent*>(event)->button() == Qt::LeftButton);
  if (press && g.can_draw) {
    // The catch radius is 8 screen pixels turned into canvas units: at zoom 4 the point is caught
    // within 2 canvas pixels. The lower bound keeps the division from meeting zero.
    const double zoom = g.camera ? std::max(1e-6, double(g.camera->zoom().x())) : 1.0;
    Project* project = g.current_project();
    const bool inside = project && QRectF(QPointF(0, 0), QSizeF(project->size())).contains(pos);
    // Inside the image a press is left to others unless guides may be moved there, so one can
    // still draw next to the point.
    if (QLineF(pos, position()).length() < 8.0 / zoom && (!inside || g.move_guides_on_canvas)) {
      is_focused = true;
      if (g.canvas && tracker_line) g.canvas->take_pointer(tracker_line);
      return true;
    }
    return false;
  }
  if (is_focused && (type == QEvent::MouseMove || type == QEvent::TabletMove)) {
    // Setting the sliders runs the handlers connected in initiate, which redraw the lines and
    // store the record, so the release has nothing left to save.
    pos_x->set_value(pos.x());
    pos_y->set_value(pos.y());
    return true;
  }
  return false;
}

void VanishingPoint::point_released() { is_focused = false; }
