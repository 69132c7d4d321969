/*
 * Builds a header button with an arrow and a label above a vertical layout of content, and keeps
 * button state, arrow angle and child visibility in step. A click or set_visible_content reaches
 * set_visible_children through the button's toggled signal, while a direct call to
 * set_visible_children corrects the button instead. The first show event runs _ready, which puts
 * event filters on the content. Live containers share one arrow texture through a static list, so
 * replacing it updates them in place.
 */
#include "UI/Nodes/CollapsibleContainer.h"

#include <QEvent>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include "UI/Nodes/IconImage.h"
#include "UI/Nodes/IconTintGroup.h"

namespace {

constexpr double kCollapsedAngle = -90.0;
constexpr int kTurnMs = 50;

// A function-local static is made on first use. QPixmap needs a GUI application, which need not
// exist yet during static initialisation.
QPixmap& arrow_texture() {
  static QPixmap texture;
  return texture;
}

QList<QPointer<CollapsibleContainer>>& all_containers() {
  static QList<QPointer<CollapsibleContainer>> list;
  return list;
}

}  // namespace

CollapsibleContainer::CollapsibleContainer(QWidget* parent) : CollapsibleContainer(QString(), parent) {}

CollapsibleContainer::CollapsibleContainer(const QString& text, QWidget* parent)
    : QWidget(parent), _text(text) {
  // QPointer turns null when its container dies, so dead entries are dropped whenever a new
  // container registers.
  all_containers().removeIf([](const QPointer<CollapsibleContainer>& p) { return p.isNull(); });
  all_containers().append(this);
  _layout = new QVBoxLayout(this);
  _layout->setContentsMargins(0, 0, 0, 0);
  _layout->setSpacing(4);

  _button = new QPushButton(this);
  _button->setObjectName(QStringLiteral("CollapsibleHeader"));
  _button->setCheckable(true);
  _button->setCursor(Qt::PointingHandCursor);
  _button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  _layout->addWidget(_button);

  _arrow = new IconImage(_button);
  _arrow->setObjectName(QStringLiteral("Arrow"));
  _arrow->setProperty("node_groups", QStringList{QString::fromLatin1(IconTintGroup::GROUP_NAME)});
  _arrow->set_pivot_offset(QPointF(6, 6));
  _arrow->set_rotation_degrees(kCollapsedAngle);
  IconTintGroup::add(_arrow);

  _label = new QLabel(_text, _button);
  _label->setObjectName(QStringLiteral("Label"));
  _label->setAttribute(Qt::WA_TransparentForMouseEvents);

  // Resizes of the header place the arrow and the label again.
  _button->installEventFilter(this);

  _arrow_tween = new QVariantAnimation(this);
  _arrow_tween->setDuration(kTurnMs);
  connect(_arrow_tween, &QVariantAnimation::valueChanged, this,
          [this](const QVariant& v) { _arrow->set_rotation_degrees(v.toDouble()); });
  // toggled fires for clicks, and for setChecked when the state really changes, so both routes end
  // in set_visible_children.
  connect(_button, &QPushButton::toggled, this, [this](bool pressed) {
    _visible_content = pressed;
    set_visible_children(pressed);
  });
  _read_theme();
  _label->adjustSize();
  _button->setMinimumSize(_label->sizeHint() + QSize(14, 0));
  _place_header_children();
}

void CollapsibleContainer::set_arrow_texture(const QPixmap& texture) {
  arrow_texture() = texture;
  for (const auto& c : all_containers()) {
    if (c) c->_read_theme();
  }
}

void CollapsibleContainer::_read_theme() {
  _arrow->set_texture(arrow_texture());
  _place_header_children();
}

void CollapsibleContainer::_place_header_children() {
  const int h = _button->height();
  _arrow->move(0, (h - _arrow->height()) / 2);
  _label->adjustSize();
  // The label starts at x 14, and the same 14 is added to the button's minimum width. A 16 px
  // label in a 30 px header gets y (30 - 16) / 2 = 7.
  _label->move(14, (h - _label->height()) / 2);
}

void CollapsibleContainer::set_text(const QString& text) {
  _text = text;
  _label->setText(text);
  _label->adjustSize();
  _button->setMinimumSize(_label->sizeHint() + QSize(14, 0));
  _place_header_children();
}

void CollapsibleContainer::set_visible_content(bool visible) {
  _visible_content = visible;
  _button->setChecked(visible);
}

void CollapsibleContainer::set_flat(bool flat) {
  _flat = flat;
  _button->setFlat(flat);
}

QList<QWidget*> CollapsibleContainer::content() const {
  QList<QWidget*> out;
  for (QObject* o : children()) {
    // The cast drops the layout and the animation, which are children but not widgets. The arrow
    // and label are children of the button, so they do not appear here.
    auto* w = qobject_cast<QWidget*>(o);
    if (w && w != _button && !w->isWindow()) out.append(w);
  }
  return out;
}

void CollapsibleContainer::add_content(QWidget* child) {
  if (!child) return;
  // The layout reparents the widget to this container, which then owns it and finds it through
  // content().
  _layout->addWidget(child);
}

void CollapsibleContainer::set_visible_children(bool pressed) {
  _expanded = pressed;
  // The header mirrors the state, so that the next click toggles from what is shown.
  if (_button->isChecked() != pressed) {
    // Without the blocker, toggled would call this method again from inside itself.
    const QSignalBlocker block(_button);
    _button->setChecked(pressed);
    _visible_content = pressed;
  }
  _arrow_tween->stop();
  // Starting at the current angle lets a toggle interrupt a turn without a jump: stopped at -45,
  // expanding runs from -45 to 0.
  _arrow_tween->setStartValue(_arrow->rotation_degrees());
  _arrow_tween->setEndValue(pressed ? 0.0 : kCollapsedAngle);
  _arrow_tween->start();
  for (QWidget* child : content()) {
    _watch(child);
    child->setVisible(pressed);
  }
}

void CollapsibleContainer::_watch(QWidget* child) {
  // A destroyed child leaves a null entry, so a new widget at the same address is not mistaken for
  // one already watched.
  if (_watched.contains(child)) return;
  _watched.append(child);
  child->installEventFilter(this);
}

void CollapsibleContainer::_ready() {
  _is_ready = true;
  if (objectName().isEmpty()) setObjectName(QStringLiteral("CollapsibleContainer"));
  _button->setMinimumSize(_label->sizeHint() + QSize(14, 0));
  if (_visible_content) set_visible_children(true);
  for (QWidget* child : content()) _watch(child);
}

void CollapsibleContainer::showEvent(QShowEvent* event) {
  if (!_is_ready) _ready();
  QWidget::showEvent(event);
}

void CollapsibleContainer::changeEvent(QEvent* event) {
  if (event->type() == QEvent::StyleChange || event->type() == QEvent::PaletteChange) _read_theme();
  QWidget::changeEvent(event);
}

bool CollapsibleContainer::eventFilter(QObject* watched, QEvent* event) {
  if (watched == _button) {
    if (event->type() == QEvent::Resize) _place_header_children();
    return QWidget::eventFilter(watched, event);
  }
  // ShowToParent arrives when a child is shown explicitly, so content that shows itself while the
  // section is collapsed is hidden again.
  if (event->type() == QEvent::ShowToParent && !_expanded) {
    auto* w = qobject_cast<QWidget*>(watched);
    if (w && w->parentWidget() == this && w != _button) w->hide();
  }
  return QWidget::eventFilter(watched, event);
}
