#pragma once

#include <QPointingDevice>
#include <QTest>

namespace kavlen_test {

// A touch screen for the length of one test. Qt lists a registered device until it is deleted,
// and a listed touch screen changes the machine's defaults (single tool mode) for every later
// test of the process.
class TouchDevice {
 public:
  TouchDevice() : _device(QTest::createTouchDevice()) {}
  ~TouchDevice() { delete _device; }
  TouchDevice(const TouchDevice&) = delete;
  TouchDevice& operator=(const TouchDevice&) = delete;
  const QPointingDevice* get() const { return _device; }

 private:
  QPointingDevice* _device;
};

}  // namespace kavlen_test
