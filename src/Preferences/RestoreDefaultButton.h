#pragma once

#include <QAbstractButton>
#include <QColor>
#include <QPixmap>
#include <QPointer>
#include <QVariant>

// The button beside a preference's control that puts the default back. Disabled while the value
// equals the default, and then drawn empty; enabled it shows the reload icon in the icon tint. It
// belongs to the "UIButtons" group and is never dimmed by the tint.
class RestoreDefaultButton : public QAbstractButton {
  Q_OBJECT
  Q_PROPERTY(QColor icon_color READ icon_color WRITE set_icon_color)
 public:
  explicit RestoreDefaultButton(QWidget* parent = nullptr);

  QString setting_name;
  QString value_type;
  QVariant default_value;
  bool require_restart = false;
  QPointer<QWidget> node;

  QColor icon_color() const { return _icon_color; }
  void set_icon_color(const QColor& color);
  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QPixmap _icon;
  QColor _icon_color = Qt::white;
};
