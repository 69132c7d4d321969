/*
 * Converts an image to RGBA8888, maps its bytes to half floats through a table and has OpenEXR
 * write the file into memory. Exceptions from the library become an empty result with a message.
 */
#include "Platform/ExrImage.h"

#include <ImfHeader.h>
#include <ImfRgbaFile.h>
#include <ImfStdIO.h>

#include <exception>
#include <string>
#include <vector>

QByteArray ExrImage::encode_rgba_half(const QImage& image, QString* error) {
  if (image.isNull()) {
    if (error) *error = QStringLiteral("the image is empty");
    return {};
  }
  const QImage rgba =
      image.format() == QImage::Format_RGBA8888 ? image : image.convertToFormat(QImage::Format_RGBA8888);
  const int w = rgba.width(), h = rgba.height();
  // The 256 values an 8-bit channel can take, converted once.
  half table[256];
  for (int v = 0; v < 256; ++v) table[v] = half(float(v) / 255.0f);
  std::vector<Imf::Rgba> pixels(size_t(w) * size_t(h));
  for (int y = 0; y < h; ++y) {
    // Rows are fetched one by one because a QImage may pad them, while the target buffer is
    // packed.
    const uchar* src = rgba.constScanLine(y);
    Imf::Rgba* dst = pixels.data() + size_t(y) * size_t(w);
    for (int x = 0; x < w; ++x, src += 4)
      dst[x] = Imf::Rgba(table[src[0]], table[src[1]], table[src[2]], table[src[3]]);
  }
  try {
    Imf::StdOSStream stream;
    {
      // The inner block destroys the file object before the stream is read, because its destructor
      // completes the line offset table.
      Imf::Header header(w, h);
      header.compression() = Imf::ZIP_COMPRESSION;
      Imf::RgbaOutputFile file(stream, header, Imf::WRITE_RGBA);
      // Strides are in pixels: 1 along a row, w between rows.
      file.setFrameBuffer(pixels.data(), 1, size_t(w));
      file.writePixels(h);
    }
    const std::string bytes = stream.str();
    return QByteArray(bytes.data(), qsizetype(bytes.size()));
  } catch (const std::exception& e) {
    if (error) *error = QString::fromLocal8Bit(e.what());
    return {};
  }
}
