/*
 * Turns rows of text into RGBA8888 images and compares images by their pixels. draw() looks each
 * character up in palette(), whose colours rgba() packs, and at() reads a pixel back in the same
 * packed form.
 */
#pragma once

#include <QImage>
#include <QStringList>
#include <cstdint>
#include <cstring>
#include <map>

// Small RGBA8888 images drawn from text: one character a pixel, '.' transparent.
namespace pixel_art {

// Copying the bytes keeps the order R, G, B, A in memory on any byte order, as RGBA8888 lays them
// out.
inline uint32_t rgba(int r, int g, int b, int a = 255) {
  uint32_t v;
  const uint8_t bytes[4] = {uint8_t(r), uint8_t(g), uint8_t(b), uint8_t(a)};
  std::memcpy(&v, bytes, 4);
  return v;
}

inline const std::map<char, uint32_t>& palette() {
  static const std::map<char, uint32_t> p = {
      {'.', rgba(0, 0, 0, 0)},   {'K', rgba(0, 0, 0)},      {'W', rgba(255, 255, 255)},
      {'R', rgba(220, 30, 40)},  {'G', rgba(40, 180, 60)},  {'B', rgba(30, 60, 200)},
      {'Y', rgba(250, 220, 60)}, {'O', rgba(240, 140, 30)}, {'s', rgba(255, 0, 0, 128)},
      {'D', rgba(110, 20, 30)},  {'r', rgba(255, 0, 0)},
  };
  return p;
}

// Needs at least one row, and the first sets the width for all. A character outside the palette
// makes map::at throw.
inline QImage draw(const QStringList& rows) {
  QImage img(rows.first().size(), rows.size(), QImage::Format_RGBA8888);
  for (int y = 0; y < rows.size(); ++y) {
    auto* line = reinterpret_cast<uint32_t*>(img.scanLine(y));
    for (int x = 0; x < img.width(); ++x) line[x] = palette().at(rows[y].at(x).toLatin1());
  }
  return img;
}

inline uint32_t at(const QImage& img, int x, int y) {
  return reinterpret_cast<const uint32_t*>(img.constScanLine(y))[x];
}

inline bool same_pixels(const QImage& a, const QImage& b) {
  if (a.size() != b.size()) return false;
  for (int y = 0; y < a.height(); ++y) {
    if (std::memcmp(a.constScanLine(y), b.constScanLine(y), size_t(a.width()) * 4) != 0) return false;
  }
  return true;
}

}  // namespace pixel_art
