/*
 * Draws a tool's button and reports left and right clicks on it through tool_pressed. The strips
 * and the icon label are child widgets laid out by hand in _place, which runs again whenever the
 * size, the side or the highlight mode changes. The ground is painted by the button itself,
 * beneath them.
 */
#include "UI/ToolsPanel/ToolButton.h"

#include <QLabel>
#include <QMouseEvent>
#include <QPainter>

#include "Services/Global.h"

namespace {

// A highlight strip in one colour.
class Strip : public QWidget {
 public:
  Strip(const Color& color, QWidget* parent) : QWidget(parent), _color(color.to_qcolor()) {}

 protected:
  void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(rect(), _color); }

 private:
  QColor _color;
};

}  // namespace

ToolButton::~ToolButton() { emit going(this); }

ToolButton::ToolButton(const QString& name, const QIcon& icon, QWidget* parent)
    : QAbstractButton(parent), _icon(icon) {
  // The object name doubles as the tool's identity: tool_pressed sends it, so renaming the widget
  // changes what listeners receive.
  setObjectName(name);
  const Global& g = Global::instance();
  background_left = new Strip(g.left_tool_color, this);
  background_left->setObjectName(QStringLiteral("BackgroundLeft"));
  background_right = new Strip(g.right_tool_color, this);
  background_right->setObjectName(QStringLiteral("BackgroundRight"));
  for (QWidget* strip : {background_left, background_right}) {
    // Lets the mouse through to the button, which would otherwise miss clicks that land on a
    // strip.
    strip->setAttribute(Qt::WA_TransparentForMouseEvents);
    strip->hide();
  }
  tool_icon = new QLabel(this);
  tool_icon->setObjectName(QStringLiteral("ToolIcon"));
  tool_icon->setAttribute(Qt::WA_TransparentForMouseEvents);
  tool_icon->setAlignment(Qt::AlignCenter);
  setMinimumSize(_side, _side);
  _place();
}

void ToolButton::set_side(int side) {
  _side = side;
  setMinimumSize(side, side);
  resize(side, side);
  // Needed besides resizeEvent, because a resize to the same size sends no event.
  _place();
  updateGeometry();
}

QSize ToolButton::sizeHint() const { return QSize(_side, _side); }

void ToolButton::set_highlights(bool left, bool right, bool single_tool_mode) {
  _single = single_tool_mode;
  background_left->setVisible(left);
  background_right->setVisible(!single_tool_mode && right);
  // The left strip's width depends on the mode just stored.
  _place();
}

void ToolButton::_place() {
  const int w = width(), h = height();
  // At the default 24 by 24 the strip is 3 high, the label gets 24 by 21 and the icon is asked for
  // at 17. The lower bounds keep tiny buttons visible: at height 10 they give 2 and 8.
  const int strip = std::max(2, h / 8);
  // Right anchor 1.0 in single-tool mode, 0.5 otherwise.
  background_left->setGeometry(0, h - strip, _single ? w : w / 2, strip);
  // Takes the rest of the width, so an odd size leaves no gap: 25 splits into 12 and 13.
  background_right->setGeometry(w / 2, h - strip, w - w / 2, strip);
  tool_icon->setGeometry(0, 0, w, h - strip);
  // The icon is drawn in the interface's icon colour over a transparent ground.
  const int icon_side = std::max(8, h - strip - 4);
  QPixmap pixmap = _icon.pixmap(icon_side, icon_side);
  if (!pixmap.isNull()) {
    QPainter painter(&pixmap);
    // SourceIn keeps the icon's alpha and replaces its colours.
    painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
    painter.fillRect(pixmap.rect(), Global::instance().modulate_icon_color.to_qcolor());
  }
  tool_icon->setPixmap(pixmap);
}

void ToolButton::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  const QColor ground = palette().color(underMouse() ? QPalette::Midlight : QPalette::Button);
  painter.fillRect(rect(), ground);
}

void ToolButton::resizeEvent(QResizeEvent* event) {
  QAbstractButton::resizeEvent(event);
  _place();
}

void ToolButton::mousePressEvent(QMouseEvent* event) {
  // Both buttons press: the right one picks the right slot.
  if (event->button() == Qt::LeftButton || event->button() == Qt::RightButton) {
    // Set by hand, as QAbstractButton ignores the right button. Since the base class does not see
    // this press, it emits no clicked() for it; listeners need tool_pressed.
    setDown(true);
    event->accept();
    return;
  }
  QAbstractButton::mousePressEvent(event);
}

void ToolButton::mouseReleaseEvent(QMouseEvent* event) {
  // Comes before the test, so a release outside the button also lifts it, but picks no tool.
  setDown(false);
  if ((event->button() == Qt::LeftButton || event->button() == Qt::RightButton) &&
      rect().contains(event->position().toPoint())) {
    emit tool_pressed(objectName(), event->button());
    event->accept();
    return;
  }
  QAbstractButton::mouseReleaseEvent(event);
}
