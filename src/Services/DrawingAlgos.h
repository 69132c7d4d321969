#pragma once

// The service of pixel algorithms. It holds no document state: only its programs and one cache
// of tile-shape masks. Each group of functions below lives in its own DrawingAlgos<Topic>.cpp.
class DrawingAlgos {
 public:
  static DrawingAlgos& instance();

  // --- Layer compositing (DrawingAlgosBlend.cpp) ---

  // --- Ellipses (DrawingAlgosEllipse.cpp) ---

  // --- Colour similarity, Scale3x and resizing (DrawingAlgosResize.cpp) ---

  // --- Rotation and transforms (DrawingAlgosRotate.cpp) ---

  // --- Tile-shape masks (DrawingAlgosTileMasks.cpp) ---

  // --- Whole-project geometry (DrawingAlgosProject.cpp) ---

 private:
  DrawingAlgos() = default;
};
