/*
 * Keeps a cel's raster image and its texture in step. Construction and most content changes go
 * through set_image, which swaps the shared image and uploads it. Content travels as a std::any
 * holding either a shared ImageExtended, adopted as is so that cels can share it, or a plain
 * QImage, wrapped in a new one.
 */
#include "Classes/Cels/PixelCel.h"

#include "Classes/ImageExtended.h"

PixelCel::PixelCel(std::shared_ptr<ImageExtended> image, double opacity_) : BaseCel(opacity_) {
  set_image(image ? std::move(image) : std::make_shared<ImageExtended>());
}

void PixelCel::set_image(std::shared_ptr<ImageExtended> image) {
  _image = std::move(image);
  // A null or empty image skips the upload.
  if (_image && !_image->image.isNull() && image_texture) image_texture->update(_image);
}

void PixelCel::set_indexed_mode(bool indexed) {
  if (!_image) return;
  _image->is_indexed = indexed;
  if (indexed) {
    _image->resize_indices();
    _image->select_palette(QString(), false);
    _image->convert_rgb_to_indexed();
  }
}

CelContent PixelCel::get_content() { return _image; }

void PixelCel::set_content(const CelContent& content, std::shared_ptr<CelTexture> texture) {
  std::shared_ptr<ImageExtended> adopted;
  // The pointer form of any_cast yields null on a type mismatch instead of throwing, so other
  // content leaves the cel unchanged.
  if (const auto* img = std::any_cast<std::shared_ptr<ImageExtended>>(&content)) {
    adopted = *img;
  } else if (const auto* plain = std::any_cast<QImage>(&content)) {
    adopted = std::make_shared<ImageExtended>();
    adopted->copy_from_custom(*plain, _image && _image->is_indexed);
  }
  if (!adopted) return;
  // The passed texture should already show this content, because only a size mismatch triggers an
  // upload here.
  if (texture && texture->has_image()) {
    image_texture = std::move(texture);
    _image = adopted;
    if (image_texture->get_size() != _image->size()) image_texture->update(_image);
  } else {
    set_image(adopted);
  }
}

CelContent PixelCel::create_empty_content() {
  const QSize s = _image ? _image->size() : QSize(1, 1);
  const QImage::Format f = _image ? _image->image.format() : QImage::Format_RGBA8888;
  return ImageExtended::create_custom(s.width(), s.height(), false, f, _image && _image->is_indexed);
}

CelContent PixelCel::copy_content() {
  auto copy = std::make_shared<ImageExtended>();
  // Without an image the result is still a non-null ImageExtended, which set_content accepts.
  if (_image) {
    copy->has_mipmaps = _image->has_mipmaps;
    // Indices are derived again from the copied pixels.
    copy->copy_from_custom(_image->image, _image->is_indexed);
  }
  return copy;
}

std::shared_ptr<ImageExtended> PixelCel::get_image() { return _image; }

std::shared_ptr<BaseCel> PixelCel::duplicate_cel() {
  auto cel = std::make_shared<PixelCel>();
  _copy_fields_to(*cel);
  return cel;
}

// Needed after pixels are edited in place, when set_image is not called.
void PixelCel::update_texture(bool undo) {
  if (image_texture && _image) image_texture->update(_image);
  BaseCel::update_texture(undo);
}
