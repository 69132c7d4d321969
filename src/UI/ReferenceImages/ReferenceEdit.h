#pragma once

#include <QPointer>
#include <QUrl>
#include <QVariantMap>
#include <QWidget>
#include <functional>

class QCheckBox;
class QLabel;
class QMessageBox;
class QPushButton;
class QTimer;
class ReferenceImage;
class ReferencesPanel;
class ValueSlider;
namespace widgets {
class ColorPickerButton;
}

// The references panel's section for the current picture: its path, placement, filtering,
// monochrome display, overlay colour, opacity and clamping. A burst of changes, each within the
// timer's wait of the one before, is one undo step over the picture it began on.
class ReferenceEdit : public QWidget {
  Q_OBJECT
 public:
  static constexpr int UNDO_WAIT_MS = 300;

  ReferenceEdit(ReferencesPanel* panel, QWidget* parent = nullptr);
  ~ReferenceEdit() override;

  ReferencesPanel* references_panel;
  // How the path button opens a folder (tests replace it).
  static inline std::function<bool(const QUrl&)> open_url;

  QPushButton* path_button() const { return _path; }
  QLabel* warning_label() const { return _warning; }
  ValueSlider* x_slider() const { return _x; }
  ValueSlider* y_slider() const { return _y; }
  ValueSlider* scale_slider() const { return _scale; }
  ValueSlider* rotation_slider() const { return _rotation; }
  ValueSlider* opacity_slider() const { return _opacity; }
  ValueSlider* clamping_slider() const { return _clamping; }
  QCheckBox* filter_toggle() const { return _filter; }
  QCheckBox* monochrome_toggle() const { return _monochrome; }
  widgets::ColorPickerButton* overlay_button() const { return _overlay; }
  QPushButton* remove_button() const { return _remove; }
  QPushButton* reset_button() const { return _reset; }
  QMessageBox* confirm_remove_dialog() const { return _confirm; }
  QTimer* timer() const { return _timer; }

  // Records the pending burst now (before another picture or project becomes current).
  void commit_pending();

 private:
  void _on_reference_image_changed(int index);
  void _fill();
  void _reset_controls();
  void _changed(const std::function<void(ReferenceImage&)>& set);
  void _remove_current();
  ReferenceImage* _current() const;

  QPointer<ReferenceImage> _followed;
  int _index = -1;
  bool _muted = false;
  QVariantMap _undo_data;
  QPointer<ReferenceImage> _undo_target;

  QPushButton* _path = nullptr;
  QLabel* _warning = nullptr;
  ValueSlider *_x = nullptr, *_y = nullptr, *_scale = nullptr, *_rotation = nullptr, *_opacity = nullptr,
              *_clamping = nullptr;
  QCheckBox *_filter = nullptr, *_monochrome = nullptr;
  widgets::ColorPickerButton* _overlay = nullptr;
  QPushButton *_remove = nullptr, *_reset = nullptr;
  QMessageBox* _confirm = nullptr;
  QTimer* _timer = nullptr;
};
