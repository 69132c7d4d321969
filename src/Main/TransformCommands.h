#pragma once

#include <QObject>
#include <QPointer>

class FlipImageDialog;
class OffsetScaleImage;
class RotateImage;

// The "mirror_image", "offset_image" and "rotate_image" commands and their effect dialogs, each
// made on first use under the main window. The Effects menu lists them from the registry.
class TransformCommands : public QObject {
  Q_OBJECT

 public:
  explicit TransformCommands(QWidget* main_window);
  ~TransformCommands() override;

  static constexpr const char* MIRROR_IMAGE = "mirror_image";
  static constexpr const char* OFFSET_IMAGE = "offset_image";
  static constexpr const char* ROTATE_IMAGE = "rotate_image";

  FlipImageDialog* flip_dialog();
  OffsetScaleImage* offset_dialog();
  RotateImage* rotate_dialog();

 private:
  QWidget* _main_window;
  QPointer<FlipImageDialog> _flip;
  QPointer<OffsetScaleImage> _offset;
  QPointer<RotateImage> _rotate;
};
