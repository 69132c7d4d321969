#pragma once

#include <QString>
#include <Qt>

class Project;

// The behaviour of one frame header of the painted header row: caption, tooltip and clicks.
// Made on demand for the header being painted or hit; it holds no connection.
class FrameButton {
 public:
  enum MenuOptions { PROPERTIES, REMOVE, CLONE, MOVE_LEFT, MOVE_RIGHT, NEW_TAG, IMPORT_TAG, REVERSE, CENTER };

  FrameButton(Project* project, int frame);

  int frame = 0;

  QString text() const { return QString::number(frame + 1); }
  // Numbers of three digits and more are right-aligned.
  Qt::Alignment alignment() const {
    return frame >= 99 ? (Qt::AlignRight | Qt::AlignVCenter) : Qt::AlignCenter;
  }
  QString tooltip() const;
  // The left-button release with its modifiers: selects the frame's cels and makes it current.
  void press(Qt::KeyboardModifiers modifiers);

 private:
  Project* _project = nullptr;
};
