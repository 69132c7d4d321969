#pragma once

#include <QList>
#include <QRect>

#include "UI/Canvas/CanvasOverlay.h"

// The crop tool's rectangle ("CropRect"): everything outside it darkened, rule-of-thirds lines
// inside. The crop tool edits `rect`, `mode` and `locked_size`, emits `updated`, and applies.
class CropRect : public CanvasOverlay {
  Q_OBJECT
 public:
  enum Mode { MARGINS, POSITION_SIZE };
  Q_ENUM(Mode)
  static constexpr int BIG = 100000;

  explicit CropRect(QObject* parent = nullptr);
  ~CropRect() override;

  Mode mode = MARGINS;
  bool locked_size = false;
  QRect rect{0, 0, 1, 1};

  int tool_count() const { return _tool_count; }
  // Shown only while above 0; rising from 0 resets the rectangle.
  void set_tool_count(int count);

  // The whole canvas.
  void reset();
  // One "Scale" step: the canvas becomes the rectangle.
  void apply();

  // The four darkening rectangles, cut to `visible` (canvas pixels).
  QList<QRect> darkening(const QRect& visible) const;
  void paint(QPainter& painter, const View& view) override;

  // Section "tools": "crop_mode" (a value outside the modes reads as MARGINS) and
  // "crop_locked_size".
  void read_config();
  void write_config() const;

 signals:
  void updated();

 private:
  void _follow_project();
  QMetaObject::Connection _resized;
  int _tool_count = 0;
};
