#pragma once

#include <QList>
#include <QObject>
#include <QPointF>
#include <QRect>

class Project;
class QPainter;
class QTransform;

// The palette-index overlay ("ColorIndex"): over every pixel of an indexed cel, the stored
// index byte (palette slot + 1). Drawn at a scale of 0.05, so one canvas pixel spans 20 units.
class ColorIndex : public QObject {
  Q_OBJECT
 public:
  static constexpr int FONT_SIZE = 16;

  struct Label {
    QPointF anchor;  // in the overlay's units (20 per canvas pixel), baseline left
    int value = 0;
    int font_size = FONT_SIZE;
  };

  explicit ColorIndex(QObject* parent = nullptr);

  bool enabled() const { return _enabled; }
  void set_enabled(bool value);

  // The labels for the pixels inside `visible` (canvas pixels; a null rectangle means all);
  // none below the zoom threshold or without an indexed pixel cel of the project's size.
  QList<Label> labels(const Project& project, double main_zoom, const QRect& visible = QRect()) const;
  void paint(QPainter& painter, const Project& project, double main_zoom, const QTransform& canvas_to_view,
             const QRect& visible) const;
  void queue_redraw() { emit redraw_requested(); }

 signals:
  void redraw_requested();

 private:
  bool _enabled = false;
};
