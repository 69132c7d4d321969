#pragma once

// What the fuzz targets share: one application object, and the shape every opened project must have.
#include <QCoreApplication>

#include "Classes/Cels/BaseCel.h"
#include "Classes/Frame.h"
#include "Classes/ImageExtended.h"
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

}  // namespace fuzz_support
