#pragma once

#include <QPointer>
#include <QWidget>

// Holds one widget at a fixed width-to-height ratio: as large as fits, centred in the space left.
class AspectRatioContainer : public QWidget {
  Q_OBJECT
 public:
  explicit AspectRatioContainer(QWidget* parent = nullptr, double ratio = 1.0);

  // The widget becomes a child of the container.
  void set_widget(QWidget* widget);
  QWidget* widget() const { return _widget.data(); }
  double ratio() const { return _ratio; }
  // A ratio that is not positive or not finite is ignored.
  void set_ratio(double ratio);
  // Where the widget goes in a container of `size`.
  static QRect fitted(QSize size, double ratio);

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void _place();
  QPointer<QWidget> _widget;
  double _ratio = 1.0;
};
