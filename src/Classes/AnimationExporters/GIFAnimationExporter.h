#pragma once

#include "Classes/AnimationExporters/AnimationExporter.h"

// Animated GIF through our encoder and quantiser: one exact global table when every frame's colours fit in
// 256 together, else each frame its own table (exact when its colours fit, median cut with dithering
// otherwise). Alpha below 128 is transparent; frames after the first hold what changed; loops forever.
// Frames are quantised in parallel a batch at a time and written in order, so memory stays at a batch.
class GIFAnimationExporter : public AnimationExporter {
 public:
  GIFAnimationExporter();

  QByteArray export_animation(const QList<AnimationFrameRecord>& frames, double fps_hint,
                              const std::function<void()>& progress, QIODevice* file,
                              QString* error) override;
};
