#pragma once

#include <QImage>
#include <QLineF>
#include <QList>
#include <QWidget>

// The grid of a manual sprite-sheet slicing, drawn over the import preview picture (its parent),
// which shows the image fitted and centred.
class RowColumnLines : public QWidget {
  Q_OBJECT

 public:
  explicit RowColumnLines(QWidget* picture);

  void set_image_size(QSize size) { _image_size = size; }
  // Rows first, then columns.
  void show_preview(int spritesheet_vertical, int spritesheet_horizontal);
  // The lines as drawn, in the picture's coordinates: horizontal ones first.
  QList<QLineF> lines() const;
  int rows() const { return _rows; }
  int columns() const { return _columns; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QSize _image_size;
  int _rows = 1;
  int _columns = 1;
};
