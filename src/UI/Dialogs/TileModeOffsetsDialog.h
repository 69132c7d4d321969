#pragma once

#include <QDialog>
#include <QMetaObject>
#include <QTransform>

#include "Classes/Tiles.h"

class Canvas;
class QCheckBox;
class QLabel;
class QPushButton;
class TileMode;
class TransparentChecker;
class ValueSliderV2;

// Sets the two basis vectors of the tile-mode copies on a Tiles of its own, previewed with
// the centre drawn; the project's tiles take them only on confirmation. It also keeps the
// project's tile mask in step with the current frame ("Masking").
class TileModeOffsetsDialog : public QDialog {
  Q_OBJECT
 public:
  enum Preset { RESET, ISOMETRIC, HEXAGONAL_POINTY_TOP, HEXAGONAL_FLAT_TOP };

  explicit TileModeOffsetsDialog(Canvas* canvas, QWidget* parent = nullptr);
  ~TileModeOffsetsDialog() override;

  // The bases as the presets set them for a canvas of `size`.
  static QPair<QPoint, QPoint> preset_bases(Preset preset, QSize size);
  void apply_preset(Preset preset);

  // Off in tile mode NONE. The current frame composited at the tile size becomes the mask, or
  // the mask is reset when the frame is empty or "Masking" is off. Only a user's toggle marks
  // the project changed (when the stored mask changes); the automatic runs do not.
  void change_mask(bool user_change = false);

  Tiles& tiles() { return _tiles; }
  ValueSliderV2* x_basis = nullptr;
  ValueSliderV2* y_basis = nullptr;
  QLabel* x_basis_label = nullptr;
  QLabel* y_basis_label = nullptr;
  QCheckBox* masking = nullptr;
  QWidget* preview = nullptr;
  TileMode* preview_tile_mode = nullptr;
  TransparentChecker* preview_checker = nullptr;
  QPushButton* reset_button = nullptr;
  QPushButton* isometric_button = nullptr;
  QPushButton* hex_pointy_button = nullptr;
  QPushButton* hex_flat_button = nullptr;
  // Canvas pixels to preview pixels, as the last update left it.
  QTransform preview_transform() const { return _preview_transform; }
  void update_preview();

 public slots:
  void accept() override;

 protected:
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  class Preview;
  void _about_to_show();
  void _show_bases();
  void _follow_project();
  Canvas* _canvas;
  Tiles _tiles{QSize(1, 1)};
  QTransform _preview_transform;
  QMetaObject::Connection _resized;
};
