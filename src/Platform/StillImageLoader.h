#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>

// Decodes still pictures from outside: Qt's image plugins (PNG, JPEG, BMP, WebP, TGA, SVG, GIF's
// first picture...), OpenEXR for ".exr" and the Radiance reader for ".hdr". The size is checked
// before any pixel is decoded (sides at most MAX_SIDE); floating-point pictures are clamped to
// 8 bits. A failure is a null image and a reason, never a dialog.
namespace StillImageLoader {

constexpr int MAX_SIDE = 16384;

struct Result {
  QImage image;
  QString error;
  bool ok() const { return !image.isNull(); }
};

// By content, with the extension as a hint (".exr" and ".hdr" by extension).
Result load(const QString& path);
// Bytes in one named format ("PNG", "JPEG", "WEBP", "TGA", "BMP", "HDR", "EXR"...).
Result load_from_data(const QByteArray& bytes, const char* format);

}  // namespace StillImageLoader
