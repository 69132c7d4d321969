/*
 * Draws a reload icon in a fixed 16 by 16 box and uses the enabled state as the switch for whether
 * it can be seen.
 */
#include "Preferences/RestoreDefaultButton.h"

#include <QPainter>

#include "UI/Nodes/IconTintGroup.h"

RestoreDefaultButton::RestoreDefaultButton(QWidget* parent) : QAbstractButton(parent) {
  setObjectName(QStringLiteral("RestoreDefaultButton"));
  setFocusPolicy(Qt::NoFocus);
  setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
  _icon = QPixmap(QStringLiteral(":/assets/graphics/misc/icon_reload.png"));
  // Disabled rather than hidden, so the button keeps its place in a layout while nothing is drawn.
  setEnabled(false);
  setCursor(Qt::ArrowCursor);
  IconTintGroup::add(this);
}

void RestoreDefaultButton::set_icon_color(const QColor& color) {
  _icon_color = color;
  update();
}

QSize RestoreDefaultButton::sizeHint() const { return QSize(16, 16); }

void RestoreDefaultButton::paintEvent(QPaintEvent*) {
  // Disabled, the button is invisible: nothing to restore.
  if (!isEnabled() || _icon.isNull()) return;
  QPainter p(this);
  // Centres the icon: a width of 20 puts it at x = 2.
  const QRect target((width() - 16) / 2, (height() - 16) / 2, 16, 16);
  p.drawPixmap(target, IconTintGroup::tinted(_icon, _icon_color));
}
