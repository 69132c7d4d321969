/*
 * Hands imported images on to the brush and pattern registries unchanged; each call tests its own
 * pointer, so one registry works without the other.
 */
#include "Services/RegistryImportTargets.h"

#include "Tools/Engine/BrushRegistry.h"

void RegistryImportTargets::add_file_brush(const QList<QImage>& images, const QString& hint) {
  if (_brushes) _brushes->add_file_brush(images, hint);
}

void RegistryImportTargets::add_project_brush(const QImage& image, const QString& hint) {
  if (_brushes) _brushes->add_project_brush(image, hint);
}

void RegistryImportTargets::add(const QImage& image, const QString& hint) {
  if (_patterns) _patterns->add(image, hint);
}
