#pragma once

#include <QImage>
#include <QPoint>
#include <QRect>

#include "Platform/Color.h"

// Pixel operations on the program's image formats, with exact semantics:
//   - Format_RGBA8888, straight (not premultiplied) alpha, bytes R, G, B, A;
//   - Format_Grayscale8 (index images, masks) and Format_Alpha8: one byte a pixel.
// Any other format is refused (false, a null QImage, or an empty QRect); use convert() first.
// Image sides are 1..MAX_SIDE; a requested size outside that range is refused before anything is
// allocated. Results never depend on the number of threads used.
namespace ImageOps {

constexpr int MAX_SIDE = 16384;

enum class Interpolation { NEAREST, BILINEAR, CUBIC, TRILINEAR, LANCZOS };

bool is_valid_size(int width, int height);
// RGBA8888, Grayscale8 or Alpha8, and not null.
bool is_supported(const QImage& image);
bool is_single_channel(QImage::Format format);

// A new image of the size, every byte 0 (transparent black); null when the size or format is refused.
QImage create(int width, int height, QImage::Format format = QImage::Format_RGBA8888);

// Copies src_rect of src to dst at dst_pos. src_rect is first clipped to src (dst_pos moves by what
// was cut off its left and top), then the result is clipped to dst; negative positions are fine.
// Both images must have the same format. False when they do not or either is null/unsupported;
// true otherwise, also when nothing is left after clipping.
bool blit_rect(QImage& dst, const QImage& src, const QRect& src_rect, const QPoint& dst_pos);
// As blit_rect, but only the source pixels whose mask value is non-zero are copied. The mask has
// the size of src (false otherwise); its value is the alpha of an RGBA8888 mask or the byte of a
// Grayscale8/Alpha8 mask, at the same coordinates as the source pixel.
bool blit_rect_mask(QImage& dst, const QImage& src, const QImage& mask, const QRect& src_rect,
                    const QPoint& dst_pos);

// Straight-alpha "over" of src_rect of src onto dst at dst_pos, clipped as blit_rect. For RGBA8888,
// with 8-bit source (Sc, Sa) and destination (Dc, Da), in exact integers:
//   A     = Sa * 255 + Da * (255 - Sa)           (the result alpha times 255)
//   out_a = A / 255                              rounded to nearest
//   out_c = (Sc * Sa * 255 + Dc * Da * (255 - Sa)) / A   rounded to nearest, halves up
// Sa = 255 copies the source; Sa = 0 leaves the destination as it is (also when Da = 0, where
// the formula has A == 0).
// Alpha8 composes alpha only (out_a as above); Grayscale8 has no alpha and copies, as blit_rect.
bool blend_rect(QImage& dst, const QImage& src, const QRect& src_rect, const QPoint& dst_pos);
// blend_rect where the mask (as for blit_rect_mask) is non-zero.
bool blend_rect_mask(QImage& dst, const QImage& src, const QImage& mask, const QRect& src_rect,
                     const QPoint& dst_pos);

// The colour reduced to the image's format: RGBA8888 takes the 8-bit channels, Grayscale8 the gray
// value of convert(), Alpha8 the alpha.
bool fill(QImage& image, const Color& color);
bool fill_rect(QImage& image, const QRect& rect, const Color& color);  // clipped to the image

// Bounding rectangle of the pixels with alpha > 0 (single-channel formats: value > 0);
// an empty QRect when there are none.
QRect get_used_rect(const QImage& image);
// The same within `area` only (clipped to the image), without copying it out.
QRect get_used_rect(const QImage& image, const QRect& area);
// True when no pixel has alpha > 0 (single-channel: every byte 0); also for a null image.
bool is_invisible(const QImage& image);

// A new image of width x height holding the top-left part of image; grown areas are transparent (0).
QImage crop(const QImage& image, int width, int height);
QImage flip_x(const QImage& image);  // mirrors left to right
QImage flip_y(const QImage& image);  // mirrors top to bottom
// Turns a quarter; the result is height x width. Clockwise: dst(x, y) = src(y, h - 1 - x);
// counter-clockwise: dst(x, y) = src(w - 1 - y, x).
QImage rotate_90(const QImage& image, bool clockwise);
QImage rotate_180(const QImage& image);

// Resizes to width x height. A destination pixel x maps to the source point
// (x + 0.5) * src_w / width, the centre of pixel x laid over the source.
//   NEAREST takes source pixel floor((2x + 1) * src_w / (2 width)) (exact integers; the same
//     on rows), so an integer enlargement repeats every pixel exactly.
//   BILINEAR weighs the 2x2 pixels around the point (source pixel centres at i + 0.5),
//     CUBIC the 4x4 around it with the Catmull-Rom kernel; edges repeat the border pixels.
//   LANCZOS uses the 3-lobe Lanczos kernel, widened by the shrink factor when shrinking.
//   TRILINEAR, when either side shrinks, builds 2x2 box mipmaps and blends bilinear samples of the
//     two levels around log2(largest shrink factor); otherwise it is BILINEAR.
// The filters work in premultiplied alpha, so fully transparent pixels contribute no colour;
// results are clamped to 0..255 and rounded to nearest. Single-channel images are filtered as
// plain values. The same size returns a copy.
QImage resize(const QImage& image, int width, int height, Interpolation interpolation);

// Converts between RGBA8888, Grayscale8 and Alpha8. Exact rules:
//   RGBA8888 -> Grayscale8: (2126 R + 7152 G + 722 B) / 10000 rounded to nearest (Rec. 709), alpha dropped;
//   RGBA8888 -> Alpha8: the alpha;
//   Grayscale8 -> RGBA8888: (g, g, g, 255);   Alpha8 -> RGBA8888: (255, 255, 255, a);
//   Grayscale8 <-> Alpha8: the byte as it is.
// Any other source format is first converted to RGBA8888 by Qt (which un-premultiplies).
// A target other than the three gives a null QImage.
QImage convert(const QImage& image, QImage::Format format);

}  // namespace ImageOps
