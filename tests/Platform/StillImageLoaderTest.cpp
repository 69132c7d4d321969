/*
 * Builds small picture files and checks what StillImageLoader and HdrReader make of them. The
 * helpers produce the bytes: Qt's writers for common formats, OpenEXR for EXR, and hand-written
 * headers for TGA and Radiance, where the tests need control of single bytes. One test loads good
 * files and compares pixels, one expects damaged or oversized files to fail with an error text,
 * and the last checks how Radiance brightness becomes 8-bit colour.
 */
#include <ImfRgbaFile.h>
#include <gtest/gtest.h>
#include <zlib.h>

#include <QBuffer>
#include <QFile>
#include <QImageWriter>
#include <QTemporaryDir>
#include <QtEndian>

#include "Platform/HdrReader.h"
#include "Platform/StillImageLoader.h"

namespace {

// A 3 x 2 picture: red, green, blue / white, black, half-transparent grey.
QImage fixture() {
  QImage image(3, 2, QImage::Format_RGBA8888);
  // Six different colours, so that a flipped picture, swapped channels or lost alpha shows up in
  // an exact comparison. Index i lands at (i % 3, i / 3): number 4, black, is at (1, 1).
  const QColor colors[] = {QColor(255, 0, 0),     QColor(0, 255, 0), QColor(0, 0, 255),
                           QColor(255, 255, 255), QColor(0, 0, 0),   QColor(128, 128, 128, 128)};
  for (int i = 0; i < 6; ++i) image.setPixelColor(i % 3, i / 3, colors[i]);
  return image;
}

// Returns an empty array when Qt has no writer for the format; the loading test asserts against
// that before it blames the loader.
QByteArray encoded(const QImage& image, const char* format) {
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  QImageWriter writer(&buffer, format);
  // Full quality keeps the loss small enough for the narrow limits on red and green in the loading
  // test.
  if (QByteArray(format) == "jpeg") writer.setQuality(100);
  writer.write(image);
  return bytes;
}

// RGBE of a value in 0..1: mantissa v * 256 with exponent 128 (so that (m + 0.5) / 256 ~ v).
QByteArray hdr_flat(int width, int height, quint8 red) {
  QByteArray out = "#?RADIANCE\nFORMAT=32-bit_rle_rgbe\n\n";
  // Radiance names the height first; -Y means that rows run from the top, +X that columns run from
  // the left.
  out += QString("-Y %1 +X %2\n").arg(height).arg(width).toLatin1();
  const char pixel[4] = {char(red), 0, 0, char(128)};
  for (int i = 0; i < width * height; ++i) out.append(pixel, 4);
  return out;
}

// One run-length coded scanline of `width` pixels of one colour.
QByteArray hdr_rle(int width, int height, quint8 red) {
  QByteArray out = "#?RGBE\n\n";
  out += QString("-Y %1 +X %2\n").arg(height).arg(width).toLatin1();
  for (int y = 0; y < height; ++y) {
    // A coded line opens with 2, 2 and its width, high byte first: 300 becomes 1, 44.
    const char start[4] = {2, 2, char(width >> 8), char(width & 0xff)};
    out.append(start, 4);
    // The four channels follow one after another, each for the whole line, not pixel by pixel.
    for (const quint8 value : {red, quint8(0), quint8(0), quint8(128)}) {
      // A count byte above 128 means a run of count - 128 equal values, at most 127. A width of
      // 300 is therefore split into 127 + 127 + 46, with count bytes 255, 255 and 174.
      for (int left = width; left > 0; left -= 127) {
        out += char(128 + qMin(left, 127));
        out += char(value);
      }
    }
  }
  return out;
}

// Leaves the file at path and also returns its bytes. Colours go in as plain fractions, not
// multiplied by alpha, and half floats are fine enough for each 8-bit value to come back exactly.
QByteArray exr_of(const QImage& image, const QString& path) {
  std::vector<Imf::Rgba> pixels(size_t(image.width()) * image.height());
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) {
      const QColor c = image.pixelColor(x, y);
      pixels[size_t(y) * image.width() + x] = Imf::Rgba(c.redF(), c.greenF(), c.blueF(), c.alphaF());
    }
  {
    // The enclosing block destroys the writer, which completes the file, before it is opened for
    // reading below.
    Imf::RgbaOutputFile file(path.toLocal8Bit().constData(), image.width(), image.height(), Imf::WRITE_RGBA);
    file.setFrameBuffer(pixels.data(), 1, size_t(image.width()));
    file.writePixels(image.height());
  }
  QFile f(path);
  f.open(QIODevice::ReadOnly);
  return f.readAll();
}

// A PNG whose header announces another size (with a valid checksum).
QByteArray png_header(quint32 width, quint32 height) {
  QByteArray png = encoded(fixture(), "png");
  // The signature (8 bytes), chunk length (4) and chunk type (4) come before the width at 16 and
  // the height at 20.
  qToBigEndian(width, png.data() + 16);
  qToBigEndian(height, png.data() + 20);
  // The checksum covers the type and the 13 data bytes, 17 from offset 12, and is stored right
  // after them at 29. With it valid, a refusal can't be put down to a broken checksum.
  const quint32 crc = quint32(crc32(0, reinterpret_cast<const Bytef*>(png.constData() + 12), 17));
  qToBigEndian(crc, png.data() + 29);
  return png;
}

// Uncompressed 32-bit TGA (version 2), rows from the bottom.
QByteArray tga_of(const QImage& image) {
  QByteArray out(18, 0);
  // Type 2 is uncompressed true colour. Width and height follow with the low byte first.
  out[2] = 2;
  out[12] = char(image.width() & 0xff);
  out[13] = char(image.width() >> 8);
  out[14] = char(image.height() & 0xff);
  out[15] = char(image.height() >> 8);
  out[16] = 32;
  // Eight alpha bits; the bit for a top-left origin stays clear, which is why the rows below are
  // written from the last to the first.
  out[17] = 0x08;
  for (int y = image.height() - 1; y >= 0; --y)
    for (int x = 0; x < image.width(); ++x) {
      const QColor c = image.pixelColor(x, y);
      const char bgra[4] = {char(c.blue()), char(c.green()), char(c.red()), char(c.alpha())};
      out.append(bgra, 4);
    }
  // Qt's plugin reads only files with the version 2 footer.
  out.append(QByteArray(8, 0));
  // The 8 zero bytes, these 17 characters and the closing zero make up the 26-byte footer that the
  // tests chop off to get an old-style file.
  out.append("TRUEVISION-XFILE.", 17);
  out.append('\0');
  return out;
}

TEST(StillImageLoaderTest, EveryFormatDecodesByContentAndExtension) {
  QTemporaryDir dir;
  const QImage image = fixture();
  // Lossy formats get one colour, so that no neighbour bleeds into the pixel checked.
  QImage solid(3, 2, QImage::Format_RGB32);
  solid.fill(QColor(255, 0, 0));
  const QByteArray svg =
      "<svg xmlns='http://www.w3.org/2000/svg' width='3' height='2'><rect width='3' height='2' "
      "fill='#ff0000'/></svg>";
  struct Case {
    const char* file;
    QByteArray bytes;
    bool exact;  // lossless: every pixel as written
  };
  const QList<Case> cases{
      {"a.png", encoded(image, "png"), true},
      {"a.bmp", encoded(image.convertToFormat(QImage::Format_RGB32), "bmp"), false},
      {"a.tga", tga_of(image), true},
      {"old.tga", tga_of(image).chopped(26), true},  // written before the footer existed
      {"a.webp", encoded(solid, "webp"), false},
      {"a.jpg", encoded(solid, "jpeg"), false},
      {"png named .jpg", encoded(image, "png"), true},
      {"a.svg", svg, false},
      {"a.hdr", hdr_flat(3, 2, 255), false},
      {"a.exr", {}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    const QString path = dir.filePath(c.file);
    QByteArray bytes = c.bytes;
    // The EXR writer takes a path, so this case has no bytes in the table and creates its file
    // itself.
    if (QString(c.file).endsWith(".exr")) {
      bytes = exr_of(image, path);
    } else {
      // f goes out of scope with this block, which flushes and closes the file before load() reads
      // it.
      QFile f(path);
      ASSERT_TRUE(f.open(QIODevice::WriteOnly));
      f.write(bytes);
    }
    ASSERT_FALSE(bytes.isEmpty()) << "no writer for the fixture";
    const StillImageLoader::Result loaded = StillImageLoader::load(path);
    ASSERT_TRUE(loaded.ok()) << loaded.error.toStdString();
    ASSERT_EQ(loaded.image.size(), QSize(3, 2));
    // QImage equality also compares the pixel format, so the result is brought to the fixture's
    // format first.
    const QImage got = loaded.image.convertToFormat(QImage::Format_RGBA8888);
    // Red at (0, 0) in every format (within the loss of the lossy ones).
    EXPECT_GE(got.pixelColor(0, 0).red(), 250);
    EXPECT_LE(got.pixelColor(0, 0).green(), 6);
    if (c.exact) {
      EXPECT_EQ(got, image);
    }
  }
  // From bytes too, as buffers and the browser bridge give them.
  const StillImageLoader::Result old = StillImageLoader::load_from_data(tga_of(image).chopped(26), "TGA");
  ASSERT_TRUE(old.ok()) << old.error.toStdString();
  EXPECT_EQ(old.image.convertToFormat(QImage::Format_RGBA8888), image);
}

TEST(StillImageLoaderTest, OversizedAndDamagedPicturesAreRefusedWithAReason) {
  QTemporaryDir dir;
  struct Case {
    const char* what;
    const char* file;
    QByteArray bytes;
    // An empty string is contained in any text, so those cases only ask for some error.
    const char* reason;  // part of the error
  };
  // A line of 10 starts with the count byte 138, four bytes after the 2, 2 marker. Raising it to
  // 255 claims 127 pixels.
  QByteArray bad_run = hdr_rle(10, 1, 200);
  bad_run[bad_run.indexOf("\x02\x02") + 4] = char(128 + 127);  // a run past the line's end
  const QList<Case> cases{
      {"PNG wider than the limit", "wide.png", png_header(20000, 10), "out of range"},
      {"PNG of 16385 rows", "tall.png", png_header(1, 16385), "out of range"},
      {"HDR larger than its bytes", "short.hdr", hdr_flat(100, 100, 1).left(200), "shorter"},
      {"HDR wider than the limit", "wide.hdr", "#?RADIANCE\n\n-Y 1 +X 16385\n", "out of range"},
      {"HDR of another orientation", "o.hdr", "#?RADIANCE\n\n+X 1 +Y 1\n\x01\x01\x01\x80", "resolution"},
      {"HDR in XYZ", "xyz.hdr", "#?RADIANCE\nFORMAT=32-bit_rle_xyze\n\n-Y 1 +X 1\n", "pixel format"},
      {"HDR run past the line", "run.hdr", bad_run, "damaged"},
      {"HDR header never ends", "h.hdr", "#?RADIANCE\nFORMAT=32-bit_rle_rgbe\n", "header"},
      {"EXR of random bytes", "r.exr", QByteArray(64, '\x76'), ""},
      {"text named .png", "t.png", "hello", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    QFile f(dir.filePath(c.file));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(c.bytes);
    // Closing flushes the bytes to disk; load() opens the file by name on its own.
    f.close();
    const StillImageLoader::Result loaded = StillImageLoader::load(f.fileName());
    EXPECT_FALSE(loaded.ok());
    EXPECT_FALSE(loaded.error.isEmpty());
    EXPECT_TRUE(loaded.error.contains(c.reason)) << loaded.error.toStdString();
  }
}

TEST(StillImageLoaderTest, RadianceValuesAreClampedToEightBitsInBothLayouts) {
  struct Case {
    const char* what;
    QByteArray bytes;
    int red;
  };
  QByteArray bright = hdr_flat(2, 1, 200);
  // The last byte is the exponent of the last pixel. Red becomes 200.5 / 256 * 4, about 3.1, and
  // must end at 255 instead of wrapping around.
  bright[bright.size() - 1] = char(130);  // exponent 130: four times brighter, clamped
  const QList<Case> cases{
      {"flat", hdr_flat(4, 3, 128), 128},
      {"run-length coded, runs over 127", hdr_rle(300, 2, 64), 64},
      {"above one", bright, 255},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    QString error;
    const QImage image = HdrReader::read(c.bytes, &error);
    ASSERT_FALSE(image.isNull()) << error.toStdString();
    // The last pixel comes out right only if every run and row before it was consumed in full, and
    // it is also the one made brighter above.
    EXPECT_EQ(image.pixelColor(image.width() - 1, image.height() - 1).red(), c.red);
    EXPECT_EQ(image.pixelColor(0, 0).alpha(), 255);
  }
}

}  // namespace
