/*
 * Keeps a shared gradient and a row of stop widgets in step, and announces changes through the
 * updated signal. Data runs two ways: moving, recolouring, adding or removing a stop ends in
 * update_from_value, which rewrites the gradient from the stops, while tools, presets, resizing
 * and a new texture go through _create_cursors, which rebuilds the stops from the gradient. Both
 * use _track_width to convert between pixels and offsets. _continuous_change travels with the
 * signal and has to be cleared before the update it describes. Strip painting, strip presses and
 * preset clicks arrive through eventFilter.
 */
#include "UI/Nodes/GradientEditNode.h"

#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QDateTime>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFormLayout>
#include <QFrame>
#include <QHBoxLayout>
#include <QJsonArray>
#include <QJsonDocument>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QSaveFile>
#include <QScreen>
#include <QSpinBox>
#include <QStandardPaths>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

#include "Platform/FrameScheduler.h"
#include "UI/Nodes/GradientCursor.h"
#include "UI/Nodes/ValueSlider.h"

namespace {

// A function-local static is built on first use, so the hook can be set before any editor exists.
// All editors share it.
GradientEditNode::AssignedColorHook& assigned_color_hook() {
  static GradientEditNode::AssignedColorHook hook;
  return hook;
}

GradientEditNode::UserDataFolderHook& user_data_folder_hook() {
  static GradientEditNode::UserDataFolderHook hook;
  return hook;
}

Color assigned_color(Qt::MouseButton button) {
  return assigned_color_hook() ? assigned_color_hook()(button) : Color::transparent();
}

// Positions come from pixels: a product such as 0.15 * 200 may land a hair under the whole
// number it stands for, and rounding down must not lose that pixel.
double floor_pixel(double x) { return std::floor(x + 1e-6); }

constexpr int kStripHeight = 32;

}  // namespace

void GradientEditNode::set_assigned_color_hook(AssignedColorHook hook) {
  assigned_color_hook() = std::move(hook);
}

// The hook is asked again on each call of presets_folder, so a new one applies from the next
// listing or save.
void GradientEditNode::set_user_data_folder_hook(UserDataFolderHook hook) {
  user_data_folder_hook() = std::move(hook);
}

// A hook takes precedence over the environment variable, which in turn takes precedence over the
// standard location. The folder is only named here; saving is what creates it.
QString GradientEditNode::presets_folder() {
  QString base;
  if (user_data_folder_hook()) {
    base = user_data_folder_hook()();
  } else {
    base = qEnvironmentVariable("KAVLEN_USER_DATA_DIR");
    if (base.isEmpty()) base = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
  }
  return QDir(base).filePath(QStringLiteral("gradients"));
}

// _texture is built from _gradient, so _gradient must stay declared first in the class: members
// are initialised in declaration order. The controls are parented to the editor or to its
// children, and Qt deletes them with it.
GradientEditNode::GradientEditNode(QWidget* parent)
    : QWidget(parent),
      _gradient(std::make_shared<Gradient>()),
      _texture(std::make_shared<GradientTexture>(_gradient)) {
  setObjectName(QStringLiteral("GradientEdit"));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(2);

  _strip = new QWidget(this);
  _strip->setObjectName(QStringLiteral("TextureRect"));
  _strip->setMinimumHeight(kStripHeight);
  _strip->setFixedHeight(kStripHeight);
  // The strip is a plain QWidget, so its painting and its presses are handled in eventFilter
  // instead of in a subclass.
  _strip->installEventFilter(this);
  layout->addWidget(_strip);

  auto* row = new QHBoxLayout;
  row->setContentsMargins(0, 0, 0, 0);
  _offset_slider = new ValueSlider(this);
  _offset_slider->setObjectName(QStringLiteral("OffsetValueSlider"));
  _offset_slider->set_min_value(0.0);
  _offset_slider->set_max_value(1.0);
  _offset_slider->set_step(0.001);
  _offset_slider->set_prefix(tr("Offset:"));
  connect(_offset_slider, &ValueSlider::value_changed, this,
          &GradientEditNode::_on_offset_value_slider_value_changed);
  _offset_slider->setMinimumWidth(110);
  row->addWidget(_offset_slider, 2);

  _interpolation = new QComboBox(this);
  _interpolation->setObjectName(QStringLiteral("InterpolationOptionButton"));
  // The item's position is cast straight to Gradient::InterpolationMode, and the mode is used as
  // the index on the way back, so the order here must follow the enum.
  _interpolation->addItems({tr("Linear"), tr("Constant"), tr("Cubic")});
  _interpolation->setToolTip(tr("Interpolation"));
  row->addWidget(_interpolation);
  _color_space = new QComboBox(this);
  _color_space->setObjectName(QStringLiteral("ColorSpaceOptionButton"));
  // The same holds for Gradient::ColorSpace: reordering these items would select a different
  // space.
  _color_space->addItems({tr("sRGB"), tr("Linear sRGB"), tr("Oklab")});
  _color_space->setToolTip(tr("Interpolation color space"));
  row->addWidget(_color_space);

  layout->addLayout(row);
  // The commands go on a second row so that the editor fits narrow panels.
  row = new QHBoxLayout;
  row->setContentsMargins(0, 0, 0, 0);
  _tools_button = new QToolButton(this);
  _tools_button->setObjectName(QStringLiteral("ToolsMenuButton"));
  _tools_button->setText(tr("Tools"));
  _tools_button->setPopupMode(QToolButton::InstantPopup);
  _tools_menu = new QMenu(_tools_button);
  const QString tool_names[] = {tr("Reverse"), tr("Distribute points evenly"), tr("Divide into equal parts")};
  for (int id = 0; id < 3; ++id) {
    QAction* a = _tools_menu->addAction(tool_names[id]);
    // The id stored here is what _on_tools_menu_id_pressed branches on, so the order of tool_names
    // decides which tool runs.
    a->setData(id);
  }
  _tools_button->setMenu(_tools_menu);
  _tools_button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  row->addWidget(_tools_button);

  _preset_list_button = new QPushButton(tr("Presets"), this);
  _preset_list_button->setObjectName(QStringLiteral("PresetListButton"));
  // Qt::Popup makes the frame a top-level window that closes on a click outside it, although the
  // button owns it.
  _presets_popup = new QFrame(_preset_list_button, Qt::Popup);
  _presets_popup->setObjectName(QStringLiteral("PresetsPopup"));
  _presets_popup->setFrameShape(QFrame::StyledPanel);
  auto* popup_layout = new QVBoxLayout(_presets_popup);
  popup_layout->setContentsMargins(4, 4, 4, 4);
  _presets_container = new QWidget(_presets_popup);
  _presets_container->setObjectName(QStringLiteral("PresetsContainer"));
  auto* container_layout = new QVBoxLayout(_presets_container);
  container_layout->setContentsMargins(0, 0, 0, 0);
  container_layout->setSpacing(2);
  popup_layout->addWidget(_presets_container);
  connect(_preset_list_button, &QPushButton::clicked, this,
          &GradientEditNode::_on_preset_list_button_pressed);
  row->addWidget(_preset_list_button);

  _save_button = new QPushButton(tr("Save"), this);
  _save_button->setObjectName(QStringLiteral("SaveToPresetsButton"));
  _save_button->setToolTip(tr("Save to presets"));
  // The lambda drops the bool result; a failure reaches the user interface through save_failed.
  connect(_save_button, &QPushButton::clicked, this, [this] { _on_save_to_presets_button_pressed(); });
  row->addWidget(_save_button);
  layout->addLayout(row);

  _color_popup = new QFrame(this, Qt::Popup);
  _color_popup->setObjectName(QStringLiteral("Popup"));
  auto* color_layout = new QVBoxLayout(_color_popup);
  color_layout->setContentsMargins(4, 4, 4, 4);
  _color_picker = new QColorDialog(_color_popup);
  _color_picker->setObjectName(QStringLiteral("ColorPicker"));
  // A dialog is a window of its own by default; the Widget flag lets it sit inside the popup's
  // layout.
  _color_picker->setWindowFlags(Qt::Widget);
  // There are no buttons to confirm with, because each colour change is applied at once through
  // currentColorChanged. A native dialog could not be embedded, so Qt's own is required.
  _color_picker->setOptions(QColorDialog::NoButtons | QColorDialog::ShowAlphaChannel |
                            QColorDialog::DontUseNativeDialog);
  color_layout->addWidget(_color_picker);
  connect(_color_picker, &QColorDialog::currentColorChanged, this,
          &GradientEditNode::_on_ColorPicker_color_changed);

  _divide_dialog = new QDialog(this);
  _divide_dialog->setObjectName(QStringLiteral("DivideConfirmationDialog"));
  _divide_dialog->setWindowTitle(tr("Divide into equal parts"));
  auto* form = new QFormLayout(_divide_dialog);
  _number_of_parts = new QSpinBox(_divide_dialog);
  _number_of_parts->setObjectName(QStringLiteral("NumberOfPartsSpinBox"));
  // The lower limit of 2 also keeps the divisor parts - 1 above zero when a point is added at the
  // end.
  _number_of_parts->setRange(2, 128);
  _number_of_parts->setValue(2);
  form->addRow(tr("Parts:"), _number_of_parts);
  _add_point_end = new QCheckBox(tr("Add point at end"), _divide_dialog);
  _add_point_end->setObjectName(QStringLiteral("AddPointEndCheckBox"));
  form->addRow(_add_point_end);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, _divide_dialog);
  connect(buttons, &QDialogButtonBox::accepted, _divide_dialog, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, _divide_dialog, &QDialog::reject);
  form->addRow(buttons);
  connect(_divide_dialog, &QDialog::accepted, this,
          &GradientEditNode::_on_DivideConfirmationDialog_confirmed);

  // Being made ready.
  _create_cursors();
  // The stops just made are placed on a track one pixel wide, the initial _track_width; the first
  // resize event replaces them with properly spaced ones.
  _interpolation->setCurrentIndex(_gradient->get_interpolation_mode());
  _color_space->setCurrentIndex(_gradient->get_interpolation_color_space());
  // activated fires only when the user picks an item, so the setCurrentIndex calls made elsewhere
  // to show a new gradient do not come back as edits.
  connect(_interpolation, &QComboBox::activated, this,
          &GradientEditNode::_on_InterpolationOptionButton_item_selected);
  connect(_color_space, &QComboBox::activated, this,
          &GradientEditNode::_on_color_space_option_button_item_selected);
  connect(_tools_menu, &QMenu::triggered, this,
          [this](QAction* a) { _on_tools_menu_id_pressed(a->data().toInt()); });
}

GradientEditNode::~GradientEditNode() = default;

// Runs the call later, on the scheduler's next frame if there is a scheduler, else when control
// returns to the event loop. With the timer, this is the context object, so the call is dropped if
// the editor is destroyed first.
void GradientEditNode::_defer(std::function<void()> call) {
  if (FrameScheduler* s = FrameScheduler::instance()) {
    s->call_next_frame(std::move(call), this);
  } else {
    QTimer::singleShot(0, this, std::move(call));
  }
}

// Marks one stop as the target of the slider and the colour picker. The highlight changes at once,
// the slider only in the deferred call.
void GradientEditNode::set_active_cursor(GradientCursor* cursor) {
  _active_cursor = cursor;
  // The stop may be deleted or lose its active state before the deferred call runs. When
  // _create_cursors adds five stops in a row, five calls are queued, but only the one for the last
  // stop passes the check.
  QPointer<GradientCursor> guard(cursor);
  _defer([this, guard] {
    if (guard && guard == _active_cursor)
      _offset_slider->set_value_no_signal_update_display(guard->get_cursor_offset());
  });
  for (GradientCursor* c : _cursors) c->set_active(c == cursor);
}

// Refills the same Gradient object instead of replacing it, so the texture and other holders of
// the pointer keep seeing the edits. With a track of 200, a stop at x = 50 is stored as offset
// 0.25.
void GradientEditNode::update_from_value() {
  _gradient->clear();
  for (GradientCursor* c : _cursors) _gradient->add_point(c->x_position() / _track_width, c->color());
  _emit_updated();
}

// The flag returns to true only after the signal, so slots called directly can still read the
// matching value from continuous_change(). A handler that reports a separate change sets it to
// false just before coming here.
void GradientEditNode::_emit_updated() {
  _strip->update();
  emit updated(_gradient, _continuous_change);
  _continuous_change = true;
}

// Makes the widget and selects it but leaves the gradient alone, because _create_cursors also
// calls this while reading from that gradient. Callers adding a new stop must follow up with
// update_from_value.
GradientCursor* GradientEditNode::add_cursor(double x, const Color& color) {
  auto* c = new GradientCursor(_strip);
  c->resize(GradientCursor::WIDTH, _strip->height());
  c->set_x_position(x);
  c->set_color(color);
  _cursors.append(c);
  _connect_cursor(c);
  // A child created after its parent has been shown stays hidden until it is shown explicitly.
  c->show();
  set_active_cursor(c);
  return c;
}

void GradientEditNode::_connect_cursor(GradientCursor* c) {
  connect(c, &GradientCursor::pressed, this, &GradientEditNode::_on_cursor_pressed);
  connect(c, &GradientCursor::released, this, &GradientEditNode::_on_cursor_released);
  connect(c, &GradientCursor::dragged, this, &GradientEditNode::_on_cursor_dragged);
  connect(c, &GradientCursor::double_clicked, this, &GradientEditNode::select_color);
  // The drop changes the stop it landed on, which need not be the active one.
  connect(c, &GradientCursor::color_dropped, this, [this](GradientCursor* cursor, const Color& color) {
    cursor->set_color(color);
    update_from_value();
  });
}

// Replaces all stops with new ones read from the gradient, so pointers to earlier stops must not
// be kept across this call. The last stop made ends up active.
void GradientEditNode::_create_cursors() {
  for (GradientCursor* c : _cursors) {
    c->hide();
    // deleteLater leaves the old stop alive until the event loop runs, so it is hidden and cut off
    // first; otherwise it could still report events for a stop that is no longer listed.
    disconnect(c, nullptr, this, nullptr);
    c->deleteLater();
  }
  _cursors.clear();
  _active_cursor = nullptr;
  for (int i = 0; i < _gradient->get_point_count(); ++i)
    add_cursor(_gradient->get_offset(i) * _track_width, _gradient->get_color(i));
}

// Sorts a copy, leaving _cursors in creation order. The sort is stable, so stops at the same
// position keep that order.
QList<GradientCursor*> GradientEditNode::get_sorted_cursors() const {
  QList<GradientCursor*> sorted = _cursors;
  std::stable_sort(sorted.begin(), sorted.end(),
                   [](GradientCursor* a, GradientCursor* b) { return a->x_position() < b->x_position(); });
  return sorted;
}

Color GradientEditNode::get_gradient_color(double x) const { return _gradient->sample(x / _track_width); }

// Takes over the texture's gradient by pointer, so later edits write into the object the caller
// handed in. A null texture leaves the editor as it was, and updated is not emitted.
void GradientEditNode::set_gradient_texture(std::shared_ptr<GradientTexture> texture) {
  if (!texture) return;
  _texture = std::move(texture);
  _gradient = _texture->gradient();
  _interpolation->setCurrentIndex(_gradient->get_interpolation_mode());
  _color_space->setCurrentIndex(_gradient->get_interpolation_color_space());
  _create_cursors();
  _strip->update();
}

// Shares the gradient but wraps it in a texture of its own, so the caller's texture object is not
// the one the editor draws.
void GradientEditNode::set_gradient_texture_1d(const std::shared_ptr<GradientTexture>& texture) {
  if (!texture) return;
  set_gradient_texture(std::make_shared<GradientTexture>(texture->gradient()));
}

// Gives one pixel per stop in offset order. Column i matches column i of
// get_gradient_offsets_texture, since both follow sorted_indices.
QImage GradientEditNode::get_gradient_texture_no_interpolation() const {
  const QList<int> order = _gradient->sorted_indices();
  // An image of width 0 would be null and have no scan line, so an empty gradient yields a single
  // transparent pixel.
  QImage img(std::max<int>(1, int(order.size())), 1, QImage::Format_RGBA8888);
  img.fill(Qt::transparent);
  uchar* row = img.scanLine(0);
  for (int i = 0; i < order.size(); ++i) {
    // Stops that share an offset all show the first of them in stored order (the sorted order is
    // stable, so that is the first in the run).
    int first = i;
    while (first > 0 && _gradient->get_offset(order[first - 1]) == _gradient->get_offset(order[i])) --first;
    // With stops at 0, 0.5, 0.5 and 1, columns 1 and 2 both get the colour of the first stop at
    // 0.5.
    const Color c = _gradient->get_color(order[first]);
    row[i * 4 + 0] = c.r8();
    row[i * 4 + 1] = c.g8();
    row[i * 4 + 2] = c.b8();
    row[i * 4 + 3] = c.a8();
  }
  return img;
}

// Stores each offset as a grey level from 0 to 255: 0.5 becomes 127.5, which lround takes to 128.
// Offsets outside 0 to 1 are clamped so that they cannot wrap around in the byte.
QImage GradientEditNode::get_gradient_offsets_texture() const {
  const QList<int> order = _gradient->sorted_indices();
  QImage img(std::max<int>(1, int(order.size())), 1, QImage::Format_Grayscale8);
  img.fill(0);
  uchar* row = img.scanLine(0);
  for (int i = 0; i < order.size(); ++i)
    row[i] = uchar(std::clamp(std::lround(_gradient->get_offset(order[i]) * 255.0), 0L, 255L));
  return img;
}

QJsonObject GradientEditNode::serialize_gradient(const Gradient& gradient) {
  return gradient.to_preset_record();
}

std::shared_ptr<Gradient> GradientEditNode::deserialize_gradient(const QJsonObject& record) {
  return Gradient::from_preset_record(record);
}

void GradientEditNode::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  _on_GradientEdit_resized();
}

void GradientEditNode::_on_GradientEdit_resized() {
  // A hidden editor may have no width yet; a track of at least one pixel keeps offsets finite.
  _track_width = std::max(1, width() - GradientCursor::WIDTH);
  // Positions are derived again from the stored offsets, so a stop at 0.5 moves from x = 100 to x
  // = 150 when the track grows from 200 to 300, and repeated resizing adds no rounding error.
  _create_cursors();
}

// Puts a stop on a whole pixel inside the strip. On a track of 200, a slider value of 0.333 asks
// for 66.6, lands on 66 and is stored as 0.33.
void GradientEditNode::_place_cursor(GradientCursor* cursor, double x) {
  // std::clamp needs its upper bound to be no less than the lower, which the maximum with 0
  // ensures on a strip narrower than a stop.
  const double max_x = std::max(0, _strip->width() - GradientCursor::WIDTH);
  cursor->set_x_position(std::clamp(floor_pixel(x), 0.0, max_x));
}

void GradientEditNode::_on_cursor_pressed(GradientCursor* cursor, Qt::MouseButton button,
                                          Qt::KeyboardModifiers) {
  if (button == Qt::LeftButton) {
    set_active_cursor(cursor);
    // The press itself emits nothing. The flag waits for the first drag step, which is reported as
    // a new change, and the steps after it as continuous.
    _continuous_change = false;
    cursor->set_sliding(true);
  } else if (button == Qt::RightButton) {
    _remove_cursor(cursor);
  }
}

void GradientEditNode::_remove_cursor(GradientCursor* cursor) {
  // Two stops are the least that removal leaves.
  if (_cursors.size() <= 2) return;
  const qsizetype index = _cursors.indexOf(cursor);
  if (index < 0) return;
  // The stop leaves the list before another is activated, so set_active_cursor and
  // update_from_value no longer see it. It is deleted later because this runs inside its own press
  // event.
  _cursors.removeAt(index);
  cursor->hide();
  disconnect(cursor, nullptr, this, nullptr);
  cursor->deleteLater();
  // The previous stop in creation order takes over: removing index 2 activates index 1, and
  // removing index 0 activates the stop that moves into its place.
  if (_active_cursor == cursor) set_active_cursor(_cursors[std::max<qsizetype>(index - 1, 0)]);
  _continuous_change = false;
  update_from_value();
}

void GradientEditNode::_on_cursor_released(GradientCursor* cursor, Qt::MouseButton button) {
  if (button == Qt::LeftButton) cursor->set_sliding(false);
}

void GradientEditNode::_on_cursor_dragged(GradientCursor* cursor, double strip_x,
                                          Qt::KeyboardModifiers modifiers) {
  // Moves count only between a left press on this stop and its release.
  if (!cursor->sliding()) return;
  double x = strip_x;
  // Control snaps to steps of 0.05. On a track of 200, x = 47 is offset 0.235, or 4.7 steps, which
  // rounds to 5 and gives x = 50.
  if (modifiers & Qt::ControlModifier) x = std::round(x / _track_width / 0.05) * 0.05 * _track_width;
  _place_cursor(cursor, x);
  update_from_value();
  _offset_slider->set_value(cursor->get_cursor_offset());
}

void GradientEditNode::_on_offset_value_slider_value_changed(double value) {
  if (!_active_cursor) return;
  _place_cursor(_active_cursor, value * _track_width);
  update_from_value();
}

// The stop becomes active first, because the picker's changes are applied to the active stop.
void GradientEditNode::select_color(GradientCursor* cursor, QPoint screen_position) {
  set_active_cursor(cursor);
  {
    // Loading the stop's colour would otherwise emit currentColorChanged and be handled as an
    // edit.
    const QSignalBlocker block(_color_picker);
    _color_picker->setCurrentColor(cursor->color().to_qcolor());
  }
  // The popup's width is used below to place it, so its size has to be settled first.
  _color_popup->adjustSize();
  // The popup opens beside the editor, on the side nearer the pointer. For an editor 200 wide at
  // screen x = 100, a point in the right half puts it at x = 300; one in the left half makes it
  // end where the editor begins.
  const QPoint local = mapFromGlobal(screen_position);
  const QRect global_rect(mapToGlobal(QPoint(0, 0)), size());
  const int x =
      local.x() > width() / 2 ? global_rect.right() + 1 : global_rect.left() - _color_popup->width();
  _color_popup->move(x, screen_position.y());
  _color_popup->show();
}

void GradientEditNode::_on_ColorPicker_color_changed(const QColor& color) {
  if (!_active_cursor) return;
  _active_cursor->set_color(Color::from_qcolor(color));
  update_from_value();
}

void GradientEditNode::_on_InterpolationOptionButton_item_selected(int index) {
  // The index is cast to the enum, so values outside the three items, such as -1 for no selection,
  // are turned away.
  if (index < 0 || index > 2) return;
  _gradient->set_interpolation_mode(Gradient::InterpolationMode(index));
  _strip->update();
  emit updated(_gradient, _continuous_change);
}

void GradientEditNode::_on_color_space_option_button_item_selected(int index) {
  if (index < 0 || index > 2) return;
  _gradient->set_interpolation_color_space(Gradient::ColorSpace(index));
  _strip->update();
  emit updated(_gradient, _continuous_change);
}

void GradientEditNode::_on_tools_menu_id_pressed(int id) {
  if (id == 0) {
    _gradient->reverse();
  } else if (id == 1) {
    // The order is taken once, before offsets change. Stops at 0, 0.2 and 1 become 0, 0.5 and 1,
    // each keeping its colour.
    const QList<int> order = _gradient->sorted_indices();
    const qsizetype n = order.size();
    if (n == 0) return;
    // A single stop has no span to spread over; it goes to the start.
    for (qsizetype i = 0; i < n; ++i)
      _gradient->set_offset(order[i], n > 1 ? double(i) / double(n - 1) : 0.0);
  } else if (id == 2) {
    _divide_dialog->adjustSize();
    const QRect r(mapToGlobal(QPoint(0, 0)), size());
    _divide_dialog->move(r.center() - QPoint(_divide_dialog->width() / 2, _divide_dialog->height() / 2));
    // open returns at once, so nothing has changed yet; the work is done in the confirmed handler
    // if the dialog is accepted.
    _divide_dialog->open();
    return;
  } else {
    return;
  }
  // These tools edit the gradient directly, so the stops must be rebuilt before the change is
  // announced.
  _create_cursors();
  _emit_updated();
}

// Replaces the stops with evenly spaced samples of the gradient. Four parts give offsets 0, 0.25,
// 0.5 and 0.75; five with a point at the end give 0, 0.25, 0.5, 0.75 and 1.
void GradientEditNode::_on_DivideConfirmationDialog_confirmed() {
  const bool add_end = _add_point_end->isChecked();
  const int parts = std::max(add_end ? 2 : 1, _number_of_parts->value());
  // Works on a copy, so the helper point added below never enters the edited gradient.
  Gradient source = *_gradient;
  QList<double> offsets;
  QList<Color> colors;
  if (add_end) {
    for (int k = 0; k < parts; ++k) offsets.append(double(k) / (parts - 1));
  } else {
    // The last band carries the end colour.
    source.add_point(double(parts - 1) / parts, source.sample(1.0));
    // For a linear black-to-white gradient in four parts, the helper point puts white at 0.75, so
    // the samples are 0, 1/3, 2/3 and 1 of the way to white.
    for (int k = 0; k < parts; ++k) offsets.append(double(k) / parts);
  }
  for (double o : offsets) colors.append(source.sample(o));
  _gradient->set_points(offsets, colors);
  _create_cursors();
  _emit_updated();
}

QToolButton* GradientEditNode::preset_button(int index) const {
  return index >= 0 && index < _preset_buttons.size() ? _preset_buttons[index] : nullptr;
}

// Runs each time the list is opened, so new files and the currently assigned colours show up.
// _presets and _preset_buttons are filled in the same order and must stay parallel, since a
// button's index selects its preset.
void GradientEditNode::_build_presets() {
  for (QToolButton* b : _preset_buttons) {
    b->hide();
    b->deleteLater();
  }
  _preset_buttons.clear();
  _presets.clear();
  auto two = [](const Color& a, const Color& b) {
    auto g = std::make_shared<Gradient>();
    g->set_points({0.0, 1.0}, {a, b});
    return g;
  };
  const Color left = assigned_color(Qt::LeftButton), right = assigned_color(Qt::RightButton);
  // Built-in presets carry an empty file name, which is what protects them from removal in
  // _on_preset_released.
  _presets.append({two(left, right), QString()});
  _presets.append({two(left, Color::transparent()), QString()});
  _presets.append({std::make_shared<Gradient>(), QString()});
  const QDir dir(presets_folder());
  if (dir.exists()) {
    const QFileInfoList files = dir.entryInfoList(QDir::Files | QDir::Hidden, QDir::Name);
    for (const QFileInfo& info : files) {
      if (info.size() > kMaxPresetFileSize) continue;
      QFile f(info.absoluteFilePath());
      if (!f.open(QIODevice::ReadOnly)) continue;
      // The listed size may be out of date by the time the file is read. Asking for one byte more
      // than the limit bounds the memory used and still reveals a file that is too long.
      const QByteArray data = f.read(kMaxPresetFileSize + 1);
      if (data.size() > kMaxPresetFileSize) continue;
      QJsonParseError error;
      const QJsonDocument doc = QJsonDocument::fromJson(data, &error);
      // A file that is not a JSON object is skipped, and the rest of the folder is still listed.
      if (error.error != QJsonParseError::NoError || !doc.isObject()) continue;
      _presets.append({deserialize_gradient(doc.object()), info.absoluteFilePath()});
    }
  }
  // The cast relies on the constructor having given the container a QVBoxLayout.
  auto* layout = static_cast<QVBoxLayout*>(_presets_container->layout());
  for (int i = 0; i < _presets.size(); ++i) {
    auto* b = new QToolButton(_presets_container);
    b->setObjectName(QStringLiteral("PresetButton"));
    const QSize icon_size(96, 32);
    b->setIcon(QPixmap::fromImage(
        GradientTexture::render(*_presets[i].gradient, icon_size.width(), icon_size.height())));
    b->setIconSize(icon_size);
    b->setToolTip(_presets[i].file_name.isEmpty() ? tr("Built-in preset")
                                                  : QFileInfo(_presets[i].file_name).fileName());
    // A button's clicked signal covers only the left button, so releases are caught in
    // eventFilter, where right and middle can delete a preset.
    b->installEventFilter(this);
    layout->addWidget(b);
    _preset_buttons.append(b);
  }
}

void GradientEditNode::_on_preset_list_button_pressed() {
  _build_presets();
  _presets_popup->adjustSize();
  _presets_popup->move(_preset_list_button->mapToGlobal(QPoint(0, _preset_list_button->height() + 4)));
  _presets_popup->show();
}

void GradientEditNode::_on_preset_released(int index, Qt::MouseButton button) {
  if (index < 0 || index >= _presets.size()) return;
  if (button == Qt::LeftButton) {
    // Copies the values into the edited gradient, so later edits do not alter the listed preset
    // and holders of the gradient pointer see the new stops.
    _gradient->copy_from(*_presets[index].gradient);
    _interpolation->setCurrentIndex(_gradient->get_interpolation_mode());
    _color_space->setCurrentIndex(_gradient->get_interpolation_color_space());
    _create_cursors();
    _emit_updated();
    _presets_popup->hide();
  } else if (button == Qt::RightButton || button == Qt::MiddleButton) {
    const QString file = _presets[index].file_name;
    if (file.isEmpty()) return;
    // Only files listed from the presets folder are ever removed.
    if (QFileInfo(file).absolutePath() != QFileInfo(presets_folder()).absoluteFilePath()) return;
    QFile::remove(file);
    _presets.removeAt(index);
    // Removed at the same index as the preset to keep the two lists parallel. The button is still
    // handling its release event, hence the delayed deletion.
    QToolButton* b = _preset_buttons.takeAt(index);
    b->hide();
    b->deleteLater();
  }
}

bool GradientEditNode::_on_save_to_presets_button_pressed() {
  const QString folder = presets_folder();
  // mkpath also succeeds when the folder already exists.
  if (!QDir().mkpath(folder)) {
    const QString message = tr("Could not create the folder %1.").arg(folder);
    qWarning().noquote() << message;
    emit save_failed(message);
    return false;
  }
  const QString file = QDir(folder).filePath(QString::number(QDateTime::currentSecsSinceEpoch()));
  QSaveFile out(file);
  const QByteArray data = QJsonDocument(serialize_gradient(*_gradient)).toJson(QJsonDocument::Compact);
  // QSaveFile writes to a temporary file and puts it in place only on commit, so a failed write
  // leaves no partial preset in the list. The checks stop at the first failure, and errorString
  // then describes it.
  if (!out.open(QIODevice::WriteOnly) || out.write(data) != data.size() || !out.commit()) {
    const QString message = tr("Could not save the gradient preset %1: %2").arg(file, out.errorString());
    qWarning().noquote() << message;
    emit save_failed(message);
    return false;
  }
  return true;
}

bool GradientEditNode::eventFilter(QObject* watched, QEvent* event) {
  if (watched == _strip) {
    if (event->type() == QEvent::Paint) {
      // Painting on the strip from here is allowed because its paint event is being delivered. The
      // checkerboard goes down first so that it shows through transparent parts of the gradient.
      QPainter p(_strip);
      const int cell = 8;
      for (int y = 0; y < _strip->height(); y += cell)
        for (int x = 0; x < _strip->width(); x += cell)
          p.fillRect(x, y, cell, cell,
                     ((x / cell + y / cell) % 2) ? QColor(204, 204, 204) : QColor(255, 255, 255));
      p.drawImage(QRect(QPoint(0, 0), _strip->size()), _texture->get_image());
      // Returning true ends the event here, so the strip's own handler does not run.
      return true;
    }
    if (event->type() == QEvent::MouseButtonPress) {
      auto* me = static_cast<QMouseEvent*>(event);
      if (me->button() == Qt::LeftButton) {
        // The clamp keeps the new offset within 0 to 1, even for a press on the last pixels of the
        // strip, beyond the track.
        const double x = std::clamp(me->position().x(), 0.0, double(_track_width));
        // The new stop takes the colour the gradient already has at that place, sampled before the
        // stop is added.
        add_cursor(x, get_gradient_color(x));
        _continuous_change = false;
        update_from_value();
        return true;
      }
    }
  } else if (event->type() == QEvent::MouseButtonRelease) {
    // For a watched object that is not a tool button the cast gives null, which is not in the
    // list, so the index is -1 and the event passes on. Looking the index up on each release keeps
    // it right after earlier removals.
    const qsizetype index = _preset_buttons.indexOf(qobject_cast<QToolButton*>(watched));
    if (index >= 0) {
      _on_preset_released(int(index), static_cast<QMouseEvent*>(event)->button());
      return true;
    }
  }
  return QWidget::eventFilter(watched, event);
}
