/*
 * Provides the one shared link source, created on first use.
 */
#include "Platform/LaunchLinks.h"

LaunchLinks& LaunchLinks::instance() {
  static DesktopLaunchLinks links;
  return links;
}
