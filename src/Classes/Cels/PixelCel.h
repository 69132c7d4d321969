#pragma once

#include "Classes/Cels/BaseCel.h"

// A raster cel: an indexed-capable image and the texture it is uploaded into.
class PixelCel : public BaseCel {
  Q_OBJECT
 public:
  explicit PixelCel(std::shared_ptr<ImageExtended> image = nullptr, double opacity = 1.0);

  std::shared_ptr<ImageExtended> image() const { return _image; }
  // Uploads the image into the cel's texture when the image is not empty.
  void set_image(std::shared_ptr<ImageExtended> image);

  // Into indexed mode: sizes the index image, adopts the current palette and maps RGB to
  // indices (which recolours). Out of it: only the flag changes.
  void set_indexed_mode(bool indexed);

  CelContent get_content() override;
  void set_content(const CelContent& content, std::shared_ptr<CelTexture> texture = nullptr) override;
  CelContent create_empty_content() override;
  CelContent copy_content() override;
  std::shared_ptr<ImageExtended> get_image() override;
  std::shared_ptr<BaseCel> duplicate_cel() override;
  void update_texture(bool undo = false) override;
  QString get_class_name() const override { return QStringLiteral("PixelCel"); }

 private:
  std::shared_ptr<ImageExtended> _image;
};
