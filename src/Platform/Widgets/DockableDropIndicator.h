#pragma once

#include <QWidget>

// The translucent rectangle drawn over the container where a dragged panel would land.
class DockableDropIndicator : public QWidget {
  Q_OBJECT

 public:
  explicit DockableDropIndicator(QWidget* parent);

  // Shows the indicator over `area` (in the parent's coordinates); an empty rectangle hides it.
  void show_at(const QRect& area);

 protected:
  void paintEvent(QPaintEvent* event) override;
};
