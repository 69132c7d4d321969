#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>

// OpenEXR files of 8-bit images: RGBA channels as half floats, each 8-bit value v stored as v / 255
// (straight alpha, as the image holds it). Half floats hold every such value closely enough that
// rounding v / 255 * 255 gives v back.
namespace ExrImage {

// The bytes of a scanline EXR file (ZIP compression); empty with *error on failure.
QByteArray encode_rgba_half(const QImage& image, QString* error = nullptr);

}  // namespace ExrImage
