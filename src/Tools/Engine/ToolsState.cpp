/*
 * Tells drawing whether the alpha lock protects a pixel; a position outside the image counts as
 * unprotected.
 */
#include "Tools/Engine/ToolsState.h"

#include "Classes/ImageExtended.h"

bool ToolsState::check_alpha_lock(const ImageExtended& image, QPoint position) const {
  if (!alpha_locked) return false;
  if (!image.image.rect().contains(position)) return false;
  if (image.image.format() == QImage::Format_RGBA8888)
    return image.image.constScanLine(position.y())[position.x() * 4 + 3] == 0;
  return qAlpha(image.image.pixel(position)) == 0;
}
