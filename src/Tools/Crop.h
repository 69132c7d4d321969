#pragma once

#include <QPointF>
#include <QPointer>
#include <QRect>

#include "Tools/BaseTool.h"

class CropRect;
class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QLabel;
class QPushButton;
class QSpinBox;
class QWidget;

// Edits the canvas's crop rectangle by dragging or through fields; Apply resizes the canvas to
// it. The rectangle is shown while at least one slot holds a crop tool.
class Crop : public BaseTool {
  Q_OBJECT
 public:
  // The largest side a crop can give: resize_canvas refuses anything larger.
  static constexpr int MAX_SIDE = 16384;

  explicit Crop(QWidget* parent = nullptr);
  ~Crop() override;

  QPoint _offset;
  QPoint _start_pos;
  bool _ratio_lock = false;
  // Ratio x and y, each at least 1.
  QPointF _ratio{1, 1};
  bool _refreshing = false;

  void setup() override;
  void leave_panel() override;
  void draw_start(QPoint pos, const ToolInput& input = {}) override;
  void draw_move(QPoint pos, const ToolInput& input = {}) override;

  // The rectangle a drag from `start` to `pointer` spans; with a ratio, its sides share the
  // drag's Manhattan distance in that ratio.
  static QRect drag_rect(QPoint start, QPoint pointer, bool ratio_lock, QPointF ratio);

  // Field handlers, each emitting the rectangle's `updated`.
  void set_top(int value);
  void set_bottom(int value);
  void set_left(int value);
  void set_right(int value);
  void set_position(QPoint value);
  void set_size(QSize value);
  void set_ratio_x(double value);
  void set_ratio_y(double value);
  void set_ratio_lock(bool on);
  void set_mode(int mode);
  void set_locked_size(bool on);
  void apply();

  CropRect* crop_rect() const;
  // Brings the fields in line with the rectangle.
  void _refresh_fields();

 private:
  void _changed();
  QPointer<CropRect> _connected;
  QMetaObject::Connection _updated;
  bool _counted = false;

  QComboBox* _mode_box = nullptr;
  QCheckBox* _lock_box = nullptr;
  QWidget* _margins = nullptr;
  QSpinBox* _top = nullptr;
  QSpinBox* _bottom = nullptr;
  QSpinBox* _left = nullptr;
  QSpinBox* _right = nullptr;
  QLabel* _dimensions = nullptr;
  QWidget* _position_size = nullptr;
  QSpinBox* _pos_x = nullptr;
  QSpinBox* _pos_y = nullptr;
  QSpinBox* _width = nullptr;
  QSpinBox* _height = nullptr;
  QCheckBox* _ratio_box = nullptr;
  QWidget* _ratio_fields = nullptr;
  QDoubleSpinBox* _ratio_x = nullptr;
  QDoubleSpinBox* _ratio_y = nullptr;
  QPushButton* _apply = nullptr;
};
