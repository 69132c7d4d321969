#pragma once

#include <QVariantMap>
#include <memory>

// A non-destructive effect of a layer. For now it keeps its record exactly as read so that
// documents round-trip; the shader-driven behaviour builds on top of it.
class LayerEffect {
 public:
  QVariantMap record;
  bool enabled = true;

  QVariantMap serialize() const { return record; }
  void deserialize(const QVariantMap& dict) {
    record = dict;
    enabled = dict.value("enabled", true).toBool();
  }
};
