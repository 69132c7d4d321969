#pragma once

#include <QImage>

#include "Platform/Color.h"

// How a reference picture is shaded for display, on the CPU. The output is premultiplied
// (Format_ARGB32_Premultiplied) so that the views draw it without converting.
//   monochrome: the colour becomes its luminance (Rec. 709 weights) times monchrome_color.
//   clamping c in 0..1: every colour channel is clamped into [c / 2, 1 - c / 2], so 0 changes
//     nothing and 1 leaves a flat middle grey; it applies after the monochrome step.
//   tint: the result is multiplied by the tint colour (only its alpha, the opacity, for a
//     monochrome picture, which is in that colour already).
// Every step is a table over 8-bit values, so the kernel costs a few look-ups per pixel; rows
// are split over threads for large pictures.
namespace ReferenceImageShader {

struct Parameters {
  bool monochrome = false;
  Color monchrome_color = Color(1, 1, 1, 1);
  double clamping = 0.0;
  Color tint = Color(1, 1, 1, 1);
  bool operator==(const Parameters&) const = default;
};

QImage shade(const QImage& source, const Parameters& parameters);
// The same into `target`, whose pixels are reused when it already has the size and format (a
// rerun after a parameter change then allocates nothing).
void shade_into(const QImage& source, const Parameters& parameters, QImage& target);

}  // namespace ReferenceImageShader
