/*
 * Hands out one process-wide bridge: the pointer last given to set_instance, or a static desktop
 * bridge when that is null.
 */
#include "Platform/BrowserBridge.h"

namespace {

BrowserBridge*& replacement() {
  static BrowserBridge* bridge = nullptr;
  return bridge;
}

}  // namespace

BrowserBridge& BrowserBridge::instance() {
  static DesktopBrowserBridge bridge;
  return replacement() ? *replacement() : bridge;
}

void BrowserBridge::set_instance(BrowserBridge* bridge) { replacement() = bridge; }
