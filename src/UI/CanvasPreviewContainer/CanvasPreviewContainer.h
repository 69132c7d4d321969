#pragma once

#include <QWidget>

class Canvas;
class CanvasPreview;
class QComboBox;
class QSlider;
class QSpinBox;
class QToolButton;
class ValueSlider;

// The "Canvas Preview" panel: the preview view, a vertical zoom slider, the play button, the
// mode chooser and the sprite-sheet options (columns, rows, first and last cell).
class CanvasPreviewContainer : public QWidget {
  Q_OBJECT
 public:
  explicit CanvasPreviewContainer(Canvas* canvas = nullptr, QWidget* parent = nullptr);

  CanvasPreview* preview() const { return _preview; }
  QToolButton* play_button() const { return _play_button; }
  QComboBox* mode_button() const { return _mode; }
  ValueSlider* start_frame() const { return _start; }
  ValueSlider* end_frame() const { return _end; }
  QSpinBox* h_frames() const { return _h_frames; }
  QSpinBox* v_frames() const { return _v_frames; }
  QWidget* options() const { return _options; }
  QSlider* zoom_slider() const { return _zoom_slider; }

  void _on_play_button_toggled(bool pressed);
  void _on_mode_selected(int index);
  void _on_h_frames_changed(int value);
  void _on_v_frames_changed(int value);
  void _on_start_frame_changed(double value);
  void _on_end_frame_changed(double value);
  // The zoom slider works in hundredths of the zoom factor.
  void _on_zoom_slider_changed(int value);

 private:
  void _update_range_maximum();
  CanvasPreview* _preview = nullptr;
  QToolButton* _play_button = nullptr;
  QComboBox* _mode = nullptr;
  ValueSlider* _start = nullptr;
  ValueSlider* _end = nullptr;
  QSpinBox* _h_frames = nullptr;
  QSpinBox* _v_frames = nullptr;
  QWidget* _options = nullptr;
  QSlider* _zoom_slider = nullptr;
  bool _following_zoom = false;
};
