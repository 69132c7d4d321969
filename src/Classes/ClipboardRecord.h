#pragma once

#include <QByteArray>
#include <QImage>
#include <QPointF>
#include <QRectF>
#include <QString>
#include <optional>

// What copy leaves for paste, in "clipboard.txt" of the per-user data folder, which every running
// instance shares (the last copy wins). The file is outside input: decoding checks every size,
// format and number before anything is allocated, and anything wrong gives nothing.
//
// Layout (little-endian): the magic "KVCLIP", a u16 version, a u16 entry count, then entries of a
// u8 key length, the key's UTF-8 bytes, a u8 kind (1 image, 2 rectangle, 3 point) and its value.
// An image is u32 width, u32 height, u32 QImage format, u64 byte count and the rows packed
// (width x bytes per pixel each); a rectangle four f64 (x, y, width, height), a point two f64.
// The four keys "image", "selection_map", "big_bounding_rectangle" and "selection_offset" are
// all required; unknown keys are skipped.
struct ClipboardRecord {
  static constexpr int MAX_SIDE = 16384;
  static constexpr double MAX_COORDINATE = 65536.0;
  static constexpr quint16 VERSION = 1;

  // The copied pixels (RGBA8888).
  QImage image;
  // The mask (Grayscale8).
  QImage selection_map;
  // The copied rectangle in canvas pixels.
  QRectF big_bounding_rectangle;
  // The project's selection offset at copy time (components 0 or below).
  QPointF selection_offset;

  QByteArray to_bytes() const;
  static std::optional<ClipboardRecord> from_bytes(const QByteArray& bytes);

  // Atomic: the old file stays when a write fails; the reason in *error.
  bool save(const QString& path, QString* error = nullptr) const;
  // Nothing for a missing, unreadable or malformed file.
  static std::optional<ClipboardRecord> load(const QString& path);
};
