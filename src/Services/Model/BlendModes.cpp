/*
 * Looks up mode names in a table whose order must match the mode numbers.
 */
#include "Services/Model/BlendModes.h"

QString BlendModes::name(int mode) {
  static const char* const names[COUNT] = {
      "NORMAL",    "ERASE",       "DARKEN", "MULTIPLY", "COLOR_BURN", "LINEAR_BURN", "LIGHTEN",
      "SCREEN",    "COLOR_DODGE", "ADD",    "OVERLAY",  "SOFT_LIGHT", "HARD_LIGHT",  "DIFFERENCE",
      "EXCLUSION", "SUBTRACT",    "DIVIDE", "HUE",      "SATURATION", "COLOR",       "LUMINOSITY"};
  // Must precede the range check, which would return "-2".
  if (mode == -2) return QStringLiteral("PASS_THROUGH");
  // Unknown numbers come back as digits: 21 gives "21".
  if (mode < 0 || mode >= COUNT) return QString::number(mode);
  return QString::fromLatin1(names[mode]);
}
