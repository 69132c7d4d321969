/*
 * Shows a short message as a child label that rises, fades and then deletes itself. The static
 * helpers work out a position, place the label and show it; the first show event starts the
 * animation from wherever the label then is. connect_to_global ties this to the notification
 * signal of Global.
 */
#include "UI/NotificationLabel.h"

#include <QGraphicsOpacityEffect>
#include <QParallelAnimationGroup>
#include <QPropertyAnimation>

#include "Services/Global.h"
#include "Services/MainWindowBase.h"
#include "UI/Canvas/ViewportContainer.h"

NotificationLabel::NotificationLabel(const QString& text, QWidget* parent) : QLabel(text, parent) {
  setObjectName(QStringLiteral("NotificationLabel"));
  // The label lies over other widgets, so clicks must pass through it to whatever is below.
  setAttribute(Qt::WA_TransparentForMouseEvents);
  setStyleSheet(
      QStringLiteral("QLabel#NotificationLabel { color: white; background-color: rgba(20, 20, 24, 190);"
                     " border-radius: 4px; padding: 3px 8px; }"));
  _opacity = new QGraphicsOpacityEffect(this);
  _opacity->setOpacity(1.0);
  setGraphicsEffect(_opacity);
  adjustSize();
}

double NotificationLabel::opacity() const { return _opacity->opacity(); }

void NotificationLabel::showEvent(QShowEvent* event) {
  QLabel::showEvent(event);
  // Starting here rather than in the constructor lets the caller move the label first, since
  // _start reads pos(). Showing it again does not restart the animation.
  if (!_animation) _start();
}

void NotificationLabel::_start() {
  _animation = new QParallelAnimationGroup(this);
  auto* rise = new QPropertyAnimation(this, "pos", _animation);
  rise->setDuration(DURATION_MS);
  rise->setStartValue(pos());
  rise->setEndValue(pos() - QPoint(0, RISE_PX));
  auto* fade = new QPropertyAnimation(_opacity, "opacity", _animation);
  fade->setDuration(DURATION_MS);
  fade->setStartValue(_opacity->opacity());
  fade->setEndValue(0.0);
  _animation->addAnimation(rise);
  _animation->addAnimation(fade);
  // Deletion is deferred because the group that emits this signal is itself a child of the label.
  connect(_animation, &QAbstractAnimation::finished, this, &QObject::deleteLater);
  _animation->start();
}

// The label lives for about a second, so a caller that keeps the returned pointer should hold it
// in a QPointer.
NotificationLabel* NotificationLabel::show_at(QWidget* window, const QPoint& global_position,
                                              const QString& text) {
  if (!window) return nullptr;
  auto* label = new NotificationLabel(text, window);
  label->move(window->mapFromGlobal(global_position));
  label->raise();
  label->show();
  return label;
}

NotificationLabel* NotificationLabel::show_over_viewport(QWidget* window, QWidget* viewport,
                                                         const QString& text) {
  if (!window) return nullptr;
  // Both branches give global coordinates, as show_at expects: a viewport at (200, 100) that is
  // 600 high gives (200, 700).
  const QPoint corner = viewport ? viewport->mapToGlobal(QPoint(0, viewport->height()))
                                 : window->mapToGlobal(QPoint(0, window->height()));
  return show_at(window, corner, text);
}

QMetaObject::Connection NotificationLabel::connect_to_global() {
  // Once only: a second connection would show every message twice.
  static QMetaObject::Connection connection;
  if (connection) return connection;
  Global& global = Global::instance();
  connection =
      QObject::connect(&global, &Global::notification_label_requested, &global, [](const QString& text) {
        // Read anew for each message, so a control or viewport replaced after connecting is
        // respected. With a null control nothing is shown.
        Global& g = Global::instance();
        show_over_viewport(g.control, g.main_viewport, text);
      });
  return connection;
}
