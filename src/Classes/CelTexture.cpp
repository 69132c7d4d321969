/*
 * Keeps one of two picture sources, a shared ImageExtended that is read live or a plain QImage;
 * setting either clears the other and raises the revision.
 */
#include "Classes/CelTexture.h"

#include "Classes/ImageExtended.h"

void CelTexture::update(const std::shared_ptr<ImageExtended>& source) {
  _source = source;
  _image = QImage();
  ++_revision;
}

void CelTexture::set_image(const QImage& image) {
  _source.reset();
  _image = image;
  ++_revision;
}

bool CelTexture::has_image() const { return _source ? !_source->image.isNull() : !_image.isNull(); }

QImage CelTexture::get_image() const { return _source ? _source->image : _image; }

QSize CelTexture::get_size() const { return get_image().size(); }
