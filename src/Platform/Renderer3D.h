#pragma once

#include <QImage>
#include <QSize>
#include <memory>
#include <vector>

#include "Platform/Color.h"
#include "Platform/Mesh3D.h"
#include "Platform/VariantTypes.h"

// A CPU rasteriser for small 3D scenes: z-buffer, near-plane clipping, the top-left fill rule,
// no anti-aliasing, perspective-correct UVs sampled nearest, per-pixel light (ambient,
// directional, spot, omni, negative lights) and shadow maps. The result is straight-alpha
// RGBA8888 on a transparent background. Every pixel is computed from the scene alone, so the
// bytes are the same for any number of threads and with or without a display.
class Renderer3D {
 public:
  enum Projection { PERSPECTIVE = 0, ORTHOGONAL = 1 };
  enum LightKind { DIRECTIONAL = 0, SPOT = 1, OMNI = 2 };

  // The camera looks down its own -z axis; +y is up in the picture.
  struct Camera {
    Transform3D transform{QVector3D(1, 0, 0), QVector3D(0, 1, 0), QVector3D(0, 0, 1), QVector3D(0, 0, 3)};
    int projection = PERSPECTIVE;
    double fov = 70.0;  // vertical, degrees
    double size = 1.0;  // view height of the orthogonal projection
    double near = 0.05;
    double far = 4000.0;
  };

  // Lights shine along their own -z axis (directional and spot).
  struct Light {
    int kind = DIRECTIONAL;
    Transform3D transform;
    Color color = Color(1, 1, 1, 1);
    double energy = 1.0;
    bool negative = false;
    bool shadow = false;
    double range = 5.0;
    double angle = 45.0;  // spot cone half-angle, degrees
  };

  struct Instance {
    std::shared_ptr<const Mesh3D> mesh;
    Transform3D transform;
  };

  struct Scene {
    Camera camera;
    Color ambient_color = Color(0, 0, 0, 1);
    double ambient_energy = 1.0;
    std::vector<Instance> instances;
    std::vector<Light> lights;
  };

  static constexpr int SHADOW_MAP_SIZE = 1024;
  static constexpr int MAX_SIDE = 16384;

  // threads <= 0: the global thread pool (inline when called on one of its threads); 1: the
  // calling thread alone; n > 1: a pool of n threads for this render.
  static QImage render(const Scene& scene, QSize size, int threads = 0);
};
