#pragma once

#include "Platform/Color.h"

// The view preferences the canvas reads, named as their keys in section "preferences". They
// move into Global with the preference set; until then the canvas keeps them here so that
// every view reads one place.
struct CanvasPreferences {
  static CanvasPreferences& instance();

  bool smooth_zoom = true;
  bool integer_zoom = false;
  double pixel_grid_show_at_zoom = 1500.0;  // percent
  int checker_size = 10;
  Color checker_color_1{0.47f, 0.47f, 0.47f, 1.0f};
  Color checker_color_2{0.34f, 0.35f, 0.34f, 1.0f};
  bool checker_follow_movement = false;
  bool checker_follow_scale = false;
  Color onion_skinning_past_color{1, 0, 0, 1};
  Color onion_skinning_future_color{0, 0, 1, 1};
  bool show_pixel_indices = false;
  bool display_layer_effects = true;
};
