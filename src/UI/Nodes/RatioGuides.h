#pragma once

#include <QColor>
#include <QWidget>

// The bracket that joins the component sliders of a vector slider to its ratio lock: a line down
// the side of the sliders with a tick at each end and one toward the lock at the middle. Drawn
// mirrored in a right-to-left layout.
class RatioGuides : public QWidget {
  Q_OBJECT
  Q_PROPERTY(QColor icon_color READ icon_color WRITE set_icon_color)

 public:
  explicit RatioGuides(QWidget* parent = nullptr);

  QColor icon_color() const { return _color; }
  void set_icon_color(const QColor& color);
  // Vertical inset of the two ends, so that they meet the middle of the first and last slider.
  void set_end_inset(int inset);

  QSize sizeHint() const override { return QSize(8, 24); }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QColor _color = Qt::white;
  int _inset = 12;
};
