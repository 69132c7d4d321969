#pragma once

#include <QApplication>
#include <QCoreApplication>
#include <QMouseEvent>
#include <QWidget>

// Mouse events with explicit buttons and modifiers, positions in the widget's own coordinates,
// global positions consistent with them (handles that follow the pointer read global deltas).
namespace editors_test {

inline void send_mouse(QWidget* w, QEvent::Type type, QPointF local, Qt::MouseButton button,
                       Qt::MouseButtons buttons, Qt::KeyboardModifiers mods = {}) {
  QMouseEvent e(type, local, w->mapToGlobal(local), button, buttons, mods);
  QApplication::sendEvent(w, &e);
}

inline void press(QWidget* w, QPointF local, Qt::MouseButton button = Qt::LeftButton,
                  Qt::KeyboardModifiers mods = {}) {
  send_mouse(w, QEvent::MouseButtonPress, local, button, button, mods);
}

inline void release(QWidget* w, QPointF local, Qt::MouseButton button = Qt::LeftButton) {
  send_mouse(w, QEvent::MouseButtonRelease, local, button, Qt::NoButton);
}

// A move with the left button held, given in the coordinates of `frame` (a stable ancestor),
// delivered to `w`.
inline void drag_to(QWidget* w, QWidget* frame, QPointF frame_pos, Qt::KeyboardModifiers mods = {}) {
  const QPointF global = frame->mapToGlobal(frame_pos);
  QMouseEvent e(QEvent::MouseMove, w->mapFromGlobal(global), global, Qt::NoButton, Qt::LeftButton, mods);
  QApplication::sendEvent(w, &e);
}

inline void double_click(QWidget* w, QPointF local, Qt::KeyboardModifiers mods = {}) {
  send_mouse(w, QEvent::MouseButtonDblClick, local, Qt::LeftButton, Qt::LeftButton, mods);
}

inline void flush_deletes() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

}  // namespace editors_test
