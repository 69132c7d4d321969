#pragma once

#include <QImage>
#include <memory>

class ImageExtended;

// What the canvas and the timeline show of a cel: the image last uploaded and the revision it
// had, so views redraw only what changed. Linked cels share one texture object.
class CelTexture {
 public:
  // Points the texture at the image's current content.
  void update(const std::shared_ptr<ImageExtended>& source);
  void set_image(const QImage& image);
  bool has_image() const;
  QImage get_image() const;
  QSize get_size() const;
  quint64 revision() const { return _revision; }

 private:
  std::shared_ptr<ImageExtended> _source;
  QImage _image;
  quint64 _revision = 0;
};
