#pragma once

#include <QAbstractButton>
#include <QColor>
#include <QPixmap>

// An image button sized by its icon, with normal, pressed and hover images and the icon tint.
// Without images it draws a downward triangle of icon_size, crisp at any display scale.
// It takes no keyboard focus. Disabled, it is drawn at half opacity.
class IconButton : public QAbstractButton {
  Q_OBJECT
  Q_PROPERTY(QColor icon_color READ icon_color WRITE set_icon_color)

 public:
  explicit IconButton(QWidget* parent = nullptr);

  void set_textures(const QPixmap& normal, const QPixmap& pressed, const QPixmap& hover);
  // Used when there is no normal image.
  void set_icon_size(const QSize& size);
  QSize icon_size() const;
  void set_flip_v(bool flip);
  bool flip_v() const { return _flip_v; }

  QColor icon_color() const { return _icon_color; }
  void set_icon_color(const QColor& color);

  // Modifiers held at the last press, for callers that react to pressed().
  Qt::KeyboardModifiers press_modifiers() const { return _press_modifiers; }

  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;

 private:
  QPixmap _normal, _pressed, _hover;
  QSize _default_size{9, 6};
  bool _flip_v = false;
  bool _hovered = false;
  QColor _icon_color = Qt::white;
  Qt::KeyboardModifiers _press_modifiers;
};
