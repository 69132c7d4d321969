#pragma once

#include <QImage>
#include <QList>
#include <QString>
#include <memory>

// A brush that the drawing tools stamp. Records are shared: a tool holds the very record of the
// registry, so a later change of it is seen by the tool.
struct Brush {
  // Stored in tool options as these numbers.
  enum Type { PIXEL = 0, CIRCLE = 1, FILLED_CIRCLE = 2, FILE = 3, RANDOM_FILE = 4, CUSTOM = 5 };

  int type = PIXEL;
  QImage image;
  // All images of a random-file brush; the one image of a file brush; else empty.
  QList<QImage> random;
  // Position in its category when it was added.
  int index = 0;
  // The tooltip of its button.
  QString hint;

  static bool is_image_brush(int type) { return type == FILE || type == RANDOM_FILE || type == CUSTOM; }
};

// A bucket-fill pattern.
struct Pattern {
  QImage image;
  int index = 0;
  QString hint;
};
