#pragma once

#include <QColor>
#include <QFont>
#include <QLineF>
#include <QList>
#include <QPointF>
#include <QPointer>
#include <QPolygonF>
#include <QRectF>
#include <QVariantList>
#include <optional>

#include "Platform/Color.h"
#include "UI/Canvas/CanvasOverlay.h"

class Canvas;
class Project;

// A straight auxiliary line on the canvas, dragged out of a ruler, moved, and removed by
// dragging it off the canvas. Guides of every open project are children of the one canvas;
// only those of the current project show. The project's "guides" records follow them
// (GuideLayer rewrites the list after every add, move and removal).
class Guide : public CanvasOverlay {
  Q_OBJECT
  // Read by snapping: the two end points.
  Q_PROPERTY(QVariantList points READ points_property)
  // Whether the guide shows now; setting it re-applies the visibility rule.
  Q_PROPERTY(bool visible READ is_shown WRITE set_visible_property)
 public:
  enum Types { HORIZONTAL = 0, VERTICAL = 1, XY = 2, X_MINUS_Y = 3 };
  Q_ENUM(Types)
  // Grab distance in canvas pixels, at every zoom.
  static constexpr double INPUT_WIDTH = 4.0;
  // Ends of a guide made by a ruler, and of one loaded or imported.
  static constexpr double RULER_EXTENT = 19999.0;
  static constexpr double LOADED_EXTENT = 99999.0;

  explicit Guide(QObject* parent = nullptr);
  ~Guide() override;

  Types type = HORIZONTAL;
  QList<QPointF> points;
  void add_point(QPointF point);
  // Being dragged. A guide made by a ruler starts focused; every other creator clears it.
  bool has_focus = true;
  QPointF mouse_pos;
  QPointer<Project> project;
  QFont font;
  // Line width in screen pixels.
  double width = 2.0;
  QColor default_color;

  // Made ready: becomes a child of the canvas, takes its colour, registers in its project's
  // guides and in the canvas's paint and input lists.
  void ready(Canvas* canvas);
  // An event that reached a ruler instead of the canvas, with the pointer in canvas pixels.
  void force_input(QEvent* event, QPointF canvas_position);
  virtual void set_color(const Color& color);
  QPointF get_direction() const;
  bool is_pos_over_line(QPointF pos, double thickness = INPUT_WIDTH) const;
  void _project_switched();
  virtual bool _outside_canvas() const;
  // In the current project and allowed by the View flags.
  virtual bool is_shown() const;
  void set_visible_property(bool visible);
  QVariantList points_property() const;
  // The label while focused ("12.5px"), empty otherwise.
  QString label_text() const;

  // Where the label goes: at a canvas point, with an offset in label units (twice the font
  // size on screen). `corners` are the view's corners in canvas pixels: top-left, top-right,
  // bottom-right, bottom-left.
  struct LabelSpot {
    QPointF at;
    QPointF offset;
  };
  static LabelSpot label_spot(const QLineF& line, const QPolygonF& corners, double text_width,
                              double font_height);
  // The part of a line inside a rectangle; `from` is where it starts along the line (dash phase).
  static std::optional<QLineF> clip_line(const QLineF& line, const QRectF& area, double* from = nullptr);
  // Strokes a canvas line, cut to the painted area first: at high zoom the far ends would leave
  // the painter's fixed-point range and a dotted pen along all of it lays millions of dashes.
  static void stroke_line(QPainter& painter, const View& view, const QLineF& canvas_line, const QColor& color,
                          double width, bool dotted);

  void paint(QPainter& painter, const View& view) override;
  bool input(QEvent* event, QPointF canvas_position) override;
  void pointer_released() override;

 protected:
  // Steps 1-4 of the input: hover, grab, drag, release. True when the event was the guide's.
  bool _handle(QEvent* event, QPointF canvas_position);
  // The drag ended (released or the pointer taken away).
  virtual void _drag_ended();
  virtual bool _dotted() const { return false; }
  // Asks the views to repaint where the guide was and where it is now.
  void _changed();
  Canvas* _canvas() const;
  QColor _line_color() const;
  double _alpha = 1.0;
  // Whether the project's records hold this guide (false for one born on a ruler until it lands).
  bool _recorded = false;
  QList<QPointF> _grab_points;

 private:
  void _remove();
  QList<QRectF> _area() const;
  std::optional<QRectF> _label_rect(const QTransform& to_view, const QRectF& viewport) const;
  QList<QRectF> _shown_area;
  QPointer<Canvas> _canvas_ptr;
};
