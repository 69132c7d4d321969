#pragma once

#include <QInputDevice>

// Whether the machine has a touch screen. There the timeline's rows and headers start a drag only
// when they are pressed already; a touch elsewhere scrolls the timeline instead.
inline bool has_touch_screen() {
  for (const QInputDevice* device : QInputDevice::devices()) {
    if (device->type() == QInputDevice::DeviceType::TouchScreen) return true;
  }
  return false;
}
