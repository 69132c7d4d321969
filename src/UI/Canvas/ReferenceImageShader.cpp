/*
 * Recolours a picture through lookup tables built once for each run. shade_into brings the source
 * to RGBA8888, prepares the target, computes the tables and then shades the rows, either directly
 * or in bands on several threads. The tables are read-only by then and bands cover separate rows,
 * so the threads need no lock.
 */
#include "UI/Canvas/ReferenceImageShader.h"

#include <QtConcurrent/QtConcurrentMap>
#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

namespace {

struct Tables {
  // Luminance parts in 16.16 fixed point, per channel value.
  std::array<quint32, 256> lum_r{}, lum_g{}, lum_b{};
  bool monochrome = false;
  // Value (the channel, or the luminance) -> the shaded channel before alpha, per channel.
  std::array<std::array<quint8, 256>, 3> out{};
  std::array<quint8, 256> alpha{};
};

quint8 _to8(double v) { return quint8(std::lround(std::clamp(v, 0.0, 1.0) * 255.0)); }

Tables _tables(const ReferenceImageShader::Parameters& p) {
  Tables t;
  t.monochrome = p.monochrome;
  for (int v = 0; v < 256; ++v) {
    t.lum_r[v] = quint32(std::lround(0.2126 * v * 65536.0));
    t.lum_g[v] = quint32(std::lround(0.7152 * v * 65536.0));
    t.lum_b[v] = quint32(std::lround(0.0722 * v * 65536.0));
  }
  const double c = std::clamp(p.clamping, 0.0, 1.0);
  const double low = c / 2.0, high = 1.0 - c / 2.0;
  const double mono[3] = {p.monchrome_color.r, p.monchrome_color.g, p.monchrome_color.b};
  // A monochrome picture is already in its colour: the tint gives only the opacity then.
  const double tint[3] = {p.monochrome ? 1.0 : p.tint.r, p.monochrome ? 1.0 : p.tint.g,
                          p.monochrome ? 1.0 : p.tint.b};
  for (int ch = 0; ch < 3; ++ch) {
    for (int v = 0; v < 256; ++v) {
      double x = v / 255.0;
      if (p.monochrome) x *= mono[ch];
      // Clamping comes before the tint: with clamping 0.5 and a white tint, black becomes 0.25
      // (64) and white 0.75 (191), while a darker tint can still go below the lower bound.
      x = std::clamp(x, low, high);
      t.out[ch][v] = _to8(x * tint[ch]);
    }
  }
  for (int v = 0; v < 256; ++v) t.alpha[v] = _to8(v / 255.0 * p.tint.a);
  return t;
}

inline quint32 _premultiply(quint32 c, quint32 a) {
  // Rounded c * a / 255 without a division: c 200 and a 128 give x = 25728, then (25728 + 100) >>
  // 8 = 100.
  const quint32 x = c * a + 128;
  return (x + (x >> 8)) >> 8;
}

void _shade_rows(const QImage& src, QImage& dst, const Tables& t, int y0, int y1) {
  const int w = src.width();
  for (int y = y0; y < y1; ++y) {
    const uchar* in = src.constScanLine(y);
    QRgb* out = reinterpret_cast<QRgb*>(dst.scanLine(y));
    for (int x = 0; x < w; ++x) {
      const uchar* px = in + x * 4;
      const quint32 a = t.alpha[px[3]];
      if (a == 0) {
        out[x] = 0;
        continue;
      }
      quint32 r, g, b;
      if (t.monochrome) {
        // Adding 32768, half of 65536, rounds to nearest: pure red 255 gives 54.2 and so 54. The
        // minimum keeps the result a valid table index.
        const quint32 lum =
            std::min<quint32>(255, (t.lum_r[px[0]] + t.lum_g[px[1]] + t.lum_b[px[2]] + 32768) >> 16);
        r = t.out[0][lum];
        g = t.out[1][lum];
        b = t.out[2][lum];
      } else {
        r = t.out[0][px[0]];
        g = t.out[1][px[1]];
        b = t.out[2][px[2]];
      }
      out[x] = (a << 24) | (_premultiply(r, a) << 16) | (_premultiply(g, a) << 8) | _premultiply(b, a);
    }
  }
}

}  // namespace

QImage ReferenceImageShader::shade(const QImage& source, const Parameters& parameters) {
  QImage out;
  shade_into(source, parameters, out);
  return out;
}

void ReferenceImageShader::shade_into(const QImage& source, const Parameters& parameters, QImage& dst) {
  if (source.isNull()) {
    dst = QImage();
    return;
  }
  const QImage src =
      source.format() == QImage::Format_RGBA8888 ? source : source.convertToFormat(QImage::Format_RGBA8888);
  if (dst.size() != src.size() || dst.format() != QImage::Format_ARGB32_Premultiplied)
    dst = QImage(src.size(), QImage::Format_ARGB32_Premultiplied);
  if (dst.isNull()) return;
  // Gives dst its own pixels while one thread runs; otherwise scanLine could copy a shared buffer
  // from inside several bands at once.
  dst.detach();
  const Tables tables = _tables(parameters);
  const int h = src.height();
  // Small pictures are not worth the threads.
  if (qint64(src.width()) * h < 256 * 256) {
    _shade_rows(src, dst, tables, 0, h);
    return;
  }
  constexpr int kBand = 64;
  std::vector<int> bands;
  // A height of 150 gives bands starting at 0, 64 and 128, the last ending at row 150. blockingMap
  // returns after the bands are done, so the lambda may refer to locals.
  for (int y = 0; y < h; y += kBand) bands.push_back(y);
  QtConcurrent::blockingMap(bands, [&](int y) { _shade_rows(src, dst, tables, y, std::min(h, y + kBand)); });
}
