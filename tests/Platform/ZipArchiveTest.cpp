/*
 * Tests reading and writing of ZIP archives, both as a round trip from ZipWriter to ZipArchive and
 * on archives assembled byte by byte. raw_zip() builds the latter, with names and sizes that do
 * not fit the rules. The reader tests check that a bad entry is refused on its own while the
 * others stay readable, and that a damaged archive does not open. The writer tests check that a
 * refused entry makes commit() fail and leaves the file already at the path as it was.
 */
#include <gtest/gtest.h>
#include <zlib.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "Platform/ZipArchive.h"
#include "Platform/ZipWriter.h"

namespace {

struct RawEntry {
  QByteArray name;
  QByteArray data;
  // Goes only into the field for the uncompressed size; the compressed size and the checksum
  // always follow the data.
  qint64 stated_size = -1;  // -1: the true size
};

// ZIP stores numbers with the low byte first, so 0x0403 is written as 03 04.
void put16(QByteArray& out, quint32 v) {
  out.append(char(v & 0xff));
  out.append(char((v >> 8) & 0xff));
}
// Low half first as well: 0x04034b50 becomes 50 4b 03 04, which begins with the letters PK.
void put32(QByteArray& out, quint32 v) {
  put16(out, v & 0xffff);
  put16(out, v >> 16);
}

// A stored archive written by hand, so that tests can give it names and sizes that the writer
// refuses to produce.
QByteArray raw_zip(const QList<RawEntry>& entries) {
  QByteArray out, central;
  for (const RawEntry& e : entries) {
    const quint32 crc =
        quint32(crc32(0, reinterpret_cast<const Bytef*>(e.data.constData()), uInt(e.data.size())));
    const quint32 size = quint32(e.stated_size < 0 ? e.data.size() : e.stated_size);
    // Taken before anything of this entry is written, because the central directory must point to
    // the start of its local header.
    const quint32 offset = quint32(out.size());
    // The local header takes 30 bytes, followed by the name and then the data.
    put32(out, 0x04034b50);
    put16(out, 20);
    put16(out, 0);
    put16(out, 0);  // stored
    put32(out, 0);
    put32(out, crc);
    put32(out, quint32(e.data.size()));
    put32(out, size);
    put16(out, quint32(e.name.size()));
    put16(out, 0);
    out += e.name + e.data;
    // The matching directory record is collected on the side, since the directory has to follow
    // after the last entry.
    put32(central, 0x02014b50);
    put16(central, 20);
    put16(central, 20);
    put16(central, 0);
    put16(central, 0);
    put32(central, 0);
    put32(central, crc);
    put32(central, quint32(e.data.size()));
    put32(central, size);
    put16(central, quint32(e.name.size()));
    put16(central, 0);
    put16(central, 0);
    put16(central, 0);
    put16(central, 0);
    put32(central, 0);
    put32(central, offset);
    central += e.name;
  }
  const quint32 central_offset = quint32(out.size());
  out += central;
  // The closing record tells a reader where the directory starts and how long it is.
  put32(out, 0x06054b50);
  put16(out, 0);
  put16(out, 0);
  // The number of entries on this disk and then in total, which are equal in an archive of one
  // part.
  put16(out, quint32(entries.size()));
  put16(out, quint32(entries.size()));
  put32(out, quint32(central.size()));
  put32(out, central_offset);
  put16(out, 0);
  return out;
}

// A file that cannot be opened gives the same empty array as an empty file.
QByteArray read_file(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

}  // namespace

TEST(ZipArchive, SafeEntryNames) {
  // Two dots matter only as a whole path part, so "x..y" passes and "a/.." does not. A letter
  // before a colon counts as a drive even without a slash, while the digit in "1:x" does not.
  struct Case {
    const char* name;
    bool safe;
  } cases[] = {
      {"data.json", true},
      {"image_data/frame 1/layer.bin", true},
      {"dir/", true},
      {"../evil", false},
      {"a/../../b", false},
      {"..", false},
      {"x..y", true},
      {"a/..", false},
      {"/etc/passwd", false},
      {"C:/win.ini", false},
      {"c:x", false},
      {"a\\b", false},
      {"\\\\server\\share", false},
      {"1:x", true},
  };
  for (const Case& c : cases)
    EXPECT_EQ(ZipArchive::is_safe_entry_name(QString::fromUtf8(c.name)), c.safe) << c.name;
}

TEST(ZipArchive, WriteThenReadFromFileAndMemory) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString path = dir.filePath(QStringLiteral("test.kvl"));
  QByteArray pixels(4096, '\0');
  // Multiplying by 7 runs through all 256 byte values and then repeats, so the data is varied but
  // can still be compressed.
  for (int i = 0; i < pixels.size(); ++i) pixels[i] = char(i * 7);
  // The entries cover both compression modes, a name outside ASCII and an entry without data.
  struct Item {
    QString name;
    QByteArray data;
    ZipWriter::Compression compression;
  } items[] = {
      {QStringLiteral("mimetype"), "application/x-kavlen", ZipWriter::Compression::STORE},
      {QStringLiteral("data.json"), QByteArray(3000, 'a'), ZipWriter::Compression::DEFLATE},
      {QStringLiteral("image_data/frames/1/layer_1"), pixels, ZipWriter::Compression::DEFLATE},
      {QString::fromUtf8("n\xc3\xa4me.txt"), "", ZipWriter::Compression::STORE},
  };
  ZipWriter writer(path);
  for (const Item& it : items) ASSERT_TRUE(writer.add_entry(it.name, it.data, it.compression));
  ASSERT_TRUE(writer.commit()) << writer.error_text().toStdString();

  const QByteArray bytes = read_file(path);
  ASSERT_FALSE(bytes.isEmpty());
  // Stored entries stand in the file as they are (the mimetype must be readable so); deflated
  // ones are really compressed.
  EXPECT_TRUE(bytes.contains("application/x-kavlen"));
  EXPECT_FALSE(bytes.contains(QByteArray(100, 'a')));
  // The two deflated entries alone hold 3000 + 4096 = 7096 bytes, so the whole file, headers
  // included, must be smaller than their plain data.
  EXPECT_LT(bytes.size(), 3000 + 4096);
  for (int from_memory = 0; from_memory < 2; ++from_memory) {
    ZipArchive zip;
    ASSERT_TRUE(from_memory ? zip.open_buffer(bytes) : zip.open_file(path)) << zip.error_text().toStdString();
    ASSERT_EQ(zip.entries().size(), qsizetype(std::size(items)));
    for (qsizetype i = 0; i < zip.entries().size(); ++i) {
      const ZipArchive::Entry& e = zip.entries()[i];
      EXPECT_EQ(e.name, items[i].name);
      EXPECT_EQ(e.size, items[i].data.size());
      EXPECT_TRUE(e.is_safe);
      // The limit of 1 << 20 bytes is far above each entry, so it plays no part here.
      const auto data = zip.read_entry(e.name, 1 << 20);
      ASSERT_TRUE(data.has_value()) << zip.error_text().toStdString();
      EXPECT_EQ(*data, items[i].data);
    }
    EXPECT_EQ(zip.find(QStringLiteral("data.json")), 1);
    EXPECT_EQ(zip.find(QStringLiteral("missing")), -1);
    EXPECT_FALSE(zip.read_entry(QStringLiteral("missing"), 100).has_value());
    // Valid indices run from 0 to 3; one beyond the end and a negative one must both give no
    // value.
    EXPECT_FALSE(zip.read_entry(99, 100).has_value());
    EXPECT_FALSE(zip.read_entry(-1, 100).has_value());
  }
  // No temporary file is left beside the target.
  EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("test.kvl")});
}

TEST(ZipArchive, SizeLimitIsCheckedBeforeReading) {
  const QByteArray data(1000, 'x');
  ZipArchive zip;
  ASSERT_TRUE(zip.open_buffer(raw_zip({{"a", data}})));
  // The limit is inclusive: 1000 bytes are refused at 999 and read at 1000.
  EXPECT_FALSE(zip.read_entry(0, 999).has_value());
  EXPECT_FALSE(zip.error_text().isEmpty());
  EXPECT_EQ(zip.read_entry(0, 1000), data);
  EXPECT_FALSE(zip.read_entry(0, -5).has_value());

  // Stated sizes that differ from the data: refused, never trusted.
  for (qint64 stated : {qint64(10), qint64(999), qint64(1001), qint64(4000000000)}) {
    // Only the stated size is wrong, while data and checksum match. 4000000000 still fits the
    // unsigned 32-bit field but not a signed one.
    ZipArchive lying;
    ASSERT_TRUE(lying.open_buffer(raw_zip({{"a", data, stated}})));
    const auto got = lying.read_entry(0, 1 << 20);
    EXPECT_FALSE(got.has_value()) << stated << " gave " << (got ? got->size() : 0);
  }
}

TEST(ZipArchive, UnsafeEntriesAreListedButNeverRead) {
  ZipArchive zip;
  ASSERT_TRUE(zip.open_buffer(
      raw_zip({{"ok.txt", "fine"}, {"../up", "bad"}, {"/abs", "bad"}, {"C:evil", "bad"}, {"a\\b", "bad"}})));
  ASSERT_EQ(zip.entries().size(), 5);
  EXPECT_TRUE(zip.entries()[0].is_safe);
  EXPECT_EQ(zip.read_entry(0, 100), QByteArray("fine"));
  // Refused by index as well as by name, so neither way of asking gets past the check.
  for (qsizetype i = 1; i < 5; ++i) {
    EXPECT_FALSE(zip.entries()[i].is_safe) << i;
    EXPECT_FALSE(zip.read_entry(i, 100).has_value()) << i;
    EXPECT_FALSE(zip.read_entry(zip.entries()[i].name, 100).has_value()) << i;
  }
}

TEST(ZipArchive, DuplicateNamesFindTheFirst) {
  ZipArchive zip;
  ASSERT_TRUE(zip.open_buffer(raw_zip({{"x", "first"}, {"y", "other"}, {"x", "second"}})));
  ASSERT_EQ(zip.entries().size(), 3);
  EXPECT_EQ(zip.find(QStringLiteral("x")), 0);
  EXPECT_EQ(zip.find(QStringLiteral("y")), 1);
  EXPECT_EQ(zip.read_entry(QStringLiteral("x"), 100), QByteArray("first"));
  // The second entry of that name can still be read by its index.
  EXPECT_EQ(zip.read_entry(2, 100), QByteArray("second"));
  zip.close();
  EXPECT_EQ(zip.find(QStringLiteral("x")), -1);
}

TEST(ZipArchive, DamagedArchivesFailCleanly) {
  ZipArchive zip;
  QByteArray good = raw_zip({{"a.txt", QByteArray(200, 'q')}, {"b.txt", "hello"}});
  const QByteArray cases[] = {QByteArray(), QByteArray("not a zip at all"), good.left(good.size() - 5),
                              good.left(40), QByteArray(100, '\0')};
  // One object is used throughout, so a failed open must leave it closed and without entries.
  for (const QByteArray& bytes : cases) {
    EXPECT_FALSE(zip.open_buffer(bytes)) << bytes.size();
    EXPECT_FALSE(zip.error_text().isEmpty());
    EXPECT_FALSE(zip.is_open());
    EXPECT_TRUE(zip.entries().isEmpty());
  }
  // A flipped data byte breaks the checksum.
  good[40] = char(good[40] ^ 0x55);
  // The changed byte 40 lies in the data of a.txt, which starts at 30 + 5 = 35 after header and
  // name. The directory is intact, so the archive opens and only this entry fails.
  ASSERT_TRUE(zip.open_buffer(good));
  EXPECT_FALSE(zip.read_entry(0, 1000).has_value());
  EXPECT_EQ(zip.read_entry(1, 1000), QByteArray("hello"));
  EXPECT_FALSE(zip.open_file(QStringLiteral("/nonexistent/x.zip")));
  EXPECT_FALSE(zip.error_text().isEmpty());
  QTemporaryDir dir;
  const QString empty = dir.filePath(QStringLiteral("empty.zip"));
  // Opening for writing is enough to create a file of zero bytes.
  QFile(empty).open(QIODevice::WriteOnly);
  EXPECT_FALSE(zip.open_file(empty));
  // The object held a working archive before these failed opens and must not go on offering it.
  EXPECT_FALSE(zip.is_open());
}

TEST(ZipWriter, RefusalsLeaveTheOldFileIntact) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString path = dir.filePath(QStringLiteral("old.zip"));
  {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("previous contents");
  }
  const char* unsafe[] = {"../x", "/x", "D:x", "a\\b", ""};
  // One refused entry spoils the whole archive. Later entries are still accepted, but commit()
  // fails and does not write an archive with an entry missing.
  for (const char* name : unsafe) {
    ZipWriter writer(path);
    EXPECT_TRUE(writer.add_entry(QStringLiteral("fine"), "1"));
    EXPECT_FALSE(writer.add_entry(QString::fromUtf8(name), "2")) << name;
    EXPECT_TRUE(writer.add_entry(QStringLiteral("also fine"), "3"));
    EXPECT_FALSE(writer.commit()) << name;
    EXPECT_FALSE(writer.error_text().isEmpty());
    EXPECT_EQ(read_file(path), QByteArray("previous contents"));
  }
  ZipWriter twice(path);
  EXPECT_TRUE(twice.add_entry(QStringLiteral("a"), "1"));
  // A repeated name is refused like an unsafe one, although the reader copes with duplicates.
  EXPECT_FALSE(twice.add_entry(QStringLiteral("a"), "2"));
  EXPECT_FALSE(twice.commit());
  EXPECT_EQ(read_file(path), QByteArray("previous contents"));
  EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("old.zip")});

  // A folder that does not exist cannot be written to.
  ZipWriter nowhere(dir.filePath(QStringLiteral("missing/out.zip")));
  // The missing folder does not matter yet; the failure shows at commit().
  EXPECT_TRUE(nowhere.add_entry(QStringLiteral("a"), "1"));
  EXPECT_FALSE(nowhere.commit());
  EXPECT_FALSE(nowhere.error_text().isEmpty());

  // A successful commit replaces the old file.
  ZipWriter ok(path);
  EXPECT_TRUE(ok.add_entry(QStringLiteral("a"), "1"));
  ASSERT_TRUE(ok.commit());
  ZipArchive zip;
  ASSERT_TRUE(zip.open_file(path));
  EXPECT_EQ(zip.read_entry(QStringLiteral("a"), 10), QByteArray("1"));
}

// An archive without entries is valid and opens, unlike a file of zero bytes.
TEST(ZipWriter, EmptyArchiveIsValid) {
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("empty.zip"));
  ZipWriter writer(path);
  ASSERT_TRUE(writer.commit());
  ZipArchive zip;
  ASSERT_TRUE(zip.open_file(path)) << zip.error_text().toStdString();
  EXPECT_TRUE(zip.entries().isEmpty());
}
