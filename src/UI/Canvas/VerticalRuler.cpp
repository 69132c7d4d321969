/*
 * Chooses which kind of guide the left ruler makes from the camera's angle, and makes none while
 * guides are hidden.
 */
#include "UI/Canvas/VerticalRuler.h"

#include <cmath>

#include "Services/Global.h"
#include "UI/Canvas/CanvasCamera.h"
#include "UI/Canvas/Guide.h"

VerticalRuler::VerticalRuler(QWidget* parent) : CanvasRuler(Qt::Vertical, parent) {
  setObjectName(QStringLiteral("VerticalRuler"));
  setCursor(Qt::SplitHCursor);
}

bool VerticalRuler::along_axis(const CanvasCamera* camera) {
  if (!camera) return true;
  // The angle brought into (-180, 180].
  double degrees = std::fmod(camera->camera_angle_degrees(), 360.0);
  // fmod keeps the sign, so both directions need folding: 350 becomes -10 and gives true, 270
  // becomes -90 and gives false.
  if (degrees > 180) degrees -= 360;
  if (degrees <= -180) degrees += 360;
  const double magnitude = std::abs(degrees);
  return magnitude < 45 || magnitude > 135;
}

void VerticalRuler::create_guide() {
  if (!Global::instance().show_guides) return;
  _make_guide(along_axis(camera()) ? Guide::VERTICAL : Guide::HORIZONTAL);
}
