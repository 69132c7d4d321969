/*
 * Builds a document as byte arrays from the inside out: static helpers append big-endian numbers,
 * and larger parts are finished first so that their length can be written in front. Descriptors,
 * layer blocks and image resources are made separately; layer_section() and file() then join them.
 * The `psb` flag of the writer picks the wider length fields, so the layer section and the file
 * around it must come from writers with the same flag.
 */
#pragma once

// Writes small Photoshop documents after the published layout (PSD and PSB), for reader tests.
// Nothing here checks its input: tests build damaged files with it on purpose.
#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <QVariant>

#include "Platform/Zlib.h"

namespace kavlen_test {

class PsdWriter {
 public:
  explicit PsdWriter(bool psb = false) : psb(psb) {}
  bool psb;

  static void u8(QByteArray& o, int v) { o.append(char(v & 0xFF)); }
  static void u16(QByteArray& o, int v) {
    u8(o, v >> 8);
    u8(o, v);
  }
  // The masks keep the two's complement bits of a negative value, which layer positions need: -2
  // goes out as FF FF FF FE.
  static void u32(QByteArray& o, qint64 v) {
    u16(o, int((v >> 16) & 0xFFFF));
    u16(o, int(v & 0xFFFF));
  }
  static void u64(QByteArray& o, qint64 v) {
    u32(o, (v >> 32) & 0xFFFFFFFF);
    u32(o, v & 0xFFFFFFFF);
  }
  void len(QByteArray& o, qint64 v) const { psb ? u64(o, v) : u32(o, v); }

  // --- Descriptors ---
  static void unicode(QByteArray& o, const QString& text) {
    // The count includes the closing zero unit: "ab" is written as 3, then 0061 0062 0000, and an
    // empty text as 1 and one zero unit.
    u32(o, text.size() + 1);
    for (QChar c : text) u16(o, c.unicode());
    u16(o, 0);
  }
  static void key(QByteArray& o, const QByteArray& k) {
    // A key of four letters is marked by length 0, any other carries its real length, so a reader
    // knows from the number how many letters follow.
    if (k.size() == 4) {
      u32(o, 0);
    } else {
      u32(o, k.size());
    }
    o.append(k);
  }
  // items: key -> pre-encoded (type key + value) bytes.
  static QByteArray descriptor(const QList<QPair<QByteArray, QByteArray>>& items) {
    QByteArray o;
    unicode(o, "");
    key(o, "null");
    u32(o, items.size());
    for (const auto& [k, v] : items) {
      key(o, k);
      o.append(v);
    }
    return o;
  }
  static QByteArray v_long(int v) {
    QByteArray o("long");
    u32(o, quint32(v));
    return o;
  }
  static QByteArray v_bool(bool v) {
    QByteArray o("bool");
    u8(o, v);
    return o;
  }
  static QByteArray v_obj(const QList<QPair<QByteArray, QByteArray>>& items) {
    return "Objc" + descriptor(items);
  }
  // Elements are pre-encoded (type key + value).
  static QByteArray v_list(const QList<QByteArray>& elements) {
    QByteArray o("VlLs");
    u32(o, elements.size());
    for (const QByteArray& e : elements) o.append(e);
    return o;
  }

  // --- Layers ---
  struct Channel {
    int id;
    QByteArray samples;   // width x height samples, high byte first at depth 16
    int compression = 1;  // 0 raw, 1 PackBits, 2 zlib, 3 zlib of differences
    int depth = 8;
    QByteArray payload = QByteArray();  // when set, written after the compression code instead of the samples
  };
  struct Layer {
    QString name;
    int left = 0, top = 0, width = 0, height = 0;
    QList<Channel> channels;
    QByteArray blend = "norm";
    int opacity = 255;
    int flags = 0;
    int lsct = -1;  // section type, -1 none
    QByteArray lsct_blend;
    QString unicode_name;
    int color_label = -1;
    QByteArray mlst;  // a layer-state descriptor, or empty
    QList<QPair<QByteArray, QByteArray>> extra_blocks;
  };

  // Runs of three or more equal bytes as repeat packets, the rest as literals; one no-op header
  // in front to exercise readers.
  static QByteArray packbits_row(const QByteArray& row) {
    QByteArray o;
    u8(o, 128);
    qsizetype i = 0;
    const qsizetype n = row.size();
    while (i < n) {
      qsizetype run = 1;
      while (i + run < n && run < 128 && row[i + run] == row[i]) ++run;
      // The header for a run is 257 minus its length: three equal bytes give 254, which a reader
      // takes as -2 and repeats 1 + 2 times. Stopping at 128 bytes matters, as a run of 129 would
      // give 128, the no-op header.
      if (run >= 3) {
        u8(o, int(257 - run));
        o.append(row[i]);
        i += run;
        continue;
      }
      // Literals end where three equal bytes begin, and the header is the count less one. No such
      // triple starts at i, since the run there was shorter than three, so j moves at least one
      // byte and the outer loop ends. The row 5 5 5 7 packs to 128, 254 5, 0 7.
      qsizetype j = i;
      while (j < n && j - i < 128 && !(j + 2 < n && row[j] == row[j + 1] && row[j] == row[j + 2])) ++j;
      u8(o, int(j - i - 1));
      o.append(row.mid(i, j - i));
      i = j;
    }
    return o;
  }
  // Each sample replaced by its difference to the one before it in its row.
  static QByteArray predicted(const QByteArray& samples, int width, int depth) {
    // Differences are read from `samples` and written to the copy, so a replaced value never
    // enters the next difference, and the first sample of each row stays as it was.
    QByteArray o = samples;
    const int step = depth / 8;
    const qsizetype row = qsizetype(width) * step;
    for (qsizetype start = 0; row > 0 && start + row <= o.size(); start += row) {
      for (qsizetype x = width - 1; x > 0; --x) {
        const qsizetype at = start + x * step, before = at - step;
        if (step == 1) {
          o[at] = char(uchar(samples[at]) - uchar(samples[before]));
        } else {
          // Both bytes are joined before subtracting so that a borrow reaches the high byte:
          // 0x00FF after 0x0100 gives -1, stored as FF FF.
          const int value = (uchar(samples[at]) << 8 | uchar(samples[at + 1])) -
                            (uchar(samples[before]) << 8 | uchar(samples[before + 1]));
          o[at] = char((value >> 8) & 0xFF);
          o[at + 1] = char(value & 0xFF);
        }
      }
    }
    return o;
  }
  QByteArray channel_data(const Channel& c, int width, int height) const {
    QByteArray o;
    u16(o, c.compression);
    // A payload wins over every compression code, and the code is still written as given, so the
    // two may disagree on purpose.
    if (!c.payload.isEmpty()) return o + c.payload;
    if (c.compression == 2) return o + Zlib::deflate(c.samples);
    if (c.compression == 3) return o + Zlib::deflate(predicted(c.samples, width, c.depth));
    if (c.compression != 1) return o + c.samples;
    const qsizetype row = qsizetype(width) * (c.depth / 8);
    QList<QByteArray> rows;
    // When the samples run out early, mid() gives a short or empty row; an empty one packs to the
    // no-op byte alone and still gets its entry in the table of sizes.
    for (int y = 0; y < height; ++y) rows.append(packbits_row(c.samples.mid(y * row, row)));
    // All row sizes stand before the first row's data, with two bytes each in a PSD and four in a
    // PSB.
    for (const QByteArray& r : rows) psb ? u32(o, r.size()) : u16(o, r.size());
    for (const QByteArray& r : rows) o.append(r);
    return o;
  }

  QByteArray block(const QByteArray& k, const QByteArray& content, bool eight = false) const {
    QByteArray o("8BIM");
    o.append(k);
    // The wide length needs both the PSB flag and `eight`. Only extra_blocks ask for it; the
    // blocks that layer_section() makes itself keep four bytes in both formats.
    if (psb && eight) {
      u64(o, content.size());
    } else {
      u32(o, content.size());
    }
    o.append(content);
    // The pad byte comes after the content and is not in the length: three bytes of content are
    // announced as 3 and take up 4.
    if (content.size() % 2) u8(o, 0);
    return o;
  }

  // INT_MIN means the real number of layers. Any other count is written as its low 16 bits, so -1
  // becomes FF FF and a test can announce more or fewer layers than follow.
  QByteArray layer_section(const QList<Layer>& layers, int count_field = INT_MIN) const {
    QByteArray records, data;
    for (const Layer& l : layers) {
      QList<QByteArray> channel_bytes;
      // Channels are encoded before the record is written because the record states their sizes,
      // which include the two bytes of the compression code.
      for (const Channel& c : l.channels) channel_bytes.append(channel_data(c, l.width, l.height));
      u32(records, l.top);
      u32(records, l.left);
      u32(records, l.top + l.height);
      u32(records, l.left + l.width);
      u16(records, l.channels.size());
      for (int i = 0; i < l.channels.size(); ++i) {
        u16(records, l.channels[i].id);
        len(records, channel_bytes[i].size());
      }
      records.append("8BIM");
      records.append(l.blend);
      u8(records, l.opacity);
      u8(records, 0);
      u8(records, l.flags);
      u8(records, 0);
      QByteArray extra;
      u32(extra, 0);
      u32(extra, 0);
      const QByteArray name = l.name.toUtf8();
      u8(extra, name.size());
      QByteArray padded = name;
      // Length byte and name together fill a multiple of four: a name of 5 bytes is padded to 7,
      // making 8 with the length byte, while one of 3 bytes needs no padding.
      padded.resize((name.size() + 4) / 4 * 4 - 1, '\0');
      extra.append(padded);
      // Zero is a section type of its own and gets a block; only a negative value leaves it out.
      if (l.lsct >= 0) {
        QByteArray c;
        u32(c, l.lsct);
        if (!l.lsct_blend.isEmpty()) c += "8BIM" + l.lsct_blend;
        extra.append(block("lsct", c));
      }
      if (!l.unicode_name.isEmpty()) {
        QByteArray c;
        unicode(c, l.unicode_name);
        extra.append(block("luni", c));
      }
      if (l.color_label >= 0) {
        QByteArray c;
        u16(c, l.color_label);
        c.append(QByteArray(6, '\0'));
        extra.append(block("lclr", c));
      }
      if (!l.mlst.isEmpty()) {
        QByteArray c;
        u32(c, 1);
        c.append("8BIMmlst");
        u8(c, 0);
        c.append(QByteArray(3, '\0'));
        QByteArray item;
        u32(item, 16);
        item.append(l.mlst);
        // The item's length covers the number before the descriptor but not the pad byte below,
        // which counts only towards the whole block.
        u32(c, item.size());
        c.append(item);
        if (item.size() % 2) u8(c, 0);
        extra.append(block("shmd", c));
      }
      for (const auto& [k, content] : l.extra_blocks) extra.append(block(k, content, true));
      u32(records, extra.size());
      records.append(extra);
      // Pixel data of all layers follows the last record, in the order of the records and their
      // channels, since a reader finds each channel by adding up the sizes before it.
      for (const QByteArray& b : channel_bytes) data.append(b);
    }
    QByteArray info;
    u16(info, count_field == INT_MIN ? int(layers.size()) : count_field);
    info += records + data;
    QByteArray section;
    len(section, info.size());
    section += info;
    u32(section, 0);  // global mask info
    QByteArray out;
    // The outer length also covers the inner length field and the four bytes after the layer data.
    // For a PSD without layers the inner length is 2 and the outer one 4 + 2 + 4 = 10.
    len(out, section.size());
    return out + section;
  }

  // --- Resources ---
  static QByteArray resource(int id, const QByteArray& data, const QByteArray& name = QByteArray()) {
    QByteArray o("8BIM");
    u16(o, id);
    u8(o, name.size());
    o.append(name);
    // The length byte counts towards the even size, so an empty name takes two zero bytes and a
    // name of five letters needs no padding.
    if ((name.size() + 1) % 2) u8(o, 0);
    u32(o, data.size());
    o.append(data);
    if (data.size() % 2) u8(o, 0);
    return o;
  }
  // (location in 1/32 px, direction)
  static QByteArray guides(const QList<QPair<int, int>>& list) {
    QByteArray o;
    u32(o, 1);
    o.append(QByteArray(8, '\0'));
    u32(o, list.size());
    for (const auto& [at, dir] : list) {
      u32(o, quint32(at));
      u8(o, dir);
    }
    return o;
  }
  // (frame id, delay in 1/100 s)
  static QByteArray animation(const QList<QPair<int, int>>& frames) {
    QList<QByteArray> entries;
    for (const auto& [id, delay] : frames)
      entries.append(v_obj({{"FrID", v_long(id)}, {"FrDl", v_long(delay)}}));
    QByteArray o(12, '\0');
    o.append("8BIMAnDs");
    u32(o, 0);
    u32(o, 16);
    o.append(descriptor({{"FrIn", v_list(entries)}}));
    return o;
  }
  // One layer-state entry: frame id, optional shown flag, optional offset.
  static QByteArray state(int frame_id, int enab = -1, QPoint offset = QPoint(), bool with_offset = false) {
    // Optional entries are left out rather than written with a default: `enab` is absent below
    // zero, and `with_offset` tells no offset from an offset of (0, 0).
    QList<QPair<QByteArray, QByteArray>> items{{"FrLs", v_list({v_long(frame_id)})}};
    if (enab >= 0) items.append({"enab", v_bool(enab)});
    if (with_offset)
      items.append({"Ofst", v_obj({{"Hrzn", v_long(offset.x())}, {"Vrtc", v_long(offset.y())}})});
    return v_obj(items);
  }
  static QByteArray layer_states(const QList<QByteArray>& states) {
    return descriptor({{"LaSt", v_list(states)}});
  }

  // --- Whole file ---
  // merged: planar samples of `channels` channels (raw), written after the layers.
  QByteArray file(int width, int height, const QByteArray& resources, const QByteArray& layers,
                  int channels = 3, int depth = 8, int mode = 3,
                  const QByteArray& merged = QByteArray()) const {
    QByteArray o("8BPS");
    u16(o, psb ? 2 : 1);
    o.append(QByteArray(6, '\0'));
    u16(o, channels);
    u32(o, height);
    u32(o, width);
    u16(o, depth);
    u16(o, mode);
    u32(o, 0);
    u32(o, resources.size());
    o.append(resources);
    // `layers` brings its own length, unlike `resources`. With no layers a zero length of the
    // format's width is still written, so that what follows stays in place.
    o.append(layers.isEmpty() ? (psb ? QByteArray(8, '\0') : QByteArray(4, '\0')) : layers);
    u16(o, 0);
    o.append(merged);
    return o;
  }
};

}  // namespace kavlen_test
