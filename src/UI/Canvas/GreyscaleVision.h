#pragma once

#include <QGraphicsEffect>

// Draws what lies beneath it in grey: each pixel becomes its luminance (Rec. 601 weights), alpha
// kept. Put on the main canvas panel while the greyscale view is on.
class GreyscaleVision : public QGraphicsEffect {
  Q_OBJECT
 public:
  explicit GreyscaleVision(QObject* parent = nullptr);

  static QImage to_greyscale(const QImage& image);

 protected:
  void draw(QPainter* painter) override;
};
