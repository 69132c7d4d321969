#pragma once

#include <QDialog>
#include <QImage>

class QLabel;
class QSpinBox;

// A new canvas size with the old content placed at an offset, previewed live. Confirmation
// resizes every pixel cel of the current project as one "Scale" step.
class ResizeCanvas : public QDialog {
  Q_OBJECT

 public:
  explicit ResizeCanvas(QWidget* parent = nullptr);

  int width = 64;
  int height = 64;
  int offset_x = 0;
  int offset_y = 0;
  // The current frame at the project's size, taken at opening; 1 x 1 while hidden.
  QImage image;

  QSpinBox* width_value() const { return _width; }
  QSpinBox* height_value() const { return _height; }
  QSpinBox* x_offset() const { return _x_offset; }
  QSpinBox* y_offset() const { return _y_offset; }
  // What the preview shows: the new canvas with the old content at the offset (reduced for very
  // large canvases, see update_preview).
  const QImage& preview_image() const { return _preview_image; }

  void _on_WidthValue_value_changed(int value);
  void _on_HeightValue_value_changed(int value);
  void _on_CenterButton_pressed();
  void update_preview();

 protected:
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;
  void done(int result) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void _about_to_popup();
  void _show_preview();
  QSpinBox* _width = nullptr;
  QSpinBox* _height = nullptr;
  QSpinBox* _x_offset = nullptr;
  QSpinBox* _y_offset = nullptr;
  QLabel* _preview = nullptr;
  QImage _preview_image;
};
