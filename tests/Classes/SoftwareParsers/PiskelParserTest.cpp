/*
 * Builds Piskel documents in memory, hands their bytes to PiskelParser::read and checks the
 * project and the messages that come back. The helpers nest as the format does: an image becomes a
 * base64 PNG chunk, chunks go into a layer, and layers go into the piskel object. One test follows
 * a sound document down to single pixels. The other feeds in damaged or oversized input and checks
 * whether a project opens and what limits it keeps.
 */
#include <gtest/gtest.h>

#include <QBuffer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include "Classes/Cels/BaseCel.h"
#include "Classes/Frame.h"
#include "Classes/ImageExtended.h"
#include "Classes/Layers/BaseLayer.h"
#include "Classes/Project.h"
#include "Classes/SoftwareParsers/PiskelParser.h"

namespace {

QString _chunk(const QImage& image) {
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "PNG");
  return "data:image/png;base64," + QString::fromLatin1(bytes.toBase64());
}

// A strip of `frames` canvases of w x h, frame j filled with colours[j].
QImage _strip(int w, int h, const QList<QColor>& colours) {
  QImage image(w * int(colours.size()), h, QImage::Format_RGBA8888);
  for (int j = 0; j < colours.size(); ++j)
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) image.setPixelColor(j * w + x, y, colours[j]);
  return image;
}

// Returns the layer as JSON text, not as an object, because the layers array holds strings; _file
// therefore encodes it a second time. `frame_count` is independent of the chunks, so a test can
// declare more frames than the strips hold.
QString _layer(const QString& name, double opacity, int frame_count, const QStringList& chunks) {
  QJsonArray array;
  for (const QString& c : chunks) array.append(QJsonObject{{"base64PNG", c}});
  return QString::fromUtf8(
      QJsonDocument(
          QJsonObject{{"name", name}, {"opacity", opacity}, {"frameCount", frame_count}, {"chunks", array}})
          .toJson(QJsonDocument::Compact));
}

QByteArray _file(const QJsonObject& piskel) {
  return QJsonDocument(QJsonObject{{"piskel", piskel}}).toJson();
}

QColor _at(const Project& p, int frame, int layer, int x, int y) {
  return p.frames[frame]->cels[layer]->get_image()->image.pixelColor(x, y);
}

}  // namespace

// Layers cut their strips into frames; a later chunk lies over the first; a shorter layer gets
// empty cels for the frames that a longer one adds, so every frame holds one cel per layer.
TEST(PiskelParser, StripsBecomeFramesAndShorterLayersAreFilled) {
  // Three 2 x 2 frames side by side. The one white pixel lies in frame 0, so laying this chunk
  // over the first may change just that pixel and must leave the colours elsewhere showing
  // through.
  QImage over(6, 2, QImage::Format_RGBA8888);
  over.fill(Qt::transparent);
  over.setPixelColor(1, 1, Qt::white);
  // Body declares 3 frames and Hat 5, though Hat's strip holds pixels for 2. The project must get
  // 5 frames, with Body empty in frames 3 and 4 and Hat empty from frame 2 on.
  const QJsonObject piskel{
      {"name", "Walk"},
      {"width", 2},
      {"height", 2},
      {"fps", 8},
      {"layers", QJsonArray{_layer("Body", 0.5, 3,
                                   {_chunk(_strip(2, 2, {Qt::red, Qt::green, Qt::blue})), _chunk(over)}),
                            _layer("Hat", 1.0, 5, {_chunk(_strip(2, 2, {Qt::yellow, Qt::cyan}))})}}};
  const auto read = PiskelParser::read(_file(piskel), "/in/walk.piskel");
  ASSERT_TRUE(read.project) << read.messages.join('\n').toStdString();
  const Project& p = *read.project;
  EXPECT_EQ(p.name(), "Walk");
  EXPECT_EQ(p.save_path, "/in/walk.kvl");
  EXPECT_EQ(p.size(), QSize(2, 2));
  EXPECT_DOUBLE_EQ(p.fps(), 8.0);
  ASSERT_EQ(p.layers.size(), 2);
  EXPECT_EQ(p.layers[0]->name(), "Body");
  EXPECT_DOUBLE_EQ(p.layers[0]->opacity, 0.5);
  ASSERT_EQ(p.frames.size(), 5);
  // Asserted before the pixel checks because _at indexes frames and cels without a bounds check.
  for (const auto& frame : p.frames) ASSERT_EQ(frame->cels.size(), 2);
  struct Expect {
    int frame, layer, x, y;
    QColor colour;
  };
  // Frame j starts at x = j * 2 in the strip: the blue case reads pixel (1, 0) of frame 2, which
  // was pixel (5, 0) of the strip.
  const Expect cases[] = {
      {0, 0, 0, 0, Qt::red},         {1, 0, 0, 0, Qt::green},
      {2, 0, 1, 0, Qt::blue},        {0, 0, 1, 1, Qt::white},        // the second chunk over the first
      {3, 0, 0, 0, Qt::transparent}, {4, 0, 1, 1, Qt::transparent},  // filled up
      {0, 1, 0, 0, Qt::yellow},      {1, 1, 1, 1, Qt::cyan},
      {2, 1, 0, 0, Qt::transparent},  // strip ends
  };
  for (const Expect& e : cases)
    EXPECT_EQ(_at(p, e.frame, e.layer, e.x, e.y).rgba(), e.colour.rgba()) << e.frame << "/" << e.layer;
  // Without a name the file's name stands.
  QJsonObject unnamed = piskel;
  unnamed.remove("name");
  // The fallback name drops the extension and has its percent escape decoded.
  const auto named_by_file = PiskelParser::read(_file(unnamed), "/in/walk%20cycle.piskel");
  ASSERT_TRUE(named_by_file.project);
  EXPECT_EQ(named_by_file.project->name(), "walk cycle");
}

// Whatever is no Piskel document, or holds sizes and counts out of range, opens nothing or only
// what is sound, and says so.
TEST(PiskelParser, DamagedFilesAreRefusedOrOpenWhatIsSound) {
  const QString red = _chunk(_strip(2, 2, {Qt::red}));
  // A sound layer, shared by the size cases so that the size is the one fault in them.
  const QJsonArray one{_layer("a", 1, 1, {red})};
  struct Case {
    const char* what;
    QByteArray bytes;
    bool opens;
  };
  // A wrong root, size or missing layer list refuses the document; a bad layer, frame count or
  // chunk still opens a project.
  const Case cases[] = {
      {"no JSON", "{{{", false},
      {"an array", "[1, 2]", false},
      {"no piskel", _file({}).replace("piskel", "other"), false},
      {"zero size", _file({{"width", 0}, {"height", 2}, {"layers", one}}), false},
      {"huge size", _file({{"width", 20000}, {"height", 2}, {"layers", one}}), false},
      {"no layers", _file({{"width", 2}, {"height", 2}}), false},
      {"layer no JSON", _file({{"width", 2}, {"height", 2}, {"layers", QJsonArray{"{", one[0]}}}), true},
      {"frame count beyond the limit",
       _file({{"width", 2}, {"height", 2}, {"layers", QJsonArray{_layer("a", 1, 1 << 30, {red})}}}), true},
      {"chunk not a PNG",
       _file({{"width", 2},
              {"height", 2},
              {"layers", QJsonArray{_layer("a", 1, 2, {"data:image/png;base64,AAAA", "x"})}}}),
       true},
  };
  for (const Case& c : cases) {
    const auto read = PiskelParser::read(c.bytes, "x.piskel");
    EXPECT_EQ(bool(read.project), c.opens) << c.what;
    EXPECT_FALSE(read.messages.isEmpty()) << c.what;
    if (read.project) {
      EXPECT_LE(read.project->frames.size(), PiskelParser::MAX_FRAMES) << c.what;
      for (const auto& frame : read.project->frames)
        EXPECT_EQ(frame->cels.size(), read.project->layers.size()) << c.what;
    }
  }
  // A grid of cels beyond the document limit is cut at the layer that would pass it.
  const qint64 saved = Project::max_document_image_bytes;
  // One 64 x 64 cel takes 16384 bytes, so the limit equals 8 cels. The first layer's 5 fit; the
  // second would make 10. Neither layer has chunks, so the declared frame count alone has to
  // trigger the cut.
  Project::max_document_image_bytes = 64 * 64 * 4 * 8;
  const auto cut =
      PiskelParser::read(_file({{"width", 64},
                                {"height", 64},
                                {"layers", QJsonArray{_layer("a", 1, 5, {}), _layer("b", 1, 5, {})}}}),
                         "x.piskel");
  // The limit is static and outlives the test. It is put back before the assertion, which would
  // return early on failure and leave the small limit to later tests.
  Project::max_document_image_bytes = saved;
  ASSERT_TRUE(cut.project);
  EXPECT_EQ(cut.project->layers.size(), 1);
  EXPECT_TRUE(cut.messages.join('\n').contains("too large"));
}
