#pragma once

// What the fuzz targets share: one application object, and the shape every opened project must have.
#include <QCoreApplication>

#include "Classes/Cels/BaseCel.h"
#include "Classes/Cels/PixelCel.h"
#include "Classes/Frame.h"
#include "Classes/ImageExtended.h"
#include "Classes/Layers/BaseLayer.h"
#include "Classes/Project.h"

namespace fuzz_support {

// Made once, on the first input; `name` must outlive the process (a string literal).
inline void ensure_application(const char* name) {
  if (QCoreApplication::instance()) return;
  static int argc = 1;
  static char* argv[] = {const_cast<char*>(name), nullptr};
  static QCoreApplication app(argc, argv);
}

// Every frame holds one cel per layer, each of the canvas size, within the side limit.
inline void check_project(const Project& project) {
  const QSize size = project.size();
  if (size.width() < 1 || size.height() < 1 || size.width() > 16384 || size.height() > 16384)
    __builtin_trap();
  if (project.frames.isEmpty() || project.layers.isEmpty()) __builtin_trap();
  for (const auto& frame : project.frames) {
    if (frame->cels.size() != project.layers.size()) __builtin_trap();
    for (const auto& cel : frame->cels) {
      const auto image = cel->get_image();
      if (image && image->image.size() != size) __builtin_trap();
    }
  }
}

// A foreign reader's answer: its project, or null for a refusal, which always says why.
template <class Result>
inline const Project* project_or_reason(const Result& result) {
  if (!result.project && result.error.isEmpty()) __builtin_trap();
  return result.project.get();
}
// The answer must outlive the pointer.
template <class Result>
const Project* project_or_reason(const Result&& result) = delete;

// A foreign reader's layer stack: one cel per layer in every frame, pixel images of the canvas
// size, each parent above its children; with `indexed`, every layer's index is its place.
inline void check_layer_stack(const Project& p, bool indexed) {
  for (const auto& frame : p.frames) {
    if (frame->cels.size() != p.layers.size()) __builtin_trap();
    for (const auto& cel : frame->cels) {
      if (!cel) __builtin_trap();
      auto pixel = std::dynamic_pointer_cast<PixelCel>(cel);
      if (pixel && pixel->image() && pixel->image()->size() != p.size()) __builtin_trap();
    }
  }
  for (int i = 0; i < p.layers.size(); ++i) {
    if (indexed && p.layers[i]->index != i) __builtin_trap();
    if (p.layers[i]->parent && p.layers[i]->parent->index <= i) __builtin_trap();
  }
}

}  // namespace fuzz_support
