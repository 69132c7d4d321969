/*
 * Turns drags and field edits into changes of one rectangle held by the canvas's CropRect; the
 * tool keeps no copy of it. A change writes r->rect and emits updated, which setup has connected
 * to _refresh_fields, so the fields follow whichever way the change came. _refresh_fields raises
 * _refreshing while it writes and the handlers return early on it, which breaks the loop between
 * field and rectangle. setup also counts this tool in the CropRect, and leave_panel or the
 * destructor takes that count back once.
 */
#include "Tools/Crop.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>
#include <cmath>

#include "Classes/Project.h"
#include "UI/Canvas/Canvas.h"
#include "UI/Canvas/CropRect.h"

namespace {

QSpinBox* spin(QWidget* parent, const char* name) {
  auto* box = new QSpinBox(parent);
  box->setObjectName(QLatin1String(name));
  // Wide enough for any early value; _refresh_fields later narrows each range to the project's
  // size.
  box->setRange(-2 * Crop::MAX_SIDE, 2 * Crop::MAX_SIDE);
  return box;
}

// Forces a side into 1 to MAX_SIDE, so an edge moved past its opposite gives 1 instead of a zero
// or negative length.
int side(int v) { return std::clamp(v, 1, Crop::MAX_SIDE); }

struct SpinRow {
  QSpinBox** box;
  const char* name;
  QString label;
};

// The named container with a margin-less form of labelled spin boxes, made in the order given.
QFormLayout* spin_form(QWidget* container, const char* name, std::initializer_list<SpinRow> rows) {
  container->setObjectName(QLatin1String(name));
  auto* form = new QFormLayout(container);
  form->setContentsMargins(0, 0, 0, 0);
  // Writing through row.box sets the tool's own members, so the forms must be built before the
  // constructor connects those boxes.
  for (const SpinRow& row : rows) *row.box = spin(container, row.name);
  for (const SpinRow& row : rows) form->addRow(row.label, *row.box);
  return form;
}

}  // namespace

Crop::Crop(QWidget* parent) : BaseTool(parent) {
  _mode_box = new QComboBox(this);
  _mode_box->setObjectName(QStringLiteral("CropMode"));
  _mode_box->addItems({tr("Margins"), tr("Position + Size")});
  _lock_box = new QCheckBox(tr("Lock size"), this);
  _lock_box->setObjectName(QStringLiteral("LockedSize"));

  _margins = new QWidget(this);
  spin_form(_margins, "MarginsContainer",
            {{&_top, "Top", tr("Top:")},
             {&_bottom, "Bottom", tr("Bottom:")},
             {&_left, "Left", tr("Left:")},
             {&_right, "Right", tr("Right:")}});
  _dimensions = new QLabel(this);
  _dimensions->setObjectName(QStringLiteral("DimensionsLabel"));

  _position_size = new QWidget(this);
  QFormLayout* pf = spin_form(_position_size, "PositionSizeContainer",
                              {{&_pos_x, "PositionX", tr("Position X:")},
                               {&_pos_y, "PositionY", tr("Position Y:")},
                               {&_width, "Width", tr("Width:")},
                               {&_height, "Height", tr("Height:")}});
  _ratio_box = new QCheckBox(tr("Lock aspect ratio"), _position_size);
  _ratio_box->setObjectName(QStringLiteral("RatioLock"));
  pf->addRow(_ratio_box);
  _ratio_fields = new QWidget(_position_size);
  _ratio_fields->setObjectName(QStringLiteral("RatioContainer"));
  auto* rl = new QHBoxLayout(_ratio_fields);
  rl->setContentsMargins(0, 0, 0, 0);
  _ratio_x = new QDoubleSpinBox(_ratio_fields);
  _ratio_x->setObjectName(QStringLiteral("RatioX"));
  _ratio_y = new QDoubleSpinBox(_ratio_fields);
  _ratio_y->setObjectName(QStringLiteral("RatioY"));
  for (QDoubleSpinBox* box : {_ratio_x, _ratio_y}) {
    // The minimum of 1 matters because set_ratio_x and set_ratio_y divide by the other part of the
    // ratio.
    box->setRange(1, MAX_SIDE);
    box->setDecimals(0);
  }
  rl->addWidget(_ratio_x);
  rl->addWidget(new QLabel(QStringLiteral(":"), _ratio_fields));
  rl->addWidget(_ratio_y);
  pf->addRow(_ratio_fields);
  _ratio_fields->setVisible(false);

  _apply = new QPushButton(tr("Apply"), this);
  _apply->setObjectName(QStringLiteral("Apply"));

  column()->addWidget(_mode_box);
  column()->addWidget(_lock_box);
  column()->addWidget(_margins);
  column()->addWidget(_dimensions);
  column()->addWidget(_position_size);
  column()->addWidget(_apply);
  column()->addStretch();

  // activated fires only on a user's choice, whereas toggled and valueChanged also fire when code
  // sets a value. The handlers behind those two therefore depend on the _refreshing check.
  connect(_mode_box, &QComboBox::activated, this, &Crop::set_mode);
  connect(_lock_box, &QCheckBox::toggled, this, &Crop::set_locked_size);
  connect(_top, &QSpinBox::valueChanged, this, &Crop::set_top);
  connect(_bottom, &QSpinBox::valueChanged, this, &Crop::set_bottom);
  connect(_left, &QSpinBox::valueChanged, this, &Crop::set_left);
  connect(_right, &QSpinBox::valueChanged, this, &Crop::set_right);
  for (QSpinBox* box : {_pos_x, _pos_y})
    connect(box, &QSpinBox::valueChanged, this,
            [this] { set_position(QPoint(_pos_x->value(), _pos_y->value())); });
  for (QSpinBox* box : {_width, _height})
    connect(box, &QSpinBox::valueChanged, this,
            [this] { set_size(QSize(_width->value(), _height->value())); });
  connect(_ratio_x, &QDoubleSpinBox::valueChanged, this, &Crop::set_ratio_x);
  connect(_ratio_y, &QDoubleSpinBox::valueChanged, this, &Crop::set_ratio_y);
  connect(_ratio_box, &QCheckBox::toggled, this, &Crop::set_ratio_lock);
  connect(_apply, &QPushButton::clicked, this, &Crop::apply);
}

Crop::~Crop() {
  // Uses the remembered CropRect, not the canvas's present one, so the count is taken from the
  // object that received it. _connected is a QPointer and reads null if that object was destroyed
  // first.
  if (_counted && _connected) _connected->set_tool_count(_connected->tool_count() - 1);
}

// Null while there is no canvas, so callers check the result before use.
CropRect* Crop::crop_rect() const {
  Canvas* canvas = Tools::instance().canvas();
  return canvas ? canvas->crop_rect : nullptr;
}

void Crop::setup() {
  BaseTool::setup();
  // _counted keeps a repeated setup from counting this tool twice or connecting updated a second
  // time.
  if (CropRect* r = crop_rect(); r && !_counted) {
    _counted = true;
    _connected = r;
    r->set_tool_count(r->tool_count() + 1);
    _updated = connect(r, &CropRect::updated, this, &Crop::_refresh_fields);
  }
  _refresh_fields();
}

void Crop::leave_panel() {
  BaseTool::leave_panel();
  if (_counted && _connected) _connected->set_tool_count(_connected->tool_count() - 1);
  // Cleared so that the destructor does not lower the count again, and so that a later setup can
  // count anew.
  _counted = false;
  disconnect(_updated);
}

QRect Crop::drag_rect(QPoint start, QPoint pointer, bool ratio_lock, QPointF ratio) {
  int w = std::abs(pointer.x() - start.x());
  int h = std::abs(pointer.y() - start.y());
  if (ratio_lock) {
    // The drag's Manhattan distance shared between the sides in the ratio.
    const double rx = std::max(1.0, ratio.x()), ry = std::max(1.0, ratio.y());
    const double distance = w + h;
    // A drag of 10 by 20 at ratio 2:1 has distance 30 and becomes 20 by 10.
    w = int(std::lround(distance * rx / (rx + ry)));
    h = int(std::lround(distance * ry / (rx + ry)));
  }
  w = side(w);
  h = side(h);
  // Each side grows from the start toward the pointer; without a ratio an axis the drag did not
  // leave keeps the start pixel.
  const auto origin = [ratio_lock](int s, int p, int length) {
    // Going backwards the start pixel is left out: start 10 and pointer 4 give length 6 and origin
    // 4, covering 4 to 9. Going forwards, start 10 and pointer 14 cover 10 to 13.
    return p < s || (ratio_lock && p == s) ? s - length : s;
  };
  return QRect(origin(start.x(), pointer.x(), w), origin(start.y(), pointer.y(), h), w, h);
}

void Crop::draw_start(QPoint pos, const ToolInput& input) {
  BaseTool::draw_start(pos, input);
  CropRect* r = crop_rect();
  if (!r) return;
  // The grab point relative to the corner. With a locked size, draw_move subtracts it so the
  // rectangle does not jump to the pointer: a press at (12, 9) on a corner at (10, 5) keeps (2, 4)
  // throughout the drag.
  _offset = pos - r->rect.topLeft();
  _start_pos = pos;
}

void Crop::draw_move(QPoint pos, const ToolInput& input) {
  BaseTool::draw_move(pos, input);
  CropRect* r = crop_rect();
  if (!r) return;
  // A locked size only moves the rectangle; otherwise each move rebuilds it from the press
  // position, not from the previous move. The ratio counts only in POSITION_SIZE mode, even if
  // _ratio_lock is still on.
  if (r->locked_size)
    r->rect.moveTopLeft(pos - _offset);
  else
    r->rect = drag_rect(_start_pos, pos, r->mode == CropRect::POSITION_SIZE && _ratio_lock, _ratio);
  emit r->updated();
}

void Crop::_changed() {
  if (CropRect* r = crop_rect()) emit r->updated();
}

void Crop::set_top(int value) {
  CropRect* r = crop_rect();
  if (_refreshing || !r) return;
  // The bottom edge stays put: y 10 and height 20 with a new top of 15 give height 15, still
  // ending at 30. A top of 35 would give -5, so the height becomes 1 and the bottom moves along.
  const int height = side(r->rect.height() - (value - r->rect.y()));
  r->rect = QRect(r->rect.x(), value, r->rect.width(), height);
  _changed();
}

void Crop::set_left(int value) {
  CropRect* r = crop_rect();
  if (_refreshing || !r) return;
  const int width = side(r->rect.width() - (value - r->rect.x()));
  r->rect = QRect(value, r->rect.y(), width, r->rect.height());
  _changed();
}

void Crop::set_bottom(int value) {
  CropRect* r = crop_rect();
  if (_refreshing || !r) return;
  // value is the edge just past the last row. The top stays unless it must give way: with y 10, a
  // bottom of 8 pulls the top to 7 for a height of 1. The outer max keeps the height within
  // MAX_SIDE.
  const int top = std::max(std::min(value - 1, r->rect.y()), value - MAX_SIDE);
  r->rect = QRect(r->rect.x(), top, r->rect.width(), value - top);
  _changed();
}

void Crop::set_right(int value) {
  CropRect* r = crop_rect();
  if (_refreshing || !r) return;
  const int left = std::max(std::min(value - 1, r->rect.x()), value - MAX_SIDE);
  r->rect = QRect(left, r->rect.y(), value - left, r->rect.height());
  _changed();
}

void Crop::set_position(QPoint value) {
  CropRect* r = crop_rect();
  if (_refreshing || !r) return;
  r->rect.moveTopLeft(value);
  _changed();
}

void Crop::set_size(QSize value) {
  CropRect* r = crop_rect();
  if (_refreshing || !r) return;
  r->rect.setSize(QSize(side(value.width()), side(value.height())));
  _changed();
}

void Crop::set_ratio_x(double value) {
  CropRect* r = crop_rect();
  if (_refreshing || !r) return;
  value = std::max(1.0, value);
  // The height stays and the width follows: height 50, ratio y 1 and a new x of 2 give width 100.
  r->rect.setWidth(side(int(std::lround(std::max(1.0, r->rect.height() / _ratio.y() * value)))));
  _ratio.setX(value);
  _changed();
}

void Crop::set_ratio_y(double value) {
  CropRect* r = crop_rect();
  if (_refreshing || !r) return;
  value = std::max(1.0, value);
  r->rect.setHeight(side(int(std::lround(std::max(1.0, r->rect.width() / _ratio.x() * value)))));
  _ratio.setY(value);
  _changed();
}

// Takes the current size as the ratio, unreduced, so a 64 by 32 rectangle gives 64:32 and keeps
// its shape. The rectangle does not change, hence the direct refresh instead of updated.
void Crop::set_ratio_lock(bool on) {
  if (_refreshing) return;
  if (CropRect* r = crop_rect())
    _ratio = QPointF(std::max(1, r->rect.width()), std::max(1, r->rect.height()));
  _ratio_lock = on;
  _ratio_fields->setVisible(on);
  _refresh_fields();
}

void Crop::set_mode(int mode) {
  CropRect* r = crop_rect();
  if (_refreshing || !r) return;
  r->mode = mode == CropRect::POSITION_SIZE ? CropRect::POSITION_SIZE : CropRect::MARGINS;
  _changed();
}

void Crop::set_locked_size(bool on) {
  CropRect* r = crop_rect();
  if (_refreshing || !r) return;
  r->locked_size = on;
  _lock_box->setIcon(
      QIcon::fromTheme(on ? QStringLiteral("object-locked") : QStringLiteral("object-unlocked")));
  _changed();
}

void Crop::apply() {
  if (CropRect* r = crop_rect()) r->apply();
}

void Crop::_refresh_fields() {
  CropRect* r = crop_rect();
  if (!r) return;
  // Must be raised before the ranges are set, since setRange can itself change a value and emit
  // valueChanged.
  _refreshing = true;
  const Project* p = Tools::instance().project();
  const int w = p ? p->size().width() : 1, h = p ? p->size().height() : 1;
  _mode_box->setCurrentIndex(r->mode);
  _lock_box->setChecked(r->locked_size);
  const bool margins = r->mode == CropRect::MARGINS;
  _margins->setVisible(margins);
  _dimensions->setVisible(margins);
  _position_size->setVisible(!margins);
  // Ranges come before values because setValue clamps to the range in force. For a project 32
  // high, Top runs from -31 to 63 and Bottom from -32 to 64.
  _top->setRange(-h + 1, 2 * h - 1);
  _bottom->setRange(-h, 2 * h);
  _left->setRange(-w + 1, 2 * w - 1);
  _right->setRange(-w, 2 * w);
  _pos_x->setRange(-w + 1, 2 * w - 1);
  _pos_y->setRange(-h + 1, 2 * h - 1);
  _width->setRange(1, std::min(MAX_SIDE, 2 * w));
  _height->setRange(1, std::min(MAX_SIDE, 2 * h));
  _top->setValue(r->rect.y());
  // y + height matches what set_bottom expects; QRect::bottom() would be one less.
  _bottom->setValue(r->rect.y() + r->rect.height());
  _left->setValue(r->rect.x());
  _right->setValue(r->rect.x() + r->rect.width());
  _pos_x->setValue(r->rect.x());
  _pos_y->setValue(r->rect.y());
  _width->setValue(r->rect.width());
  _height->setValue(r->rect.height());
  _ratio_x->setValue(_ratio.x());
  _ratio_y->setValue(_ratio.y());
  _ratio_box->setChecked(_ratio_lock);
  _dimensions->setText(QString::number(r->rect.width()) + QStringLiteral(" x ") +
                       QString::number(r->rect.height()));
  _refreshing = false;
}
