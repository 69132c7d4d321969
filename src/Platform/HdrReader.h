#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>

// Radiance RGBE pictures (".hdr"): the text header, a "-Y h +X w" or "+Y h +X w" resolution line,
// then flat or run-length coded scanlines. Values are linear and are clamped to 0..1 and
// rounded to 8 bits (no tone mapping); alpha is opaque. Every side, run and scanline is checked
// against the bytes there are: a damaged file gives a null image and the reason.
namespace HdrReader {

QImage read(const QByteArray& bytes, QString* error = nullptr);

}  // namespace HdrReader
