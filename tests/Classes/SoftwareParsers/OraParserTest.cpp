/*
 * Builds OpenRaster archives, or loads ones from a corpus directory, opens them with OraParser and
 * inspects the Project that comes back. The archive helper turns a stack.xml text and encoded PNGs
 * into bytes, and the parser returns a project, null when nothing could be opened, together with
 * messages that explain what was refused or replaced. The checks depend on layers being stored
 * bottom first and on the first frame's cels sharing the layers' indices. Structure, damaged
 * input, operation names and blended colours are each tested by value, while a digest of the whole
 * document catches any other change. The document size limit is static state of Project, so the
 * test that lowers it must put it back.
 */
#include <gtest/gtest.h>

#include <QBuffer>
#include <QColorSpace>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "Classes/Cels/BaseCel.h"
#include "Classes/Frame.h"
#include "Classes/ImageExtended.h"
#include "Classes/Layers/BaseLayer.h"
#include "Classes/Layers/GroupLayer.h"
#include "Classes/Project.h"
#include "Classes/SoftwareParsers/OraParser.h"
#include "ParserTestUtil.h"
#include "Platform/ImageOps.h"
#include "Platform/ZipWriter.h"
#include "Services/Model/DrawingAlgos.h"
#include "TestSupport/TestPaths.h"

namespace {

// Encodes through an in-memory buffer, so the bytes can go straight into an archive entry or be
// cut short to imitate a damaged picture.
QByteArray _png_of(const QImage& image) {
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "PNG");
  return bytes;
}

QByteArray _png(QSize size, QColor colour) {
  QImage image(size, QImage::Format_RGBA8888);
  image.fill(colour);
  return _png_of(image);
}

// An ORA archive of stack.xml and the given entries, as bytes.
QByteArray _ora(const QByteArray& stack, const QList<QPair<QString, QByteArray>>& entries = {}) {
  // The directory and the archive in it are deleted when this function returns, so the caller gets
  // the contents and not a path.
  QTemporaryDir dir;
  const QString path = dir.filePath("x.ora");
  ZipWriter writer(path);
  // OpenRaster wants mimetype as the first entry and uncompressed, so that the file type can be
  // recognised from its leading bytes. Keep this call ahead of the others.
  writer.add_entry("mimetype", "image/openraster", ZipWriter::Compression::STORE);
  writer.add_entry("stack.xml", stack);
  for (const auto& [name, data] : entries) writer.add_entry(name, data);
  // The archive has to be committed before it is read back below. EXPECT is used because the
  // ASSERT macros return without a value, which a function returning bytes does not allow.
  EXPECT_TRUE(writer.commit()) << writer.error_text().toStdString();
  QFile file(path);
  file.open(QIODevice::ReadOnly);
  return file.readAll();
}

// Reads from the first frame; the layer's index also selects its cel, so an index from
// _layer_named can be passed on directly.
QRgb _pixel(const Project& project, int layer, int x, int y) {
  return parser_test::at(project.frames.first()->cels[layer]->get_image()->image, x, y);
}

// Searches from the bottom and returns the first match, so names looked up in a test document
// should be unique. The result is -1 when no layer has the name.
int _layer_named(const Project& project, const QString& name) {
  for (int i = 0; i < project.layers.size(); ++i)
    if (project.layers[i]->name() == name) return i;
  return -1;
}

}  // namespace

// The stack's tree becomes groups and layers bottom first, with each attribute read as stated and
// pictures placed at their offsets; the layer marked selected becomes current.
TEST(OraParser, StackBecomesLayersGroupsAndTheirProperties) {
  // The attributes are varied on purpose: an offset that leaves the canvas on two sides, a source
  // with no archive entry, an unknown operation, a layer with no source, and both kinds of
  // isolation.
  const QByteArray stack = R"(<?xml version="1.0"?>
<image w="6" h="4">
 <stack name="root">
  <layer name="Top" src="data/a.png" x="4" y="-1" composite-op="svg:multiply" selected="true"/>
  <stack name="Group" isolation="isolate" opacity="0.5" composite-op="svg:screen">
   <layer name="Inner" src="data/b.png" visibility="hidden" edit-locked="true"/>
   <layer name="Div" src="missing.png" composite-op="krita:divide"/>
  </stack>
  <stack name="Pass" isolation="auto"><layer name="P" opacity="0.25" composite-op="weird"/></stack>
  <layer name="Bottom" src="data/b.png" composite-op="svg:src-over"/>
 </stack>
</image>)";
  // The two pictures differ in size: the 3x3 one tests placing and clipping, the 6x4 one fills the
  // canvas exactly.
  const auto read = OraParser::read(
      _ora(stack, {{"data/a.png", _png({3, 3}, Qt::red)}, {"data/b.png", _png({6, 4}, Qt::blue)}}),
      "/some/where/My%20art.ora");
  ASSERT_TRUE(read.project);
  const Project& p = *read.project;
  // The percent escape is decoded for the project's name but stays as it is in the save path,
  // where just the extension changes to kvl.
  EXPECT_EQ(p.name(), "My art");
  EXPECT_EQ(p.save_path, "/some/where/My%20art.kvl");
  EXPECT_EQ(p.size(), QSize(6, 4));
  ASSERT_EQ(p.frames.size(), 1);
  // Five layers and two groups make seven entries: a group takes a place in the list like any
  // layer, and the root stack takes none.
  ASSERT_EQ(p.layers.size(), 7);
  ASSERT_EQ(p.frames.first()->cels.size(), 7);
  // Bottom first; a group's children lie directly below it.
  QStringList names;
  for (const auto& layer : p.layers) names.append(layer->name());
  EXPECT_EQ(names, QStringList({"Bottom", "P", "Pass", "Div", "Inner", "Group", "Top"}));
  // One row of expected properties. A null parent stands for a layer at the top level, and blend
  // holds a BaseLayer mode as an int.
  struct Expect {
    const char* name;
    int blend;
    double opacity;
    bool visible, locked;
    const char* parent;
  };
  // Rows also cover defaults: Top states no opacity, visibility or lock, and is expected opaque,
  // visible and unlocked. P has an operation that is not recognised and is expected to be normal,
  // while its stated opacity of 0.25 is still kept.
  const Expect cases[] = {
      {"Top", BaseLayer::MULTIPLY, 1.0, true, false, nullptr},
      {"Group", BaseLayer::SCREEN, 0.5, true, false, nullptr},  // isolated: a normal group, then its op
      {"Inner", BaseLayer::NORMAL, 1.0, false, true, "Group"},
      {"Div", BaseLayer::DIVIDE, 1.0, true, false, "Group"},
      {"Pass", BaseLayer::PASS_THROUGH, 1.0, true, false, nullptr},
      {"P", BaseLayer::NORMAL, 0.25, true, false, "Pass"},
      {"Bottom", BaseLayer::NORMAL, 1.0, true, false, nullptr},
  };
  for (const Expect& e : cases) {
    // The index is asserted before use because -1 would read outside the list.
    const int i = _layer_named(p, e.name);
    ASSERT_GE(i, 0) << e.name;
    const BaseLayer& layer = *p.layers[i];
    EXPECT_EQ(layer.blend_mode, e.blend) << e.name;
    EXPECT_DOUBLE_EQ(layer.opacity, e.opacity) << e.name;
    EXPECT_EQ(layer.visible(), e.visible) << e.name;
    EXPECT_EQ(layer.locked(), e.locked) << e.name;
    // A missing parent is turned into an empty string on both sides, so one comparison serves
    // nested and top-level layers.
    EXPECT_EQ(layer.parent ? layer.parent->name() : QString(), e.parent ? QString(e.parent) : QString())
        << e.name;
  }
  EXPECT_TRUE(qobject_cast<GroupLayer*>(p.layers[_layer_named(p, "Group")].get()));
  // The 3x3 picture at (4, -1) keeps its part inside the canvas.
  const int top = _layer_named(p, "Top");
  // At (4, -1) the picture spans x 4 to 6 and y -1 to 1, and the 6x4 canvas keeps x 4 to 5 and y 0
  // to 1. The first two points are opposite corners of that part; the next two lie just below it
  // and just left of it. Comparing with qRgb also requires full alpha.
  EXPECT_EQ(_pixel(p, top, 4, 0), qRgb(255, 0, 0));
  EXPECT_EQ(_pixel(p, top, 5, 1), qRgb(255, 0, 0));
  EXPECT_EQ(qAlpha(_pixel(p, top, 4, 2)), 0);
  EXPECT_EQ(qAlpha(_pixel(p, top, 3, 0)), 0);
  EXPECT_EQ(_pixel(p, _layer_named(p, "Bottom"), 5, 3), qRgb(0, 0, 255));
  // The missing picture leaves its layer clear and says so.
  EXPECT_EQ(qAlpha(_pixel(p, _layer_named(p, "Div"), 0, 0)), 0);
  EXPECT_TRUE(read.messages.join('\n').contains("missing.png"));
  // The current layer is an index into the bottom-first list, so Top, written first in the XML, is
  // expected at the highest index.
  EXPECT_EQ(p.current_layer, top);
  EXPECT_EQ(p.current_frame, 0);
}

// Damaged archives and stacks open nothing and say why; out-of-range sizes never allocate.
TEST(OraParser, DamagedFilesOpenNothingOrWhatCanBeRead) {
  // A row may open and still carry a message: opens tells refusal from partial reading, and
  // message must appear in both cases.
  struct Case {
    const char* what;
    QByteArray bytes;
    bool opens;
    const char* message;
  };
  const QByteArray png = _png({2, 2}, Qt::green);
  // The row without stack.xml renames the entry inside the finished bytes. Both names have nine
  // characters, so the offsets and lengths recorded in the zip stay correct and the name is the
  // sole difference.
  const Case cases[] = {
      {"no archive", "not a zip at all", false, "Error opening ora file"},
      {"no stack.xml", _ora("").replace("stack.xml", "other.xml"), false, "Error parsing XML"},
      {"broken XML", _ora("<image><stack><layer name='a'></stack>"), false, "Error parsing XML"},
      {"no layer", _ora("<image w='2' h='2'><stack/></image>"), false, "no layer"},
      {"huge canvas",
       _ora("<image w='99999' h='2'><stack><layer src='a.png'/></stack></image>", {{"a.png", png}}), true,
       "width is out of range"},
      {"damaged picture",
       _ora("<image w='2' h='2'><stack><layer src='a.png'/></stack></image>", {{"a.png", png.left(30)}}),
       true, "cannot be decoded"},
  };
  for (const Case& c : cases) {
    const auto read = OraParser::read(c.bytes, "x.ora");
    EXPECT_EQ(bool(read.project), c.opens) << c.what;
    EXPECT_TRUE(read.messages.join('\n').contains(c.message))
        << c.what << ": " << read.messages.join('\n').toStdString();
    // Refused files have no project to measure. For the huge canvas this shows that the stated
    // width of 99999 was not taken over.
    if (read.project) {
      EXPECT_LE(read.project->size().width(), 16384) << c.what;
    }
  }
  // Many layers of a large canvas are refused before any picture is made.
  const qint64 saved = Project::max_document_image_bytes;
  Project::max_document_image_bytes = 1 << 20;
  // At four bytes a pixel one 512x512 layer takes 1048576 bytes, exactly the lowered limit of 1 <<
  // 20, so five layers need five times as much. They name no picture, which shows that the canvas
  // and the layer count are enough for refusal.
  QByteArray many = "<image w='512' h='512'><stack>";
  for (int i = 0; i < 5; ++i) many += "<layer/>";
  const auto refused = OraParser::read(_ora(many + "</stack></image>"), "x.ora");
  // Restored before the checks, so that later tests run with the usual limit whatever these checks
  // find.
  Project::max_document_image_bytes = saved;
  EXPECT_FALSE(refused.project);
  EXPECT_TRUE(refused.messages.join('\n').contains("too large"));
}

// The OpenRaster files of another program open with their layers and, through our compositor,
// the colours their manifest names at each point.
TEST(OraParser, CorpusFilesOpenWithTheManifestsComposites) {
  const QString dir = kavlen_test::corpus_dir("ora");
  KAVLEN_SKIP_WITHOUT_CORPUS(dir.isEmpty());
  // The colour is written as 0xRRGGBB with its alpha byte left at zero, so opacity is compared
  // separately and not through this value.
  struct Point {
    int x, y;
    QRgb colour;
  };
  struct Case {
    const char* file;
    QSize size;
    int layers;
    QStringList top_names;  // topmost first, as the stack lists them at the top level and inside
    QList<Point> points;
  };
  const Case cases[] = {
      {"krita-layers.ora",
       {32, 32},
       17,
       {"Semi pixels", "Outside (locked)", "Moved", "Hidden group", "H black", "Pass group", "Isolated 50"},
       {{6, 6, 0xFF6666},
        {9, 9, 0xFF6600},
        {21, 18, 0x4080FF},
        {25, 21, 0xBF7F3F},
        {15, 20, 0x64659A},
        {1, 18, 0x0080C0},
        {3, 23, 0xA040E0},
        {8, 27, 0xA04060},
        {20, 4, 0xFFFFFF},
        {20, 26, 0x000000},
        {0, 0, 0x0000FF},
        {31, 31, 0xA04060}}},
      {"krita-from-gimp-groups.ora",
       {32, 32},
       11,
       {"Group B 50", "B magenta multiply", "B cyan", "Hidden group", "H magenta", "Group A", "Inner"},
       {{3, 3, 0xFF0000},
        {8, 8, 0xFF0000},
        {13, 13, 0x7FFF00},
        {19, 3, 0x00FFFF},
        {25, 9, 0x0000FF},
        {25, 15, 0xFF00FF},
        {20, 20, 0xFFFFFF}}},
      {"krita-from-gimp-opacity-hidden.ora",
       {32, 24},
       7,
       {QString::fromUtf8("Pixels αβ café"), "Hidden 40", "Yellow 25", "Blue hidden", "Green 50", "Red 100"},
       {{3, 3, 0xFF0000},
        {10, 8, 0x7F8000},
        {15, 12, 0x7FFF7F},
        {16, 15, 0xFFFFFF},
        {25, 20, 0xFFFFBF},
        {0, 23, 0xFF7F7F},
        {1, 23, 0xBFBFFF},
        {3, 23, 0xFEFFFE}}},
      {"krita-from-gimp-blend-basic.ora",
       {48, 16},
       6,
       {"Normal", "Difference", "Overlay", "Screen", "Multiply", "Base"},
       {{9, 1, 0x2020C0},
        {9, 9, 0x641932},
        {17, 1, 0xA0A0FF},
        {17, 9, 0xE48BFF},
        {25, 1, 0x4041FF},
        {25, 9, 0xC83264},
        {33, 1, 0x40403F},
        {33, 9, 0x4824CD}}},
  };
  for (const Case& c : cases) {
    const auto read = OraParser::read_file(QDir(dir).filePath(c.file));
    ASSERT_TRUE(read.project) << c.file << ": " << read.messages.join('\n').toStdString();
    EXPECT_TRUE(read.messages.isEmpty()) << c.file << ": " << read.messages.join('\n').toStdString();
    Project& p = *read.project;
    EXPECT_EQ(p.size(), c.size) << c.file;
    // An assertion and not an expectation, because the loop below indexes down from the end of the
    // list and depends on this count.
    ASSERT_EQ(p.layers.size(), c.layers) << c.file;
    // The list is stored bottom first, so name i is compared with index size - 1 - i. With 17
    // layers, name 0 belongs to index 16 and name 6 to index 10; layers further down are not
    // checked by name.
    for (int i = 0; i < c.top_names.size(); ++i)
      EXPECT_EQ(p.layers[p.layers.size() - 1 - i]->name(), c.top_names[i]) << c.file << " layer " << i;
    QImage composite = ImageOps::create(p.size().width(), p.size().height());
    // Blends the first frame's layers into the composite, so the points below test modes, opacity,
    // visibility and group isolation together and not one layer's pixels.
    DrawingAlgos::blend_layers(composite, p.frames.first().get(), QPoint(0, 0), &p);
    for (const Point& pt : c.points) {
      // Pixels are read as bytes in the order red, green, blue, alpha, four to a pixel, and not as
      // a QRgb, whose byte order in memory depends on the platform.
      const uchar* px = composite.constScanLine(pt.y) + pt.x * 4;
      const QRgb want = pt.colour;
      // One step of difference is allowed for rounding: half of 255 is 127.5, so 127 and 128 are
      // equally good results. Alpha gets no such margin and must be 255.
      EXPECT_LE(std::abs(px[0] - qRed(want)), 1) << c.file << " at " << pt.x << "," << pt.y;
      EXPECT_LE(std::abs(px[1] - qGreen(want)), 1) << c.file << " at " << pt.x << "," << pt.y;
      EXPECT_LE(std::abs(px[2] - qBlue(want)), 1) << c.file << " at " << pt.x << "," << pt.y;
      EXPECT_EQ(px[3], 255) << c.file << " at " << pt.x << "," << pt.y;
    }
  }
  // Krita's own conventions: the locked layer is locked, the hidden group hidden, the isolated
  // stack a normal group and the pass-through one passes through.
  const auto layers = OraParser::read_file(QDir(dir).filePath("krita-layers.ora"));
  ASSERT_TRUE(layers.project);
  const Project& p = *layers.project;
  // Gives a plain pointer that the project still owns, valid as long as the read result lives. The
  // name must exist in the file, as the index is used directly.
  const auto named = [&p](const char* name) { return p.layers[_layer_named(p, name)].get(); };
  EXPECT_TRUE(named("Outside (locked)")->locked());
  EXPECT_FALSE(named("Hidden group")->visible());
  EXPECT_EQ(named("Isolated 50")->blend_mode, BaseLayer::NORMAL);
  EXPECT_EQ(named("Pass group")->blend_mode, BaseLayer::PASS_THROUGH);
  // Compares the pointers themselves, so the parent must be this very group and not merely one
  // with the same name.
  EXPECT_EQ(named("Iso magenta")->parent, named("Isolated 50"));
  // 0.6 has no exact binary form, hence a tolerance instead of equality.
  EXPECT_NEAR(named("Red 60")->opacity, 0.6, 1e-9);
}

// Krita writes the operations the standard lacks as "krita:" and its own id: those we have a mode
// for take it; any other operation keeps the layer's default and is named on the console.
TEST(OraParser, KritaOperationNamesTakeOurModes) {
  // Normal mode occurs in two senses here: svg:src-over really means normal and is not reported,
  // whereas an operation without a mode falls back to normal and must be reported.
  struct Case {
    const char* op;
    int blend;
    bool named;  // on the console
  } cases[] = {
      {"krita:soft_light", BaseLayer::SOFT_LIGHT, false},
      {"krita:linear_dodge", BaseLayer::ADD, false},
      {"krita:subtract", BaseLayer::SUBTRACT, false},
      {"krita:exclusion", BaseLayer::EXCLUSION, false},
      {"krita:linear_burn", BaseLayer::LINEAR_BURN, false},
      {"krita:hue", BaseLayer::HUE, false},
      {"svg:color-burn", BaseLayer::COLOR_BURN, false},
      {"svg:plus", BaseLayer::ADD, false},
      {"svg:src-over", BaseLayer::NORMAL, false},
      {"krita:vivid_light", BaseLayer::NORMAL, true},
      {"svg:src-atop", BaseLayer::NORMAL, true},
      {"krita:", BaseLayer::NORMAL, true},
  };
  for (const Case& c : cases) {
    // Both places marked %1 receive the operation, so one file tests it on a layer and on a
    // pass-through group. The text goes into the XML unescaped, so names added to the table must
    // not contain XML's special characters.
    const QByteArray stack = QString(
                                 "<image w=\"2\" h=\"2\"><stack><layer name=\"L\" composite-op=\"%1\"/>"
                                 "<stack name=\"G\" isolation=\"auto\" composite-op=\"%1\"/></stack></image>")
                                 .arg(c.op)
                                 .toUtf8();
    const auto read = OraParser::read(_ora(stack), "ops.ora");
    ASSERT_TRUE(read.project) << c.op;
    const Project& p = *read.project;
    EXPECT_EQ(p.layers[_layer_named(p, "L")]->blend_mode, c.blend) << c.op;
    // A group keeps pass-through where the operation gives nothing of ours.
    EXPECT_EQ(p.layers[_layer_named(p, "G")]->blend_mode,
              c.blend == BaseLayer::NORMAL ? int(BaseLayer::PASS_THROUGH) : c.blend)
        << c.op;
    // The quotes are part of the search, so the bare krita: matches a message only when it is
    // named whole and not as the start of a longer name.
    EXPECT_EQ(read.messages.join('\n').contains(QString("\"%1\"").arg(c.op)), c.named)
        << c.op << ": " << read.messages.join('\n').toStdString();
  }
}

namespace {

// Everything an open gives, as one string: layer order, properties, parents, the current cel and
// every cel's pixels (with their size and format).
QByteArray _document_digest(const Project& p) {
  // SHA-1 serves as a compact fingerprint here. Adding, dropping or reordering a field below
  // changes the digests expected at the end, even if the parser behaves the same.
  QCryptographicHash hash(QCryptographicHash::Sha1);
  // The newline ends each string, so text cannot move from one field to the next and leave the
  // hash unchanged.
  const auto add = [&hash](const QString& s) { hash.addData(s.toUtf8() + '\n'); };
  add(QString("%1x%2 current %3").arg(p.size().width()).arg(p.size().height()).arg(p.current_layer));
  for (int i = 0; i < p.layers.size(); ++i) {
    const BaseLayer& l = *p.layers[i];
    // Seventeen significant digits identify a double exactly, so even the smallest change in
    // opacity shows up.
    add(QString("%1|%2|%3|%4|%5|%6|%7")
            .arg(l.name())
            .arg(l.blend_mode)
            .arg(l.opacity, 0, 'g', 17)
            .arg(l.visible())
            .arg(l.locked())
            .arg(l.parent ? l.parent->name() : QString("-"))
            .arg(l.index));
    const QImage image = parser_test::cel(p, 0, i);
    // Resolution, colour space and text keys are included because a decoded PNG can carry them
    // along, and the digest would then differ although the pixels match.
    add(QString("%1x%2 %3 %4 %5 %6 %7")
            .arg(image.width())
            .arg(image.height())
            .arg(int(image.format()))
            .arg(image.dotsPerMeterX())
            .arg(image.dotsPerMeterY())
            .arg(image.colorSpace().isValid() ? image.colorSpace().description() : QString("none"))
            .arg(image.textKeys().join(',')));
    // Rows are added by width and not by stride, which keeps padding bytes out of the digest. This
    // counts on four bytes per pixel.
    for (int y = 0; y < image.height(); ++y)
      hash.addData(QByteArrayView(reinterpret_cast<const char*>(image.constScanLine(y)), image.width() * 4));
  }
  return hash.result().toHex();
}

// Layers of every PNG kind a writer may use, at and off the origin, larger and smaller than the
// canvas, with missing and damaged pictures among them: enough layers to be read side by side.
QByteArray _mixed_ora() {
  const QSize canvas(40, 28);
  QList<QPair<QString, QByteArray>> entries;
  QByteArray stack = "<image w='40' h='28'><stack name='root'>";
  // A fixed seed makes the pixels identical on each run. The expected digest depends on the order
  // and number of draws, so an extra call to next would change the pictures that follow.
  quint32 seed = 7;
  // Steps the generator and returns its new state; unsigned arithmetic wraps around, so overflow
  // is well defined.
  const auto next = [&seed] { return seed = seed * 1664525u + 1013904223u; };
  // Eight formats, seven offsets and five sizes are picked by i modulo their counts. These counts
  // share no factor, so none of the 30 layers repeats another's combination.
  const QImage::Format formats[] = {QImage::Format_RGBA8888, QImage::Format_RGB888, QImage::Format_Grayscale8,
                                    QImage::Format_Indexed8, QImage::Format_RGBA64, QImage::Format_ARGB32,
                                    QImage::Format_Mono,     QImage::Format_Grayscale16};
  // The last two offsets put the picture wholly outside the 40x28 canvas: the widest is 60, so at
  // x -100 it ends left of the edge, and y 40 is below the bottom row.
  const QPoint offsets[] = {{0, 0}, {0, 0}, {5, 3}, {-7, -2}, {30, 20}, {-100, 0}, {2, 40}};
  const QSize sizes[] = {canvas, {13, 9}, {60, 50}, {1, 1}, {40, 1}};
  for (int i = 0; i < 30; ++i) {
    const QString src = QString("data/l%1.png").arg(i);
    // Opacity runs through 0, 0.25, 0.5, 0.75 and 1, which binary holds exactly. Layers 10 and 21
    // point to a picture that is not in the archive, though their own entries are still written.
    QString layer = QString("<layer name='L%1' src='%2' x='%3' y='%4' opacity='%5'%6/>")
                        .arg(i)
                        .arg(i % 11 == 10 ? "data/missing.png" : src)
                        .arg(offsets[i % 7].x())
                        .arg(offsets[i % 7].y())
                        .arg((i % 5) / 4.0)
                        .arg(i % 6 == 1 ? " composite-op='svg:screen' visibility='hidden'" : "");
    // A group opens before layers 4, 13 and 22 and closes after layers 6, 15 and 24, so each holds
    // three layers. If the layer count changes, the last index modulo 9 must not be 4 or 5, or a
    // stack would stay open and the XML would be broken.
    if (i % 9 == 4) stack += "<stack name='G" + QByteArray::number(i) + "' opacity='0.5'>";
    stack += layer.toUtf8();
    if (i % 9 == 6) stack += "</stack>";
    QImage image(sizes[i % 5], QImage::Format_RGBA8888);
    for (int y = 0; y < image.height(); ++y)
      for (int x = 0; x < image.width(); ++x) {
        // One draw supplies the whole pixel, and qRgba keeps just the low byte of each argument.
        // For example, 0x12345604 gives red 0x12, green 0x34 and blue 0x56, and as its low two
        // bits are zero its alpha is 0. Those bits repeat every four draws, so every fourth pixel
        // is clear yet still has a colour.
        const quint32 r = next();
        image.setPixel(x, y, qRgba(r >> 24, r >> 16, r >> 8, (r & 3) == 0 ? 0 : int(r & 0xff)));
      }
    const QImage::Format format = formats[i % 8];
    // For the formats with a palette, threshold dithering settles each pixel by itself instead of
    // spreading the error to its neighbours.
    QImage coded = format == QImage::Format_Indexed8 || format == QImage::Format_Mono
                       ? image.convertToFormat(format, Qt::ThresholdDither)
                       : image.convertToFormat(format);
    // Metadata the writer may add, which the cel does not take.
    if (i % 4 == 0) coded.setText("Title", "layer");
    if (i % 3 == 0) coded.setColorSpace(QColorSpace(QColorSpace::SRgb));
    if (i % 5 == 0) coded.setDotsPerMeterX(5000);
    QByteArray bytes = _png_of(coded);
    // Half of the bytes keeps the PNG's beginning but loses its end, so the damage lies in the
    // picture data. Layer 17 names its own entry, so the damaged picture is really read.
    if (i == 17) bytes = bytes.left(bytes.size() / 2);  // damaged
    entries.append({src, bytes});
  }
  stack += "</stack></image>";
  return _ora(stack, entries);
}

}  // namespace

// Opening gives the same document as it always did, layer by layer and pixel by pixel.
TEST(OraParser, OpenedDocumentsAreTheSameAsBefore) {
  // The digest string is the 40 hex characters of the document, a space, and the first eight of
  // the hash of the messages.
  struct Case {
    QString what;
    QByteArray bytes;
    const char* digest;
  };
  QList<Case> cases = {{"mixed", _mixed_ora(), "9d4c456e2478a80e9a03143ccfbb422119ddbdb0 44da4261"}};
  const QString dir = kavlen_test::corpus_dir("ora");
  const char* corpus[][2] = {{"krita-layers.ora", "3eab7ef35e3df010edfb79a0a8de7548f00a2614 da39a3ee"},
                             {"krita-from-gimp-groups.ora", "d43916c012cddae0e95e14254e2079b40eec04a8 da39a3ee"},
                             {"krita-from-gimp-opacity-hidden.ora", "670c3260ef081a1542a290875ac16d3efd1d2caf da39a3ee"},
                             {"krita-from-gimp-blend-basic.ora", "fd88a05309620f058e23b6adbd587270311453e3 da39a3ee"}};
  // Without the corpus the generated document is still checked, so this test is not skipped as a
  // whole.
  if (!dir.isEmpty())
    for (const auto& [file, digest] : corpus) {
      QFile f(QDir(dir).filePath(file));
      ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << file;
      cases.append({file, f.readAll(), digest});
    }
  for (const Case& c : cases) {
    // Each case is opened under the same file name; the digest covers neither the project's name
    // nor its save path.
    const auto read = OraParser::read(c.bytes, "x.ora");
    ASSERT_TRUE(read.project) << c.what.toStdString();
    // The console lines too, in the order found.
    const QByteArray lines =
        QCryptographicHash::hash(read.messages.join('\n').toUtf8(), QCryptographicHash::Sha1).toHex().left(8);
    // Compared as text, so a failure prints both strings and shows whether the document part or
    // the message part has changed.
    EXPECT_EQ((_document_digest(*read.project) + " " + lines).toStdString(), std::string(c.digest)) << c.what.toStdString();
  }
}
