#pragma once

#include <QColor>
#include <QFont>
#include <QHash>
#include <QImage>
#include <QLineF>
#include <QList>
#include <QRect>
#include <memory>

#include "Services/GlobalEnums.h"
#include "UI/Canvas/CanvasOverlay.h"

class Canvas;
class ImageExtended;

// Distance read-outs ("Measurements"): a box around content and lines from its sides to the
// canvas edges, labelled in pixels. Shown while "change_layer_automatically" is held (the
// content under the pointer) and while the move tool moves content.
class Measurements : public CanvasOverlay {
  Q_OBJECT
 public:
  static constexpr double WIDTH = 2.0;

  struct Reading {
    QRect box;
    QList<QLineF> lines;   // from the side's midpoint outwards: left, right, top, bottom (those drawn)
    QList<QLineF> dashed;  // along a canvas edge towards far ends outside the canvas
  };

  explicit Measurements(Canvas* canvas, QObject* parent = nullptr);

  GlobalEnums::MeasurementMode mode = GlobalEnums::NONE;
  QRect rect_bounds;
  QColor line_color;
  double apparent_width = WIDTH;
  QFont font;

  void update_measurement(GlobalEnums::MeasurementMode mode_idx = GlobalEnums::NONE);
  // What the next paint shows: rect_bounds brought up to date for the mode, then the lines.
  Reading reading();
  // The used rectangle of an image, kept until the image's pixels change.
  QRect used_rect(const std::shared_ptr<ImageExtended>& image);

  void paint(QPainter& painter, const View& view) override;
  bool input(QEvent* event, QPointF canvas_position) override;

 signals:
  // During the paint, in canvas pixels: a tool hooks one drawing of its own read-out here.
  void drawing(QPainter* painter, double apparent_width);

 private:
  void _content_rect();
  void _redraw_if_changed();
  Reading _shown;
  void _moved_rect();
  struct Cached {
    std::weak_ptr<ImageExtended> image;
    qint64 key = 0;
    quint64 revision = 0;
    QSize size;
    QRect rect;
  };
  QHash<const ImageExtended*, Cached> _used;
  struct Label {
    QImage image;
    QPoint origin;  // the baseline start inside the image
  };
  const Label& _label(const QString& text, qreal dpr);
  QHash<QString, Label> _labels;
  QFont _labels_font;
  qreal _labels_dpr = 0;
  Canvas* _canvas;
};
