#pragma once

#include <QObject>
#include <QVector2D>

// The tool manager. For now only what the document model relies on: the pointer button of the
// stroke in progress, which indexed images read to pick the palette slot selected for it, and
// the two diagonal directions of the mirroring.
class Tools : public QObject {
  Q_OBJECT
 public:
  static Tools& instance();

  static inline const QVector2D XY_LINE{-0.70710677f, 0.70710677f};
  static inline const QVector2D X_MINUS_Y_LINE{0.70710677f, 0.70710677f};

  // Qt::LeftButton or Qt::RightButton while a stroke runs; -1 otherwise.
  int active_button = -1;

 private:
  Tools();
  ~Tools() override;
};
