#include "Platform/BrowserBridge.h"

BrowserBridge& BrowserBridge::instance() {
  static DesktopBrowserBridge bridge;
  return bridge;
}
