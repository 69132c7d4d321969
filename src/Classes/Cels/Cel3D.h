#pragma once

#include "Classes/Cels/BaseCel.h"

// A cel of a 3D layer. Until 3D scenes are built it keeps its record's own keys as read
// (including the "kvl_version" that old scene records need for their conversion) and writes
// them back.
class Cel3D : public BaseCel {
  Q_OBJECT
 public:
  explicit Cel3D(double opacity = 1.0) : BaseCel(opacity) {}

  QVariantMap kept_record;

  QVariantMap serialize() const override;
  void deserialize(const QVariantMap& record) override;
  std::shared_ptr<BaseCel> duplicate_cel() override;
  QString get_class_name() const override { return QStringLiteral("Cel3D"); }
};
