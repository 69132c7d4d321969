#pragma once

#include <QCursor>
#include <QPointer>
#include <QString>
#include <QWidget>

class QLabel;

// Shows one canvas viewport. While the pointer is over it, its camera takes input and the tool icons
// follow the pointer; the canvas itself is placed inside by the canvas view.
class ViewportContainer : public QWidget {
  Q_OBJECT

 public:
  explicit ViewportContainer(QWidget* parent = nullptr);

  // Object name of the camera inside this container (set where the interface is laid out).
  QString camera_path;
  QPointer<QObject> camera;
  // The tool icons of the main window, shown while the pointer is inside.
  QPointer<QWidget> left_cursor;
  QPointer<QWidget> right_cursor;

  // The program's cross-hair, set by the main window.
  QCursor cross_cursor_shape = QCursor(Qt::CrossCursor);

  // The viewport: the first child, to which keys are forwarded while text is typed on the canvas.
  QWidget* viewport() const { return _viewport; }
  void set_viewport(QWidget* viewport);

  void _on_ViewportContainer_mouse_entered();
  void _on_ViewportContainer_mouse_exited();

 protected:
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;

 private:
  void _find_camera();

  QWidget* _viewport = nullptr;
};
