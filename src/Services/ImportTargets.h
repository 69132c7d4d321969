#pragma once

#include <QImage>
#include <QList>
#include <QString>

// Where loaded brushes go: the brushes popup. One image gives a file brush, several a random
// brush; a project brush belongs to the current project.
class BrushesTarget {
 public:
  virtual ~BrushesTarget() = default;
  virtual void add_file_brush(const QList<QImage>& images, const QString& hint) = 0;
  virtual void add_project_brush(const QImage& image, const QString& hint) = 0;
};

// Where loaded patterns go: the patterns popup.
class PatternsTarget {
 public:
  virtual ~PatternsTarget() = default;
  virtual void add(const QImage& image, const QString& hint) = 0;
};
