#pragma once

#include <QColor>
#include <QPixmap>
#include <QPointF>
#include <QWidget>

// An icon image that can be turned about a pivot and follows the icon tint. Without a texture it
// draws a downward triangle filling its size, crisp at any display scale.
class IconImage : public QWidget {
  Q_OBJECT
  Q_PROPERTY(QColor icon_color READ icon_color WRITE set_icon_color)
  Q_PROPERTY(double rotation_degrees READ rotation_degrees WRITE set_rotation_degrees)

 public:
  explicit IconImage(QWidget* parent = nullptr);

  void set_texture(const QPixmap& texture);
  QPixmap texture() const { return _texture; }
  QColor icon_color() const { return _icon_color; }
  void set_icon_color(const QColor& color);
  double rotation_degrees() const { return _rotation; }
  void set_rotation_degrees(double degrees);
  QPointF pivot_offset() const { return _pivot; }
  void set_pivot_offset(const QPointF& pivot);

  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QPixmap _texture;
  QColor _icon_color = Qt::white;
  double _rotation = 0.0;
  QPointF _pivot{6, 6};
};
