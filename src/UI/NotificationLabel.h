#pragma once

#include <QLabel>
#include <QMetaObject>

class QGraphicsOpacityEffect;
class QParallelAnimationGroup;

// The short message that floats up from where it was placed and fades away ("File saved",
// "Undo: %s"). Once shown it moves 100 px up while its opacity falls to 0, both linearly over
// one second, and then deletes itself.
class NotificationLabel : public QLabel {
  Q_OBJECT

 public:
  static constexpr int RISE_PX = 100;
  static constexpr int DURATION_MS = 1000;

  explicit NotificationLabel(const QString& text, QWidget* parent = nullptr);

  // Makes a label on `window` with its top-left corner at the global position and shows it.
  static NotificationLabel* show_at(QWidget* window, const QPoint& global_position, const QString& text);
  // As the hub's notification helper asks: at the bottom-left corner of the viewport (its global
  // position moved down by its height), on the main window. Null when there is no window.
  static NotificationLabel* show_over_viewport(QWidget* window, QWidget* viewport, const QString& text);
  // Shows every notification that Global requests, over its main_viewport on its control.
  // Connects once; later calls return the same connection while it holds.
  static QMetaObject::Connection connect_to_global();

  QParallelAnimationGroup* animation() const { return _animation; }
  double opacity() const;

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void _start();

  QGraphicsOpacityEffect* _opacity = nullptr;
  QParallelAnimationGroup* _animation = nullptr;
};
