#pragma once

#include <QImage>
#include <QList>
#include <QVector>
#include <optional>

// A frame reduced to at most 256 colours for GIF: an index image (Format_Grayscale8, one byte per pixel) and
// its palette of opaque colours. Pixels with alpha below kAlphaThreshold use transparent_index (-1 when none
// does).
struct GifPalettedFrame {
  QImage indices;
  QVector<QRgb> palette;
  int transparent_index = -1;
};

// Colour reduction for GIF frames, written for exactness where it is possible: a frame whose colours fit
// keeps them all, and only a frame with more colours goes through median cut over its full 8-bit histogram
// with serpentine Floyd-Steinberg dithering. Deterministic, and safe to call from several threads at once.
class GifQuantizer {
 public:
  static constexpr int kAlphaThreshold = 128;
  static constexpr int kMaxColors = 256;

  // The exact palette of the frames together: their distinct opaque colours (sorted), plus one trailing
  // transparent slot when any pixel is transparent; no value when that needs more than 256 entries. Frames
  // must be Format_RGBA8888 (others are converted).
  static std::optional<GifPalettedFrame> exact_palette(const QList<QImage>& frames);

  // Maps a frame onto a palette that holds every one of its colours (from exact_palette); pixels whose colour
  // is missing take index 0. The result's palette and transparent index are those given.
  static GifPalettedFrame map_exact(const QImage& frame, const QVector<QRgb>& palette, int transparent_index);

  // Exact when the frame's colours fit, otherwise median cut with dithering (dither false: nearest colour).
  static GifPalettedFrame quantize(const QImage& frame, bool dither = true);
};
