/*
 * Builds an Aseprite file in memory from the inside out. The integer and string helpers append
 * little-endian fields to a body, chunk() wraps that body with its size and type, frame() joins
 * chunks under a frame header, and file() joins frames under the file header. Sizes are computed
 * from the finished bytes, so each level must be complete before the next one wraps it.
 */
#pragma once

// Writes small Aseprite files after the published layout, chunk by chunk, for reader tests.
// Nothing here checks its input: tests build damaged files with it on purpose.
#include <QByteArray>
#include <QList>
#include <QString>
#include <QtEndian>
#include <optional>

#include "Platform/Zlib.h"

namespace kavlen_test {

class AsepriteWriter {
 public:
  // Channels are written through u8, which keeps the low byte, so 0..255 survive unchanged.
  struct Rgba {
    int r, g, b, a;
  };

  static void u8(QByteArray& out, int v) { out.append(char(v & 0xFF)); }
  static void u16(QByteArray& out, int v) {
    // Low byte first: 0x2004 becomes 04 20. A negative position such as -1 becomes FF FF, its
    // two's complement form.
    u8(out, v);
    u8(out, v >> 8);
  }
  static void u32(QByteArray& out, quint32 v) {
    u16(out, int(v & 0xFFFF));
    u16(out, int(v >> 16));
  }
  static void zeros(QByteArray& out, int n) { out.append(QByteArray(n, '\0')); }
  static void string(QByteArray& out, const QString& text) {
    const QByteArray utf8 = text.toUtf8();
    // The length counts UTF-8 bytes, not characters: "é" writes 2.
    u16(out, int(utf8.size()));
    out.append(utf8);
  }

  static QByteArray chunk(int type, const QByteArray& body) {
    QByteArray out;
    // The size covers its own 4 bytes and the 2 of the type, so an empty body gives 6.
    u32(out, quint32(body.size() + 6));
    u16(out, type);
    return out + body;
  }

  // flags: 1 visible, 2 editable, 16 prefer linked, 32 collapsed.
  static QByteArray layer(const QString& name, int type = 0, int level = 0, int flags = 3, int blend = 0,
                          int opacity = 255, int tileset = 0) {
    QByteArray b;
    u16(b, flags);
    u16(b, type);
    u16(b, level);
    u16(b, 0);
    u16(b, 0);
    u16(b, blend);
    u8(b, opacity);
    zeros(b, 3);
    string(b, name);
    // Only layers of type 2 carry a tileset index; for other types the argument is ignored.
    if (type == 2) u32(b, quint32(tileset));
    return chunk(0x2004, b);
  }

  static QByteArray cel_head(int layer, int x, int y, int opacity, int type, int z) {
    // The 16 bytes that start each cel. The callers pass type 0 for raw pixels, 1 for a link, 2
    // for compressed pixels and 3 for a tilemap, then append what that type needs.
    QByteArray b;
    u16(b, layer);
    u16(b, x);
    u16(b, y);
    u8(b, opacity);
    u16(b, type);
    u16(b, z);
    zeros(b, 5);
    return b;
  }

  // pixels: width x height x bytes per pixel of the file's depth.
  static QByteArray image_cel(int layer, int x, int y, int w, int h, const QByteArray& pixels,
                              bool compressed = true, int opacity = 255, int z = 0) {
    QByteArray b = cel_head(layer, x, y, opacity, compressed ? 2 : 0, z);
    u16(b, w);
    u16(b, h);
    b.append(compressed ? Zlib::deflate(pixels) : pixels);
    return chunk(0x2005, b);
  }

  static QByteArray linked_cel(int layer, int frame, int opacity = 255, int z = 0) {
    QByteArray b = cel_head(layer, 0, 0, opacity, 1, z);
    // A link has no size or pixels of its own, just the number of the frame whose cel it reuses.
    u16(b, frame);
    return chunk(0x2005, b);
  }

  // entries: columns x rows 32-bit tile entries.
  static QByteArray tilemap_cel(int layer, int x, int y, int columns, int rows,
                                const QList<quint32>& entries) {
    QByteArray b = cel_head(layer, x, y, 255, 3, 0);
    u16(b, columns);
    u16(b, rows);
    u16(b, 32);
    // The four masks split a 32-bit entry without overlap: the low 29 bits, then bits 31, 30 and
    // 29 one by one.
    u32(b, 0x1FFFFFFF);
    u32(b, 0x80000000);
    u32(b, 0x40000000);
    u32(b, 0x20000000);
    zeros(b, 10);
    QByteArray raw;
    for (quint32 e : entries) u32(raw, e);
    b.append(Zlib::deflate(raw));
    return chunk(0x2005, b);
  }

  // tiles: count tiles of tw x th stacked from the top, in the file's depth.
  static QByteArray tileset(int count, int tw, int th, const QByteArray& tiles, const QString& name = "ts") {
    QByteArray b;
    // The id is fixed at 0, which matches the default tileset argument of layer().
    u32(b, 0);
    u32(b, 2);
    u32(b, quint32(count));
    u16(b, tw);
    u16(b, th);
    u16(b, 1);
    zeros(b, 14);
    string(b, name);
    // Packed before it is appended, because its compressed length has to come first.
    const QByteArray packed = Zlib::deflate(tiles);
    u32(b, quint32(packed.size()));
    b.append(packed);
    return chunk(0x2023, b);
  }

  struct Tag {
    int from, to;
    QString name;
  };
  static QByteArray tags(const QList<Tag>& list) {
    QByteArray b;
    u16(b, int(list.size()));
    zeros(b, 8);
    for (const Tag& t : list) {
      u16(b, t.from);
      u16(b, t.to);
      u8(b, 0);
      u16(b, 0);
      zeros(b, 6 + 3 + 1);
      string(b, t.name);
    }
    return chunk(0x2018, b);
  }

  static QByteArray palette(const QList<Rgba>& colors) {
    QByteArray b;
    u32(b, quint32(colors.size()));
    u32(b, 0);
    // First and last index, both inclusive: 4 colours write 0 and 3.
    u32(b, quint32(colors.size() - 1));
    zeros(b, 8);
    for (const Rgba& c : colors) {
      u16(b, 0);
      u8(b, c.r);
      u8(b, c.g);
      u8(b, c.b);
      u8(b, c.a);
    }
    return chunk(0x2019, b);
  }

  static QByteArray old_palette(const QList<Rgba>& colors) {
    QByteArray b;
    u16(b, 1);
    u8(b, 0);
    // The count is one byte, so 256 colours write 0, which the format reads as 256. Alpha is
    // dropped.
    u8(b, int(colors.size()));
    for (const Rgba& c : colors) {
      u8(b, c.r);
      u8(b, c.g);
      u8(b, c.b);
    }
    return chunk(0x0004, b);
  }

  // properties: raw bytes of the property maps block (after flag 4), or none.
  static QByteArray user_data(const std::optional<QString>& text, const std::optional<Rgba>& color,
                              const std::optional<QByteArray>& properties = std::nullopt) {
    QByteArray b;
    // Each bit announces a block that follows in this same order; text and colour together give 3.
    // An empty but present text still sets its bit and writes length 0.
    u32(b, quint32((text ? 1 : 0) | (color ? 2 : 0) | (properties ? 4 : 0)));
    if (text) string(b, *text);
    if (color) {
      u8(b, color->r);
      u8(b, color->g);
      u8(b, color->b);
      u8(b, color->a);
    }
    if (properties) b.append(*properties);
    return chunk(0x2020, b);
  }

  struct Frame {
    int duration_ms = 100;
    QList<QByteArray> chunks;
    // Can be overridden to build a frame with a wrong signature.
    int magic = 0xF1FA;
  };
  static QByteArray frame(const Frame& f) {
    QByteArray body;
    for (const QByteArray& c : f.chunks) body.append(c);
    QByteArray out;
    // 16 is the length of the frame header written here: 4 + 2 + 2 + 2 + 2 + 4.
    u32(out, quint32(body.size() + 16));
    u16(out, f.magic);
    // The chunk count is written twice, here in 16 bits and again in 32 bits at the end of the
    // header.
    u16(out, int(f.chunks.size()));
    u16(out, f.duration_ms);
    zeros(out, 2);
    u32(out, quint32(f.chunks.size()));
    return out + body;
  }

  // flags: 1 layer opacity valid.
  static QByteArray file(int w, int h, int depth, const QList<Frame>& frames, int flags = 1,
                         int transparent_index = 0, int frame_count = -1) {
    QByteArray body;
    for (const Frame& f : frames) body.append(frame(f));
    QByteArray out;
    // The header fields below add up to 128 bytes, so adding or resizing one means adjusting the
    // padding.
    u32(out, quint32(body.size() + 128));
    u16(out, 0xA5E0);
    // A count of 0 or more replaces the real one, so the header can disagree with the frames that
    // follow.
    u16(out, frame_count < 0 ? int(frames.size()) : frame_count);
    u16(out, w);
    u16(out, h);
    u16(out, depth);
    u32(out, quint32(flags));
    u16(out, 100);
    zeros(out, 8);
    u8(out, transparent_index);
    zeros(out, 3);
    u16(out, 0);
    u8(out, 1);
    u8(out, 1);
    zeros(out, 8);
    zeros(out, 84);
    return out + body;
  }

  // The count is in pixels, so 4 pixels of a 4-byte colour give 16 bytes.
  static QByteArray fill(int pixels, const QByteArray& one) { return one.repeated(pixels); }
};

}  // namespace kavlen_test
