#pragma once

#include <QColor>
#include <QPoint>
#include <QRect>
#include <QSet>
#include <QString>
#include <Qt>

class AnimationTimeline;
class BaseCel;
class Project;
class QPainter;

// The behaviour of one cell of the painted grid at (frame, layer): its look, its tooltip and
// what a press does. Made on demand by the grid for the cell being painted or hit; it holds no
// connection and lives no longer than the call that made it.
class CelButton {
 public:
  enum MenuOptions { PROPERTIES, PLAY_AUDIO, SELECT_PIXELS, DELETE, LINK, UNLINK, CLONE_CEL };
  // What the cell shows of an audio layer's sound at this frame.
  enum class AudioMarker { NONE, NOTE, STRIP };

  CelButton(Project* project, int frame, int layer);

  int frame = 0;
  int layer = 0;
  BaseCel* cel = nullptr;

  // Reads the cel at (frame, layer); false when the place lies outside the project.
  bool button_setup();
  QString tooltip() const;
  // A selected cel shares this cel's frame or layer.
  bool is_guide(const QSet<int>& selected_frames, const QSet<int>& selected_layers) const;
  AudioMarker audio_marker() const;
  // Hue of the link set in [0, 1), or a negative number when the cel is not linked.
  double link_hue() const;

  // The left-button release with its modifiers: selects and makes the cel current.
  void press(Qt::KeyboardModifiers modifiers);

 private:
  Project* _project = nullptr;
};
