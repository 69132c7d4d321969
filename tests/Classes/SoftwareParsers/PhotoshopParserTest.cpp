/*
 * Feeds documents to PhotoshopParser and checks the Project that comes back: its layers, frames,
 * cels, guides and messages. The bytes come from two places: stored files named by the corpus and
 * data paths, and documents that a PsdWriter assembles in memory, which a test can then cut or
 * overwrite. Pixel checks follow two routes: _composite blends a whole frame, while _cel takes the
 * stored image of one layer in one frame, and _at reads a pixel from either. Corpus tests skip
 * when no corpus directory is found, and the corpus expectations come from a manifest that
 * _read_manifest turns into tables.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QRegularExpression>

#include "../ModelTestUtil.h"
#include "Classes/Cels/PixelCel.h"
#include "Classes/Frame.h"
#include "Classes/ImageExtended.h"
#include "Classes/Layers/GroupLayer.h"
#include "Classes/Layers/PixelLayer.h"
#include "Classes/Project.h"
#include "Classes/SoftwareParsers/PhotoshopParser.h"
#include "ParserTestUtil.h"
#include "Platform/BinaryReader.h"
#include "Platform/Zlib.h"
#include "Services/Model/DrawingAlgos.h"
#include "TestSupport/PsdWriter.h"
#include "TestSupport/TestPaths.h"

namespace {

using W = kavlen_test::PsdWriter;

// Short names for the shared helpers. _at reads the scan line without a check, so it needs an
// image that is not null and coordinates inside it, whereas _cel returns a null image for a cel
// that is not a pixel cel.
const auto _composite = parser_test::composite;
const auto _at = parser_test::at;
const auto _cel = parser_test::cel;
const auto _near = parser_test::near;

// Text for failure output, with the colour in hex and the alpha in decimal: qRgba(255, 0, 0, 128)
// gives "#ff0000 a128".
std::string _hex(QRgb c) {
  return QString("#%1%2%3 a%4")
      .arg(qRed(c), 2, 16, QChar('0'))
      .arg(qGreen(c), 2, 16, QChar('0'))
      .arg(qBlue(c), 2, 16, QChar('0'))
      .arg(qAlpha(c))
      .toStdString();
}

// Resets the global model state before each test, so that tests do not depend on their order, and
// holds the two helpers for building and parsing.
class PhotoshopParserTest : public ::testing::Test {
 protected:
  void SetUp() override { model_test::reset_global(); }
  // The bytes come from memory; the path matters for what is derived from it, as
  // RecordsDecodeByTheirFields shows by expecting the save path /tmp/doc.kvl.
  static PhotoshopParser::Result parse(const QByteArray& bytes) {
    return PhotoshopParser::parse(bytes, QStringLiteral("/tmp/doc.psd"));
  }
  // Builds an 8-bit layer of one colour, with a plane of width x height equal bytes per channel.
  // Channel ids are -1 for alpha and 0, 1, 2 for red, green and blue. Alpha goes in first, and
  // DamagedZipStreamsKeepTheRowsBeforeTheDamage relies on finding it at channels[0]. Without alpha
  // the channel is left out of the record, which is not the same as storing 255.
  static W::Layer solid(const QString& name, QRect rect, QRgb color, bool with_alpha = true) {
    W::Layer l;
    l.name = name;
    l.left = rect.x();
    l.top = rect.y();
    l.width = rect.width();
    l.height = rect.height();
    const int n = rect.width() * rect.height();
    if (with_alpha) l.channels.append({-1, QByteArray(n, char(qAlpha(color)))});
    l.channels.append({0, QByteArray(n, char(qRed(color)))});
    l.channels.append({1, QByteArray(n, char(qGreen(color)))});
    l.channels.append({2, QByteArray(n, char(qBlue(color)))});
    return l;
  }
};

// ---- Real files: the manifest's tables are read and every row checked ----

struct ManifestLayer {
  // Cell texts as the manifest gives them, with backticks taken out of blend and lsct. For a
  // group, lsct holds more than a number: what follows its first space is the blend key.
  QString name, kind, blend, lsct;
  // On the file's scale of 0 to 255, while the layer's own opacity runs from 0 to 1.
  int opacity;
  bool visible;
};
struct ManifestPoint {
  QString name;
  int x, y;
  // Straight alpha, to match what _at returns; transparent black when the manifest cell holds no
  // colour.
  QRgb expected;
};
struct ManifestFile {
  QString file;
  QList<ManifestLayer> layers;
  QList<ManifestPoint> points;
};

// Walks the manifest line by line and remembers which table it is in, because rows of both tables
// look alike and are told apart by the header row above them. A file that cannot be opened gives
// an empty list, which the caller's count check turns into a failure as soon as the directory
// holds a document.
QList<ManifestFile> _read_manifest(const QString& path) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) return {};
  QList<ManifestFile> out;
  enum { NONE, LAYERS, POINTS } table = NONE;
  for (const QString& raw : QString::fromUtf8(f.readAll()).split('\n')) {
    const QString line = raw.trimmed();
    // A heading starts a new file entry. The table is forgotten here, so rows cannot be read by
    // the previous file's header.
    if (line.startsWith("### ")) {
      out.append({line.mid(4).trimmed(), {}, {}});
      table = NONE;
      continue;
    }
    // Rows before the first heading have no entry to go to. Text outside a table ends the table,
    // but a blank line leaves it open.
    if (out.isEmpty() || !line.startsWith('|')) {
      if (!line.isEmpty()) table = NONE;
      continue;
    }
    // A row starts and ends with a bar, so the split yields an empty piece at both ends: "|a|b|"
    // gives "", "a", "b", "", and mid(1, 2) keeps "a" and "b". A row without its closing bar would
    // lose its last cell.
    QStringList cells = line.split('|');
    cells = cells.mid(1, cells.size() - 2);
    for (QString& c : cells) c = c.trimmed();
    // The first header cell decides the table: "#" opens the layer table and "point" the point
    // table. value(0) gives an empty string when the row has no cells, where an index would be out
    // of range.
    if (cells.value(0) == "#") {
      table = LAYERS;
      continue;
    }
    if (cells.value(0) == "point") {
      table = POINTS;
      continue;
    }
    if (cells.value(0).startsWith("---")) continue;
    // The highest cell read is 8, hence at least nine cells; shorter rows are passed over. Cells 3
    // and 7 are not used.
    if (table == LAYERS && cells.size() >= 9) {
      QString lsct = cells[8];
      lsct.remove('`');
      out.last().layers.append(
          {cells[1], cells[2], QString(cells[4]).remove('`'), lsct, cells[5].toInt(), cells[6] == "yes"});
    } else if (table == POINTS && cells.size() >= 4) {
      // The position is a pair such as "3,4", giving x 3 and y 4.
      const QStringList xy = cells[1].split(',');
      const QString e = cells[3];
      QRgb expected = qRgba(0, 0, 0, 0);
      // "#FF8000 a128" gives 255, 128, 0 with alpha 128, and "#FF8000" alone means opaque. Text
      // without a colour leaves the transparent black set above.
      const QRegularExpressionMatch m = QRegularExpression("#([0-9A-Fa-f]{6})(?: a(\\d+))?").match(e);
      if (m.hasMatch()) {
        const uint rgb = m.captured(1).toUInt(nullptr, 16);
        expected = qRgba(int(rgb >> 16), int((rgb >> 8) & 0xFF), int(rgb & 0xFF),
                         m.captured(2).isEmpty() ? 255 : m.captured(2).toInt());
      }
      out.last().points.append(
          {cells[0], xy.value(0).trimmed().toInt(), xy.value(1).trimmed().toInt(), expected});
    }
  }
  return out;
}

TEST_F(PhotoshopParserTest, CorpusFilesOpenWithTheirLayersAndComposites) {
  const QString dir = kavlen_test::corpus_dir("psd");
  KAVLEN_SKIP_WITHOUT_CORPUS(dir.isEmpty());
  const QList<ManifestFile> files = _read_manifest(QDir(dir).filePath("MANIFEST.md"));
  QStringList seen = QDir(dir).entryList({"*.psd"}, QDir::Files);
  // The equal counts here and the empty list at the end together tie the manifest to the
  // directory: a document without an entry stays in seen, and an entry without a document fails to
  // open.
  ASSERT_EQ(files.size(), seen.size());
  for (const ManifestFile& m : files) {
    SCOPED_TRACE(m.file.toStdString());
    seen.removeAll(m.file);
    const auto result = PhotoshopParser::open_photoshop_file(QDir(dir).filePath(m.file));
    ASSERT_TRUE(result.project) << result.error.toStdString();
    Project& p = *result.project;
    // Divider records give no layer; the rest come in file order.
    QList<ManifestLayer> expected;
    // Dividers have a row in the manifest but no layer in the project, so they must go before the
    // two lists are compared by index.
    for (const ManifestLayer& l : m.layers)
      if (!l.kind.contains("end divider")) expected.append(l);
    ASSERT_EQ(p.layers.size(), expected.size());
    for (int i = 0; i < expected.size(); ++i) {
      const ManifestLayer& e = expected[i];
      const BaseLayer& layer = *p.layers[i];
      SCOPED_TRACE(e.name.toStdString());
      EXPECT_EQ(layer.name(), e.name);
      const bool group = e.kind.startsWith("group");
      EXPECT_EQ(bool(qobject_cast<const GroupLayer*>(&layer)), group);
      EXPECT_EQ(layer.visible(), e.visible);
      // The file stores opacity as a byte, so 128 must come out as 128 / 255, about 0.502.
      EXPECT_NEAR(layer.opacity, e.opacity / 255.0, 1e-9);
      // A group takes its blend key from its section data, not from the blend column: "1 pass"
      // gives "pass". Both sides go through match_blend_modes, so this proves that the right key
      // was used; the mapping itself is checked in BlendKeysAndColourLabels.
      const QString key = group ? e.lsct.section(' ', 1) : e.blend;
      EXPECT_EQ(layer.blend_mode, PhotoshopParser::match_blend_modes(key)) << key.toStdString();
    }
    ASSERT_EQ(p.frames.size(), 1);
    // A composite depends on the order, opacity, blend mode and grouping of the layers at once, so
    // it catches errors that the field checks above miss. Blending rounds, hence the tolerance of
    // 1 in _near.
    const QImage composite = _composite(p, 0);
    for (const ManifestPoint& point : m.points) {
      const QRgb got = _at(composite, point.x, point.y);
      EXPECT_TRUE(_near(got, point.expected))
          << point.name.toStdString() << ": " << _hex(got) << " expected " << _hex(point.expected);
    }
  }
  EXPECT_TRUE(seen.isEmpty());
}

TEST_F(PhotoshopParserTest, CorpusGuidesAndGroupsComeThrough) {
  const QString dir = kavlen_test::corpus_dir("psd");
  KAVLEN_SKIP_WITHOUT_CORPUS(dir.isEmpty());
  const auto offsets = PhotoshopParser::open_photoshop_file(QDir(dir).filePath("gimp-offsets.psd"));
  ASSERT_TRUE(offsets.project);
  // Guides become "type@position" strings and are sorted as text, so the order in which the file
  // lists them does not matter.
  QStringList guides;
  for (const QVariant& g : offsets.project->document_guides)
    guides.append(
        QString("%1@%2").arg(g.toMap().value("type").toInt()).arg(g.toMap().value("pos").toDouble()));
  guides.sort();
  EXPECT_EQ(guides, QStringList({"0@8", "1@12", "1@20"}));
  const auto groups = PhotoshopParser::open_photoshop_file(QDir(dir).filePath("gimp-groups.psd"));
  ASSERT_TRUE(groups.project);
  // Written as "layer>parent", with nothing after the sign at top level. Children come before
  // their group, so "Inner" at index 4 follows its two layers and "Group B 50" closes the list at
  // index 10; the label checks below use these two indices.
  QStringList tree;
  for (const auto& l : groups.project->layers)
    tree.append(l->name() + ">" + (l->parent ? l->parent->name() : ""));
  EXPECT_EQ(tree, QStringList({"Background>", "A red>Group A", "Inner yellow multiply>Inner",
                               "Inner green 50>Inner", "Inner>Group A", "Group A>", "H magenta>Hidden group",
                               "Hidden group>", "B cyan>Group B 50", "B magenta multiply>Group B 50",
                               "Group B 50>"}));
  // Colour labels: red on "Group B 50", blue on "Inner".
  EXPECT_EQ(groups.project->layers[10]->ui_color().to_html(false),
            Color::from_rgba32(0xFF0000FF).to_html(false));
  EXPECT_EQ(groups.project->layers[4]->ui_color().to_html(false),
            Color::from_rgba32(0x0000FFFF).to_html(false));
}

// A layered RLE document written by ImageMagick (convert-im6, -compress RLE): white 6x6, red 3x3
// at (1, 1), blue at half alpha 2x2 at (3, 3).
TEST_F(PhotoshopParserTest, ImageMagickRleDocumentOpens) {
  const auto result = PhotoshopParser::open_photoshop_file(kavlen_test::data_path("psd/imagemagick-rle.psd"));
  ASSERT_TRUE(result.project) << result.error.toStdString();
  Project& p = *result.project;
  EXPECT_EQ(p.size(), QSize(6, 6));
  QStringList names;
  for (const auto& l : p.layers) names.append(l->name());
  EXPECT_EQ(names, QStringList({"Base", "Red at 1,1", "Blue half at 3,3"}));
  const QImage c = _composite(p, 0);
  // The red square covers 1 to 3 and the blue one 3 to 4 on both axes, so (3, 3) is the one pixel
  // where they overlap and shows half blue over red. At (4, 4) the blue lies over white.
  const struct {
    int x, y;
    QRgb expected;
  } points[] = {{0, 0, qRgba(255, 255, 255, 255)},
                {1, 1, qRgba(255, 0, 0, 255)},
                {3, 3, qRgba(128, 0, 127, 255)},
                {4, 4, qRgba(128, 128, 255, 255)}};
  for (const auto& pt : points) {
    const QRgb got = _at(c, pt.x, pt.y);
    // ImageMagick stores half alpha as 127 or 128.
    EXPECT_LE(qAbs(qRed(got) - qRed(pt.expected)) + qAbs(qGreen(got) - qGreen(pt.expected)) +
                  qAbs(qBlue(got) - qBlue(pt.expected)),
              3)
        << pt.x << "," << pt.y << " " << _hex(got);
  }
}

// ---- Files written here ----

TEST_F(PhotoshopParserTest, AnimationFramesDelaysAndLayerStates) {
  W w;
  // Frames 10, 20, 150 and 40 hundredths. "Blinker" is hidden in the file and shown in frames 1
  // and 3; "Child" is shown always inside "Group", which is hidden in frame 2 only; "Mover" moves
  // by (3, -2) in frame 1; "Never" is hidden and no frame shows it.
  W::Layer blinker = solid("Blinker", QRect(0, 0, 2, 2), qRgba(255, 0, 0, 255));
  // Flag 2 marks the layer as hidden in the file.
  blinker.flags = 2;
  // The first number of a state is a frame id, matching the ids 11 to 14 in the animation resource
  // below; the second is 1 for shown and 0 for hidden.
  blinker.mlst = W::layer_states({W::state(11, 0), W::state(12, 1), W::state(13, 0), W::state(14, 1)});
  W::Layer end;
  end.name = "</Layer group>";
  // Records run from bottom to top, so the divider (3) comes before the group's contents and the
  // group's own record (1) after them. The order in layer_section below depends on this.
  end.lsct = 3;
  W::Layer child = solid("Child", QRect(2, 0, 1, 1), qRgba(0, 255, 0, 255));
  W::Layer group;
  group.name = "Group";
  group.lsct = 1;
  group.lsct_blend = "pass";
  // State 12 says nothing about visibility, and the group is expected to stay shown as state 11
  // left it.
  group.mlst = W::layer_states({W::state(11, 1), W::state(12), W::state(13, 0), W::state(14, 1)});
  W::Layer mover = solid("Mover", QRect(4, 4, 1, 1), qRgba(0, 0, 255, 255));
  // Frame 1 alone has a state here, with no visibility but an offset: the pixel at (4, 4) must
  // turn up at (7, 2).
  mover.mlst = W::layer_states({W::state(12, -1, QPoint(3, -2), true)});
  W::Layer never = solid("Never", QRect(7, 7, 1, 1), qRgba(9, 9, 9, 255));
  never.flags = 2;
  never.mlst = W::layer_states({W::state(11, 0), W::state(12, 0)});
  const QByteArray file = w.file(8, 8,
                                 W::resource(4000, W::animation({{11, 10}, {12, 20}, {13, 150}, {14, 40}})) +
                                     W::resource(1032, W::guides({{48, 0}})),
                                 w.layer_section({blinker, end, child, group, mover, never}));
  const auto result = parse(file);
  ASSERT_TRUE(result.project) << result.error.toStdString();
  const Project& p = *result.project;
  ASSERT_EQ(p.frames.size(), 4);
  QList<double> durations;
  // Delays are stored in hundredths of a second, so 150 must give 1.5.
  for (const auto& f : p.frames) durations.append(f->get_duration_in_seconds(1.0));
  EXPECT_EQ(durations, QList<double>({0.1, 0.2, 1.5, 0.4}));
  ASSERT_EQ(p.layers.size(), 5);  // the divider gives none
  // Looks at the stored cel and not at the composite, because visibility that changes over the
  // frames is expressed by cels with or without pixels.
  const auto drawn = [&](int frame, int layer, int x, int y) {
    return qAlpha(_at(_cel(p, frame, layer), x, y)) > 0;
  };
  // The layer is visible although the file hides it, since some frames show it. A hidden layer
  // would not appear in those frames; its empty cels do the hiding in the others.
  EXPECT_TRUE(p.layers[0]->visible());
  EXPECT_EQ(QList<bool>({drawn(0, 0, 0, 0), drawn(1, 0, 0, 0), drawn(2, 0, 0, 0), drawn(3, 0, 0, 0)}),
            QList<bool>({false, true, false, true}));
  EXPECT_EQ(p.layers[1]->parent, p.layers[2].get());
  EXPECT_TRUE(p.layers[2]->visible());
  EXPECT_EQ(p.layers[2]->blend_mode, BaseLayer::PASS_THROUGH);
  // Frame 2 is empty although Child itself is shown there: the hidden state of the group has to
  // reach the cels of the layers inside it.
  EXPECT_EQ(QList<bool>({drawn(0, 1, 2, 0), drawn(1, 1, 2, 0), drawn(2, 1, 2, 0), drawn(3, 1, 2, 0)}),
            QList<bool>({true, true, false, true}));
  EXPECT_TRUE(drawn(0, 3, 4, 4));
  EXPECT_TRUE(drawn(1, 3, 7, 2));
  EXPECT_FALSE(drawn(1, 3, 4, 4));
  // No frame shows this layer, so it stays hidden as a layer and keeps its pixels in all four
  // cels; emptying them would lose the artwork.
  EXPECT_FALSE(p.layers[4]->visible());
  for (int f = 0; f < 4; ++f) EXPECT_TRUE(drawn(f, 4, 7, 7));
  ASSERT_EQ(p.document_guides.size(), 1);
  // Guide positions are stored in 32nds of a pixel: 48 / 32 is 1.5. The direction 0 in the file
  // becomes type 1 in the project.
  EXPECT_DOUBLE_EQ(p.document_guides[0].toMap().value("pos").toDouble(), 1.5);
  EXPECT_EQ(p.document_guides[0].toMap().value("type").toInt(), 1);
  // Frames that place a layer alike share its image.
  EXPECT_EQ(_cel(p, 0, 4).constBits(), _cel(p, 3, 4).constBits());
}

TEST_F(PhotoshopParserTest, RecordsDecodeByTheirFields) {
  W w;
  // Covers x from -10 to 17 on a canvas 8 wide, so both ends must be clipped and the row read from
  // its eleventh sample on. There is no alpha channel, and the pixels must come out opaque.
  W::Layer wide = solid("wide", QRect(-10, 0, 28, 1), qRgba(1, 2, 3, 255), false);
  W::Layer only_red_alpha;
  only_red_alpha.name = "abc";
  // The Unicode name must win over the short legacy name. Its last character lies outside the
  // basic plane and takes two UTF-16 units.
  only_red_alpha.unicode_name = QString::fromUtf8("long legacy name replaced \xF0\x9F\x98\x80");
  only_red_alpha.left = 0;
  only_red_alpha.top = 1;
  only_red_alpha.width = 1;
  only_red_alpha.height = 1;
  // Red comes before alpha, so channels have to be matched by id and not by position. Green and
  // blue are absent and are expected to read 255.
  only_red_alpha.channels = {{0, QByteArray(1, char(40))}, {-1, QByteArray(1, char(128))}};
  only_red_alpha.flags = 1;
  only_red_alpha.blend = "smud";
  only_red_alpha.color_label = 6;
  W::Layer raw = solid("raw", QRect(1, 1, 1, 1), qRgba(7, 8, 9, 10));
  for (auto& c : raw.channels) c.compression = 0;
  raw.blend = "vLit";
  W::Layer closed;
  closed.name = "closed";
  // Section type 2 is a closed group, checked below through expanded.
  closed.lsct = 2;
  W::Layer end;
  end.lsct = 3;
  // The layer count is written as -5. The format allows a negative count, whose absolute value is
  // the number of records, so the five records must still be read.
  const auto result = parse(w.file(8, 2, {}, w.layer_section({wide, only_red_alpha, raw, end, closed}, -5)));
  ASSERT_TRUE(result.project) << result.error.toStdString();
  const Project& p = *result.project;
  ASSERT_EQ(p.layers.size(), 4);
  // A rectangle starting 10 left of the canvas and 20 wider fills the whole width.
  for (int x = 0; x < 8; ++x) EXPECT_EQ(_at(_cel(p, 0, 0), x, 0), qRgba(1, 2, 3, 255)) << x;
  EXPECT_EQ(p.layers[1]->name(), QString::fromUtf8("long legacy name replaced \xF0\x9F\x98\x80"));
  EXPECT_TRUE(p.layers[1]->visible());  // flag 1 is transparency protection
  EXPECT_EQ(p.layers[1]->blend_mode, BaseLayer::EXCLUSION);
  EXPECT_EQ(p.layers[1]->ui_color().to_html(false), Color::from_rgba32(0xEE82EEFF).to_html(false));
  EXPECT_EQ(_at(_cel(p, 0, 1), 0, 1), qRgba(40, 255, 255, 128));
  // Colour under an alpha of 10 must survive exactly; a detour through premultiplied alpha would
  // round 7, 8, 9 away.
  EXPECT_EQ(_at(_cel(p, 0, 2), 1, 1), qRgba(7, 8, 9, 10));
  EXPECT_EQ(p.layers[2]->blend_mode, BaseLayer::NORMAL);
  auto* group = qobject_cast<GroupLayer*>(p.layers[3].get());
  ASSERT_TRUE(group);
  EXPECT_FALSE(group->expanded);
  // Without an animation resource the project has a rate of one frame per second.
  EXPECT_EQ(p.fps(), 1.0);
  EXPECT_EQ(p.save_path, "/tmp/doc.kvl");
}

TEST_F(PhotoshopParserTest, LargeDocumentLayoutUsesItsWiderFields) {
  // The argument selects the large document layout, in which several length fields are wider.
  W w(true);
  W::Layer l = solid("big", QRect(0, 0, 3, 2), qRgba(10, 20, 30, 255));
  l.unicode_name = "named";
  l.color_label = 1;
  // Section type 0 is an ordinary layer, so the record must give a pixel cel and not a group.
  l.lsct = 0;
  // In the large layout the lengths of these two keys take eight bytes instead of four. Read with
  // four, the parser would lose its place and misread what follows.
  l.extra_blocks = {{"Lr16", QByteArray(5, 'x')}, {"lnk2", QByteArray(3, 'y')}};
  l.mlst = W::layer_states({W::state(1, 1)});
  const auto result = parse(w.file(3, 2, {}, w.layer_section({l})));
  ASSERT_TRUE(result.project) << result.error.toStdString();
  EXPECT_EQ(result.project->layers[0]->name(), "named");
  EXPECT_EQ(_at(_cel(*result.project, 0, 0), 2, 1), qRgba(10, 20, 30, 255));
  EXPECT_EQ(result.project->layers[0]->ui_color().to_html(false),
            Color::from_rgba32(0xFF0000FF).to_html(false));
}

TEST_F(PhotoshopParserTest, DepthsModesAndFlattenedDocuments) {
  W w;
  // A flattened RGB document: its merged image is its one layer.
  QByteArray planes = QByteArray(4, char(200)) + QByteArray(4, char(100)) + QByteArray(4, char(50));
  // The arguments after the layer section are the channel count, depth, colour mode and merged
  // planes. Planes follow one another whole, so the first four bytes are the red of all four
  // pixels.
  auto flat = parse(w.file(2, 2, {}, {}, 3, 8, 3, planes));
  ASSERT_TRUE(flat.project) << flat.error.toStdString();
  ASSERT_EQ(flat.project->layers.size(), 1);
  EXPECT_EQ(_at(_cel(*flat.project, 0, 0), 1, 1), qRgba(200, 100, 50, 255));
  // Greyscale 16-bit with alpha: grey into red, green and blue, samples rounded to 8 bits.
  W::Layer grey;
  grey.name = "grey";
  grey.width = 1;
  grey.height = 1;
  // Samples are big-endian: 0x7530 is 30000, and (30000 + 128) / 257 gives 117; 0x8000 is 32768
  // and gives 128.
  grey.channels = {{0, QByteArray("\x75\x30", 2)}, {-1, QByteArray("\x80\x00", 2)}};
  for (auto& c : grey.channels) c.compression = 0;
  auto deep = parse(w.file(1, 1, {}, w.layer_section({grey}), 2, 16, 1));
  ASSERT_TRUE(deep.project) << deep.error.toStdString();
  EXPECT_EQ(_at(_cel(*deep.project, 0, 0), 0, 0), qRgba(117, 117, 117, 128));
  // Refused outright.
  struct Case {
    const char* name;
    QByteArray bytes;
  } refused[] = {
      {"depth 32", w.file(2, 2, {}, {}, 3, 32, 3, planes)},
      {"depth 1", w.file(2, 2, {}, {}, 3, 1, 3, planes)},
      {"CMYK", w.file(2, 2, {}, {}, 4, 8, 4, planes)},
      {"indexed", w.file(2, 2, {}, {}, 1, 8, 2, planes)},
      {"bad signature", QByteArray("8BPX") + w.file(2, 2, {}, {}).mid(4)},
      {"version 3", w.file(2, 2, {}, {}).replace(4, 2, QByteArray("\0\3", 2))},
      {"too wide", w.file(20000, 2, {}, {})},
      {"bad resource signature", w.file(2, 2, QByteArray("XXXX") + W::resource(1000, "ab").mid(4), {})},
      {"truncated header", w.file(2, 2, {}, {}).left(20)},
  };
  // A refusal needs both signs: no project, and an error text that can be shown. EXPECT lets the
  // remaining cases run after a failure.
  for (const Case& c : refused) {
    const auto r = parse(c.bytes);
    EXPECT_FALSE(r.project) << c.name;
    EXPECT_FALSE(r.error.isEmpty()) << c.name;
  }
}

// Records that are all group ends give no layer: the project still gets its one empty layer.
TEST_F(PhotoshopParserTest, DividerRecordsAloneOpenOneEmptyLayer) {
  W w;
  W::Layer end;
  end.name = "</Layer group>";
  end.lsct = 3;
  const auto r = parse(w.file(4, 4, {}, w.layer_section({end, end})));
  ASSERT_TRUE(r.project) << r.error.toStdString();
  ASSERT_EQ(r.project->layers.size(), 1);
  ASSERT_EQ(r.project->frames.size(), 1);
  EXPECT_EQ(r.project->frames[0]->cels.size(), 1);
  EXPECT_EQ(qAlpha(_at(_cel(*r.project, 0, 0), 1, 1)), 0);
}

// A flattened document whose merged image is one zlib stream of all its planes.
TEST_F(PhotoshopParserTest, ZipMergedImagesDecodePlaneByPlane) {
  W w;
  // Makes a flattened document whose merged image is deflated. Code 2 is plain zlib, and code 3
  // stores differences between neighbours, which predicted has to apply before packing. cut drops
  // that many bytes from the end of the stream.
  auto zipped = [&](int width, int height, int channels, int depth, int mode, int compression,
                    const QByteArray& planes, qsizetype cut = 0) {
    QByteArray bytes = w.file(width, height, {}, {}, channels, depth, mode);
    bytes.chop(2);  // the raw compression code the writer puts in front of a merged image
    // The compression code is a big-endian 16-bit number, so the zero byte goes first.
    bytes.append('\0');
    bytes.append(char(compression));
    QByteArray stream = Zlib::deflate(compression == 3 ? W::predicted(planes, width, depth) : planes);
    stream.chop(cut);
    return bytes + stream;
  };
  // Rows that change along x, so that a prediction left undone shows.
  QByteArray rgb;
  // Pixel i of plane c holds 40 * c + 7 * i. At (2, 1) of the 3 wide image i is 5, which gives 35,
  // 75, 115; no two pixels are alike, so a shifted row or plane shows.
  for (int c = 0; c < 3; ++c)
    for (int i = 0; i < 6; ++i) rgb.append(char(40 * c + 7 * i));
  // Five planes for an RGB document: the fourth is taken as alpha, and the fifth must not affect
  // the pixel.
  QByteArray rgba_extra = rgb + QByteArray(6, char(128)) + QByteArray(6, char(1));  // alpha, a spot plane
  QByteArray grey16;
  // The low byte 0xFF tells rounding from truncation: at (1, 1) the sample is 0x50FF, or 20735,
  // and keeping its high byte alone would give 80 instead of 81.
  for (int i = 0; i < 6; ++i) grey16.append(char(20 * i)).append(char(0xFF));
  grey16 += QByteArray("\xFF\xFF", 2).repeated(6);
  struct Case {
    const char* name;
    QByteArray bytes;
    QPoint at;
    QRgb expected;
  } cases[] = {
      {"zlib, 8 bits", zipped(3, 2, 3, 8, 3, 2, rgb), {2, 1}, qRgba(35, 75, 115, 255)},
      {"predicted, 8 bits", zipped(3, 2, 3, 8, 3, 3, rgb), {1, 1}, qRgba(28, 68, 108, 255)},
      {"alpha and a spot plane", zipped(3, 2, 5, 8, 3, 3, rgba_extra), {2, 0}, qRgba(14, 54, 94, 128)},
      // 0x50FF rounds to 81 in 8 bits.
      {"predicted grey, 16 bits", zipped(3, 2, 2, 16, 1, 3, grey16), {1, 1}, qRgba(81, 81, 81, 255)},
  };
  for (const Case& c : cases) {
    const auto r = parse(c.bytes);
    ASSERT_TRUE(r.project) << c.name << ": " << r.error.toStdString();
    ASSERT_EQ(r.project->layers.size(), 1) << c.name;
    EXPECT_EQ(_at(_cel(*r.project, 0, 0), c.at.x(), c.at.y()), c.expected) << c.name;
    EXPECT_TRUE(r.messages.isEmpty()) << c.name << ": " << r.messages.join('\n').toStdString();
  }
  // A cut stream keeps what came before the cut and says so.
  const auto cut = parse(zipped(3, 2, 3, 8, 3, 2, rgb, 6));
  ASSERT_TRUE(cut.project) << cut.error.toStdString();
  // A zlib stream ends in a four-byte checksum, so a cut of six bytes reaches into the packed data
  // as well. Pixel (2, 0) is the third byte of the first plane, well before the cut, and holds 7 *
  // 2 = 14.
  EXPECT_EQ(qRed(_at(_cel(*cut.project, 0, 0), 2, 0)), 14);
  EXPECT_TRUE(cut.messages.join('\n').contains("merged image")) << cut.messages.join('\n').toStdString();
}

TEST_F(PhotoshopParserTest, DamagedLayerDataOpensWhatCanBeRead) {
  W w;
  const W::Layer good = solid("good", QRect(0, 0, 2, 2), qRgba(5, 6, 7, 255));
  W::Layer unknown = solid("unknown", QRect(0, 0, 2, 2), qRgba(9, 9, 9, 255));
  // Codes 0 to 3 are the ones the other tests decode; 4 has no decoder, so the layer must stay in
  // the list with an empty cel.
  for (auto& c : unknown.channels) c.compression = 4;
  W::Layer empty_rect;
  empty_rect.name = "no area";
  W::Layer huge = solid("huge", QRect(0, 0, 1, 1), qRgba(1, 1, 1, 255));
  struct Case {
    const char* name;
    QByteArray bytes;
    int layers;
    QList<bool> drawn;  // per layer: pixel (0, 0) of frame 0 drawn
    const char* message;
  };
  QByteArray short_rows = w.file(2, 2, {}, w.layer_section({good}));
  // The channels are stored alpha first, so the missing data belongs to the last plane, blue, and
  // the alpha checked at (0, 0) is still there.
  short_rows.chop(2 + 4 + 3);  // the merged image, the mask info and the last row's data are cut off
  QByteArray cut_records = w.layer_section({good, good});
  QByteArray huge_section = w.layer_section({huge});
  // The rectangle claims 30000 x 30000 over a few bytes of data.
  const QByteArray rect("\0\0\0\0\0\0\0\0\0\0\x75\x30\0\0\x75\x30", 16);
  // The rectangle is four big-endian 32-bit numbers: top, left, bottom, right. The one searched
  // for is 0, 0, 1, 1, and its replacement is just as long, so the section's own lengths stay
  // right and the rectangle alone is false.
  huge_section.replace(huge_section.indexOf(QByteArray("\0\0\0\0\0\0\0\0\0\0\0\x01\0\0\0\x01", 16)), 16,
                       rect);
  const QList<Case> cases = {
      {"unsupported compression",
       w.file(2, 2, {}, w.layer_section({good, unknown})),
       2,
       {true, false},
       "Unsupported compression: 4"},
      {"a layer without area",
       w.file(2, 2, {}, w.layer_section({empty_rect, good})),
       2,
       {false, true},
       nullptr},
      {"rows cut off by the end", short_rows, 1, {true}, "short"},
      {"records cut off", w.file(2, 2, {}, cut_records.left(cut_records.size() / 2)), 1, {false}, nullptr},
      {"rectangle far beyond its data", w.file(2, 2, {}, huge_section), 1, {false}, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto result = parse(c.bytes);
    ASSERT_TRUE(result.project) << result.error.toStdString();
    const Project& p = *result.project;
    ASSERT_EQ(p.layers.size(), c.layers);
    // Reads a pixel from each layer, so a layer with nothing decoded must still have an image that
    // covers (0, 0).
    for (int l = 0; l < c.layers; ++l) EXPECT_EQ(qAlpha(_at(_cel(p, 0, l), 0, 0)) > 0, c.drawn[l]) << l;
    // A null message means that the case makes no demand on the messages.
    if (c.message) {
      EXPECT_TRUE(result.messages.join('\n').contains(c.message)) << result.messages.join('\n').toStdString();
    }
  }
}

// Samples whose neighbours differ by more than half the range, so differences wrap around.
QByteArray _wrapping_samples(int width, int height, int depth, int seed) {
  QByteArray out;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      // With seed 1 at 8 bits, the samples at x 1 and 2 are 201 and 96. The difference of -105 is
      // stored as 151, so the decoder has to add modulo 256. The seed shifts the whole plane,
      // which makes swapped channels visible.
      const int v =
          depth == 8 ? (x * 151 + y * 31 + seed * 50) & 0xFF : (x * 40503 + y * 12345 + seed * 777) & 0xFFFF;
      // High byte first, as the format stores 16-bit samples.
      if (depth == 16) out.append(char(v >> 8));
      out.append(char(v & 0xFF));
    }
  }
  return out;
}

// The value expected after reduction to 8 bits. As 255 * 257 is 65535, dividing by 257 maps the
// full range onto the full range; adding 128 first rounds to the nearest value.
uchar _sample8(const QByteArray& samples, int index, int depth) {
  if (depth == 8) return uchar(samples[index]);
  const int v = uchar(samples[index * 2]) << 8 | uchar(samples[index * 2 + 1]);
  return uchar((v + 128) / 257);
}

TEST_F(PhotoshopParserTest, CompressedChannelsDecodeAtBothDepthsAndLayouts) {
  // Wider than one block of 16 pixels, with a remainder.
  const int width = 21, height = 3;
  struct Case {
    const char* name;
    int depth, compression, mode;
    bool psb;
  } cases[] = {
      {"8-bit raw", 8, 0, 3, false},
      {"16-bit RLE", 16, 1, 3, false},
      {"large layout, 16-bit RLE", 16, 1, 3, true},
      {"8-bit zip", 8, 2, 3, false},
      {"8-bit zip with prediction", 8, 3, 3, false},
      {"16-bit zip", 16, 2, 3, false},
      {"16-bit zip with prediction", 16, 3, 3, false},
      {"16-bit grey zip with prediction", 16, 3, 1, false},
      {"large layout, 8-bit zip with prediction", 8, 3, 3, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    W w(c.psb);
    W::Layer l;
    l.name = "zip";
    l.width = width;
    l.height = height;
    // Greyscale has a single colour plane, id 0, next to alpha.
    const QList<int> ids = c.mode == 1 ? QList<int>{-1, 0} : QList<int>{-1, 0, 1, 2};
    QHash<int, QByteArray> samples;
    for (int id : ids) {
      // Ids start at -1, so adding 2 gives the planes the seeds 1 to 4.
      samples[id] = _wrapping_samples(width, height, c.depth, id + 2);
      l.channels.append({id, samples[id], c.compression, c.depth});
    }
    const auto result =
        parse(w.file(width, height, {}, w.layer_section({l}), int(ids.size()), c.depth, c.mode));
    ASSERT_TRUE(result.project) << result.error.toStdString();
    EXPECT_TRUE(result.messages.isEmpty()) << result.messages.join('\n').toStdString();
    const QImage image = _cel(*result.project, 0, 0);
    ASSERT_EQ(image.size(), QSize(width, height));
    for (int y = 0; y < height; ++y) {
      for (int x = 0; x < width; ++x) {
        const int i = y * width + x;
        // For grey, plane 0 is expected in red, green and blue alike. The keys used here were
        // filled in above, so operator[] inserts nothing and both references stay valid.
        const QByteArray& green = samples[c.mode == 1 ? 0 : 1];
        const QByteArray& blue = samples[c.mode == 1 ? 0 : 2];
        const QRgb expected = qRgba(_sample8(samples[0], i, c.depth), _sample8(green, i, c.depth),
                                    _sample8(blue, i, c.depth), _sample8(samples[-1], i, c.depth));
        // Compared as text so that a failure prints readable colours; the ASSERT stops at the
        // first wrong pixel instead of reporting the whole image.
        ASSERT_EQ(_hex(_at(image, x, y)), _hex(expected)) << x << "," << y;
      }
    }
  }
}

TEST_F(PhotoshopParserTest, DamagedZipStreamsKeepTheRowsBeforeTheDamage) {
  const int width = 256, height = 16;
  // Alpha noise that never reads 0, so a row that was kept is told from one that was not.
  QByteArray alpha(width * height, '\0');
  // Noise packs poorly, so half of the stream holds about half of the rows.
  QRandomGenerator rng(5);
  // 1 + bounded(255) lies between 1 and 255. The generator has a fixed seed, so the stream and the
  // place of the cut are the same in each run.
  for (int i = 0; i < alpha.size(); ++i) alpha[i] = char(1 + rng.bounded(255));
  const QByteArray packed = Zlib::deflate(alpha);
  QByteArray bad_checksum = packed;
  // The last byte belongs to the checksum that ends a zlib stream. Flipping one bit leaves the
  // pixel data whole, so the rows must be kept and the damage merely reported.
  bad_checksum[packed.size() - 1] = char(bad_checksum[packed.size() - 1] ^ 1);
  struct Case {
    const char* name;
    QByteArray payload;
    bool first_row, last_row;  // alpha kept
    const char* message;
  } cases[] = {
      {"cut in the middle", packed.left(packed.size() / 2), true, false, "damaged"},
      {"bad checksum", bad_checksum, true, true, "does not end cleanly"},
      {"more than the rectangle", Zlib::deflate(alpha + "more"), true, true, "does not end cleanly"},
      {"not a stream", alpha, false, false, "damaged"},
      {"far too short", packed.left(3), false, false, "far too short"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    W w;
    W::Layer l = solid("zip", QRect(0, 0, width, height), qRgba(30, 60, 90, 255));
    for (auto& channel : l.channels) channel.compression = 3;
    // The alpha channel: a stream without differences, beside colour streams with them.
    l.channels[0].compression = 2;
    // Replaces the packed samples of the alpha channel alone; the colour channels stay intact
    // behind it, so the parser must find them by the stored lengths and not by where the damaged
    // stream stopped.
    l.channels[0].payload = c.payload;
    const auto result = parse(w.file(width, height, {}, w.layer_section({l})));
    ASSERT_TRUE(result.project) << result.error.toStdString();
    const QImage image = _cel(*result.project, 0, 0);
    // Column 5 is an arbitrary sample of the row. A lost row reads 0, a value the noise does not
    // contain.
    EXPECT_EQ(qAlpha(_at(image, 5, 0)), c.first_row ? uchar(alpha[5]) : 0);
    // Index of the same column in the last row: 15 * 256 + 5 = 3845.
    const int last = (height - 1) * width + 5;
    EXPECT_EQ(qAlpha(_at(image, 5, height - 1)), c.last_row ? uchar(alpha[last]) : 0);
    if (c.first_row) {
      EXPECT_EQ(qRed(_at(image, 5, 0)), 30);
    }
    EXPECT_TRUE(result.messages.join('\n').contains(c.message)) << result.messages.join('\n').toStdString();
  }
}

TEST_F(PhotoshopParserTest, DescriptorsReadTheirValuesAndStayInBounds) {
  // The keys mix names of four characters, such as "flag" and "list", with shorter and longer
  // ones, because the format stores a four-character key without its length.
  QByteArray d = W::descriptor({{"num", W::v_long(-5)},
                                {"flag", W::v_bool(true)},
                                {"sub", W::v_obj({{"x", W::v_long(3)}})},
                                {"list", W::v_list({W::v_long(1), W::v_long(2)})},
                                {"longKeyName", W::v_long(7)}});
  BinaryReader r(d, BinaryReader::Endian::BIG);
  const QVariantMap m = PhotoshopParser::parse_descriptor(r);
  ASSERT_TRUE(r.ok());
  EXPECT_EQ(m.value("num").toInt(), -5);
  EXPECT_TRUE(m.value("flag").toBool());
  EXPECT_EQ(m.value("sub").toMap().value("x").toInt(), 3);
  EXPECT_EQ(m.value("list").toList(), QVariantList({1, 2}));
  EXPECT_EQ(m.value("longKeyName").toInt(), 7);
  // An unknown type stops the descriptor with what was read before it.
  QByteArray unknown =
      W::descriptor({{"a", W::v_long(1)}, {"b", QByteArray("zzzz1234")}, {"c", W::v_long(2)}});
  BinaryReader u(unknown, BinaryReader::Endian::BIG);
  QStringList messages;
  const QVariantMap partial = PhotoshopParser::parse_descriptor(u, 0, &messages);
  // The size of an unknown value cannot be known, so nothing behind it can be located: "a" is
  // kept, and "c" is missing although its own data is sound.
  EXPECT_EQ(partial.keys(), QStringList({"a"}));
  EXPECT_TRUE(messages.join(' ').contains("Unknown descriptor type:zzzz"));
  // Nesting deeper than the limit fails instead of recursing on.
  QByteArray deep = W::v_long(1);
  // Each pass wraps the value in one more object, giving 40 levels inside the outer descriptor.
  for (int i = 0; i < 40; ++i) deep = W::v_obj({{"n", deep}});
  const QByteArray nested = W::descriptor({{"n", deep}});
  BinaryReader n(nested, BinaryReader::Endian::BIG);
  // The returned map is of no interest here; the failure has to show in the reader's state, which
  // is how a caller learns of it.
  PhotoshopParser::parse_descriptor(n);
  EXPECT_FALSE(n.ok());
  // Counts larger than the data fail at once.
  QByteArray lying = W::descriptor({});
  // An empty descriptor ends in its 32-bit item count. It is replaced by 2147483647 with no items
  // behind it, and a parser that trusted the number would loop or reserve memory for it.
  lying.chop(4);
  W::u32(lying, 0x7FFFFFFF);
  BinaryReader l(lying, BinaryReader::Endian::BIG);
  EXPECT_TRUE(PhotoshopParser::parse_descriptor(l).isEmpty());
  EXPECT_FALSE(l.ok());
  // A surrogate pair is one character; a zero unit adds nothing.
  QByteArray text;
  W::unicode(text, QString::fromUtf8("a\xF0\x9F\x98\x80"));
  BinaryReader t(text, BinaryReader::Endian::BIG);
  EXPECT_EQ(PhotoshopParser::parse_unicode_string(t), QString::fromUtf8("a\xF0\x9F\x98\x80"));
}

TEST_F(PhotoshopParserTest, BlendKeysAndColourLabels) {
  // Keys are four characters long, so "div " and "lum " need their trailing space. "vLit" and
  // "diss" are expected to fall back to NORMAL.
  const QList<QPair<QString, int>> keys = {
      {"pass", BaseLayer::PASS_THROUGH}, {"smud", BaseLayer::EXCLUSION}, {"idiv", BaseLayer::COLOR_BURN},
      {"div ", BaseLayer::COLOR_DODGE},  {"lddg", BaseLayer::ADD},       {"vLit", BaseLayer::NORMAL},
      {"diss", BaseLayer::NORMAL},       {"lum ", BaseLayer::LUMINOSITY}};
  for (const auto& [key, mode] : keys)
    EXPECT_EQ(PhotoshopParser::match_blend_modes(key), mode) << key.toStdString();
  // The block is eight bytes, of which the first two hold the label number in big-endian order: 2
  // is orange.
  EXPECT_EQ(PhotoshopParser::parse_lclr_block(QByteArray("\0\x02", 2) + QByteArray(6, '\0')).to_html(false),
            Color::from_rgba32(0xFFA500FF).to_html(false));
  // Number 9 stands for no known label and must give a colour with zero alpha, meaning none,
  // instead of reading past a table.
  EXPECT_EQ(PhotoshopParser::parse_lclr_block(QByteArray("\0\x09", 2) + QByteArray(6, '\0')).a, 0.0f);
}

}  // namespace
