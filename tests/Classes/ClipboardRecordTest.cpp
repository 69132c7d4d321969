/*
 * Checks that a ClipboardRecord comes back unchanged from a file and that from_bytes refuses
 * damaged input. Both tests start from the same small sample: the first saves and loads it, the
 * second serialises it and alters the bytes. Those alterations use fixed byte offsets, so a change
 * to the sample's image sizes, the key names or the order of entries has to be carried into the
 * offset sums.
 */
#include "Classes/ClipboardRecord.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <QtEndian>
#include <functional>

namespace {
ClipboardRecord sample() {
  ClipboardRecord r;
  r.image = QImage(3, 2, QImage::Format_RGBA8888);
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 3; ++x) r.image.setPixelColor(x, y, QColor(10 * x, 20 * y, 7, 255 - x));
  r.selection_map = QImage(5, 4, QImage::Format_Grayscale8);
  // A new QImage holds undefined bytes, so the mask is cleared before its one selected pixel, x 2
  // and y 1, is set.
  r.selection_map.fill(0);
  r.selection_map.scanLine(1)[2] = 255;
  r.big_bounding_rectangle = QRectF(1, 2, 3, 2);
  r.selection_offset = QPointF(-2, 0);
  return r;
}

// Offsets into sample().to_bytes(): after "KVCLIP", version, count, key "image" and its kind.
constexpr int IMAGE_HEADER = 6 + 2 + 2 + 1 + 5 + 1;
}  // namespace

TEST(ClipboardRecord, RoundTripThroughTheFile) {
  QTemporaryDir dir;
  const QString path = dir.filePath("clipboard.txt");
  const ClipboardRecord r = sample();
  ASSERT_TRUE(r.save(path));
  const auto back = ClipboardRecord::load(path);
  ASSERT_TRUE(back);
  EXPECT_EQ(back->image, r.image);
  EXPECT_EQ(back->selection_map, r.selection_map);
  EXPECT_EQ(back->big_bounding_rectangle, r.big_bounding_rectangle);
  EXPECT_EQ(back->selection_offset, r.selection_offset);
  EXPECT_FALSE(ClipboardRecord::load(dir.filePath("missing.txt")));
  QString error;
  EXPECT_FALSE(r.save(dir.filePath("no/such/dir/clipboard.txt"), &error));
  EXPECT_FALSE(error.isEmpty());
}

// Damaged, truncated, oversized and foreign files give nothing.
TEST(ClipboardRecord, RefusesWhatCopyCannotHaveWritten) {
  const QByteArray good = sample().to_bytes();
  // Writing through data() detaches b from good, so each case alters its own copy.
  auto with_u32 = [&](int at, quint32 v) {
    QByteArray b = good;
    qToLittleEndian(v, b.data() + at);
    return b;
  };
  auto with_f64 = [&](int at, double v) {
    QByteArray b = good;
    qToLittleEndian(v, b.data() + at);
    return b;
  };
  // The rectangle's first f64 sits after both images.
  const int image_bytes = 4 + 4 + 4 + 8 + 3 * 2 * 4;
  // An entry opens with a length byte, the key's letters and a kind byte; "selection_map" has 13
  // letters, which makes 15.
  const int mask_header = 1 + 13 + 1;
  // Mask rows are stored without padding, 5 bytes each, though QImage aligns them to 8 in memory.
  const int mask_bytes = 4 + 4 + 4 + 8 + 5 * 4;
  // 17 + 44 + 15 + 40 + 24 = 140, and the offset's first f64 follows at 140 + 32 + 18 = 190.
  const int rect_at = IMAGE_HEADER + image_bytes + mask_header + mask_bytes + 1 + 22 + 1;
  const int offset_at = rect_at + 32 + 1 + 16 + 1;
  struct Case {
    const char* name;
    QByteArray bytes;
  };
  const Case cases[] = {
      {"empty", QByteArray()},
      {"wrong magic", QByteArray("KVCLIQ") + good.mid(6)},
      {"truncated", good.left(good.size() - 3)},
      {"truncated in the pixels", good.left(IMAGE_HEADER + 30)},
      {"width 0", with_u32(IMAGE_HEADER, 0)},
      {"width 16385", with_u32(IMAGE_HEADER, 16385)},
      {"huge height", with_u32(IMAGE_HEADER + 4, 0xFFFFFFFF)},
      {"wrong format", with_u32(IMAGE_HEADER + 8, quint32(QImage::Format_ARGB32))},
      {"byte count off by one", with_u32(IMAGE_HEADER + 12, 3 * 2 * 4 + 1)},
      {"NaN rectangle", with_f64(rect_at, std::nan(""))},
      {"rectangle far out", with_f64(rect_at, 1e9)},
      {"positive offset", with_f64(offset_at, 1)},
      {"offset far out", with_f64(offset_at, -70000)},
      {"no selection_offset", [&] {
         // Cuts at byte 172, just before the entry's length byte, and lowers the entry count from
         // 4 to 3 to match, so the absent entry is the one thing wrong.
         QByteArray b = good.left(offset_at - 1 - 16 - 1);
         qToLittleEndian<quint16>(3, b.data() + 8);
         return b;
       }()},
  };
  // The unaltered bytes must load, or the refusals below would say nothing about the altered
  // values.
  EXPECT_TRUE(ClipboardRecord::from_bytes(good));
  for (const Case& c : cases) EXPECT_FALSE(ClipboardRecord::from_bytes(c.bytes)) << c.name;
}
