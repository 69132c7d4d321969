/*
 * Builds the one shared set of canvas preferences on first use.
 */
#include "UI/Canvas/CanvasPreferences.h"

CanvasPreferences& CanvasPreferences::instance() {
  static CanvasPreferences prefs;
  return prefs;
}
