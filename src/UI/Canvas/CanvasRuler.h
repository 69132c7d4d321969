#pragma once

#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>

class CanvasCamera;
class CanvasView;
class Guide;

// What the two rulers around the main view share: the tick layout in canvas pixels that follows
// the camera's zoom, offset and rotation, the guide made by a press, and the hand-over of the
// drag that follows it to the current project's guides. The rulers are in the group
// "CanvasRulers", shown while show_rulers is on.
class CanvasRuler : public QWidget {
  Q_OBJECT
 public:
  static constexpr int RULER_WIDTH = 16;

  // The rulers alive ("CanvasRulers").
  static QList<CanvasRuler*> canvas_rulers();

  // The container showing the canvas viewport, and the view whose camera and mapping the
  // ruler follows.
  QPointer<QWidget> viewport_container;
  QPointer<CanvasView> view;
  CanvasCamera* camera() const;
  int major_subdivision = 2;
  int minor_subdivision = 4;
  // The tick range of the last drawing, in tick units.
  double first = 0, last = 0;

  void set_view(CanvasView* view, QWidget* container);

  // Canvas pixels between major ticks at a zoom: from 100, halved and fifthed in turn while
  // more than 100 screen pixels apart, then multiplied by 5 and 2 in turn while less. Zero
  // when the zoom is not positive and finite (no ticks then).
  static double major_spacing(double zoom);
  // A tick value rounded to 0.1, with a decimal only when it has one, digits in the
  // interface's numerals.
  static QString label_text(double value);

  struct Tick {
    double at = 0;  // along the ruler, in its own pixels
    int kind = 0;   // 0 major, 1 half (two thirds long), 2 minor (one third)
    QString label;  // major ticks only
  };
  // The ticks of the current view, along the ruler's length.
  QList<Tick> ticks();

  // Makes a guide that follows the drag that began on the ruler.
  virtual void create_guide() = 0;
  // The pointer in canvas pixels through the main view.
  QPointF canvas_position(QPointF global) const;

 protected:
  CanvasRuler(Qt::Orientation orientation, QWidget* parent);
  ~CanvasRuler() override;
  // Where canvas coordinate 0 of the ticks lies along the view (screen pixels of the view).
  double _origin() const;
  // Makes a guide of this type through the canvas's last pointer position.
  Guide* _make_guide(int type);
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  // The shift of the ticks along the ruler (the corner square of the horizontal one).
  virtual int _shift() const { return 0; }
  // The pointer shape for a local position.
  virtual void _update_cursor(QPointF local) = 0;
  Qt::Orientation _orientation;

 private:
  void _forward(QMouseEvent* event);
  void _watch_camera();
  QPointer<CanvasCamera> _watched;
};
