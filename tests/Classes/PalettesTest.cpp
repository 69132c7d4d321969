/*
 * Drives the Palettes registry against real files in a temporary directory: naming, selection,
 * saving, start-up loading, importing, downloading and undoable edits. The fixture clears the
 * process-wide Global and Palettes singletons, points the data folders at the temporary directory
 * and makes one 2x2 project current. Tests then call the registry's public methods and compare
 * three results: the palettes in memory, the JSON files under home/Palettes and the error texts
 * that Global emits. Both singletons outlive a test, so settings, hooks and connections have to be
 * reset before the next one runs.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>

#include "Classes/Cels/PixelCel.h"
#include "Classes/ImageExtended.h"
#include "Classes/Palettes.h"
#include "Classes/SelectionMap.h"
#include "ModelTestUtil.h"
#include "Services/Global.h"

namespace {

// Takes channels from 0 to 255, so expected colours can be written with the same numbers as in the
// palette files; alpha is opaque unless given.
Color c8(int r, int g, int b, int a = 255) { return Color::from_rgba8(r, g, b, a); }

// A fresh registry over two data folders (per-user first, then a shared one), with one project.
class PalettesTest : public ::testing::Test {
 protected:
  // Global is reset first, then the data folders are redirected, and only then is the registry
  // emptied and the project made current. The error listener comes last, so nothing emitted during
  // the set-up itself ends up in errors.
  void SetUp() override {
    model_test::reset_global();
    Global& g = Global::instance();
    // Held in an optional because the guard needs paths from dir and has to be removed at a chosen
    // moment in TearDown.
    folders.emplace(dir.filePath("home"), QStringList{dir.filePath("shared")});
    QDir().mkpath(dir.filePath("shared/Palettes"));
    // Overwrites the remembered name, which would otherwise carry over from an earlier test and
    // steer the fallback when a palette is looked up.
    g.config_cache.set_value("data", "last_palette", QVariant());
    // Hooks set by a test may capture its local variables by reference, as assign_color_hook does
    // below. The registry lives on after those locals are gone, so connections and hooks are
    // dropped before the next test uses it.
    reg.disconnect();
    reg.reset();
    reg.palette_downloader = nullptr;
    reg.assigned_color_source = nullptr;
    reg.assign_color_hook = nullptr;
    project = model_test::make_project(1, "p", QSize(2, 2));
    g.projects.append(project);
    // get_valid_name, called without a second argument, counts the palettes of the current
    // project, so the project has to be current before any naming is tested.
    g.set_current_project(project);
    connect_errors();
  }
  // The registry is emptied while the temporary folders are still in force, so any file access
  // during its reset stays inside them. The guard goes next, and Global last.
  void TearDown() override {
    reg.reset();
    reg.disconnect();
    folders.reset();
    model_test::reset_global();
  }
  // Texts are kept in the order of emission, so a test can check how many errors came as well as
  // their wording.
  void connect_errors() {
    QObject::connect(&Global::instance(), &Global::error_popup_requested,
                     [this](const QString& text) { errors.append(text); });
  }
  QString home_palettes() const { return dir.filePath("home/Palettes"); }
  // Missing parent folders are made first, since QFile::open does not create them. ASSERT_TRUE
  // leaves this helper alone, not the calling test, and needs a void function. The file is closed
  // when f goes out of scope, so the bytes can be read back as soon as the call returns.
  static void write(const QString& path, const QByteArray& bytes) {
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
  }
  // A file that cannot be opened gives an empty array, the same as an empty file.
  static QByteArray read(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
  }
  // Registers the palette as a global one and returns the very object the registry holds, so tests
  // can compare it by pointer with current_palette. They also rely on its file being saved and its
  // path set on return.
  std::shared_ptr<Palette> add_global(const QString& name) {
    auto p = std::make_shared<Palette>(name);
    reg.undo_redo_add_palette(p, true);
    return p;
  }
  // Keeps the order of the registry, so comparing the result checks the order as well as the
  // names.
  QStringList global_names() const {
    QStringList out;
    for (const auto& e : reg.palettes) out.append(e->name);
    return out;
  }
  // Reads the first frame only. The result is null for a layer that holds no pixel cel, so
  // set_pixel needs a pixel layer.
  std::shared_ptr<PixelCel> cel(int layer = 0) const {
    return std::dynamic_pointer_cast<PixelCel>(project->frames[0]->cels[layer]);
  }
  // Writes the four bytes R, G, B, A straight into the cel's image; pixel (1, 0) starts at byte 4
  // of row 0. Nothing checks the range, so x and y must lie inside the 2x2 project.
  void set_pixel(int x, int y, const Color& c, int layer = 0) {
    QImage& img = cel(layer)->image()->image;
    uchar* p = img.scanLine(y) + x * 4;
    p[0] = c.r8(), p[1] = c.g8(), p[2] = c.b8(), p[3] = c.a8();
  }

  // Declared before folders and therefore destroyed after it: the directory is deleted when no
  // guard points at it any more.
  QTemporaryDir dir;
  std::optional<model_test::DataFoldersGuard> folders;
  // A reference to the singleton, not an instance of the fixture's own.
  Palettes& reg = Palettes::instance();
  std::shared_ptr<Project> project;
  QStringList errors;
};

}  // namespace

// A suffix is a separate word "copy" after some text, with or without a number. "Photocopy" and
// "copycat" have no such word and " copy" has no text before it, so all three stay whole. With
// count set, the number survives: "Foo copy 2" becomes "Foo 2" instead of "Foo".
TEST_F(PalettesTest, NamesAndSuffixes) {
  struct Case {
    QString name;
    bool count;
    QString want;
  };
  for (const Case& c : QList<Case>{{"Foo copy 2", true, "Foo 2"},
                                   {"Foo copy 2", false, "Foo"},
                                   {"Foo copy", false, "Foo"},
                                   {"copycat", false, "copycat"},
                                   {"Photocopy", false, "Photocopy"},
                                   {"copy", false, "copy"},
                                   {" copy", false, " copy"}}) {
    EXPECT_EQ(Palettes::get_name_without_suffix(c.name, c.count), c.want) << c.name.toStdString();
  }
  EXPECT_EQ(reg.get_valid_name("Foo"), "Foo");
  add_global("Foo");
  // The suffix of the request is stripped before the search. "Foo copy 3" is treated as "Foo",
  // which is taken, so the first candidate is "Foo copy". Once that is taken too, numbering starts
  // at 1.
  EXPECT_EQ(reg.get_valid_name("Foo copy 3"), "Foo copy");
  add_global("Foo copy");
  EXPECT_EQ(reg.get_valid_name("Foo"), "Foo copy 1");
  // Project palettes of the current project count, those of another project do not.
  project->palettes.insert("Bar", std::make_shared<Palette>("Bar"));
  EXPECT_EQ(reg.get_valid_name("Bar"), "Bar copy");
  // With a null project no project palettes are counted, so the name is free again.
  EXPECT_EQ(reg.get_valid_name("Bar", nullptr), "Bar");
}

// Covers three ways a name is resolved: a global palette wins over a project palette of the same
// name, an unknown name falls back to the stored last palette, and a project palette is taken when
// no global one has the name.
TEST_F(PalettesTest, SelectionFallbackAndPriority) {
  add_global("Warm");
  auto sky = add_global("Sky");
  auto project_sky = std::make_shared<Palette>("Sky");
  project_sky->set_is_project_palette(true);
  project->palettes.insert("Sky", project_sky);
  QSignalSpy spy(&reg, &Palettes::palette_selected);

  reg.select_palette("Sky");
  EXPECT_EQ(reg.current_palette, sky);
  // The global "Sky" was chosen, so the project does not record a current palette; selecting
  // "Mine" further down does set this field.
  EXPECT_TRUE(project->project_current_palette_name.isEmpty());

  // Neither "Nothing" nor "Warm copy" exists. The expected palette is the stored name without its
  // suffix, and both the signal and the setting then carry "Warm", the name really selected, not
  // the one asked for.
  Global::instance().config_cache.set_value("data", "last_palette", "Warm copy");
  // An index refers to slots of the palette it was chosen in, so a change of palette has to put it
  // back to -1.
  reg.left_selected_color = 3;
  reg.select_palette("Nothing");
  EXPECT_EQ(reg.current_palette->name, "Warm");
  EXPECT_EQ(spy.last().at(0).toString(), "Warm");
  EXPECT_EQ(Global::instance().config_cache.get_value("data", "last_palette").toString(), "Warm");
  EXPECT_EQ(reg.left_selected_color, -1);

  auto only_project = std::make_shared<Palette>("Mine");
  only_project->set_is_project_palette(true);
  project->palettes.insert("Mine", only_project);
  reg.select_palette("Mine");
  EXPECT_EQ(reg.current_palette, only_project);
  EXPECT_EQ(project->project_current_palette_name, "Mine");
}

// When the last global palette is deleted, the project's own palette is not selected in its place:
// current_palette becomes null, palette_selected is still emitted, and "Mine" stays in the
// project.
TEST_F(PalettesTest, DeletingLastGlobalAnnouncesNone) {
  auto only = add_global("Only");
  ASSERT_TRUE(QFile::exists(only->path));
  auto mine = std::make_shared<Palette>("Mine");
  mine->set_is_project_palette(true);
  project->palettes.insert("Mine", mine);
  reg.select_palette("Only");
  QSignalSpy spy(&reg, &Palettes::palette_selected);
  reg.palette_delete_and_reselect();
  // The local shared pointer keeps the deleted palette alive, so its path can still be read here.
  EXPECT_FALSE(QFile::exists(only->path));
  EXPECT_FALSE(reg.current_palette);
  EXPECT_EQ(spy.last().at(0).toString(), "");
  EXPECT_TRUE(project->palettes.contains("Mine"));
}

// Saving after a rename moves the file: B.json appears, A.json disappears and path follows the new
// name.
TEST_F(PalettesTest, RenameOnSaveAndUnsafeNames) {
  auto a = add_global("A");
  // Copied before the rename, because save_palette changes a->path.
  const QString a_path = a->path;
  EXPECT_EQ(a_path, QDir(home_palettes()).filePath("A.json"));
  a->set_name("B");
  reg.save_palette(a);
  EXPECT_FALSE(QFile::exists(a_path));
  EXPECT_FALSE(reg.get_global_palette("A"));
  EXPECT_EQ(a->path, QDir(home_palettes()).filePath("B.json"));
  EXPECT_TRUE(QFile::exists(a->path));

  // A name from outside never leaves the palettes folder, and never takes another's file.
  auto evil = add_global("../../x/.hidden");
  EXPECT_EQ(QFileInfo(evil->path).absolutePath(), QDir(home_palettes()).absolutePath());
  // Hidden files are skipped at start-up, as the loading test below shows, so a leading dot in the
  // file name would make the palette vanish at the next start.
  EXPECT_FALSE(QFileInfo(evil->path).fileName().startsWith('.'));
  // If "B/" were reduced to the file name of "B", saving it would overwrite the first palette, so
  // it has to get a path of its own.
  auto slash = add_global("B/");
  EXPECT_NE(slash->path, a->path);
  EXPECT_TRUE(QFile::exists(slash->path));
  EXPECT_TRUE(QFile::exists(a->path));
}

// A failed save gives one error, and the palette stays registered in memory.
TEST_F(PalettesTest, SaveFailureIsReported) {
  QDir().mkpath(home_palettes());
  // A regular file in the folder's place makes the write fail without relying on permissions,
  // which a privileged user would bypass.
  reg.palettes_write_path = dir.filePath("home/Palettes/B.json");  // a file where the folder should be
  write(reg.palettes_write_path, "x");
  auto p = std::make_shared<Palette>("P");
  reg.undo_redo_add_palette(p, true);
  // An ASSERT, because first() on an empty list is not allowed.
  ASSERT_EQ(errors.size(), 1);
  EXPECT_TRUE(errors.first().startsWith("Failed to save palette. Error code "));
  EXPECT_TRUE(reg.get_global_palette("P"));
}

// A name found in both folders is taken from the user's folder, while other extensions and hidden
// files are ignored. Loading at start-up is not an import, so new_palette_imported stays silent.
TEST_F(PalettesTest, StartupLoadsJsonOnlyAndUserFolderWins) {
  write(dir.filePath("home/Palettes/Retro.json"), R"J({"comment": "user", "width": 2, "height": 1})J");
  write(dir.filePath("shared/Palettes/Retro.json"), R"J({"comment": "shared"})J");
  write(dir.filePath("shared/Palettes/Other.json"), R"J({"comment": "other"})J");
  write(dir.filePath("home/Palettes/Retro2.gpl"), "GIMP Palette\n");
  write(dir.filePath("home/Palettes/.hidden.json"), "{}");
  // "Other" comes first in the list, so it is this stored name that makes "Retro" current.
  Global::instance().config_cache.set_value("data", "last_palette", "Retro");
  QSignalSpy imported(&reg, &Palettes::new_palette_imported);
  reg.load_palettes();
  EXPECT_EQ(global_names(), QStringList({"Other", "Retro"}));
  EXPECT_EQ(reg.get_global_palette("Retro")->comment, "user");
  EXPECT_EQ(reg.current_palette->name, "Retro");
  EXPECT_EQ(imported.count(), 0);
  EXPECT_TRUE(errors.isEmpty());
}

// A file that does not parse costs one error and is skipped, and the others still load. An empty
// JSON object is a valid palette. With no remembered name to match, the first palette in the list
// is selected.
TEST_F(PalettesTest, StartupWithoutMatchSelectsFirstAndReportsBadJson) {
  write(dir.filePath("shared/Palettes/Zed.json"), "{}");
  write(dir.filePath("home/Palettes/Broken.json"), "{ not json");
  reg.load_palettes();
  EXPECT_EQ(reg.current_palette->name, "Zed");
  ASSERT_EQ(errors.size(), 1);
  EXPECT_TRUE(errors.first().contains("This is not a valid palette file."));
  EXPECT_FALSE(reg.get_global_palette("Broken"));
}

// Each row is written to a file, imported and checked. Rows with ok false expect one error naming
// the path; the others expect a selected global palette with the given name, grid and first
// colours.
TEST_F(PalettesTest, ImportTable) {
  struct Case {
    const char* file;
    QByteArray content;
    bool ok;
    QString name;
    // The expected grid. Twenty colours at 16 columns need 2 rows. With the column count missing
    // or 0 the width is 8, and twenty colours need 3 rows. A count of 100000 is cut to the number
    // of colours, giving 20 x 1. Five colours do not fill eight columns, so the width shrinks to
    // 5.
    int w, h;
    // Only the leading colours are compared; a row with an empty list skips that check.
    QList<Color> colors;
  };
  QByteArray twenty;
  for (int i = 0; i < 20; ++i) twenty += QByteArray::number(i) + " 0 0 Name\n";
  // Fields are separated by runs of blanks and a tab here, and the GPL reader has to treat each
  // run as one separator.
  QByteArray five;
  for (int i = 0; i < 5; ++i) five += QByteArray::number(i) + "  0   0\tn\n";
  // The header announces 16 colours but ten follow, and the file is still accepted.
  QByteArray pal = "JASC-PAL\r\n0100\r\n16\r\n";
  for (int i = 0; i < 10; ++i) pal += QByteArray::number(i) + " 0 255\r\n";
  // The two text formats split fields differently. In oddblank.pal the double blank makes an empty
  // field that reads as 0, so "1  2 3" becomes (1, 0, 2), and "4 5" has too few fields and is
  // dropped. In big.pal the announced count does not fit an integer, yet the one colour is read.
  // In short.gpl the bare "1 2 3" yields no colour.
  const QList<Case> cases = {
      {"cols16.gpl", "GIMP Palette\nColumns: 16\n" + twenty, true, "cols16", 16, 2, {}},
      {"cols0.gpl", "GIMP Palette\nColumns: 0\n" + twenty, true, "cols0", 8, 3, {}},
      {"nocols.gpl", "GIMP Palette\r\n" + twenty, true, "nocols", 8, 3, {}},
      {"huge.gpl", "GIMP Palette\nColumns: 100000\n" + twenty, true, "huge", 20, 1, {}},
      {"five.gpl", "GIMP Palette\n" + five, true, "five", 5, 1, {c8(0, 0, 0), c8(1, 0, 0)}},
      {"short.gpl", "GIMP Palette\n1 2 3\n255 255 255 White\n", true, "short", 1, 1, {c8(255, 255, 255)}},
      {"named.gpl",
       "GIMP Palette\r\nName: Sunset \r\n#A comment\n10 20 30 x\n",
       true,
       "Sunset",
       1,
       1,
       {c8(10, 20, 30)}},
      {"hashname.gpl", "GIMP Palette\n#Palette Name: Dusk\n", true, "Dusk", 8, 1, {}},
      {"bad.gpl", "Not a palette\n1 2 3 aaaaaa\n", false, "", 0, 0, {}},
      {"ten.pal", pal, true, "ten", 8, 2, {c8(0, 0, 255), c8(1, 0, 255)}},
      {"oddblank.pal", "JASC-PAL\n0100\n2\n1  2 3\n4 5\n", true, "oddblank", 1, 1, {c8(1, 0, 2)}},
      {"big.pal", "JASC-PAL\n0100\n99999999999999999999\n1 2 3\n", true, "big", 1, 1, {c8(1, 2, 3)}},
      {"nomark.pal", "JASC\n0100\n1\n1 2 3\n", false, "", 0, 0, {}},
      {"two.pal", "JASC-PAL\n0100", false, "", 0, 0, {}},
      {"palette.txt", "GIMP Palette\n", false, "", 0, 0, {}},
      {"notjson.json", "[1, 2]", false, "", 0, 0, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    // The list is shared by all rows, so an error left from one would be counted in the next.
    errors.clear();
    const QString path = dir.filePath(QString("in/") + c.file);
    write(path, c.content);
    reg.import_palette_from_path(path, false);
    if (!c.ok) {
      ASSERT_EQ(errors.size(), 1);
      EXPECT_EQ(errors.first(),
                QString("Can't load file '%1'.\nThis is not a valid palette file.").arg(path));
      continue;
    }
    EXPECT_TRUE(errors.isEmpty());
    auto p = reg.get_global_palette(c.name);
    ASSERT_TRUE(p);
    EXPECT_EQ(reg.current_palette, p);
    EXPECT_EQ(p->width, c.w);
    EXPECT_EQ(p->height, c.h);
    for (int i = 0; i < c.colors.size(); ++i) {
      // An empty slot gives no colour, so this is checked before the value is dereferenced. The
      // comparison uses packed 8-bit values, which keeps float rounding out of it.
      ASSERT_TRUE(p->get_color(i)) << i;
      EXPECT_EQ(p->get_color(i)->to_rgba32(), c.colors[i].to_rgba32()) << i;
    }
  }
  EXPECT_EQ(reg.get_global_palette("cols16")->comment, QString());
  // The text after "#" becomes the comment, with a line break at its end. The name was stored as
  // "Sunset" without the blank and carriage return that follow it in the file.
  EXPECT_EQ(reg.get_global_palette("Sunset")->comment, "A comment\n");
}

// Two clashes end differently. A file whose own base name is already a global palette is skipped
// without an error, while a file with a new base name but a taken inner name is imported as
// "Existing copy".
TEST_F(PalettesTest, ImportNamingAndCopies) {
  write(dir.filePath("in/Existing.gpl"), "GIMP Palette\n1 1 1 aaaaaaa\n");
  auto existing = add_global("Existing");
  const QByteArray existing_file = read(existing->path);
  reg.import_palette_from_path(dir.filePath("in/Existing.gpl"), true);
  EXPECT_EQ(global_names(), QStringList({"Existing"}));
  EXPECT_TRUE(errors.isEmpty());

  write(dir.filePath("in/Other.gpl"), "GIMP Palette\nName: Existing\n1 1 1 aaaaaaa\n");
  reg.import_palette_from_path(dir.filePath("in/Other.gpl"), true);
  EXPECT_EQ(global_names(), QStringList({"Existing", "Existing copy"}));
  EXPECT_EQ(read(existing->path), existing_file);
  EXPECT_TRUE(QFile::exists(QDir(home_palettes()).filePath("Existing copy.json")));

  // A JSON palette keeps its filled; its copy has the same text and the source stays as it was.
  const QByteArray source =
      R"J({"colors": [{"color": "(1, 0, 0, 1)", "index": 5}], "comment": "c", "height": 2, "width": 3})J";
  write(dir.filePath("in/Slots.json"), source);
  reg.import_palette_from_path(dir.filePath("in/Slots.json"), true);
  auto filled = reg.get_global_palette("Slots");
  ASSERT_TRUE(filled);
  // Slot 5 is the last of a 3 x 2 grid, and colors_max is the product of the two sides, 6.
  EXPECT_EQ(filled->get_color(5), Color(1, 0, 0));
  EXPECT_EQ(filled->colors_max, 6);
  EXPECT_EQ(read(dir.filePath("in/Slots.json")), source);
  EXPECT_EQ(QString::fromUtf8(read(QDir(home_palettes()).filePath("Slots.json"))), filled->serialize());

  // Three pixels with two distinct colours: the second red adds no slot, so the grid is 2 x 1 and
  // blue sits at index 1.
  QImage image(3, 1, QImage::Format_RGBA8888);
  image.setPixelColor(0, 0, Qt::red);
  image.setPixelColor(1, 0, Qt::red);
  image.setPixelColor(2, 0, Qt::blue);
  // PNG is lossless, so the colours come back exactly. QImage::save does not create folders; "in"
  // exists because of the writes above.
  image.save(dir.filePath("in/pic.png"));
  reg.import_palette_from_path(dir.filePath("in/pic.png"));
  auto pic = reg.get_global_palette("pic");
  ASSERT_TRUE(pic);
  EXPECT_EQ(pic->width, 2);
  EXPECT_EQ(pic->height, 1);
  EXPECT_EQ(pic->get_color(1), Color(0, 0, 1));
}

// The downloader hook replaces the network: it records the URL and keeps the completion callback,
// which the test then calls by hand with one prepared answer after another.
TEST_F(PalettesTest, LospecRequestAndAnswers) {
  QList<QUrl> requested;
  std::function<void(const Palettes::Download&)> pending;
  reg.palette_downloader = [&](const QUrl& url, std::function<void(const Palettes::Download&)> done) {
    requested.append(url);
    // Kept and not called here, so the answers arrive after import_lospec_palette has returned, as
    // they would from a real request. The same callback serves all cases below and must stand
    // being called more than once.
    pending = std::move(done);
    return true;
  };
  // The configured base address ends in a slash, and the expected URL shows that it is not doubled
  // when the path is appended.
  Global::instance().config_cache.set_value("palettes", "lospec_api_url", "http://127.0.0.1:9/");
  reg.import_lospec_palette("lospec-palette://my-palette");
  ASSERT_EQ(requested.size(), 1);
  EXPECT_EQ(requested.first().toString(), "http://127.0.0.1:9/palette-list/my-palette.json");

  // Names that would steer the request are refused before any request.
  for (const char* link :
       {"lospec-palette://../admin", "lospec-palette://a/b", "lospec-palette://", "lospec-palette://x?y"})
    reg.import_lospec_palette(link);
  EXPECT_EQ(requested.size(), 1);

  struct Case {
    bool success;
    int code;
    QByteArray body;
    bool ok;
  };
  // Seven answers that must add nothing come first: failed or unusable responses, a missing colour
  // list, colours that cannot be read, a name that is not text and a body that is not JSON. The
  // one good answer follows.
  const QList<Case> cases = {
      {false, 404, "", false},
      {true, 204, "", false},
      {true, 200, R"J({"name": "N", "author": "A"})J", false},
      {true, 200, R"J({"name": "N", "author": "A", "colors": ["zzzzzz"]})J", false},
      {true, 200, R"J({"name": "N", "author": "A", "colors": ["0xffff"]})J", false},
      {true, 200, R"J({"name": 3, "author": "A", "colors": []})J", false},
      {true, 200, "not json", false},
      {true, 200, R"J({"name": "Night/../../x", "author": "Ann", "colors": ["ff0000", "00ff00", "0000ff"]})J",
       true},
  };
  for (const Case& c : cases) {
    Palettes::Download d;
    d.success = c.success;
    d.response_code = c.code;
    d.body = c.body;
    pending(d);
  }
  // A single palette after eight answers also shows that no refused answer left a half-built one
  // behind.
  ASSERT_EQ(reg.palettes.size(), 1);
  auto night = reg.palettes.first();
  EXPECT_EQ(night->comment, "Ann");
  EXPECT_EQ(night->width, 3);
  EXPECT_EQ(night->get_color(2), Color(0, 0, 1));
  EXPECT_EQ(reg.current_palette, night);
  // The downloaded name contains separators and dots, yet the file has to lie directly in the
  // palettes folder.
  EXPECT_EQ(QFileInfo(night->path).absolutePath(), QDir(home_palettes()).absolutePath());
  EXPECT_TRUE(QFile::exists(night->path));

  reg.palette_downloader = nullptr;
  reg.import_lospec_palette("lospec-palette://other");  // no client: logged, nothing else
  EXPECT_EQ(reg.palettes.size(), 1);
}

// Follows one colour through add, swap, select and insert on a global palette, then does one add
// on a project palette.
TEST_F(PalettesTest, ColourOperationsSaveGlobalsAndMarkProjects) {
  auto g = add_global("G");
  reg.select_palette("G");
  reg.assigned_color_source = [](int button) {
    return button == Qt::LeftButton ? Color(1, 0, 0) : Color(0, 1, 0);
  };
  QList<std::pair<int, int>> assigned;
  reg.assign_color_hook = [&](const Color&, int button, bool, int index) {
    assigned.append({button, index});
  };
  reg.current_palette_add_color(Qt::LeftButton, 2);
  // The middle button carries no palette colour, so this call must add nothing, although the hook
  // above would return green for it. The size check below depends on that.
  reg.current_palette_add_color(Qt::MiddleButton);
  EXPECT_EQ(g->colors.size(), 1u);
  // No explicit save was made: adding the colour has already written the file.
  EXPECT_TRUE(read(g->path).contains("(1, 0, 0, 1)"));
  // Red moves from slot 2 to the empty slot 4, and the left selection ends up on the target.
  reg.current_palette_swap_colors(2, 4);
  EXPECT_EQ(reg.left_selected_color, 4);
  reg.current_palette_select_color(Qt::RightButton, 4);
  // Slot 0 is empty, so the right selection stays at 4 and the hook is not called a second time.
  reg.current_palette_select_color(Qt::RightButton, 0);
  EXPECT_EQ(reg.right_selected_color, 4);
  EXPECT_EQ(assigned, (QList<std::pair<int, int>>{{int(Qt::RightButton), 4}}));
  // The colour is moved, not duplicated: slot 0 receives red and slot 4 is left empty.
  reg.current_palette_insert_color(4, 0);
  EXPECT_EQ(g->get_color(0), Color(1, 0, 0));
  EXPECT_FALSE(g->get_color(4));

  // A project palette is never written, but its project must be saved.
  auto mine = std::make_shared<Palette>("Mine");
  reg.add_palette_as_project_palette(mine);
  // Adding the palette may have marked the project already, so the flag is cleared to show that
  // the colour operation sets it itself.
  project->set_has_changed(false);
  reg.current_palette_add_color(Qt::RightButton);
  EXPECT_TRUE(project->has_changed());
  EXPECT_TRUE(mine->path.isEmpty());
}

TEST_F(PalettesTest, CreateFromSprite) {
  set_pixel(0, 0, Color(1, 0, 0));
  set_pixel(1, 0, Color(0, 0, 1));
  set_pixel(0, 1, Color(0, 1, 0));
  reg.create_new_palette(Palettes::FROM_CURRENT_SPRITE, "Sprite", "", 8, 8, false, Palettes::CURRENT_FRAME,
                         true);
  auto p = reg.get_global_palette("Sprite");
  ASSERT_TRUE(p);
  // The image is scanned column by column: x = 0 gives red and then green, x = 1 gives blue. Row
  // order would have put blue second.
  EXPECT_EQ(p->get_color(0), Color(1, 0, 0));
  EXPECT_EQ(p->get_color(1), Color(0, 1, 0));
  EXPECT_EQ(p->get_color(2), Color(0, 0, 1));
  EXPECT_EQ(reg.current_palette, p);
  EXPECT_TRUE(QFile::exists(p->path));

  // Three colours do not fit a 1 x 1 grid, so the width is kept and the height grows to 3.
  reg.create_new_palette(Palettes::FROM_CURRENT_SPRITE, "Tiny", "", 1, 1, false, Palettes::CURRENT_FRAME,
                         true);
  auto tiny = reg.get_global_palette("Tiny");
  ASSERT_TRUE(tiny);
  EXPECT_EQ(tiny->width, 1);
  EXPECT_EQ(tiny->height, 3);

  // The same red as pixel (0, 0) at half opacity. Without alpha the two merge and three colours
  // remain; with alpha this one counts as a fourth.
  set_pixel(1, 1, c8(255, 0, 0, 128));
  struct Case {
    bool alpha;
    size_t want;
  };
  for (const Case& c : {Case{false, 3u}, Case{true, 4u}}) {
    const QString name = c.alpha ? "WithAlpha" : "NoAlpha";
    reg.create_new_palette(Palettes::FROM_CURRENT_SPRITE, name, "", 8, 8, c.alpha, Palettes::CURRENT_CEL,
                           true);
    EXPECT_EQ(reg.get_global_palette(name)->colors.size(), c.want) << name.toStdString();
  }

  // The project has no selection yet. A palette is still created, empty but with all 4 x 2 = 8
  // slots.
  reg.create_new_palette(Palettes::FROM_CURRENT_SELECTION, "Sel", "", 4, 2, false, Palettes::ALL_FRAMES,
                         true);
  auto sel = reg.get_global_palette("Sel");
  ASSERT_TRUE(sel);
  EXPECT_TRUE(sel->is_empty());
  EXPECT_EQ(sel->colors_max, 8);

  // Only the selected positions count.
  project->selection_map = std::make_shared<SelectionMap>(QSize(2, 2));
  project->selection_map->select_pixel(QPoint(1, 0));
  reg.create_new_palette(Palettes::FROM_CURRENT_SELECTION, "Picked", "", 4, 2, false, Palettes::ALL_FRAMES,
                         true);
  auto picked = reg.get_global_palette("Picked");
  ASSERT_TRUE(picked);
  EXPECT_EQ(picked->colors.size(), 1u);
  EXPECT_EQ(picked->get_color(0), Color(0, 0, 1));

  const int before = int(reg.palettes.size());
  // A width of 0 or a height of -1 is refused, and no palette is added.
  for (auto [name, w, h] : {std::tuple{"", 8, 8}, std::tuple{"X", 0, 8}, std::tuple{"X", 8, -1}})
    reg.create_new_palette(Palettes::EMPTY, name, "", w, h, false, 0, true);
  EXPECT_EQ(int(reg.palettes.size()), before);
  // All palettes above were created as global ones, which stay out of the project's undo history.
  EXPECT_EQ(project->undo_redo->get_history_count(), 0);
}

// With the last argument false the new palette belongs to the project: creating it is an undo
// step, and no file is written.
TEST_F(PalettesTest, ProjectPaletteCreationUndoRedo) {
  auto g = add_global("G");
  reg.select_palette("G");
  project->set_has_changed(false);
  reg.create_new_palette(Palettes::EMPTY, "P", "c", 4, 4, false, 0, false);
  ASSERT_TRUE(project->palettes.contains("P"));
  auto p = project->palettes.value("P");
  EXPECT_TRUE(p->is_project_palette);
  EXPECT_EQ(reg.current_palette, p);
  EXPECT_TRUE(project->has_changed());
  EXPECT_EQ(project->undo_redo->get_action_name(0), "Create new palette");
  EXPECT_FALSE(QFile::exists(QDir(home_palettes()).filePath("P.json")));

  // Undo also restores the earlier selection, "G". Redo puts back the same object and not a copy,
  // as the pointer comparison shows.
  project->commit_undo();
  EXPECT_FALSE(project->palettes.contains("P"));
  EXPECT_EQ(reg.current_palette, g);
  project->commit_redo();
  EXPECT_EQ(project->palettes.value("P"), p);
  EXPECT_EQ(reg.current_palette, p);
}

TEST_F(PalettesTest, EditProjectPaletteUndoReflowsByWidth) {
  auto p = std::make_shared<Palette>("P", 8, 8, "old");
  // The red channel equals the slot number, so a colour tells which slot it came from.
  for (int i = 0; i < 64; ++i) p->add_color(c8(i, 0, 0));
  reg.add_palette_as_project_palette(p);
  reg.current_palette_edit("Q", "new", 4, 4, false);
  EXPECT_EQ(project->palettes.value("Q"), p);
  EXPECT_FALSE(project->palettes.contains("P"));
  // Shrinking 8 x 8 to 4 x 4 keeps the first 16 slots by index, not the top left block. The other
  // 48 colours are gone, and undo does not bring them back.
  EXPECT_EQ(p->colors.size(), 16u);
  EXPECT_EQ(p->get_color(15), c8(15, 0, 0));
  EXPECT_EQ(project->undo_redo->get_action_name(0), "Edit Properties");

  project->commit_undo();
  EXPECT_EQ(project->palettes.value("P"), p);
  EXPECT_EQ(p->comment, "old");
  EXPECT_EQ(p->width, 8);
  EXPECT_EQ(p->height, 8);
  EXPECT_EQ(p->colors.size(), 16u);
  // Each row of four keeps its row, in the first four columns.
  EXPECT_EQ(p->get_color(8), c8(4, 0, 0));
  // At width 4, slot 15 is row 3, column 3; at width 8 the same cell is 3 * 8 + 3 = 27. Likewise
  // slot 4, row 1 and column 0, moves to 8.
  EXPECT_EQ(p->get_color(27), c8(15, 0, 0));
  EXPECT_EQ(reg.current_palette, p);
  project->commit_redo();
  EXPECT_EQ(project->palettes.value("Q"), p);
}

// An edit whose target differs from where the palette lives makes a copy there and leaves the
// source alone; an edit with the same target changes the palette in place.
TEST_F(PalettesTest, EditAcrossGlobalAndProject) {
  auto g = add_global("G");
  g->add_color(Color(1, 0, 0));
  // The colour was added on the palette itself, so it is saved here to make the file a useful
  // reference for the comparisons below.
  reg.save_palette(g);
  const QByteArray file = read(g->path);
  reg.select_palette("G");
  reg.current_palette_edit("GP", "", 8, 8, false);
  EXPECT_EQ(read(g->path), file);
  ASSERT_TRUE(project->palettes.contains("GP"));
  EXPECT_NE(project->palettes.value("GP"), g);
  project->commit_undo();
  EXPECT_FALSE(project->palettes.contains("GP"));
  EXPECT_EQ(reg.current_palette, g);

  auto mine = std::make_shared<Palette>("G");
  reg.add_palette_as_project_palette(mine);  // named "G copy": the global G exists
  reg.current_palette_edit("G", "", 8, 8, true);
  EXPECT_TRUE(project->palettes.contains("G copy"));
  // The project's "G copy" counts too, so the new global palette is "G copy 1".
  EXPECT_EQ(global_names(), QStringList({"G", "G copy 1"}));
  EXPECT_TRUE(QFile::exists(QDir(home_palettes()).filePath("G copy 1.json")));

  // A global palette edited in place under another palette's name does not push it out.
  reg.select_palette("G copy 1");
  reg.current_palette_edit("G", "", 8, 8, true);
  EXPECT_EQ(reg.get_global_palette("G"), g);
  EXPECT_EQ(read(g->path), file);
}
