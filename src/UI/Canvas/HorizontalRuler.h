#pragma once

#include <QPointer>

#include "UI/Canvas/CanvasRuler.h"

class VerticalRuler;

// The ruler above the canvas view. Its first 16 pixels are the corner square above the
// vertical ruler: a press there pulls out a crossing of two guides.
class HorizontalRuler : public CanvasRuler {
  Q_OBJECT
 public:
  explicit HorizontalRuler(QWidget* parent = nullptr);

  // "../ViewportandVerticalRuler/VerticalRuler"
  QPointer<VerticalRuler> vertical_ruler;

  void create_guide() override;
  void _on_HorizontalRuler_pressed() { create_guide(); }
  void _on_HorizontalRuler_mouse_entered(QPointF local) { _update_cursor(local); }

 protected:
  int _shift() const override { return RULER_WIDTH; }
  void _update_cursor(QPointF local) override;
  void enterEvent(QEnterEvent* event) override;

 private:
  // Where the last press was; outside the corner square until one comes.
  QPointF _press_local{RULER_WIDTH, 0};
  void mousePressEvent(QMouseEvent* event) override;
};
