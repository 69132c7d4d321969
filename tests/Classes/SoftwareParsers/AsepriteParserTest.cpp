/*
 * Tests AsepriteParser on two kinds of input: sprite files from a corpus directory, compared with
 * a table of expected layers, frames and tags, and byte arrays that AsepriteWriter assembles to
 * exercise one rule of the format at a time. Corpus files go through open_aseprite_file and
 * written bytes through the fixture's parse(); both give a Result whose project, error, messages
 * and tile records are examined. Pixels are read back by frame, layer and position with the
 * parser_test helpers. The model's global state is reset before each test, and the corpus tests
 * are skipped when no corpus directory is found.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "../ModelTestUtil.h"
#include "Classes/AnimationTag.h"
#include "Classes/Cels/GroupCel.h"
#include "Classes/Cels/PixelCel.h"
#include "Classes/Frame.h"
#include "Classes/ImageExtended.h"
#include "Classes/Layers/GroupLayer.h"
#include "Classes/Layers/PixelLayer.h"
#include "Classes/Palette.h"
#include "Classes/Project.h"
#include "Classes/SoftwareParsers/AsepriteParser.h"
#include "ParserTestUtil.h"
#include "Platform/BinaryReader.h"
#include "Classes/Cels/CelTileMap.h"
#include "Classes/Layers/LayerTileMap.h"
#include "Classes/TileSetCustom.h"
#include "TestSupport/AsepriteWriter.h"
#include "TestSupport/TestPaths.h"

namespace {

using W = kavlen_test::AsepriteWriter;

// Fixture with no state of its own: the helpers are static and take the project or bytes they work
// on, so a test can hold several parse results at once, as the grey and indexed ones do.
class AsepriteParserTest : public ::testing::Test {
 protected:
  void SetUp() override { model_test::reset_global(); }

  // The path is just a label for the bytes; nothing is written there. The parser derives the
  // project's name and save path from it, which FramesLayersAndCelsAreRead compares with "sprite"
  // and "/tmp/sprite.kvl", so changing the path here breaks those two lines.
  static AsepriteParser::Result parse(const QByteArray& bytes) {
    return AsepriteParser::parse(bytes, QStringLiteral("/tmp/sprite.aseprite"));
  }
  // Gives `count` copies of one pixel as bytes in R, G, B, A order. The casts to char keep the low
  // eight bits, so 255 is stored as the byte 0xFF even where char is signed.
  static QByteArray rgba(int r, int g, int b, int a, int count = 1) {
    const char px[4] = {char(r), char(g), char(b), char(a)};
    return W::fill(count, QByteArray(px, 4));
  }
  static QImage image_of(const Project& p, int frame, int layer) { return parser_test::cel(p, frame, layer); }
  // Layer here is the position in p.layers, which is also the position in a frame's cels. It
  // differs from the layer number in the file as soon as groups move behind their children.
  static QRgb pixel(const Project& p, int frame, int layer, int x, int y) {
    return parser_test::at(image_of(p, frame, layer), x, y);
  }
  // The parser must give each frame one cel per layer, empty ones included, since cels are looked
  // up by layer position. A failed ASSERT leaves just this helper; the calling test goes on after
  // it.
  static void expect_grid(const Project& p) {
    for (const auto& f : p.frames) ASSERT_EQ(f->cels.size(), p.layers.size());
  }
};

// ---- Real files written by Aseprite ----

struct CorpusCase {
  // Name within the corpus directory; it also serves as the key that strikes the file off the list
  // of files still to be covered.
  const char* file;
  int width, height;
  bool indexed;
  int frames;
  // Layers in file order (bottom first), "name:kind:parent:visible", kind p pixel, g group,
  // t tilemap.
  QStringList layers;
  QStringList tags;  // "name from-to" counted from 1
};

// Walks the table and compares canvas, colour mode, frames, layer tree and tags of each file.
// Layers are found by name, so a layer name must be unique within its row and must not contain a
// colon.
TEST_F(AsepriteParserTest, CorpusFilesOpenAsTheirManifestSays) {
  const QString dir = kavlen_test::corpus_dir("aseprite");
  KAVLEN_SKIP_WITHOUT_CORPUS(dir.isEmpty());
  const QList<CorpusCase> cases = {
      {"1empty3.aseprite", 32, 32, false, 3, {"bg:p::1", "fg:p::1"}, {"a 1-2", "b 3-3"}},
      {"2f-index-3x3.aseprite", 3, 3, true, 2, {"Layer 1:p::1"}, {}},
      {"2x2tilemap2x2tile.aseprite", 6, 6, false, 1, {"Tilemap 1:t::1"}, {}},
      {"4f-index-4x4.aseprite", 4, 4, true, 4, {"Layer 1:p::1"}, {}},
      {"abcd.aseprite", 32, 32, true, 1, {"a:p::1", "b:p::1", "c:p::1", "d:p::1"}, {}},
      {"bg-index-3.aseprite", 4, 4, true, 1, {"bg:p::1", "fg:p::1"}, {}},
      {"cut_paste.aseprite", 5, 5, true, 1, {"Layer 1:p::1", "Layer 2:p::1"}, {}},
      {"file-tests-props.aseprite",
       64,
       64,
       true,
       6,
       {"Tilemap 1:t::1", "Layer 3:p::1", "Layer 2:p::1", "Layer 1:p::1"},
       {"Tag 2-4"}},
      {"groups2.aseprite",
       8,
       8,
       true,
       1,
       {"player:g::1", "body:p:player:1", "head:p:player:1", "items:g::1", "sword:p:items:1",
        "gun:p:items:0"},
       {}},
      {"point2frames.aseprite", 10, 10, true, 2, {"a:p::1"}, {}},
      {"point4frames.aseprite", 16, 16, true, 4, {"a:p::1", "b:p::1"}, {}},
      {"slices-moving.aseprite", 4, 4, true, 4, {"Background:p::1"}, {}},
      {"slices.aseprite", 4, 4, true, 1, {"Background:p::1"}, {}},
      {"tags3.aseprite",
       4,
       4,
       false,
       12,
       {"a:p::1", "b:p::1", "c:p::1"},
       {"forward 1-4", "reverse 5-8", "pingpong 9-12"}},
  };
  // Starts with the files present on disk; each case removes its own. What is left at the end has
  // no row in the table, so adding a corpus file without describing it fails the test.
  QStringList seen = QDir(dir).entryList({"*.aseprite", "*.ase"}, QDir::Files);
  for (const CorpusCase& c : cases) {
    SCOPED_TRACE(c.file);
    seen.removeAll(c.file);
    const auto result = AsepriteParser::open_aseprite_file(QDir(dir).filePath(c.file));
    // Fatal, because the next line dereferences the project; the parser's error text is printed to
    // tell why it did not open.
    ASSERT_TRUE(result.project) << result.error.toStdString();
    const Project& p = *result.project;
    EXPECT_EQ(p.size(), QSize(c.width, c.height));
    EXPECT_EQ(p.is_indexed(), c.indexed);
    ASSERT_EQ(p.frames.size(), c.frames);
    // The corpus frames last 100 ms each. The duration is asked for at the project's own rate, so
    // the result is in seconds whatever fps the parser chose.
    for (const auto& f : p.frames) EXPECT_DOUBLE_EQ(f->get_duration_in_seconds(p.fps()), 0.1);
    expect_grid(p);
    ASSERT_EQ(p.layers.size(), c.layers.size());
    for (const QString& row : c.layers) {
      // split keeps empty parts, which top-level layers rely on: "bg:p::1" gives "bg", "p", "" and
      // "1", so the visibility stays at position 3 and the empty parent matches a layer without
      // one.
      const QStringList parts = row.split(':');
      auto it = std::find_if(p.layers.begin(), p.layers.end(),
                             [&](const auto& l) { return l->name() == parts[0]; });
      ASSERT_NE(it, p.layers.end()) << parts[0].toStdString();
      const BaseLayer& layer = **it;
      // Both casts are checked on each row, not just the one that should succeed. A "p" row
      // therefore passes when the layer is neither a group nor a tilemap.
      EXPECT_EQ(bool(qobject_cast<const GroupLayer*>(&layer)), parts[1] == "g") << row.toStdString();
      EXPECT_EQ(bool(qobject_cast<const LayerTileMap*>(&layer)), parts[1] == "t") << row.toStdString();
      EXPECT_EQ(layer.parent ? layer.parent->name() : QString(), parts[2]) << row.toStdString();
      EXPECT_EQ(layer.visible(), parts[3] == "1") << row.toStdString();
      // The stored index must agree with the place in the list, otherwise the parent comparison
      // below would be made on stale numbers.
      EXPECT_EQ(layer.index, int(it - p.layers.begin()));
      // Descendants lie directly below their group.
      if (layer.parent) {
        EXPECT_GT(layer.parent->index, layer.index);
      }
      // Group rows are left out, because a group may open as PASS_THROUGH, as
      // GroupsBecomeATreeByChildLevel shows.
      if (parts[1] == "p" || parts[1] == "t") {
        EXPECT_EQ(layer.blend_mode, BaseLayer::NORMAL);
      }
      EXPECT_DOUBLE_EQ(layer.opacity, 1.0);
    }
    QStringList tags;
    for (const auto& t : p.animation_tags())
      tags.append(QString("%1 %2-%3").arg(t->name).arg(t->from).arg(t->to));
    // Compared as whole lists, so the order of the tags, their number and their 1-based ranges
    // must all agree.
    EXPECT_EQ(tags, c.tags);
  }
  EXPECT_TRUE(seen.isEmpty()) << "corpus files without a case: " << seen.join(", ").toStdString();
}

// Opens the two corpus files that have a tilemap layer and checks that the layer, its tileset and
// its cels agree: something is visible, something is placed, and an update finds nothing to
// change.
TEST_F(AsepriteParserTest, CorpusTilemapsOpenOverTheirTilesets) {
  const QString dir = kavlen_test::corpus_dir("aseprite");
  KAVLEN_SKIP_WITHOUT_CORPUS(dir.isEmpty());
  for (const char* name : {"2x2tilemap2x2tile.aseprite", "file-tests-props.aseprite"}) {
    SCOPED_TRACE(name);
    const auto result = AsepriteParser::open_aseprite_file(QDir(dir).filePath(name));
    ASSERT_TRUE(result.project);
    const Project& p = *result.project;
    auto it = std::find_if(p.layers.begin(), p.layers.end(), [](const auto& l) { return l->name() == "Tilemap 1"; });
    ASSERT_NE(it, p.layers.end());
    auto* layer = qobject_cast<LayerTileMap*>(it->get());
    ASSERT_TRUE(layer);
    // The tile count below is read through this pointer, so a layer without a tileset must stop
    // the test here.
    ASSERT_TRUE(layer->tileset);
    EXPECT_EQ(p.tilesets.size(), result.tilesets.size());
    // The layer is expected over the first tileset of the file. value(0) gives an empty record
    // when there is none, so a missing tileset shows as a wrong count and not as a crash.
    EXPECT_EQ(layer->tileset->tile_count(), result.tilesets.value(0).tiles.size());
    const int l = int(it - p.layers.begin());
    // Summed over the frames and tested after the loop, so single frames may be empty as long as
    // the layer shows and places something somewhere.
    int opaque = 0, placed = 0;
    for (const auto& frame : p.frames) {
      auto* cel = dynamic_cast<CelTileMap*>(frame->cels[l].get());
      ASSERT_TRUE(cel);
      const QImage& img = cel->image()->image;
      const QImage& idx = cel->image()->indices_image;
      // Indexed files keep their index codes until their palette is selected.
      for (int y = 0; y < img.height(); ++y) {
        // An indexed pixel counts when its code is not 0, the transparent code. Otherwise the
        // alpha byte decides: pixels take four bytes with alpha last, hence x * 4 + 3.
        for (int x = 0; x < img.width(); ++x)
          opaque += p.is_indexed() ? idx.constScanLine(y)[x] != 0 : img.constScanLine(y)[x * 4 + 3] != 0;
      }
      // Index 0 is the empty tile, so it does not count as placed.
      for (const auto& c : cel->grid().cells) placed += c.index > 0;
      // Every placed cell shows its tile: synchronising in AUTO changes nothing.
      const int before = layer->tileset->tile_count();
      // Held by value, like the tile count above it, because the call that follows works on the
      // cel itself; a reference would compare the cells with themselves.
      const auto cells = cel->cells();
      cel->update_tilemap(TileMapCelInterface::STACK);
      EXPECT_EQ(layer->tileset->tile_count(), before);
      EXPECT_EQ(cel->cells(), cells);
    }
    EXPECT_GT(opaque, 0);
    EXPECT_GT(placed, 0);
  }
}

// ---- Behaviour on files written here ----

TEST_F(AsepriteParserTest, FramesLayersAndCelsAreRead) {
  // Two frames (100 and 250 ms); a cel cut at the left edge; z-index below the layer under it.
  const QByteArray red = rgba(255, 0, 0, 255, 8 * 2);
  // The first cel is 8 x 2 at (-4, 1) on a 4 x 4 canvas, so its columns 4 to 7 land on x 0 to 3 in
  // rows 1 and 2. Layer flags 3 mean visible and editable, while "top" has 1 and so opens locked.
  // The cel arguments after the pixels are compression, opacity and z-index.
  const QByteArray file = W::file(4, 4, 32,
                                  {{100,
                                    {W::layer("bottom", 0, 0, 3, 1, 128), W::layer("top", 0, 0, 1, 19, 255),
                                     W::image_cel(0, -4, 1, 8, 2, red, true, 200),
                                     W::image_cel(1, 0, 0, 1, 1, rgba(0, 0, 255, 255), false, 255, -1)}},
                                   {250, {W::image_cel(1, 3, 3, 1, 1, rgba(0, 255, 0, 255))}}});
  const auto result = parse(file);
  ASSERT_TRUE(result.project) << result.error.toStdString();
  const Project& p = *result.project;
  // At 1 fps the stored durations come out unchanged in seconds: 100 ms is 0.1 and 250 ms is 0.25,
  // which is why unequal frames can be compared without a common rate.
  EXPECT_DOUBLE_EQ(p.fps(), 1.0);
  ASSERT_EQ(p.frames.size(), 2);
  EXPECT_DOUBLE_EQ(p.frames[0]->get_duration_in_seconds(1.0), 0.1);
  EXPECT_DOUBLE_EQ(p.frames[1]->get_duration_in_seconds(1.0), 0.25);
  expect_grid(p);
  EXPECT_EQ(p.layers[0]->blend_mode, BaseLayer::MULTIPLY);
  // The file's byte from 0 to 255 becomes a fraction: 128 / 255 is about 0.502. The cel opacity of
  // 200 is converted the same way.
  EXPECT_NEAR(p.layers[0]->opacity, 128 / 255.0, 1e-9);
  EXPECT_EQ(p.layers[1]->blend_mode, BaseLayer::NORMAL);  // 19 is not a mode of the format
  EXPECT_TRUE(p.layers[1]->locked());                     // editable flag clear
  EXPECT_FALSE(p.layers[0]->locked());
  // The four leftmost columns are cut off: only x 0..3 of the right half land.
  EXPECT_EQ(pixel(p, 0, 0, 0, 1), qRgba(255, 0, 0, 255));
  // The last visible pixel of the cel, right column and lower row. The next check looks at row 0,
  // above the cel, which must stay transparent.
  EXPECT_EQ(pixel(p, 0, 0, 3, 2), qRgba(255, 0, 0, 255));
  EXPECT_EQ(pixel(p, 0, 0, 0, 0), qRgba(0, 0, 0, 0));
  EXPECT_NEAR(p.frames[0]->cels[0]->opacity, 200 / 255.0, 1e-9);
  EXPECT_EQ(p.frames[0]->cels[1]->z_index(), -1);
  EXPECT_EQ(pixel(p, 1, 1, 3, 3), qRgba(0, 255, 0, 255));
  // The suffix of the path given to parse() is replaced, so saving does not write over the
  // imported file.
  EXPECT_EQ(p.save_path, "/tmp/sprite.kvl");
  EXPECT_EQ(p.name(), "sprite");
}

// Covers the two colour depths that need converting: 16 bits a pixel as grey and alpha, and 8 bits
// as palette indices.
TEST_F(AsepriteParserTest, GreyAlphaAndIndexedPixelsDecode) {
  // Grey-alpha: grey 80 at alpha 200.
  auto grey = parse(W::file(
      2, 1, 16, {{100, {W::layer("l"), W::image_cel(0, 0, 0, 2, 1, QByteArray("\x50\xC8\x10\x00", 4))}}}));
  ASSERT_TRUE(grey.project);
  // Two bytes a pixel, grey then alpha: 0x50 is 80 and goes to red, green and blue alike, 0xC8 is
  // 200 and becomes the alpha.
  EXPECT_EQ(pixel(*grey.project, 0, 0, 0, 0), qRgba(80, 80, 80, 200));
  // Indexed with transparent index 0: bytes 0 and 255 are transparent, 1 becomes code 2.
  const QByteArray indices("\x00\xFF\x01\x02", 4);
  // The last two arguments are the header flags and the transparent index, here 0. The palette has
  // three colours, so index 2 is the last that has one.
  auto indexed = parse(W::file(4, 1, 8,
                               {{100,
                                 {W::palette({{10, 0, 0, 255}, {20, 0, 0, 255}, {30, 0, 0, 255}}),
                                  W::layer("l"), W::image_cel(0, 0, 0, 4, 1, indices)}}},
                               1, 0));
  ASSERT_TRUE(indexed.project);
  const Project& p = *indexed.project;
  ASSERT_TRUE(p.is_indexed());
  auto cel = std::dynamic_pointer_cast<PixelCel>(p.frames[0]->cels[0]);
  const uchar* codes = cel->image()->indices_image.constScanLine(0);
  // Code 0 is kept for transparent and the other indices move up by one: index 1 becomes 2 and
  // index 2 becomes 3. Index 0 is the transparent one, and 255 has no colour in this palette.
  EXPECT_EQ(QList<int>({codes[0], codes[1], codes[2], codes[3]}), QList<int>({0, 0, 2, 3}));
  // The file's own palette colours the pixels.
  EXPECT_EQ(pixel(p, 0, 0, 2, 0), qRgba(20, 0, 0, 255));
  // The transparent index hides its own palette colour: entry 0 is red 10, yet the pixel shows
  // nothing.
  EXPECT_EQ(pixel(p, 0, 0, 0, 0), qRgba(0, 0, 0, 0));
}

TEST_F(AsepriteParserTest, LinkedCelsShareOneContent) {
  // The second frame holds no pixels, just a link to frame 0 that brings its own opacity 100 and
  // z-index 4.
  const QByteArray file = W::file(2, 2, 32,
                                  {{100, {W::layer("l"), W::image_cel(0, 0, 0, 1, 1, rgba(1, 2, 3, 255))}},
                                   {100, {W::linked_cel(0, 0, 100, 4)}}});
  const auto result = parse(file);
  ASSERT_TRUE(result.project);
  const Project& p = *result.project;
  auto a = std::dynamic_pointer_cast<PixelCel>(p.frames[0]->cels[0]);
  auto b = std::dynamic_pointer_cast<PixelCel>(p.frames[1]->cels[0]);
  ASSERT_TRUE(a && b);
  // Compares the pointers, not the pixels: both cels must refer to the same image object, so that
  // drawing in one shows in the other.
  EXPECT_EQ(a->image(), b->image());
  ASSERT_TRUE(a->link_set);
  EXPECT_EQ(a->link_set, b->link_set);
  EXPECT_TRUE(a->link_set->hue.has_value());
  // Opacity and z-index belong to the cel and not to the shared content, so the link's values must
  // not reach the first cel, whose z-index stays 0.
  EXPECT_NEAR(b->opacity, 100 / 255.0, 1e-9);
  EXPECT_EQ(b->z_index(), 4);
  EXPECT_EQ(a->z_index(), 0);
}

// The file lists a group before its children with a nesting level for each layer; the project
// wants the children first and the group above them. The test gives both orders and the parent of
// each layer.
TEST_F(AsepriteParserTest, GroupsBecomeATreeByChildLevel) {
  // G1(0) A(1) G2(0) G3(1) B(2) C(1) ends A G1 B G3 C G2 from the bottom.
  const QByteArray file =
      W::file(2, 2, 32,
              {{100,
                {W::layer("G1", 1, 0, 3 | 32, 5, 10), W::layer("A", 0, 1), W::layer("G2", 1, 0),
                 W::layer("G3", 1, 1), W::layer("B", 0, 2), W::layer("C", 0, 1), W::layer("orphan", 0, 3),
                 W::image_cel(4, 0, 0, 1, 1, rgba(9, 9, 9, 255))}}});
  const auto result = parse(file);
  ASSERT_TRUE(result.project);
  const Project& p = *result.project;
  QStringList order, parents;
  for (const auto& l : p.layers) {
    order.append(l->name());
    parents.append(l->parent ? l->parent->name() : "-");
  }
  // G1 waits until its child A is placed, then comes out. G3 comes out after B when C returns to
  // level 1, and G2 after C. "orphan" at level 3 has no group at level 2 open above it, so it ends
  // on top without a parent.
  EXPECT_EQ(order, QStringList({"A", "G1", "B", "G3", "C", "G2", "orphan"}));
  EXPECT_EQ(parents, QStringList({"G1", "-", "G3", "G2", "G2", "-", "-"}));
  auto* g1 = qobject_cast<GroupLayer*>(p.layers[1].get());
  ASSERT_TRUE(g1);
  // The 32 in G1's flags marks it collapsed. Its blend value 5 and opacity 10 are not taken over:
  // the group opens as PASS_THROUGH at full opacity.
  EXPECT_FALSE(g1->expanded);
  EXPECT_EQ(g1->blend_mode, BaseLayer::PASS_THROUGH);
  EXPECT_DOUBLE_EQ(g1->opacity, 1.0);
  for (int i = 0; i < p.layers.size(); ++i) {
    EXPECT_EQ(p.layers[i]->index, i);
    // The level is needed just while the tree is built; the property must not stay on the finished
    // layers.
    EXPECT_FALSE(p.layers[i]->property("layer_child_level").isValid());
  }
  // The cels moved with their layers; group cels are group cels.
  EXPECT_EQ(pixel(p, 0, 2, 0, 0), qRgba(9, 9, 9, 255));
  // Position 1 is G1 after the move. B, layer 4 in the file, is now at 2, where its pixel was
  // checked.
  EXPECT_TRUE(std::dynamic_pointer_cast<GroupCel>(p.frames[0]->cels[1]));
}

TEST_F(AsepriteParserTest, TagsPalettesAndUserDataFindTheirOwners) {
  // User data belongs to the chunk read before it, so the order of this list is what is tested.
  // After the first palette it goes to the project, then to the layer and to the cel. After the
  // tags chunk, successive user data go to successive tags: the first colours "walk", the second
  // names "jump", and the third finds no tag left.
  W::Frame f{100,
             {W::palette({{1, 2, 3, 255}}), W::user_data(QString("project notes"), std::nullopt),
              W::palette({{4, 5, 6, 255}}), W::layer("l"),
              W::user_data(QString("layer text"), W::Rgba{0, 0, 255, 255}),
              W::image_cel(0, 0, 0, 1, 1, rgba(1, 1, 1, 255)),
              W::user_data(QString("cel text"), W::Rgba{255, 0, 0, 255}),
              W::tags({{0, 3, "walk"}, {4, 4, "jump"}}), W::user_data(std::nullopt, W::Rgba{0, 255, 0, 255}),
              W::user_data(QString("second"), W::Rgba{255, 0, 255, 255}),
              W::user_data(QString("past the end"), std::nullopt)}};
  // Five frames, four of them empty, so that the tag ranges 0 to 3 and 4 to 4 lie within the
  // sprite.
  const auto result = parse(W::file(2, 2, 32, {f, {}, {}, {}, {}}));
  ASSERT_TRUE(result.project);
  const Project& p = *result.project;
  EXPECT_EQ(p.user_data, "project notes");
  EXPECT_EQ(p.layers[0]->user_data, "layer text");
  // Colour bytes become fractions of 1, so 255 in the file compares equal to Color(0, 0, 1, 1).
  EXPECT_EQ(p.layers[0]->ui_color().to_html(true), Color(0, 0, 1, 1).to_html(true));
  EXPECT_EQ(p.frames[0]->cels[0]->user_data, "cel text");
  EXPECT_EQ(p.frames[0]->cels[0]->ui_color().to_html(true), Color(1, 0, 0, 1).to_html(true));
  const auto tags = p.animation_tags();
  ASSERT_EQ(tags.size(), 2);
  // The file counts frames from 0 and the project from 1: 0 to 3 becomes 1 to 4, and the one-frame
  // tag 4 to 4 becomes 5 to 5.
  EXPECT_EQ(std::make_pair(tags[0]->from, tags[0]->to), std::make_pair(1, 4));
  EXPECT_EQ(std::make_pair(tags[1]->from, tags[1]->to), std::make_pair(5, 5));
  EXPECT_EQ(tags[0]->color.to_html(true), Color(0, 1, 0, 1).to_html(true));
  EXPECT_EQ(tags[1]->user_data, "second");
  // Surplus user data is reported and dropped; it must not overwrite the last tag.
  EXPECT_TRUE(result.messages.join('\n').contains("past the last tag"));
  // Two palettes, numbered in reading order, the last current.
  ASSERT_EQ(p.palettes.size(), 2);
  EXPECT_TRUE(p.palettes.contains("Imported Palette 0"));
  // The second palette does not replace the first. Both are kept under numbered names, and the one
  // read last becomes current.
  EXPECT_EQ(p.project_current_palette_name, "Imported Palette 1");
  EXPECT_TRUE(p.palettes.value("Imported Palette 1")->is_project_palette);
  // Tags without user data stay white; old palettes make no palette.
  const auto plain =
      parse(W::file(2, 2, 32, {{100, {W::old_palette({{1, 2, 3, 255}}), W::tags({{0, 0, "t"}})}}}));
  ASSERT_TRUE(plain.project);
  // The old palette chunk is written on purpose: it must neither add a palette nor set a current
  // name.
  EXPECT_TRUE(plain.project->palettes.isEmpty());
  EXPECT_EQ(plain.project->project_current_palette_name, "");
  EXPECT_EQ(plain.project->animation_tags()[0]->color.to_html(true), Color(1, 1, 1, 1).to_html(true));
}

TEST_F(AsepriteParserTest, TilemapCelsPaintTheirTilesIntoAPixelLayer) {
  // 400 tiles of 1x1, tile k red = k % 256 and green = k / 256.
  QByteArray tiles;
  // More than 256 tiles, so that an index needs more than one byte. Tile 300 is red 300 - 256 = 44
  // with green 1; cutting the index to a byte would give tile 44 with green 0.
  for (int k = 0; k < 400; ++k) tiles.append(rgba(k % 256, k / 256, 0, 255));
  // 2x2 tiles for the flips: a tileset of one 2x2 tile with distinct corners.
  QByteArray corner = rgba(0, 0, 0, 0, 4) + rgba(10, 0, 0, 255) + rgba(20, 0, 0, 255) + rgba(30, 0, 0, 255) +
                      rgba(40, 0, 0, 255);
  // The last argument of each layer is its tileset. The "map" cel has two cells, 300 and 0, from
  // pixel (1, 1). The "flips" cell is tile 1 with 160 = 128 + 32 shifted by 24, which sets bits 31
  // and 29: the horizontal flip and the transposition.
  const QByteArray file = W::file(
      4, 4, 32,
      {{100,
        {W::tileset(400, 1, 1, tiles), W::tileset(2, 2, 2, corner), W::layer("map", 2, 0, 3, 0, 255, 0),
         W::layer("flips", 2, 0, 3, 0, 255, 1), W::tilemap_cel(0, 1, 1, 2, 1, {300, 0}),
         W::tilemap_cel(1, 2, 2, 1, 1, {1u | (quint32(160) << 24)})}}});
  const auto result = parse(file);
  ASSERT_TRUE(result.project) << result.error.toStdString();
  const Project& p = *result.project;
  EXPECT_EQ(pixel(p, 0, 0, 1, 1), qRgba(300 % 256, 1, 0, 255));
  EXPECT_EQ(pixel(p, 0, 0, 2, 1), qRgba(0, 0, 0, 255));  // tile 0 of the file
  // Transposed then flipped horizontally: [[10,20],[30,40]] -> [[10,30],[20,40]] -> [[30,10],[40,20]].
  EXPECT_EQ(qRed(pixel(p, 0, 1, 2, 2)), 30);
  // The four corners differ, so a wrong order of transposing and flipping, or a flip on the wrong
  // axis, changes at least one of these values.
  EXPECT_EQ(qRed(pixel(p, 0, 1, 3, 2)), 10);
  EXPECT_EQ(qRed(pixel(p, 0, 1, 2, 3)), 40);
  EXPECT_EQ(qRed(pixel(p, 0, 1, 3, 3)), 20);
  // Tilemap layers over tilesets in file order, tile 0 the file's empty tile.
  ASSERT_EQ(p.tilesets.size(), 2);
  EXPECT_EQ(p.tilesets[0]->tile_count(), 400);
  // Compares pointers: the layer must use the project's own tileset object, not a copy of it.
  EXPECT_EQ(qobject_cast<LayerTileMap*>(p.layers[1].get())->tileset, p.tilesets[1]);
  auto* flips = dynamic_cast<CelTileMap*>(p.frames[0]->cels[1].get());
  ASSERT_TRUE(flips);
  // Cells are found through a canvas pixel, since the cel starts at (2, 2) and not at the origin.
  // The text gives the tile index followed by H and T for the two transformations.
  EXPECT_EQ(flips->get_cell_at(flips->get_cell_position(QPoint(2, 2))).text(), "1HT");
  auto* map_cel = dynamic_cast<CelTileMap*>(p.frames[0]->cels[0].get());
  EXPECT_EQ(map_cel->get_cell_at(map_cel->get_cell_position(QPoint(1, 1))).index, 300);
  // Building the cel also counts its tiles: 300 is placed once in the map, so its count is 1.
  EXPECT_EQ(p.tilesets[0]->tile(300).times_used, 1);
  // The tile records that tilemap layers will be built from.
  ASSERT_EQ(result.tilesets.size(), 2);
  EXPECT_EQ(result.tilesets[1].tile_size, QSize(2, 2));
  EXPECT_EQ(result.tilesets[0].tiles.size(), 400);
  // Keyed by layer number; "flips" is layer 1 and uses tileset 1.
  EXPECT_EQ(result.tileset_of_layer.value(1), 1);
  ASSERT_EQ(result.tilemap_cels.size(), 2);
  const auto& map = result.tilemap_cels[0];
  EXPECT_EQ(map.offset, QPoint(1, 1));
  EXPECT_EQ(map.columns * map.rows, 2);
  EXPECT_EQ(map.cells[0].index, 300);
  const auto& flipped = result.tilemap_cels[1].cells[0];
  EXPECT_EQ(result.tilemap_cels[1].layer, 1);
  // The flags must be told apart: horizontal and transposed are set, and the vertical one must
  // stay clear.
  EXPECT_TRUE(flipped.flip_h && flipped.transpose && !flipped.flip_v);
}

// Damaged or unusual files: what could be read opens, with a console message.
TEST_F(AsepriteParserTest, DamagedFilesOpenWhatCanBeRead) {
  const QByteArray one = rgba(50, 60, 70, 255);
  QByteArray short_stream = W::image_cel(0, 0, 0, 2, 2, rgba(1, 1, 1, 255, 3));  // 3 of 4 pixels
  // Type 17 is a list, written as a count and an element type. Each round of the loop adds a list
  // of one element that is again a list, so reading it means going one level deeper each time.
  QByteArray nested;  // a property list nested 40 deep
  W::u32(nested, 0);
  W::u32(nested, 1);
  W::u32(nested, 0);
  W::u32(nested, 1);
  W::string(nested, "deep");
  W::u16(nested, 17);
  for (int i = 0; i < 40; ++i) {
    W::u32(nested, 1);
    W::u16(nested, 17);
  }
  // One damaged file with what must survive: the number of layers and frames, the cels that still
  // show their pixel, and part of the message. A null message means that none is looked for.
  struct Case {
    const char* name;
    QList<W::Frame> frames;
    int layers, frame_count;
    // (frame, layer) that must hold the pixel `one` at (0, 0); the rest are empty.
    QList<QPoint> drawn;
    const char* message;
  };
  // In the longer layer chunk, mid(6) drops the size and type in front, and W::chunk writes them
  // anew with 16 extra bytes that must be skipped. In the bad frame case the middle one of three
  // frames has a wrong marker and is left out, so the third becomes frame 1 and the pixel is
  // expected at (1, 0).
  const QList<Case> cases = {
      {"cel naming a missing layer",
       {{100, {W::layer("l"), W::image_cel(5, 0, 0, 1, 1, one)}}},
       1,
       1,
       {},
       "missing layer"},
      {"cels out of layer order",
       {{100,
         {W::layer("a"), W::layer("b"), W::layer("c"), W::image_cel(2, 0, 0, 1, 1, one),
          W::image_cel(0, 0, 0, 1, 1, one)}}},
       3,
       1,
       {{0, 0}, {0, 2}},
       nullptr},
      {"raw data shorter than its size",
       {{100, {W::layer("l"), W::image_cel(0, 0, 0, 2, 2, one, false)}}},
       1,
       1,
       {},
       "cut off"},
      {"stream shorter than its size", {{100, {W::layer("l"), short_stream}}}, 1, 1, {}, "cannot be read"},
      {"link to its own frame", {{100, {W::layer("l"), W::linked_cel(0, 0)}}}, 1, 1, {}, "own or a later"},
      {"unknown layer type",
       {{100, {W::layer("odd", 7), W::image_cel(0, 0, 0, 1, 1, one)}}},
       1,
       1,
       {},
       "unknown type"},
      {"unknown chunk type passed by its size",
       {{100, {W::layer("l"), W::chunk(0x7777, QByteArray(9, 'x')), W::image_cel(0, 0, 0, 1, 1, one)}}},
       1,
       1,
       {{0, 0}},
       "Unsupported chunk type."},
      {"layer chunk longer than its fields",
       {{100,
         {W::chunk(0x2004, W::layer("l").mid(6) + QByteArray(16, '\x7f')),
          W::image_cel(0, 0, 0, 1, 1, one)}}},
       1,
       1,
       {{0, 0}},
       nullptr},
      {"bad frame passed by its byte count",
       {{100, {W::layer("l")}},
        {100, {W::image_cel(0, 0, 0, 1, 1, one)}, 0x1234},
        {100, {W::image_cel(0, 0, 0, 1, 1, one)}}},
       1,
       2,
       {{1, 0}},
       "Error in frame 1"},
      {"properties nested too deep",
       {{100,
         {W::layer("l"), W::user_data(QString("t"), std::nullopt, nested),
          W::image_cel(0, 0, 0, 1, 1, one)}}},
       1,
       1,
       {{0, 0}},
       "cut off"},
      {"tileset index past the tilesets",
       {{100, {W::layer("map", 2, 0, 3, 0, 255, 3), W::tilemap_cel(0, 0, 0, 1, 1, {1})}}},
       1,
       1,
       {},
       "missing tileset"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto result = parse(W::file(2, 2, 32, c.frames));
    ASSERT_TRUE(result.project) << result.error.toStdString();
    const Project& p = *result.project;
    ASSERT_EQ(p.layers.size(), c.layers);
    ASSERT_EQ(p.frames.size(), c.frame_count);
    // Holds for damaged files too: a cel that was refused leaves an empty one in its place.
    expect_grid(p);
    for (int f = 0; f < p.frames.size(); ++f) {
      for (int l = 0; l < p.layers.size(); ++l) {
        // A cel that is no PixelCel is passed over, so in such cases just the counts and the
        // message are compared.
        if (!std::dynamic_pointer_cast<PixelCel>(p.frames[f]->cels[l])) continue;
        // The point is a pair, frame as x and layer as y. Cels not listed must be transparent, so
        // a pixel landing on the wrong layer fails as well.
        EXPECT_EQ(pixel(p, f, l, 0, 0),
                  c.drawn.contains(QPoint(f, l)) ? qRgba(50, 60, 70, 255) : qRgba(0, 0, 0, 0))
            << f << "," << l;
      }
    }
    if (c.message) {
      EXPECT_TRUE(result.messages.join('\n').contains(c.message)) << result.messages.join('\n').toStdString();
    }
  }
}

// The counterpart of the damaged files: here nothing usable is left, so there must be no project
// and the error must not be empty.
TEST_F(AsepriteParserTest, FilesThatOpenNothingSayWhy) {
  QByteArray bad_magic = W::file(2, 2, 32, {});
  // The header starts with a file size of four bytes, so byte 4 is the first one of the magic
  // number.
  bad_magic[4] = 0;
  QByteArray truncated = W::file(2, 2, 32, {}).left(60);
  struct Case {
    const char* name;
    QByteArray bytes;
  } cases[] = {
      {"bad magic", bad_magic},
      {"shorter than a header", truncated},
      {"colour depth 24", W::file(2, 2, 24, {{100, {W::layer("l")}}})},
      {"zero width", W::file(0, 2, 32, {{100, {}}})},
      {"wider than 16384", W::file(20000, 2, 32, {{100, {}}})},
      {"no readable frame", W::file(2, 2, 32, {{100, {}, 0x1111}})},
  };
  for (const Case& c : cases) {
    const auto result = parse(c.bytes);
    EXPECT_FALSE(result.project) << c.name;
    EXPECT_FALSE(result.error.isEmpty()) << c.name;
  }
  // A frame count past the data: the frames that are there open.
  const auto more = parse(W::file(2, 2, 32, {{100, {W::layer("l")}}}, 1, 0, 500));
  // The header claims 500 frames and the data holds one. Reading ends with the data and keeps the
  // frame it has.
  ASSERT_TRUE(more.project);
  EXPECT_EQ(more.project->frames.size(), 1);
}

// The argument after the frames is the header's flags, here 0. Without its bit the opacity byte
// 128 has no meaning and the layer opens opaque; the second layer shows that the chunks after it
// are still read in step.
TEST_F(AsepriteParserTest, LayerOpacityNeedsTheHeaderFlag) {
  const auto result =
      parse(W::file(2, 2, 32, {{100, {W::layer("half", 0, 0, 3, 0, 128), W::layer("named")}}}, 0));
  ASSERT_TRUE(result.project);
  EXPECT_DOUBLE_EQ(result.project->layers[0]->opacity, 1.0);
  EXPECT_EQ(result.project->layers[1]->name(), "named");
}

// Each type must take exactly its own width from the reader, or whatever follows would be read
// from the wrong place. More bytes than needed are supplied, so a wrong width shows in the
// position and not as a read past the end.
TEST_F(AsepriteParserTest, VariantsReadTheirWidthsAndRefuseDeepNesting) {
  struct Case {
    int type;
    QByteArray bytes;
    qint64 consumed;
  } cases[] = {
      {1, QByteArray(8, '\1'), 1},    {4, QByteArray(8, '\1'), 2},    {7, QByteArray(8, '\1'), 4},
      {9, QByteArray(8, '\1'), 8},    {10, QByteArray(8, '\1'), 4},   {12, QByteArray(8, '\1'), 8},
      {16, QByteArray(16, '\1'), 16}, {19, QByteArray(16, '\1'), 16}, {99, QByteArray(4, '\1'), 0},
  };
  for (const Case& c : cases) {
    BinaryReader r(c.bytes);
    AsepriteParser::parse_aseprite_variant(r, c.type);
    // Holds for type 99 too: an unknown type takes nothing and does not fail the reader.
    EXPECT_TRUE(r.ok()) << c.type;
    EXPECT_EQ(r.position(), c.consumed) << c.type;
  }
  // A list claiming more elements than bytes fails the reader at once.
  QByteArray huge;
  // A list of 4294967295 one-byte elements with no data behind it. The count has to be held
  // against the bytes left before anything is reserved or looped over.
  W::u32(huge, 0xFFFFFFFF);
  W::u16(huge, 1);
  BinaryReader r(huge);
  EXPECT_FALSE(AsepriteParser::parse_aseprite_variant(r, 17).isValid());
  EXPECT_FALSE(r.ok());
  // A map of a string and a list of two words.
  QByteArray map;
  // One entry: key "k", value type 17. The value is a list of two elements of type 4, two bytes
  // each, holding 7 and 8.
  W::u32(map, 1);
  W::string(map, "k");
  W::u16(map, 17);
  W::u32(map, 2);
  W::u16(map, 4);
  W::u16(map, 7);
  W::u16(map, 8);
  BinaryReader m(map);
  const QVariantMap value = AsepriteParser::parse_aseprite_variant(m, 18).toMap();
  EXPECT_EQ(value.value("k").toList(), QVariantList({7, 8}));
}

}  // namespace
