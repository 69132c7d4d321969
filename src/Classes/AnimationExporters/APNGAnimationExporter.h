#pragma once

#include "Classes/AnimationExporters/AnimationExporter.h"

// Animated PNG (RGBA 8-bit) through our own writer: every frame the full image, delays in milliseconds,
// loops forever.
class APNGAnimationExporter : public AnimationExporter {
 public:
  APNGAnimationExporter();

  QByteArray export_animation(const QList<AnimationFrameRecord>& frames, double fps_hint,
                              const std::function<void()>& progress, QIODevice* file,
                              QString* error) override;
};
