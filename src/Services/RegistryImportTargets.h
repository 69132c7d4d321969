#pragma once

#include "Services/ImportTargets.h"

class BrushRegistry;
class PatternRegistry;

// The import targets over the tools' brush and pattern registries, until the popups that show
// them take their place. Either registry may be null; what goes to a missing one is dropped.
class RegistryImportTargets : public BrushesTarget, public PatternsTarget {
 public:
  RegistryImportTargets(BrushRegistry* brushes, PatternRegistry* patterns)
      : _brushes(brushes), _patterns(patterns) {}
  void add_file_brush(const QList<QImage>& images, const QString& hint) override;
  void add_project_brush(const QImage& image, const QString& hint) override;
  void add(const QImage& image, const QString& hint) override;

 private:
  BrushRegistry* _brushes;
  PatternRegistry* _patterns;
};
