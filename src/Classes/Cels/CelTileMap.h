#pragma once

#include "Classes/Cels/PixelCel.h"

// A cel of a tilemap layer. Until tilemap layers are built it is a pixel cel that keeps its
// record's own keys (the cell data) as read and writes them back.
class CelTileMap : public PixelCel {
  Q_OBJECT
 public:
  explicit CelTileMap(std::shared_ptr<ImageExtended> image = nullptr, double opacity = 1.0)
      : PixelCel(std::move(image), opacity) {}

  QVariantMap kept_record;

  QVariantMap serialize() const override;
  void deserialize(const QVariantMap& record) override;
  std::shared_ptr<BaseCel> duplicate_cel() override;
  QString get_class_name() const override { return QStringLiteral("CelTileMap"); }
};
