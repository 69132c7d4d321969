/*
 * Tests KritaParser at three levels: whole corpus archives, small archives that KritaWriter writes
 * into a temporary directory, and single steps such as LZF decoding, reading a pixel file and
 * mapping a blend mode. Archives go through open_kra_file, and the resulting project is compared
 * by layer tree, cel pixels, guides and document details. Corpus pictures are also composited and
 * compared at points that a manifest lists. The single steps are called directly with bytes built
 * in the test, so that damaged input can be aimed at one check. Global model state is reset before
 * each test.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

#include "../ModelTestUtil.h"
#include "Classes/Cels/PixelCel.h"
#include "Classes/Frame.h"
#include "Classes/ImageExtended.h"
#include "Classes/Layers/GroupLayer.h"
#include "Classes/Layers/PixelLayer.h"
#include "Classes/Project.h"
#include "Classes/SoftwareParsers/KritaParser.h"
#include "ParserTestUtil.h"
#include "Platform/ImageOps.h"
#include "Services/Model/DrawingAlgos.h"
#include "TestSupport/KritaWriter.h"
#include "TestSupport/TestPaths.h"

namespace {

using W = kavlen_test::KritaWriter;

// Short names for the shared helpers, so that the pixel checks stay readable. _near allows a small
// difference where a composite is compared; _at is compared exactly.
const auto _composite = parser_test::composite;
const auto _at = parser_test::at;
const auto _cel = parser_test::cel;
const auto _near = parser_test::near;

// Reads "#rrggbb" with or without the "#". left(6) drops any further digits and the alpha is set
// to 255: "#ff8000" gives v = 0xFF8000 and so 255, 128, 0. Text that is not hexadecimal gives
// opaque black.
QRgb _hex(const QString& text) {
  const uint v = QString(text).remove('#').left(6).toUInt(nullptr, 16);
  return qRgba(int(v >> 16), int((v >> 8) & 0xFF), int(v & 0xFF), 255);
}

class KritaParserTest : public ::testing::Test {
 protected:
  // A fatal failure in SetUp keeps the test body from running, so the tests can write into the
  // directory without checking it again.
  void SetUp() override {
    model_test::reset_global();
    ASSERT_TRUE(dir.isValid());
  }
  QString corpus() {
    const QString d = kavlen_test::corpus_dir("kra");
    return d;
  }
  // Belongs to the fixture object, which is made anew for each test, so the tests may reuse file
  // names. The directory is removed with the fixture.
  QTemporaryDir dir;
};

// Every "| point | (x, y) | expected | merged |" row of each file's section of the manifest.
QMap<QString, QList<std::tuple<QString, QPoint, QRgb>>> _points(const QString& manifest) {
  QFile f(manifest);
  QMap<QString, QList<std::tuple<QString, QPoint, QRgb>>> out;
  // Without a manifest the map is empty; the corpus files are then still opened, but no pixel is
  // compared.
  if (!f.open(QIODevice::ReadOnly)) return out;
  QString file;
  // True from the "point" heading row of a table until the first line that is not a table row, so
  // other tables in the same section are not taken for points.
  bool in_points = false;
  for (const QString& raw : QString::fromUtf8(f.readAll()).split('\n')) {
    const QString line = raw.trimmed();
    if (line.startsWith("### ")) {
      file = line.mid(4).trimmed();
      in_points = false;
      continue;
    }
    if (!line.startsWith('|')) {
      in_points = false;
      continue;
    }
    QStringList cells = line.split('|');
    // A row starts and ends with "|", so split gives an empty piece at both ends; these two are
    // cut off.
    cells = cells.mid(1, cells.size() - 2);
    for (QString& c : cells) c = c.trimmed();
    // value(0) and not [0], because a line with a lone "|" leaves no cells at all.
    if (cells.value(0) == "point") {
      in_points = true;
      continue;
    }
    // Skips rows of other tables, the dashed line under the heading and rows too short to hold a
    // colour in the third cell.
    if (!in_points || cells.value(0).startsWith("---") || cells.size() < 3) continue;
    const QStringList xy = cells[1].split(',');
    out[file].append(
        {cells[0], QPoint(xy.value(0).trimmed().toInt(), xy.value(1).trimmed().toInt()), _hex(cells[2])});
  }
  return out;
}

// Opens each .kra file found in the corpus directory, whether or not the manifest describes it.
// For a file without points, opening and the cel count are what is checked.
TEST_F(KritaParserTest, CorpusFilesOpenWithTheirComposites) {
  const QString d = corpus();
  KAVLEN_SKIP_WITHOUT_CORPUS(d.isEmpty());
  const auto points = _points(QDir(d).filePath("MANIFEST.md"));
  const QStringList files = QDir(d).entryList({"*.kra"}, QDir::Files);
  for (const QString& name : files) {
    SCOPED_TRACE(name.toStdString());
    const auto result = KritaParser::open_kra_file(QDir(d).filePath(name));
    ASSERT_TRUE(result.project) << result.error.toStdString();
    Project& p = *result.project;
    // One cel per layer in each frame is needed before compositing, which goes through the layers
    // of a frame by position.
    for (const auto& f : p.frames) ASSERT_EQ(f->cels.size(), p.layers.size());
    const QImage c = _composite(p, 0);
    for (const auto& [what, at, want] : points.value(name)) {
      const QRgb got = _at(c, at.x(), at.y());
      // Near and not equal, since blending rounds. The stream is switched to hexadecimal, so a
      // failure prints both colours as aarrggbb.
      EXPECT_TRUE(_near(got, want)) << what.toStdString() << ": got " << std::hex << got << " want " << want;
    }
  }
}

TEST_F(KritaParserTest, CorpusLayersGuidesAndAuthor) {
  const QString d = corpus();
  KAVLEN_SKIP_WITHOUT_CORPUS(d.isEmpty());
  const auto result = KritaParser::open_kra_file(QDir(d).filePath("krita-layers.kra"));
  ASSERT_TRUE(result.project) << result.error.toStdString();
  const Project& p = *result.project;
  EXPECT_EQ(p.size(), QSize(32, 32));
  ASSERT_EQ(p.frames.size(), 1);
  // Each layer is written as "name>parent" in project order, bottom first, with nothing after ">"
  // for a layer at the top level.
  QStringList tree;
  for (const auto& l : p.layers) tree.append(l->name() + ">" + (l->parent ? l->parent->name() : ""));
  EXPECT_EQ(tree.first(), "Background>");
  EXPECT_EQ(tree.last(), "Semi pixels>");
  EXPECT_TRUE(tree.contains("Iso magenta>Isolated 50"));
  EXPECT_TRUE(tree.contains("Isolated 50>Pass group"));
  EXPECT_TRUE(tree.contains("H black>Hidden group"));
  QMap<QString, const BaseLayer*> by_name;
  for (const auto& l : p.layers) by_name[l->name()] = l.get();
  // Fatal for two reasons: a repeated name would make the map smaller than the layer list, and the
  // lookups below use [], which puts a null pointer in for a missing name.
  ASSERT_EQ(by_name.size(), 17);
  EXPECT_EQ(by_name["Pass group"]->blend_mode, BaseLayer::PASS_THROUGH);
  EXPECT_NEAR(by_name["Isolated 50"]->opacity, 128 / 255.0, 1e-9);
  EXPECT_FALSE(by_name["Hidden group"]->visible());
  EXPECT_TRUE(by_name["Outside (locked)"]->locked());
  EXPECT_EQ(by_name["Difference white"]->blend_mode, BaseLayer::DIFFERENCE);
  for (int i = 0; i < p.layers.size(); ++i) EXPECT_EQ(p.layers[i]->index, i);
  QStringList guides;
  for (const QVariant& g : p.document_guides)
    guides.append(
        QString("%1@%2").arg(g.toMap().value("type").toInt()).arg(g.toMap().value("pos").toDouble()));
  // Sorted as text, so the order in which the parser lists the guides does not matter. The part
  // before "@" is the type, 0 for horizontal and 1 for vertical.
  guides.sort();
  EXPECT_EQ(guides, QStringList({"0@8", "1@16", "1@4"}));
  // The script set a full name and a company, but Krita wrote both empty; the names came through.
  EXPECT_EQ(p.author_display_name, "");
  EXPECT_EQ(p.author_real_name, "FixtureMaker");
  EXPECT_EQ(p.author_company, "");
  EXPECT_EQ(p.user_data, "test fixture: layers, groups, modes");
  EXPECT_EQ(p.license, "CC0-1.0");
}

// A keyframe stays on screen until the next one of its layer. The test composites each of the six
// frames and looks at six points that change at different times.
TEST_F(KritaParserTest, CorpusAnimationHoldsEachKeyframe) {
  const QString d = corpus();
  KAVLEN_SKIP_WITHOUT_CORPUS(d.isEmpty());
  const auto result = KritaParser::open_kra_file(QDir(d).filePath("krita-anim.kra"));
  ASSERT_TRUE(result.project) << result.error.toStdString();
  Project& p = *result.project;
  ASSERT_EQ(p.frames.size(), 6);
  EXPECT_DOUBLE_EQ(p.fps(), 6.0);
  const QRgb g = qRgba(0x80, 0x80, 0x80, 255), r = qRgba(255, 0, 0, 255), gr = qRgba(0, 255, 0, 255),
             b = qRgba(0, 0, 255, 255), y = qRgba(255, 255, 0, 255), m = qRgba(255, 0, 255, 255),
             c = qRgba(0, 255, 255, 255);
  // One row per frame, one column per point of `where`; g is the grey seen where nothing covers
  // the background. Column 4 is magenta in frames 1 and 2, and column 5 is cyan from frame 3 to
  // the end, which shows keyframes being held.
  const QList<QList<QRgb>> want = {{r, g, g, g, g, g}, {g, gr, g, g, m, g}, {g, g, b, g, m, g},
                                   {g, g, g, y, g, c}, {g, g, g, y, g, c},  {g, g, g, y, g, c}};
  const QList<QPoint> where = {{1, 7}, {5, 7}, {9, 7}, {13, 7}, {3, 0}, {3, 15}};
  for (int f = 0; f < 6; ++f) {
    const QImage img = _composite(p, f);
    for (int i = 0; i < where.size(); ++i)
      EXPECT_TRUE(_near(_at(img, where[i].x(), where[i].y()), want[f][i])) << "frame " << f << " point " << i;
  }
}

// ---- Documents written here ----

QByteArray _maindoc(const QString& layers, const QString& extra = QString(),
                    const QString& image_attrs = "x-res=\"300\"") {
  // Builds an 8 x 8 document named "img", which is why the archives below store their pixels under
  // "img/layers/". The three texts go into one arg() call, so a "%" followed by a digit inside
  // them is not taken for a placeholder. The default attributes set 300 pixels an inch, on which
  // the guide positions depend.
  return QString(
             "<?xml version=\"1.0\"?><DOC><IMAGE name=\"img\" width=\"8\" height=\"8\" %1>"
             "<layers>%2</layers>%3</IMAGE></DOC>")
      .arg(image_attrs, layers, extra)
      .toUtf8();
}

TEST_F(KritaParserTest, KeyframesGiveOneCelPerFrame) {
  // Range 10 to 19; keys at 10 and 15, one at 3 (frame 1), one past the range, two on frame 7.
  QImage red = ImageOps::create(8, 8), blue = ImageOps::create(8, 8), green = ImageOps::create(8, 8);
  red.fill(QColor(255, 0, 0));
  blue.fill(QColor(0, 0, 255));
  green.fill(QColor(0, 255, 0));
  // Layer "a": time 10 is frame 0 and time 15 is frame 5. The key at 40 lies past the range and
  // must have no effect; it names the red picture, so it would show if it replaced the blue one.
  const QByteArray keys =
      "<keyframes><channel name=\"content\"><keyframe time=\"10\" frame=\"k1\"/><keyframe time=\"15\" "
      "frame=\"k2\"/>"
      "<keyframe time=\"40\" frame=\"k1\"/></channel></keyframes>";
  // Layer "b" has its keys out of order. Time 3 lies before the range, so its picture is already
  // there on frame 0. Time 17 is frame 7 and comes twice. The key at 12 names no picture and must
  // leave frame 2 as it is.
  const QByteArray low =
      "<keyframes><keyframe time=\"3\" frame=\"k2\"/><keyframe time=\"17\" frame=\"k1\"/>"
      "<keyframe time=\"17\" frame=\"k3\"/><keyframe time=\"12\"/></keyframes>";
  const QByteArray doc = _maindoc(
      "<layer nodetype=\"paintlayer\" name=\"a\" filename=\"a\" keyframes=\"a.keyframes.xml\" visible=\"1\"/>"
      "<layer nodetype=\"paintlayer\" name=\"b\" filename=\"b\" keyframes=\"b.keyframes.xml\" "
      "opacity=\"128\" visible=\"0\" locked=\"1\"/>"
      "<layer nodetype=\"filelayer\" name=\"skip\"/>"
      "<layer nodetype=\"paintlayer\" name=\"still\" filename=\"s\" visible=\"1\" "
      "compositeop=\"soft_light_svg\"/>",
      "<animation><framerate type=\"value\" value=\"12\"/><range type=\"timerange\" from=\"10\" "
      "to=\"19\"/></animation>");
  const QString path = dir.filePath("anim.kra");
  // The files "a" and "b" hold no tiles, so any colour on those layers must come from a keyframe's
  // picture. k2 is written uncompressed, to pass both storage forms through the keyframe path.
  ASSERT_TRUE(W::write(path, doc,
                       {{"img/layers/a", W::pixel_file(ImageOps::create(8, 8), {})},
                        {"img/layers/b", W::pixel_file(ImageOps::create(8, 8), {})},
                        {"img/layers/s", W::pixel_file(red, {{0, 0}})},
                        {"img/layers/k1", W::pixel_file(red, {{0, 0}})},
                        {"img/layers/k2", W::pixel_file(blue, {{0, 0}}, false)},
                        {"img/layers/k3", W::pixel_file(green, {{0, 0}})},
                        {"img/layers/a.keyframes.xml", keys},
                        {"img/layers/b.keyframes.xml", low}}));
  const auto result = KritaParser::open_kra_file(path);
  ASSERT_TRUE(result.project) << result.error.toStdString();
  const Project& p = *result.project;
  // Both ends of the range count: 19 - 10 + 1 = 10.
  ASSERT_EQ(p.frames.size(), 10);
  EXPECT_DOUBLE_EQ(p.fps(), 12.0);
  ASSERT_EQ(p.layers.size(), 3);  // the file layer gives none
  QStringList names;
  for (const auto& l : p.layers) names.append(l->name());
  // The document lists the top layer first and the project the bottom one first, so the names come
  // out reversed. The layer numbers used below follow this order: 0 is "still", 1 is "b" and 2 is
  // "a".
  EXPECT_EQ(names, QStringList({"still", "b", "a"}));
  for (const auto& f : p.frames) ASSERT_EQ(f->cels.size(), 3);
  const auto colour = [&](int f, int l) { return _at(_cel(p, f, l), 0, 0); };
  for (int f = 0; f < 10; ++f) {
    EXPECT_EQ(colour(f, 2), f < 5 ? qRgba(255, 0, 0, 255) : qRgba(0, 0, 255, 255)) << "a, frame " << f;
    // b: blue from frame 0 (time 3), green from frame 7 (the later of the two keys there).
    EXPECT_EQ(colour(f, 1), f < 7 ? qRgba(0, 0, 255, 255) : qRgba(0, 255, 0, 255)) << "b, frame " << f;
    // A layer without keyframes shows its one picture on each of the ten frames.
    EXPECT_EQ(colour(f, 0), qRgba(255, 0, 0, 255));
  }
  // Frames holding one keyframe share its pixels.
  EXPECT_EQ(_cel(p, 5, 2).constBits(), _cel(p, 9, 2).constBits());
  EXPECT_NEAR(p.layers[1]->opacity, 128 / 255.0, 1e-9);
  EXPECT_FALSE(p.layers[1]->visible());
  EXPECT_TRUE(p.layers[1]->locked());
  // "soft_light_svg" is a second id for the same mode; CompositeIdsMapToOurModes has the plain
  // one.
  EXPECT_EQ(p.layers[0]->blend_mode, BaseLayer::SOFT_LIGHT);
  EXPECT_DOUBLE_EQ(p.layers[0]->opacity, 1.0);  // no "opacity": opaque
  EXPECT_EQ(p.save_path, dir.filePath("anim.kvl"));
}

// A shape layer's drawing is rasterised at its own size at the layer's offset; one that does not
// read opens empty and says so.
TEST_F(KritaParserTest, ShapeLayersAreDrawnAtTheirOffset) {
  // A green square that fills its 4 x 4 drawing, so the edges of the drawn area are the edges of
  // the drawing. At offset (2, 1) it covers x 2 to 5 and y 1 to 4.
  const QByteArray svg =
      "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"4\" height=\"4\">"
      "<rect width=\"4\" height=\"4\" fill=\"#00ff00\"/></svg>";
  const QByteArray doc = _maindoc(
      "<layer nodetype=\"shapelayer\" name=\"shapes\" filename=\"v\" x=\"2\" y=\"1\" visible=\"1\"/>"
      "<layer nodetype=\"shapelayer\" name=\"broken\" filename=\"w\" visible=\"1\"/>");
  const QString path = dir.filePath("shapes.kra");
  // A shape layer is kept as an SVG file in a directory named after the layer's file name. The
  // second one is cut off in its opening tag.
  ASSERT_TRUE(W::write(path, doc,
                       {{"img/layers/v.shapelayer/content.svg", svg},
                        {"img/layers/w.shapelayer/content.svg", "<svg not closed"}}));
  const auto result = KritaParser::open_kra_file(path);
  ASSERT_TRUE(result.project) << result.error.toStdString();
  const Project& p = *result.project;
  ASSERT_EQ(p.layers.size(), 2);
  // Layer 1 is "shapes": it is listed first in the document and so lies on top.
  const QImage drawn = _cel(p, 0, 1);
  struct Case {
    QPoint at;
    QRgb want;
  };
  // The first two points are opposite corners inside the square, and the last two lie just outside
  // it. Together they fix both the offset and the size; a drawing stretched to the canvas would
  // fail at (6, 5).
  for (const Case& c : {Case{{2, 1}, qRgba(0, 255, 0, 255)}, Case{{5, 4}, qRgba(0, 255, 0, 255)},
                        Case{{1, 1}, qRgba(0, 0, 0, 0)}, Case{{6, 5}, qRgba(0, 0, 0, 0)}}) {
    EXPECT_EQ(_at(drawn, c.at.x(), c.at.y()), c.want) << c.at.x() << "," << c.at.y();
  }
  EXPECT_EQ(_at(_cel(p, 0, 0), 0, 0), qRgba(0, 0, 0, 0));
  // The message must name the layer, since the document itself opens without an error.
  EXPECT_TRUE(result.messages.join('\n').contains("broken")) << result.messages.join('\n').toStdString();
}

TEST_F(KritaParserTest, StillDocumentsGroupsGuidesAndOffsets) {
  QImage red = ImageOps::create(8, 8);
  red.fill(QColor(255, 0, 0));
  // Two nested groups with different settings, so that pass-through, blend mode and collapsed
  // state can be seen to stay with their own group. The paint layers share one pixel file and
  // differ in their offset.
  const QByteArray doc = _maindoc(
      "<layer nodetype=\"grouplayer\" name=\"pass\" passthrough=\"1\" collapsed=\"0\" visible=\"1\"><layers>"
      "<layer nodetype=\"grouplayer\" name=\"mul\" passthrough=\"0\" compositeop=\"multiply\" "
      "collapsed=\"1\" visible=\"1\"><layers>"
      "<layer nodetype=\"paintlayer\" name=\"moved\" filename=\"m\" x=\"3\" y=\"-2\" visible=\"1\"/>"
      "</layers></layer></layers></layer>"
      "<layer nodetype=\"paintlayer\" name=\"bottom\" filename=\"m\" visible=\"1\"/>",
      "<animation><range type=\"timerange\" from=\"0\" to=\"100\"/></animation>"
      "<horizontalGuides><item_0 value=\"72\"/></horizontalGuides><verticalGuides><item_0 "
      "value=\"7.2\"/></verticalGuides>");
  const QString path = dir.filePath("still.kra");
  // The picture is 2 pixels wide and 3 high. At offset (3, -2) it covers y -2 to 0, so just its
  // last row, at x 3 and 4, is on the canvas.
  ASSERT_TRUE(W::write(
      path, doc, {{"img/layers/m", W::pixel_file(red.copy(0, 0, 2, 3), {{0, 0}})}},
      "<document-info><about><abstract><![CDATA[notes here]]></abstract><license>CC0</license></about>"
      "<author><creator-first-name>Ada</creator-first-name><creator-last-name>King</creator-last-name></"
      "author></document-info>"));
  const auto result = KritaParser::open_kra_file(path);
  ASSERT_TRUE(result.project) << result.error.toStdString();
  const Project& p = *result.project;
  ASSERT_EQ(p.frames.size(), 1);  // no "keyframes": one frame whatever the range
  QStringList tree;
  for (const auto& l : p.layers) tree.append(l->name() + ">" + (l->parent ? l->parent->name() : ""));
  // Reversing the document order also puts a group after its children: "moved" comes before "mul",
  // and "mul" before "pass".
  EXPECT_EQ(tree, QStringList({"bottom>", "moved>mul", "mul>pass", "pass>"}));
  EXPECT_EQ(p.layers[3]->blend_mode, BaseLayer::PASS_THROUGH);
  EXPECT_EQ(p.layers[2]->blend_mode, BaseLayer::MULTIPLY);
  // The collapsed attribute and the expanded field are opposites: "1" gives false here and "0"
  // gives true for the outer group.
  EXPECT_FALSE(qobject_cast<GroupLayer*>(p.layers[2].get())->expanded);
  EXPECT_TRUE(qobject_cast<GroupLayer*>(p.layers[3].get())->expanded);
  // The moved layer's pixels land at its offset, the part above the canvas cut.
  EXPECT_EQ(_at(_cel(p, 0, 1), 3, 0), qRgba(255, 0, 0, 255));
  EXPECT_EQ(_at(_cel(p, 0, 1), 0, 0), qRgba(0, 0, 0, 0));
  // Row 1 lies below the three rows of the picture. Had the offset of -2 been ignored, this pixel
  // would be red.
  EXPECT_EQ(_at(_cel(p, 0, 1), 3, 1), qRgba(0, 0, 0, 0));
  QStringList guides;
  for (const QVariant& g : p.document_guides)
    guides.append(
        QString("%1@%2").arg(g.toMap().value("type").toInt()).arg(g.toMap().value("pos").toDouble()));
  // Positions are in points, 72 to the inch, and are scaled by the resolution of 300: 72 becomes
  // 72 / 72 * 300 = 300, and 7.2 becomes 30.
  EXPECT_EQ(guides, QStringList({"0@300", "1@30"}));
  // First and last name are joined without a space.
  EXPECT_EQ(p.author_real_name, "AdaKing");
  EXPECT_EQ(p.user_data, "notes here");
  EXPECT_EQ(p.license, "CC0");
  // Without "x-res" a guide's points are pixels.
  const QString plain = dir.filePath("plain.kra");
  // The empty third argument leaves out "x-res", so there is no resolution to scale by and 5 stays
  // 5. The document also has no layers, which must not keep the guides from being read.
  ASSERT_TRUE(
      W::write(plain, _maindoc("", "<horizontalGuides><item_0 value=\"5\"/></horizontalGuides>", ""), {}));
  const auto r2 = KritaParser::open_kra_file(plain);
  ASSERT_TRUE(r2.project);
  ASSERT_EQ(r2.project->document_guides.size(), 1);
  EXPECT_DOUBLE_EQ(r2.project->document_guides[0].toMap().value("pos").toDouble(), 5.0);
}

TEST_F(KritaParserTest, LzfDecodesAndRefusesBadStreams) {
  // A control byte below 32 announces that many plus one literal bytes. In a larger one the top
  // three bits give the length less 2, the low five bits and the next byte the distance less 1. So
  // 0x40 0x01 copies 2 + 2 = 4 bytes from 2 back. With 7 in the top bits another byte adds to the
  // length, and that is what the last case lacks.
  struct Case {
    const char* name;
    QByteArray in;
    // The size the data must have once unpacked. It bounds the writing, and shorter output is
    // filled up with zeros to this length.
    int out_len;
    QByteArray want;  // empty: refused
  } cases[] = {
      {"literal",
       QByteArray("\x02"
                  "abc",
                  4),
       3, "abc"},
      // Literal "ab", then a reference of length 2 + 2 at distance 2: "abab" overlapping.
      {"overlapping reference",
       QByteArray("\x01"
                  "ab"
                  "\x40\x01",
                  5),
       6, "ababab"},
      {"input ending between runs leaves zeros",
       QByteArray("\x00"
                  "z",
                  2),
       3, QByteArray("z\0\0", 3)},
      {"buffer too small for a literal",
       QByteArray("\x02"
                  "abc",
                  4),
       2,
       {}},
      {"buffer too small for a reference",
       QByteArray("\x01"
                  "ab"
                  "\x40\x01",
                  5),
       4,
       {}},
      {"reference before the start",
       QByteArray("\x00"
                  "a"
                  "\x20\x05",
                  4),
       8,
       {}},
      {"literal cut off",
       QByteArray("\x05"
                  "ab",
                  3),
       6,
       {}},
      {"reference cut off",
       QByteArray("\x00"
                  "a"
                  "\xE0",
                  3),
       20,
       {}},
  };
  for (const Case& c : cases) {
    QString why;
    const QByteArray got = KritaParser::lzf_decompress(c.in, c.out_len, &why);
    EXPECT_EQ(got, c.want) << c.name;
    // A refusal must come with a reason, as an empty result alone does not tell the caller what
    // was wrong.
    if (c.want.isEmpty()) {
      EXPECT_FALSE(why.isEmpty()) << c.name;
    }
  }
}

TEST_F(KritaParserTest, PixelFilesPlaceAndCheckTheirTiles) {
  // Larger than one tile and of one colour, so the tile taken from it is full and any of its
  // pixels serves for a check.
  QImage src = ImageOps::create(128, 128);
  src.fill(QColor(10, 20, 30));
  const QByteArray tile = W::pixel_file(src, {{0, 0}});
  // "DATA 1\n" is 7 characters long, so this is where the first tile record begins. The header is
  // cut off so that file() below can put another one in front of the same record.
  const qsizetype header_end = tile.indexOf("DATA 1\n") + 7;
  const QByteArray one_tile = tile.mid(header_end);
  const auto file = [&](const QByteArray& records, int count = 1, int pixel_size = 4) {
    return QByteArray("VERSION 2\nTILEWIDTH 64\nTILEHEIGHT 64\nPIXELSIZE ") + QByteArray::number(pixel_size) +
           "\nDATA " + QByteArray::number(count) + "\n" + records;
  };
  // Replaces the first two fields of a record, its left and top, and keeps the rest from the
  // second comma on: the compression name, the size and the data.
  const auto moved = [&](int left, int top) {
    QByteArray r = one_tile;
    const qsizetype comma = r.indexOf(',', r.indexOf(',') + 1);
    return QByteArray::number(left) + "," + QByteArray::number(top) + r.mid(comma);
  };
  // A tile at (64, -64) shows only its lower part; uncompressed tiles read as they stand.
  QImage img = KritaParser::read_krita_image(file(moved(4, -60)), QSize(8, 8));
  // With its top at -60 a tile of 64 rows ends at y 3, and with its left at 4 it starts at x 4. So
  // (4, 3) is the last painted row, while (4, 4) and (3, 0) lie just outside.
  EXPECT_EQ(_at(img, 4, 3), qRgba(10, 20, 30, 255));
  EXPECT_EQ(_at(img, 4, 4), qRgba(0, 0, 0, 0));
  EXPECT_EQ(_at(img, 3, 0), qRgba(0, 0, 0, 0));
  // The layer's offset moves tiles at negative positions back into view.
  img = KritaParser::read_krita_image(file(moved(-64, -64)), QSize(8, 8), QPoint(60, 60));
  // -64 + 60 = -4, so the tile reaches from -4 to 59 and covers the whole canvas. Dropping tiles
  // at negative positions before adding the offset would leave it empty.
  EXPECT_EQ(_at(img, 0, 0), qRgba(10, 20, 30, 255));
  const QByteArray plain = W::pixel_file(src, {{0, 0}}, false);
  // The canvas is smaller than the tile here, so the rows of the tile must be cut to the canvas
  // width.
  img = KritaParser::read_krita_image(plain, QSize(4, 4));
  EXPECT_EQ(_at(img, 3, 3), qRgba(10, 20, 30, 255));
  // A literal and references of 264 bytes each: 63 of them ask for more than a 64 x 64 tile holds.
  QByteArray over(
      "\x00"
      "a",
      2);
  // E0 FF 00 copies 7 + 255 + 2 = 264 bytes from 1 back. With the literal that makes 63 * 264 + 1
  // = 16633 bytes, while a tile holds 64 * 64 * 4 = 16384. One reference fewer would give 16369
  // and still fit.
  for (int i = 0; i < 63; ++i) over.append(QByteArray("\xE0\xFF\x00", 3));
  // In the records the byte after the line break tells the storage: 1 for LZF and 0 for plain. The
  // stated size includes it, hence over.size() + 1.
  struct Damaged {
    const char* name;
    QByteArray data;
    const char* message;
  } damaged[] = {
      {"LZF asking for more than a tile",
       file("0,0,LZF," + QByteArray::number(over.size() + 1) + "\n\x01" + over), "Decompression failed"},
      {"LZF far too short for a tile",
       file("0,0,LZF,5\n\x01\x1F"
            "abc"),
       "far too short"},
      {"tile far beyond any canvas", file(moved(40000, 0)), "beyond"},
      {"size past the data", file("0,0,LZF,99999\n\x01"), "damaged"},
      {"fewer tiles than stated", file(moved(8, 8), 3), "ends after"},
      {"pixel size 2", file(one_tile, 1, 2), "bytes a pixel"},
  };
  for (const Damaged& d : damaged) {
    QStringList messages;
    const QImage out = KritaParser::read_krita_image(d.data, QSize(8, 8), QPoint(), &messages);
    EXPECT_TRUE(messages.join('\n').contains(d.message))
        << d.name << ": " << messages.join('\n').toStdString();
    // Either outcome is allowed, no image or one with what could be read. If there is an image,
    // the far corner must not hold pixels from the damaged tile.
    if (!out.isNull()) {
      EXPECT_EQ(_at(out, 7, 7), qRgba(0, 0, 0, 0)) << d.name;
    }
  }
  // 16-bit planes: low then high byte of B, G, R, A; rounded to 8 bits.
  QByteArray planes(8 * 64 * 64, '\0');
  // Pixels in one tile. The tile is stored plane by plane, first one byte of each pixel, then the
  // next byte of each, so a plane is n bytes long.
  const int n = 64 * 64;
  // Sets the first byte of a plane, which belongs to pixel (0, 0); the other pixels stay zero.
  const auto put = [&](int plane, int value) { planes[plane * n] = char(value); };
  put(0, 0xFF), put(1, 0xFF);                // B 65535
  put(2, 30000 & 0xFF), put(3, 30000 >> 8);  // G 30000
  put(4, 1000 & 0xFF), put(5, 1000 >> 8);    // R 1000
  put(6, 0x00), put(7, 0x80);                // A 32768
  // The 0 in front marks the planes as uncompressed, so no LZF stream has to be made by hand.
  const QByteArray deep = QByteArray(1, '\0') + planes;
  img = KritaParser::read_krita_image(file("0,0,LZF," + QByteArray::number(deep.size()) + "\n" + deep, 1, 8),
                                      QSize(2, 2));
  // Dividing by 257 takes 65535 to 255: 1000 / 257 = 3.9 gives 4, 30000 / 257 = 116.7 gives 117,
  // and 32768 / 257 = 127.5 gives 128. Dropping the low byte instead would give 3 for red.
  EXPECT_EQ(_at(img, 0, 0), qRgba(4, 117, 255, 128));
}

// One uncompressed 64 x 64 tile whose pixel (0, 0) has the given bytes, one per plane.
QByteArray _one_pixel_file(const QByteArray& pixel) {
  // The bytes a pixel follow from the length of the argument, so the same function writes one to
  // eight planes. Byte c goes to the start of plane c, and the stated size includes the leading
  // storage byte.
  const int n = 64 * 64;
  QByteArray planes(n * pixel.size(), '\0');
  for (int c = 0; c < pixel.size(); ++c) planes[c * n] = pixel[c];
  const QByteArray data = QByteArray(1, '\0') + planes;
  return "VERSION 2\nTILEWIDTH 64\nTILEHEIGHT 64\nPIXELSIZE " + QByteArray::number(pixel.size()) +
         "\nDATA 1\n0,0,LZF," + QByteArray::number(data.size()) + "\n" + data;
}

// The colour space, not the bytes a pixel, tells how a pixel file is laid out; grey reads as grey
// RGB, 16-bit samples rounded to 8 bits.
TEST_F(KritaParserTest, ColourSpacesChooseThePixelLayout) {
  struct Case {
    const char* space;
    QByteArray pixel;  // bytes of pixel (0, 0), plane by plane
    QRgb want;
  } cases[] = {
      {"RGBA", QByteArray("\x1e\x14\x0a\xc8", 4), qRgba(10, 20, 30, 200)},
      {"RGBA16", QByteArray("\xff\xff\x30\x75\xe8\x03\x00\x80", 8), qRgba(4, 117, 255, 128)},
      {"GRAYA", QByteArray("\x5a\x80", 2), qRgba(90, 90, 90, 128)},
      {"GRAYAU16", QByteArray("\x50\xc3\xff\xff", 4), qRgba(195, 195, 195, 255)},
      {"GRAYA16", QByteArray("\xff\xff\x00\x80", 4), qRgba(255, 255, 255, 128)},
      {"GRAY", QByteArray("\x4d", 1), qRgba(77, 77, 77, 255)},
      {"GRAYU16", QByteArray("\x00\x40", 2), qRgba(64, 64, 64, 255)},
  };
  for (const Case& c : cases) {
    const auto format = KritaParser::pixel_format(c.space);
    ASSERT_TRUE(format) << c.space;
    // A wrong size here would put the planes at the wrong places, which is easier to see in this
    // check than in the colour below.
    EXPECT_EQ(format->pixel_size(), c.pixel.size()) << c.space;
    QStringList messages;
    const QImage img =
        KritaParser::read_krita_image(_one_pixel_file(c.pixel), QSize(2, 2), {}, &messages, format);
    ASSERT_FALSE(img.isNull()) << c.space << ": " << messages.join('\n').toStdString();
    // Colour is stored as B, G, R, A, so 1e 14 0a c8 reads as 10, 20, 30, 200. 16-bit samples have
    // the low byte first: 50 c3 is 50000, and 50000 / 257 = 194.6 gives 195.
    EXPECT_EQ(_at(img, 0, 0), c.want) << c.space;
    // Grey without alpha is opaque also where nothing was painted.
    EXPECT_EQ(_at(img, 1, 0), qRgba(0, 0, 0, format->alpha ? 0 : 255)) << c.space;
  }
  // Floating point, Lab, CMYK and XYZ spaces and unknown names give no format. The caller can then
  // leave the layer empty, where guessing from the pixel size would show wrong colours.
  for (const char* space : {"RGBAF16", "RGBAF32", "GRAYAF32", "LABA", "CMYKA16", "XYZA", "", "GRAYA32"})
    EXPECT_FALSE(KritaParser::pixel_format(space)) << space;
  // Four bytes a pixel are no 8-bit grey: the file and its colour space disagree.
  QStringList messages;
  // GRAYA takes two bytes a pixel and this file states four. Reading it anyway would mix the
  // planes, so the result is a null image with a message.
  EXPECT_TRUE(KritaParser::read_krita_image(_one_pixel_file("abcd"), QSize(2, 2), {}, &messages,
                                            KritaParser::pixel_format("GRAYA"))
                  .isNull());
  EXPECT_TRUE(messages.join('\n').contains("colour space")) << messages.join('\n').toStdString();
}

// A layer that names no colour space takes the document's, its keyframes too; one in a colour
// space we cannot read opens empty and names it.
TEST_F(KritaParserTest, LayersReadInTheirColourSpace) {
  const QByteArray doc = _maindoc(
      "<layer nodetype=\"paintlayer\" name=\"lab\" filename=\"l\" colorspacename=\"LABA\" "
      "visible=\"1\"/>"
      "<layer nodetype=\"paintlayer\" name=\"grey\" filename=\"g\" keyframes=\"g.keyframes.xml\" "
      "visible=\"1\"/>",
      "<animation><range type=\"timerange\" from=\"0\" to=\"1\"/></animation>", "colorspacename=\"GRAYA\"");
  const QString path = dir.filePath("grey.kra");
  // The grey values differ between the two pictures, 0x5a = 90 and 0xc8 = 200, so each frame shows
  // which one it got. The file of the "lab" layer is filled with 0xff, so any attempt to read it
  // as RGB or grey would leave a visible pixel.
  ASSERT_TRUE(W::write(path, doc,
                       {{"img/layers/g", _one_pixel_file(QByteArray("\x5a\xff", 2))},
                        {"img/layers/g2", _one_pixel_file(QByteArray("\xc8\xff", 2))},
                        {"img/layers/l", _one_pixel_file(QByteArray("\xff\xff\xff\xff\xff\xff\xff\xff", 8))},
                        {"img/layers/g.keyframes.xml",
                         "<keyframes><keyframe time=\"0\" frame=\"g\"/><keyframe time=\"1\" frame=\"g2\"/>"
                         "</keyframes>"}}));
  const auto result = KritaParser::open_kra_file(path);
  ASSERT_TRUE(result.project) << result.error.toStdString();
  const Project& p = *result.project;
  ASSERT_EQ(p.frames.size(), 2);
  // Layer 0 is "grey", listed last in the document. Neither the layer nor its keyframes name a
  // colour space, so GRAYA must have come from the document's attribute.
  EXPECT_EQ(_at(_cel(p, 0, 0), 0, 0), qRgba(90, 90, 90, 255));
  EXPECT_EQ(_at(_cel(p, 1, 0), 0, 0), qRgba(200, 200, 200, 255));
  EXPECT_EQ(_at(_cel(p, 0, 1), 0, 0), qRgba(0, 0, 0, 0));
  EXPECT_EQ(_at(_cel(p, 1, 1), 0, 0), qRgba(0, 0, 0, 0));
  const QString said = result.messages.join('\n');
  // The message must give both the colour space and the layer's name, so that the user can find
  // the empty layer.
  EXPECT_TRUE(said.contains("LABA") && said.contains("lab")) << said.toStdString();
}

// Krita's ids for modes we have map to them; the others open as Normal.
TEST_F(KritaParserTest, CompositeIdsMapToOurModes) {
  // An id without a value is unknown. It is kept apart from "normal", which is known and gives
  // NORMAL, although both open the same way.
  const QList<QPair<QString, std::optional<int>>> cases = {
      {"linear_dodge", BaseLayer::ADD},
      {"add", BaseLayer::ADD},
      {"hue", BaseLayer::HUE},
      {"saturation", BaseLayer::SATURATION},
      {"color", BaseLayer::COLOR},
      {"luminize", BaseLayer::LUMINOSITY},
      {"normal", BaseLayer::NORMAL},
      {"soft_light", BaseLayer::SOFT_LIGHT},
      {"vivid_light", std::nullopt},
      {"hard_mix", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& [id, mode] : cases) {
    // The first function tells whether the id is known; the second gives a mode in any case. For
    // "vivid_light" the first returns nothing and the second NORMAL.
    EXPECT_EQ(KritaParser::known_blend_mode(id), mode) << id.toStdString();
    EXPECT_EQ(KritaParser::match_blend_modes(id), mode.value_or(BaseLayer::NORMAL)) << id.toStdString();
  }
}

// Tells files that cannot be opened from one that is merely empty: bytes that are no archive and
// XML that does not parse give an error, while a document without an image gives a blank project.
TEST_F(KritaParserTest, BrokenArchivesSayWhy) {
  const QString not_zip = dir.filePath("bad.kra");
  QFile f(not_zip);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write("not an archive");
  // Closed before the parser opens the same path, so that the text is on disk and not still in the
  // buffer.
  f.close();
  const QString no_doc = dir.filePath("nodoc.kra");
  ASSERT_TRUE(W::write(no_doc, "<DOC/>", {}));
  const QString bad_xml = dir.filePath("badxml.kra");
  // The IMAGE element is never closed, so the archive itself is sound and the failure has to come
  // from reading the XML.
  ASSERT_TRUE(W::write(bad_xml, "<DOC><IMAGE></DOC>", {}));
  for (const QString& path : {not_zip, bad_xml}) {
    const auto r = KritaParser::open_kra_file(path);
    EXPECT_FALSE(r.project) << path.toStdString();
    EXPECT_FALSE(r.error.isEmpty());
  }
  // A document without layers opens with one frame and one empty layer.
  const auto empty = KritaParser::open_kra_file(no_doc);
  // The rest of the model relies on having something to draw on, so the blank project still gets
  // one layer, one frame and the cel that joins them.
  ASSERT_TRUE(empty.project);
  ASSERT_EQ(empty.project->frames.size(), 1);
  ASSERT_EQ(empty.project->layers.size(), 1);
  EXPECT_EQ(empty.project->frames[0]->cels.size(), 1);
}

}  // namespace
