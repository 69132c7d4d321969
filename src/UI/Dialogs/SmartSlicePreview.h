#pragma once

#include <QFont>
#include <QList>
#include <QPointF>
#include <QRect>
#include <QWidget>

// The numbered rectangles of an automatic sprite-sheet slicing, drawn over the import preview
// picture (its parent).
class SmartSlicePreview : public QWidget {
  Q_OBJECT

 public:
  explicit SmartSlicePreview(QWidget* picture);

  // With no image shown nothing is stored.
  void set_image_size(QSize size) { _image_size = size; }
  void show_preview(const QList<QRect>& sliced_rects);
  const QList<QRect>& rects() const { return _rects; }
  double scale() const;
  QPointF offset() const;
  // The numbers' font: the theme's, at 16 pixels whatever the preview's scale.
  static QFont number_font();

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QSize _image_size;
  QList<QRect> _rects;
};
