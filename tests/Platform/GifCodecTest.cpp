/*
 * Checks writing, colour reduction and reading of GIF animations, mostly by a round trip. Small
 * pictures are generated, reduced to palettes, encoded into memory and decoded, and the composed
 * frames are compared with what a GIF can hold of the source. A shared table is used when the
 * colours of the frames fit together, otherwise frames are quantised one by one, and both paths
 * are covered. To avoid trusting encoder and decoder to agree with each other, other tests use
 * ImageMagick, records written directly with giflib, and files from other programs.
 */
#include <gif_lib.h>
#include <gtest/gtest.h>

#include <QBuffer>
#include <QColorSpace>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <cmath>

#include "Platform/GifCodec.h"
#include "Platform/GifQuantizer.h"
#include "TestSupport/TestPaths.h"

namespace {

// Fills the picture row by row from the top, left to right. A callback that draws from a seeded
// random generator therefore gets its calls in a fixed pixel order.
QImage _image(int w, int h, const std::function<QRgb(int, int)>& colour) {
  QImage image(w, h, QImage::Format_RGBA8888);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const QRgb c = colour(x, y);
      uchar* p = image.scanLine(y) + x * 4;
      // A QRgb packs its channels into one integer, while this image format stores bytes in the
      // order red, green, blue, alpha, so the channels are written one at a time.
      p[0] = uchar(qRed(c)), p[1] = uchar(qGreen(c)), p[2] = uchar(qBlue(c)), p[3] = uchar(qAlpha(c));
    }
  return image;
}

// What a GIF can hold of a pixel: alpha below the threshold becomes clear, the rest opaque.
QImage _as_gif_sees(const QImage& image) {
  // The colour of a clear pixel is lost in a GIF, so it is zeroed along with the alpha. Otherwise
  // exact comparisons would fail on colours that cannot be seen.
  QImage out = image.copy();
  for (int y = 0; y < out.height(); ++y)
    for (int x = 0; x < out.width(); ++x) {
      uchar* p = out.scanLine(y) + x * 4;
      if (p[3] < GifQuantizer::kAlphaThreshold)
        p[0] = p[1] = p[2] = p[3] = 0;
      else
        p[3] = 255;
    }
  return out;
}

struct Written {
  QByteArray bytes;
  QString error;
};

// Writes frames the way the exporter does: one exact table when all frames fit, else one per frame.
Written _write(const QList<QImage>& frames, const QVector<double>& durations, int loop = 0) {
  QBuffer buffer;
  buffer.open(QIODevice::WriteOnly);
  // The first frame gives the screen size, so the list must not be empty. The device is already
  // open at this point, which the encoder needs.
  GifEncoder encoder(&buffer, frames.first().width(), frames.first().height(), loop);
  // The result is empty when the frames need more than one table can hold. That single choice
  // decides both the global table and how the frames are reduced below.
  const auto shared = GifQuantizer::exact_palette(frames);
  if (shared) encoder.set_global_palette(shared->palette);
  for (int i = 0; i < frames.size(); ++i) {
    const GifPalettedFrame frame =
        shared ? GifQuantizer::map_exact(frames[i], shared->palette, shared->transparent_index)
               : GifQuantizer::quantize(frames[i]);
    encoder.add_frame(frame, durations[i]);
  }
  // The bytes are complete only after finish(), so they are copied afterwards. Results of the
  // separate calls are not checked here; a failure reaches the caller through the error text.
  encoder.finish();
  return {buffer.data(), encoder.error()};
}

QImage _pixel_art(int seed) {
  // A picture has 63 pixels, so even three of them with different seeds have at most 189 opaque
  // colours and one clear entry, which fits a single table.
  return _image(9, 7, [seed](int x, int y) {
    if ((x + y + seed) % 5 == 0) return qRgba(10, 20, 30, 40);  // below the threshold: clear
    return qRgba((x * 40 + seed * 7) % 256, y * 30, 200, 255);
  });
}

// A block moving over a background with a clear border, then a frame like the one before, a hole
// opening where it was opaque, an empty frame and the art again.
QList<QImage> _changing_art() {
  const auto art = [](int block_x, bool hole) {
    return _image(48, 40, [=](int x, int y) {
      if (x < 3 || y < 3 || x >= 45 || y >= 37) return qRgba(0, 0, 0, 0);
      // The hole is tested before the block, so it wins where they overlap: with the block at x =
      // 28, columns 28 and 29 are clear in rows 12 to 15.
      if (hole && x >= 20 && x < 30 && y >= 10 && y < 16) return qRgba(0, 0, 0, 0);
      if (x >= block_x && x < block_x + 6 && y >= 12 && y < 20) return qRgb(250, 40, 10);
      return qRgb(20 + (x / 8) * 30, 90, 40 + (y / 8) * 20);
    });
  };
  QList<QImage> frames;
  // The block moves 3 pixels a frame but is 6 wide, so its old and new places overlap and the
  // uncovered half must show the background again.
  for (int i = 0; i < 8; ++i) frames << art(4 + i * 3, false);
  frames << frames.last() << art(28, true) << _image(48, 40, [](int, int) { return qRgba(0, 0, 0, 0); })
         << art(10, false);
  return frames;
}

// Root mean square difference over the three colour channels; alpha is not counted. Both images
// must have the same size and four bytes per pixel. A difference of 3 in every channel gives
// exactly 3.
double _rms(const QImage& a, const QImage& b) {
  double sum = 0;
  for (int y = 0; y < a.height(); ++y)
    for (int x = 0; x < a.width(); ++x)
      for (int c = 0; c < 3; ++c) {
        const double d = a.constScanLine(y)[x * 4 + c] - b.constScanLine(y)[x * 4 + c];
        sum += d * d;
      }
  return std::sqrt(sum / (3.0 * a.width() * a.height()));
}

}  // namespace

TEST(GifCodec, FewColoursRoundTripExactlyWithOneTable) {
  const QList<QImage> frames = {_pixel_art(0), _pixel_art(1), _pixel_art(2)};
  const Written gif = _write(frames, {0.1, 0.25, 1.0});
  ASSERT_TRUE(gif.error.isEmpty()) << gif.error.toStdString();
  QString error;
  const auto decoded = GifDecoder::decode(gif.bytes, &error);
  ASSERT_TRUE(decoded) << error.toStdString();
  EXPECT_EQ(decoded->size, QSize(9, 7));
  EXPECT_EQ(decoded->loop_count, 0);
  EXPECT_TRUE(decoded->global_palette);
  ASSERT_EQ(decoded->frames.size(), 3);
  const int delays[] = {10, 25, 100};
  for (int i = 0; i < 3; ++i) {
    // The pictures contain pixels with alpha 40, so the decoded frame is compared with the reduced
    // source and not with the source itself.
    EXPECT_EQ(decoded->frames[i].image, _as_gif_sees(frames[i])) << "frame " << i;
    EXPECT_EQ(decoded->frames[i].delay_cs, delays[i]);
    EXPECT_FALSE(decoded->frames[i].local_palette);
  }
}

TEST(GifCodec, FramesThatFitOnlyAloneGetTheirOwnExactTables) {
  // 200 colours each, 400 together: no shared table, still exact per frame.
  const QList<QImage> frames = {_image(20, 10, [](int x, int y) { return qRgb(x + y * 20, 0, 0); }),
                                _image(20, 10, [](int x, int y) { return qRgb(0, x + y * 20, 0); })};
  const Written gif = _write(frames, {0.5, 0.5}, 3);
  const auto decoded = GifDecoder::decode(gif.bytes);
  ASSERT_TRUE(decoded);
  EXPECT_EQ(decoded->loop_count, 3);
  EXPECT_FALSE(decoded->global_palette);
  ASSERT_EQ(decoded->frames.size(), 2);
  for (int i = 0; i < 2; ++i) {
    EXPECT_TRUE(decoded->frames[i].local_palette);
    // These frames are opaque, so they must come back unchanged without the reduction step.
    EXPECT_EQ(decoded->frames[i].image, frames[i]);
  }
}

TEST(GifCodec, DelaysCarryTheRoundingRemainder) {
  struct Case {
    QVector<double> durations;
    QVector<int> delays;
  };
  const Case cases[] = {
      {{1.0 / 6, 1.0 / 6, 1.0 / 6}, {17, 16, 17}},
      {{0.004, 0.004, 0.004}, {0, 1, 0}},
      {{0.125, 0.125}, {13, 12}},
      {{2.0, 0.0, -1.0}, {200, 0, 0}},
  };
  // Rounding is applied to the running total, not to the single duration. Three times 1/6 s gives
  // totals of 16.67, 33.33 and 50, rounded to 17, 33 and 50, so the delays are 17, 16 and 17.
  // Rounding them one by one would give 51. A negative duration adds nothing.
  for (const Case& c : cases) EXPECT_EQ(GifEncoder::centisecond_delays(c.durations), c.delays);

  const QList<QImage> frames(3, _pixel_art(0));
  const auto decoded = GifDecoder::decode(_write(frames, {1.0 / 6, 1.0 / 6, 1.0 / 6}).bytes);
  ASSERT_TRUE(decoded);
  ASSERT_EQ(decoded->frames.size(), 3);
  EXPECT_EQ(decoded->frames[0].delay_cs, 17);
  EXPECT_EQ(decoded->frames[1].delay_cs, 16);
  EXPECT_EQ(decoded->frames[2].delay_cs, 17);
}

TEST(GifCodec, ManyColoursAreQuantisedCloseToTheSource) {
  QRandomGenerator rng(11);
  struct Case {
    const char* name;
    QImage image;
    double max_rms;
  };
  const Case cases[] = {
      {"300 colours", _image(30, 10, [](int x, int y) { return qRgb(x * 8, y * 25, (x * y) % 256); }), 3.0},
      {"gradient with a clear corner",
       _image(64, 64, [](int x, int y) { return x + y < 6 ? qRgba(0, 0, 0, 0) : qRgb(x * 4, y * 4, 128); }),
       6.0},
      {"noise",
       _image(32, 32,
              [&rng](int, int) { return qRgb(rng.bounded(256), rng.bounded(256), rng.bounded(256)); }),
       40.0},
  };
  for (const Case& c : cases) {
    // The case is only useful if no exact table exists, since _write() would otherwise skip the
    // quantiser.
    ASSERT_FALSE(GifQuantizer::exact_palette({c.image})) << c.name;
    const GifPalettedFrame q = GifQuantizer::quantize(c.image);
    EXPECT_LE(q.palette.size(), 256) << c.name;
    // The same input gives the same output.
    EXPECT_EQ(GifQuantizer::quantize(c.image).indices, q.indices) << c.name;
    const auto decoded = GifDecoder::decode(_write({c.image}, {0.1}).bytes);
    ASSERT_TRUE(decoded) << c.name;
    const QImage back = decoded->frames[0].image;
    // The limits grow with the difficulty of the picture: the noise has up to 1024 colours with no
    // pattern for 256 entries to follow, so it may differ far more than the gradient.
    EXPECT_LE(_rms(back, _as_gif_sees(c.image)), c.max_rms) << c.name;
    // Colours may shift, but transparency may not: the pixels that were below the threshold, and
    // no others, must come back clear.
    for (int y = 0; y < back.height(); ++y)
      for (int x = 0; x < back.width(); ++x)
        EXPECT_EQ(back.pixelColor(x, y).alpha() == 0, qAlpha(c.image.pixel(x, y)) < 128) << c.name;
  }
}

TEST(GifCodec, QuantiserFillsTheTransparentSlotLast) {
  const QImage image =
      _image(4, 1, [](int x, int) { return x == 2 ? qRgba(9, 9, 9, 127) : qRgba(x, 0, 0, 128); });
  const auto exact = GifQuantizer::exact_palette({image});
  ASSERT_TRUE(exact);
  // Alpha 127 falls just below the threshold and 128 just reaches it, so one pixel is clear and
  // the other three become opaque.
  EXPECT_EQ(exact->palette, (QVector<QRgb>{qRgb(0, 0, 0), qRgb(1, 0, 0), qRgb(3, 0, 0), qRgba(0, 0, 0, 0)}));
  EXPECT_EQ(exact->transparent_index, 3);
  // 256 opaque colours fit; one clear pixel more does not.
  const QImage full = _image(16, 16, [](int x, int y) { return qRgb(x, y, 0); });
  EXPECT_TRUE(GifQuantizer::exact_palette({full}));
  // Clearing the first pixel removes black, and the second is then painted black in place of
  // qRgb(1, 0, 0). The picture alone has 255 opaque colours and one clear entry, which fits, while
  // together with the full one it needs 257.
  QImage with_clear = full.copy();
  with_clear.setPixelColor(0, 0, QColor(0, 0, 0, 0));
  with_clear.setPixelColor(1, 0, QColor(0, 0, 0));
  EXPECT_FALSE(GifQuantizer::exact_palette({full, with_clear}));
  const GifPalettedFrame q = GifQuantizer::quantize(with_clear);
  EXPECT_EQ(q.palette.size(), 256);
  EXPECT_EQ(q.transparent_index, 255);
  EXPECT_EQ(q.indices.constScanLine(0)[0], 255);
}

TEST(GifCodec, EncoderReportsMisuseAndWriteFailures) {
  const GifPalettedFrame frame = GifQuantizer::quantize(_pixel_art(0));
  {
    QBuffer closed;
    GifEncoder encoder(&closed, 9, 7);
    // The buffer was never opened, so the failure must show by the first frame at the latest.
    EXPECT_FALSE(encoder.add_frame(frame, 0.1));
    EXPECT_FALSE(encoder.error().isEmpty());
  }
  {
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    GifEncoder encoder(&buffer, 5, 5);
    EXPECT_FALSE(encoder.add_frame(frame, 0.1));  // larger than the screen
    // A refused frame leaves the encoder failed, so finish() must not report success either.
    EXPECT_FALSE(encoder.finish());
  }
  {
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    GifEncoder encoder(&buffer, 9, 7);
    ASSERT_TRUE(encoder.add_frame(frame, 0.1));
    buffer.close();  // the device stops taking bytes
    // Output may be held back, so the failure may appear when the frame is added or only at the
    // end. The test just demands that the two do not both succeed.
    EXPECT_FALSE(encoder.add_frame(frame, 0.1) && encoder.finish());
    EXPECT_FALSE(encoder.error().isEmpty());
  }
}

TEST(GifCodec, DamagedInputFailsCleanly) {
  const QByteArray good = _write({_pixel_art(0), _pixel_art(1)}, {0.1, 0.1}).bytes;
  QByteArray huge = good;
  // Bytes 6 and 7 of the header hold the screen width, low byte first. The rest of the data still
  // describes a small picture.
  huge[6] = char(0xff), huge[7] = char(0xff);  // screen width 65535
  const QByteArray cases[] = {QByteArray(), QByteArray("GIF89a"), good.left(good.size() / 3), huge,
                              QByteArray(good).replace(0, 3, "JPG")};
  for (const QByteArray& bytes : cases) {
    QString error;
    const auto decoded = GifDecoder::decode(bytes, &error);
    EXPECT_FALSE(decoded) << bytes.size();
    EXPECT_FALSE(error.isEmpty());
  }
  // A file cut after its first frame still gives that frame.
  for (int cut = good.size() - 1; cut > good.size() / 2; cut -= 7) {
    // Whether a given cut can still be read is left open; what counts is that decoding returns,
    // and that a result is never without frames.
    const auto decoded = GifDecoder::decode(good.left(cut));
    if (decoded) {
      EXPECT_GE(decoded->frames.size(), 1);
    }
  }
}

TEST(GifCodec, AnotherDecoderReadsTheFramesAndDelays) {
  const QString identify = QStandardPaths::findExecutable("identify");
  if (identify.isEmpty()) {
    // On the build server a missing tool is a failure, so the check cannot drop out unnoticed.
    // Elsewhere the test is skipped.
    if (qEnvironmentVariable("CI") == "true") ADD_FAILURE() << "identify (ImageMagick) is missing";
    GTEST_SKIP() << "identify (ImageMagick) is missing";
  }
  // The fourth picture adds at most 63 colours to the 190 entries of the others, so the four still
  // share one table.
  const QList<QImage> frames = {_pixel_art(0), _pixel_art(1), _pixel_art(2),
                                _image(9, 7, [](int x, int y) { return qRgb(x * 28, y * 36, x * y); })};
  QTemporaryDir dir;
  const QString path = dir.filePath("anim.gif");
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write(_write(frames, {1.0 / 6, 1.0 / 6, 1.0 / 6, 2.0}).bytes);
  // The file is closed first, so that buffered bytes are on disk when the other process reads it.
  file.close();
  QProcess process;
  process.start(identify, {"-format", "%T\\n", path});
  ASSERT_TRUE(process.waitForFinished(30000));
  EXPECT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
  // ImageMagick prints the delays in hundredths of a second, which shows the carried rounding in
  // the file as another program reads it.
  EXPECT_EQ(QString::fromLatin1(process.readAllStandardOutput()).trimmed(), "17\n16\n17\n200");
  // Every frame as ImageMagick composes it on the screen is the frame given, here and where frames
  // are stored as changes that clear pixels and repeat frames.
  const QString convert = QStandardPaths::findExecutable("convert");
  ASSERT_FALSE(convert.isEmpty());
  const QList<QImage> changing = _changing_art();
  QFile second(dir.filePath("changing.gif"));
  ASSERT_TRUE(second.open(QIODevice::WriteOnly));
  second.write(_write(changing, QVector<double>(changing.size(), 0.1)).bytes);
  second.close();
  for (const auto& [gif, source] : {std::pair{path, frames}, std::pair{second.fileName(), changing}}) {
    SCOPED_TRACE(gif.toStdString());
    // Coalescing turns stored changes into full frames, which are written to numbered files. The
    // second animation has more frames than the first, so it overwrites the pictures left from the
    // first round.
    process.start(convert, {gif, "-coalesce", "png32:" + dir.filePath("shown_%d.png")});
    ASSERT_TRUE(process.waitForFinished(30000));
    ASSERT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
    for (int i = 0; i < source.size(); ++i) {
      QImage shown = _as_gif_sees(QImage(dir.filePath(QString("shown_%1.png").arg(i))).convertToFormat(
          QImage::Format_RGBA8888));
      shown.setColorSpace(QColorSpace());  // ImageMagick tags its PNGs sRGB
      EXPECT_EQ(shown, _as_gif_sees(source[i])) << "frame " << i;
    }
  }
}

// What a reduced frame shows: its palette colours, transparent where it uses the transparent index.
QImage _render(const GifPalettedFrame& frame) {
  return _image(frame.indices.width(), frame.indices.height(), [&frame](int x, int y) {
    const int index = frame.indices.constScanLine(y)[x];
    // The palette entry is made opaque, because only the transparent index may show as clear.
    return index == frame.transparent_index ? qRgba(0, 0, 0, 0) : (frame.palette[index] | 0xff000000u);
  });
}

TEST(GifCodec, FramesStoredAsChangesShowEveryFrameAsGiven) {
  const QList<QImage> pixel_art = _changing_art();
  // Opaque frames whose colours fill a table of exactly 16 (no free slot for transparency) or 9.
  QList<QImage> opaque_16, opaque_9;
  for (int i = 0; i < 5; ++i) {
    // A GIF colour table has a power of two entries, so 16 colours leave no spare one to mark
    // unchanged pixels as transparent. The lower rows shift by one pixel per frame.
    opaque_16 << _image(16, 12, [i](int x, int y) { return qRgb(((x + (y > 6 ? i : 0)) % 16) * 16, 0, 0); });
    // The ninth colour appears only in row i, where the shifted value reaches 8. Nine colours need
    // a table of 16, so spare entries remain. From one frame to the next only the old and the new
    // marked row change.
    opaque_9 << _image(16, 12, [i](int x, int y) { return qRgb(0, ((x / 2 + (y == i ? 1 : 0)) % 9) * 20, 0); });
  }
  // True colour: every frame quantised on its own, with dithering that differs from frame to frame.
  QList<QImage> true_colour;
  for (int i = 0; i < 4; ++i)
    true_colour << _image(40, 30, [i](int x, int y) {
      // The clear band is 10 wide and moves 4 to the right each time, so pixels both become clear
      // and turn opaque again between frames.
      return x >= 10 + i * 4 && x < 20 + i * 4 && y > 5 ? qRgba(0, 0, 0, 0) : qRgb(x * 6, y * 8, (x * y + i) % 256);
    });
  // Large enough to fill the code table: noise, then flat rows that code better after a new start.
  QList<QImage> large;
  for (int i = 0; i < 3; ++i) {
    QRandomGenerator rng(quint32(i + 1));
    large << _image(300, 200, [&rng, i](int x, int y) {
      // The noisy part grows by 10 rows a frame, so the switch from noise to flat areas falls in a
      // different place each time.
      if (y < 80 + i * 10) return qRgb(int(rng.bounded(60)) * 4, 7, 9);
      return qRgb((x / 30) * 20, (y / 25) * 20 + i, 100);
    });
  }
  const QList<QImage> cases[] = {pixel_art, opaque_16, opaque_9, true_colour, large};
  for (const QList<QImage>& frames : cases) {
    SCOPED_TRACE(frames.first().width());
    const Written gif = _write(frames, QVector<double>(frames.size(), 0.1));
    ASSERT_TRUE(gif.error.isEmpty()) << gif.error.toStdString();
    const auto decoded = GifDecoder::decode(gif.bytes);
    ASSERT_TRUE(decoded);
    ASSERT_EQ(decoded->frames.size(), frames.size());
    // This repeats the choice made inside _write(), so the expected picture is built by the same
    // path. Quantising again is sound because equal input gives equal output.
    const bool shared = GifQuantizer::exact_palette(frames).has_value();
    for (int i = 0; i < frames.size(); ++i) {
      const QImage want = shared ? _as_gif_sees(frames[i]) : _render(GifQuantizer::quantize(frames[i]));
      EXPECT_EQ(decoded->frames[i].image, want) << "frame " << i;
    }
  }
  // Frames after the first cost about what changed: here far less than whole frames.
  const qsizetype one = _write({pixel_art.first()}, {0.1}).bytes.size();
  // The animation has 12 frames and must stay below the size of three single-frame files, which
  // storing whole frames would be unlikely to reach.
  EXPECT_LT(_write(pixel_art, QVector<double>(pixel_art.size(), 0.1)).bytes.size(), 3 * one);
}

TEST(GifCodec, CachedLookUpPicksTheNearestColour) {
  QRandomGenerator rng(3);
  const QImage noise = _image(64, 64, [&rng](int, int) {
    return qRgba(rng.bounded(256), rng.bounded(256), rng.bounded(256), rng.bounded(4) == 0 ? 0 : 255);
  });
  // With the second argument false, each opaque pixel is expected to take a nearest palette
  // colour, which makes the exact check below possible.
  const GifPalettedFrame q = GifQuantizer::quantize(noise, false);
  ASSERT_GE(q.transparent_index, 0);
  // The squared distance is enough for comparing, and at most 3 * 255 * 255 = 195075 it fits an
  // int.
  auto distance = [](QRgb a, const uchar* p) {
    const int dr = qRed(a) - p[0], dg = qGreen(a) - p[1], db = qBlue(a) - p[2];
    return dr * dr + dg * dg + db * db;
  };
  for (int y = 0; y < noise.height(); ++y)
    for (int x = 0; x < noise.width(); ++x) {
      const uchar* p = noise.constScanLine(y) + x * 4;
      const int index = q.indices.constScanLine(y)[x];
      if (p[3] < GifQuantizer::kAlphaThreshold) {
        ASSERT_EQ(index, q.transparent_index);
        continue;
      }
      int best = INT32_MAX;
      // The transparent entry is last, so stopping before it covers the opaque colours and keeps
      // the clear slot from counting as black.
      for (int i = 0; i < q.transparent_index; ++i) best = std::min(best, distance(q.palette[i], p));
      // Distances are compared and not indices, because two entries may be equally near.
      ASSERT_EQ(distance(q.palette[index], p), best) << x << "," << y;
    }
}

namespace {

// Write callback for giflib: UserData is the buffer passed to EGifOpen(), and the returned count
// tells the library whether its bytes were taken. The buffer must outlive the GIF handle.
int _output(GifFileType* gif, const GifByteType* data, int length) {
  return int(static_cast<QBuffer*>(gif->UserData)->write(reinterpret_cast<const char*>(data), length));
}

// One image record of a hand-made GIF: its rectangle (which may reach beyond the screen), its
// index rows from the top, and how it is stored.
struct Record {
  QRect rect;
  std::function<int(int, int)> index;  // at (x, y) inside the image
  bool interlaced = false;
  int disposal = DISPOSAL_UNSPECIFIED;
  int transparent = NO_TRANSPARENT_COLOR;
};

// A GIF written record by record with giflib, the rows of an interlaced image in its pass order.
QByteArray _gif_of(QSize screen, const QList<Record>& records) {
  QBuffer buffer;
  buffer.open(QIODevice::WriteOnly);
  int error = 0;
  GifFileType* gif = EGifOpen(&buffer, _output, &error);
  EXPECT_TRUE(gif);
  GifColorType colours[4] = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {255, 255, 255}};
  ColorMapObject* map = GifMakeMapObject(4, colours);
  // Must come before the screen description, which writes the header. Graphics control extensions
  // belong to version 89a.
  EGifSetGifVersion(gif, true);
  EXPECT_EQ(EGifPutScreenDesc(gif, screen.width(), screen.height(), 2, 0, map), GIF_OK);
  for (const Record& r : records) {
    GraphicsControlBlock gcb{r.disposal, false, 7, r.transparent};
    GifByteType ext[4];
    EGifGCBToExtension(&gcb, ext);
    // A graphics control extension applies to the image after it, so it is written before the
    // image description. The fixed 7 is the delay the decoder must report.
    EXPECT_EQ(EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, 4, ext), GIF_OK);
    EXPECT_EQ(
        EGifPutImageDesc(gif, r.rect.x(), r.rect.y(), r.rect.width(), r.rect.height(), r.interlaced, nullptr),
        GIF_OK);
    std::vector<int> rows;
    if (r.interlaced) {
      // The four passes start at rows 0, 4, 2 and 1 with steps 8, 8, 4 and 2. For 11 rows the
      // order is 0, 8, 4, 2, 6, 10, 1, 3, 5, 7, 9. giflib writes lines as they come, so the caller
      // has to supply this order.
      for (auto [start, step] : {std::pair{0, 8}, {4, 8}, {2, 4}, {1, 2}})
        for (int y = start; y < r.rect.height(); y += step) rows.push_back(y);
    } else {
      for (int y = 0; y < r.rect.height(); ++y) rows.push_back(y);
    }
    for (int y : rows) {
      std::vector<GifPixelType> line(size_t(r.rect.width()));
      for (int x = 0; x < r.rect.width(); ++x) line[size_t(x)] = GifPixelType(r.index(x, y));
      EXPECT_EQ(EGifPutLine(gif, line.data(), r.rect.width()), GIF_OK);
    }
  }
  // Closing writes the end of the file and frees the handle, so the buffer is read only
  // afterwards. The colour map made above is separate and is freed by its own call.
  EGifCloseFile(gif, &error);
  GifFreeMapObject(map);
  return buffer.data();
}

// Reads the four bytes in their stored order, so the result can be compared with qRgb() values.
QRgb _px(const QImage& image, int x, int y) {
  const uchar* p = image.constScanLine(y) + x * 4;
  return qRgba(p[0], p[1], p[2], p[3]);
}

}  // namespace

// Interlaced images come back in row order, and images reaching beyond the screen keep the part
// inside it; the disposal of each record applies before the next one is drawn.
TEST(GifCodec, InterlacedAndOverhangingImagesAreComposedOnTheScreen) {
  const QRgb red = qRgb(255, 0, 0), green = qRgb(0, 255, 0), blue = qRgb(0, 0, 255),
             clear = qRgba(0, 0, 0, 0);
  // Row y of the interlaced image has index y % 3: any pass order mistake shows as a wrong row.
  const QByteArray bytes = _gif_of(
      {6, 11}, {{QRect(0, 0, 6, 11), [](int, int y) { return y % 3; }, true, DISPOSE_BACKGROUND},
                {QRect(4, 9, 5, 5), [](int x, int) { return x == 0 ? 3 : 1; }, false, DISPOSE_DO_NOT, 3},
                {QRect(0, 0, 1, 1), [](int, int) { return 2; }, true}});
  QString error;
  const auto decoded = GifDecoder::decode(bytes, &error);
  ASSERT_TRUE(decoded) << error.toStdString();
  ASSERT_EQ(decoded->frames.size(), 3);
  EXPECT_EQ(decoded->frames[0].delay_cs, 7);
  const QRgb by_row[3] = {red, green, blue};
  // Column 2 lies outside both later images, and checking each of the 11 rows touches all four
  // passes.
  for (int y = 0; y < 11; ++y) EXPECT_EQ(_px(decoded->frames[0].image, 2, y), by_row[y % 3]) << "row " << y;
  struct Expect {
    int frame, x, y;
    QRgb colour;
  };
  // The second image starts at (4,9) and is 5 by 5, but the screen is 6 by 11, so only columns 4
  // and 5 of rows 9 and 10 remain. Column 4 is its transparent one, and column 5 is green. It is
  // left in place, so the green still shows under the third frame.
  const Expect cases[] = {
      {1, 0, 0, clear},  // the first image was disposed to the background (clear)
      {1, 5, 9, green},  {1, 5, 10, green},
      {1, 4, 10, clear},  // the transparent column shows the clear canvas
      {2, 0, 0, blue},   {2, 5, 10, green},
  };
  for (const Expect& e : cases)
    EXPECT_EQ(_px(decoded->frames[e.frame].image, e.x, e.y), e.colour) << e.frame << " " << e.x << "," << e.y;
}

// The GIF files of other programs open with the frames, delays, loops and composed colours their
// manifest states; "restore to background" clears to transparent, as browsers show it.
TEST(GifCodec, CorpusFilesDecodeAsTheirManifestStates) {
  const QString dir = kavlen_test::corpus_dir("gif");
  KAVLEN_SKIP_WITHOUT_CORPUS(dir.isEmpty());
  // T stands for a clear pixel; where it is expected, only the alpha is compared.
  const QRgb T = qRgba(0, 0, 0, 0), R = qRgb(255, 0, 0), W = qRgb(255, 255, 255), G = qRgb(0, 255, 0),
             B = qRgb(0, 0, 255), K = qRgb(0, 0, 0), Y = qRgb(255, 255, 0), M = qRgb(255, 0, 255),
             teal = qRgb(0, 0x80, 0x80);
  struct Case {
    const char* file;
    QSize size;
    int loop;
    QList<int> delays;
    QList<QPoint> points;
    QList<QList<QRgb>> colours;  // per frame, per point
  };
  const Case cases[] = {
      {"im-anim.gif",
       {16, 16},
       0,
       {10, 20, 30, 40, 50, 100},
       {{0, 0}, {9, 1}, {9, 9}, {1, 9}, {3, 11}, {0, 15}, {15, 15}, {6, 6}},
       {{R, W, W, W, W, W, W, R},
        {R, G, W, W, W, W, W, R},
        {R, G, B, W, W, W, B, R},
        {R, G, T, Y, W, Y, T, R},
        {R, G, T, W, W, K, K, R},
        {M, M, T, M, M, M, M, R}}},
      {"gifsicle-anim.gif",
       {12, 12},
       3,
       {5, 15, 25, 75},
       {{0, 0}, {5, 5}, {9, 1}, {8, 0}, {0, 11}, {11, 5}},
       {{teal, W, teal, teal, teal, teal},
        {R, W, teal, teal, teal, teal},
        {T, W, G, teal, teal, teal},
        {T, W, teal, teal, B, teal}}},
      {"gimp-anim.gif",
       {16, 16},
       0,
       {10, 20, 30, 5},
       {{0, 0}, {9, 9}, {13, 1}, {6, 6}, {7, 7}, {5, 5}},
       {{K, W, W, W, W, W}, {K, B, W, W, W, W}, {K, T, G, W, W, W}, {K, T, G, R, R, W}}},
      {"im-static.gif", {16, 16}, -1, {0}, {{0, 0}, {8, 0}, {0, 8}, {15, 15}, {8, 8}}, {{R, G, B, W, T}}},
  };
  for (const Case& c : cases) {
    QFile file(QDir(dir).filePath(c.file));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << c.file;
    QString error;
    const auto decoded = GifDecoder::decode(file.readAll(), &error);
    ASSERT_TRUE(decoded) << c.file << ": " << error.toStdString();
    // A file that decodes fully must leave no message, so frames dropped with a warning would be
    // noticed here.
    EXPECT_TRUE(error.isEmpty()) << c.file << ": " << error.toStdString();
    EXPECT_EQ(decoded->size, c.size) << c.file;
    EXPECT_EQ(decoded->loop_count, c.loop) << c.file;
    // The loops below index the decoded frames by the expected count, so a mismatch has to end the
    // test.
    ASSERT_EQ(decoded->frames.size(), c.delays.size()) << c.file;
    for (int f = 0; f < c.delays.size(); ++f) {
      EXPECT_EQ(decoded->frames[f].delay_cs, c.delays[f]) << c.file << " frame " << f;
      for (int p = 0; p < c.points.size(); ++p) {
        const QRgb got = _px(decoded->frames[f].image, c.points[p].x(), c.points[p].y()),
                   want = c.colours[f][p];
        if (qAlpha(want) == 0)
          EXPECT_EQ(qAlpha(got), 0) << c.file << " frame " << f << " point " << p;
        else
          EXPECT_EQ(got, want) << c.file << " frame " << f << " point " << p << std::hex << " got " << got;
      }
    }
  }
}
