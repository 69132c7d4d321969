/*
 * Checks a bounds-checked reader over a byte array: number decoding in both byte orders, strings,
 * raw bytes, and readers limited to part of the data. A failed read returns zero or an empty value
 * and marks the reader as failed, so a caller may do several reads and test ok() once at the end.
 * A reader made from another has its own position and its own failure state, which the tests check
 * from both sides.
 */
#include <gtest/gtest.h>

#include <functional>

#include "Platform/BinaryReader.h"

namespace {

// Takes ints so that values such as 0xff need no cast at the call; each one is narrowed to a
// single byte.
QByteArray bytes(std::initializer_list<int> list) {
  QByteArray out;
  for (int b : list) out.append(char(b));
  return out;
}

}  // namespace

TEST(BinaryReader, IntegersAndFloatsInBothByteOrders) {
  // The last byte is 0x88, so its top bit is set: the little-endian 64-bit value is negative when
  // signed, while the big-endian one starts with 0x01 and stays positive.
  const QByteArray data = bytes({0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x88});
  struct Case {
    BinaryReader::Endian endian;
    quint8 u8;
    quint16 u16;
    quint32 u32;
    quint64 u64;
    qint8 i8;
    qint16 i16;
    qint32 i32;
    qint64 i64;
  } cases[] = {
      {BinaryReader::Endian::LITTLE, 0x01, 0x0201, 0x04030201u, 0x8807060504030201ull, 0x01, 0x0201,
       0x04030201, qint64(0x8807060504030201ull)},
      {BinaryReader::Endian::BIG, 0x01, 0x0102, 0x01020304u, 0x0102030405060788ull, 0x01, 0x0102, 0x01020304,
       0x0102030405060788ll},
  };
  for (const Case& c : cases) {
    BinaryReader r(data, c.endian);
    // Each width read from the first byte.
    const auto first = [&r](auto read) {
      // Rewinding before each read lets every width start at byte 0 whatever the one before it
      // consumed.
      EXPECT_TRUE(r.seek(0));
      return (r.*read)();
    };
    EXPECT_EQ(first(&BinaryReader::u8), c.u8);
    EXPECT_EQ(first(&BinaryReader::u16), c.u16);
    EXPECT_EQ(first(&BinaryReader::u32), c.u32);
    EXPECT_EQ(first(&BinaryReader::u64), c.u64);
    EXPECT_EQ(first(&BinaryReader::i8), c.i8);
    EXPECT_EQ(first(&BinaryReader::i16), c.i16);
    EXPECT_EQ(first(&BinaryReader::i32), c.i32);
    EXPECT_EQ(first(&BinaryReader::i64), c.i64);
    EXPECT_TRUE(r.ok());
    // The last read took all eight bytes, so the position now sits exactly at the end without that
    // counting as a failure.
    EXPECT_TRUE(r.at_end());
  }
  // Signed values and floats.
  BinaryReader le(
      bytes({0xff, 0xfe, 0xff, 0x00, 0x00, 0xc0, 0x3f, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x04, 0xc0}));
  // The fields follow each other without padding, 1 + 2 + 4 + 8 = 15 bytes, so a read of the wrong
  // width would spoil all those after it. For example fe ff is 0xfffe, or -2, and 00 00 c0 3f is
  // 0x3fc00000, or 1.5.
  EXPECT_EQ(le.i8(), -1);
  EXPECT_EQ(le.i16(), -2);
  EXPECT_EQ(le.f32(), 1.5f);
  EXPECT_EQ(le.f64(), -2.5);
  EXPECT_TRUE(le.ok());
  BinaryReader be(bytes({0x3f, 0xc0, 0x00, 0x00, 0xc0, 0x04, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00}),
                  BinaryReader::Endian::BIG);
  EXPECT_EQ(be.f32(), 1.5f);
  EXPECT_EQ(be.f64(), -2.5);
  EXPECT_TRUE(be.ok());
}

TEST(BinaryReader, ReadingPastTheEndFailsAndStaysFailed) {
  BinaryReader r(bytes({1, 2, 3}));
  EXPECT_EQ(r.u16(), 0x0201);
  EXPECT_EQ(r.u16(), 0);  // one byte left: nothing is read
  EXPECT_FALSE(r.ok());
  // The failed two-byte read leaves the position at 2 instead of running to the end.
  EXPECT_EQ(r.position(), 2);
  EXPECT_EQ(r.u8(), 0);  // sticky, although a byte is there
  // Seeking does not clear the failure; even a valid target is refused once a reader has failed.
  EXPECT_FALSE(r.seek(0));
  EXPECT_TRUE(r.read_bytes(1).isEmpty());

  // Every kind of failing call, each on a fresh reader.
  struct Case {
    const char* what;
    std::function<void(BinaryReader&)> call;
  } cases[] = {
      {"u64", [](BinaryReader& b) { b.u64(); }},
      {"f64", [](BinaryReader& b) { b.f64(); }},
      {"seek past end", [](BinaryReader& b) { b.seek(5); }},
      {"seek negative", [](BinaryReader& b) { b.seek(-1); }},
      {"skip past end", [](BinaryReader& b) { b.skip(5); }},
      {"skip negative", [](BinaryReader& b) { b.skip(-1); }},
      {"bytes", [](BinaryReader& b) { b.read_bytes(5); }},
      {"bytes negative", [](BinaryReader& b) { b.read_bytes(-1); }},
      {"huge string", [](BinaryReader& b) { b.read_string(INT64_MAX); }},
      {"prefix beyond data", [](BinaryReader& b) { b.read_prefixed_string(1); }},
      {"bad prefix width", [](BinaryReader& b) { b.read_prefixed_string(3); }},
      {"sub reader beyond", [](BinaryReader& b) { b.read_sub_reader(5); }},
  };
  for (const Case& c : cases) {
    // The leading 9 matters to the prefix case: read as a one-byte length it asks for nine bytes
    // where three remain. The plain reads, seeks and skips ask for more than the four bytes
    // present, or for a negative amount.
    BinaryReader b(bytes({9, 1, 2, 3}));
    c.call(b);
    EXPECT_FALSE(b.ok()) << c.what;
  }
  BinaryReader exact(bytes({1, 2, 3, 4}));
  // A position equal to the size is valid, and so are empty skips and reads there.
  EXPECT_TRUE(exact.seek(4));
  EXPECT_TRUE(exact.skip(0));
  EXPECT_TRUE(exact.read_bytes(0).isEmpty());
  EXPECT_TRUE(exact.ok());
  // A default reader has no bytes, so its first read yields zero.
  EXPECT_EQ(BinaryReader().u8(), 0);
}

TEST(BinaryReader, Strings) {
  QByteArray data("ab\0\0", 4);
  data += bytes({0x05, 0x00}) + QByteArray("h\xc3\xa9llo");  // 5 bytes of UTF-8 -> "héll"
  data += bytes({0x00, 0x00, 0x00, 0x02}) + QByteArray("ok");
  BinaryReader r(data);
  // All four bytes are consumed, but the text ends at the first NUL, so the padding does not show
  // up in the string.
  EXPECT_EQ(r.read_string(4), QStringLiteral("ab"));
  // The prefix counts bytes, not characters: é takes two, so five bytes hold four characters and
  // the final "o" is left for the next read.
  EXPECT_EQ(r.read_prefixed_string(2), QString::fromUtf8("h\xc3\xa9ll"));
  EXPECT_EQ(r.read_bytes(1), QByteArray("o"));
  // The byte order can change between reads and applies from the next one on; the position stays
  // where it is.
  r.set_endian(BinaryReader::Endian::BIG);
  EXPECT_EQ(r.read_prefixed_string(4), QStringLiteral("ok"));
  EXPECT_TRUE(r.ok());
  EXPECT_TRUE(r.at_end());
}

TEST(BinaryReader, SubReadersSeeOnlyTheirRange) {
  const QByteArray data = bytes({0, 1, 2, 3, 4, 5, 6, 7, 8, 9});
  BinaryReader r(data, BinaryReader::Endian::BIG);
  BinaryReader sub = r.sub_reader(2, 4);
  EXPECT_TRUE(sub.ok());
  EXPECT_EQ(sub.size(), 4);
  // The byte order passes from the parent to the sub-reader.
  EXPECT_EQ(sub.endian(), BinaryReader::Endian::BIG);
  EXPECT_EQ(sub.u16(), 0x0203);
  EXPECT_EQ(sub.remaining(), 2);
  EXPECT_EQ(sub.u32(), 0u);  // would run into byte 6, outside the range
  EXPECT_FALSE(sub.ok());
  // The overrun marks the sub-reader alone; the parent is still good and has not moved.
  EXPECT_TRUE(r.ok());
  EXPECT_EQ(r.position(), 0);

  // Nested ranges are relative to their parent.
  BinaryReader inner = r.sub_reader(3, 6).sub_reader(1, 2);
  // Offsets add up: 3 in the outer range plus 1 in the inner gives byte 4, and the length of 2
  // ends the range after byte 5.
  EXPECT_EQ(inner.u8(), 4);
  EXPECT_EQ(inner.u8(), 5);
  EXPECT_EQ(inner.u8(), 0);
  EXPECT_FALSE(inner.ok());

  // Consuming form: the parent moves past the chunk.
  EXPECT_TRUE(r.skip(1));
  BinaryReader chunk = r.read_sub_reader(3);
  EXPECT_EQ(r.position(), 4);
  EXPECT_EQ(chunk.read_bytes(3), bytes({1, 2, 3}));
  // Views of a sub-reader are its bytes in place and stop at its end.
  BinaryReader viewed = r.sub_reader(5, 3);
  const char* view = viewed.read_view(2);
  ASSERT_NE(view, nullptr);
  // The range starts at byte 5 of the data although the parent stands at 4, so the offset counts
  // from the parent's start, not from its position. The pointer leads into the array itself, so
  // that array has to outlive the view.
  EXPECT_EQ(view, data.constData() + 5);
  // One byte of the range is left, so a view of two is refused, although the underlying data goes
  // on.
  EXPECT_EQ(viewed.read_view(2), nullptr);
  EXPECT_FALSE(viewed.ok());

  struct Range {
    // An empty range at the very end is valid. The INT64_MAX rows would overflow if offset and
    // length were simply added, so they have to be refused without that sum wrapping around.
    qint64 offset, length;
    bool ok;
  } ranges[] = {{0, 10, true},  {10, 0, true},  {9, 2, false},         {11, 0, false},
                {-1, 2, false}, {2, -1, false}, {1, INT64_MAX, false}, {INT64_MAX, 1, false}};
  for (const Range& c : ranges) {
    BinaryReader s = r.sub_reader(c.offset, c.length);
    EXPECT_EQ(s.ok(), c.ok) << c.offset << "+" << c.length;
    if (!c.ok) {
      EXPECT_EQ(s.size(), 0);
    }
  }
  // Refused ranges mark the reader that was returned and leave the parent usable.
  EXPECT_TRUE(r.ok());
}
