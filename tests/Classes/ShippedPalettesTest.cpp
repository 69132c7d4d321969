/*
 * Loads the shipped palettes through the Palettes registry as a new user would, and checks which
 * one is selected, what the palettes contain and where edits are written. Each test gets an empty
 * temporary home folder that is searched before the shipped data. Palettes and Global are shared
 * by the whole process, so the fixture resets them on both sides of a test. A final plain test
 * checks that the search path includes the data folder in the build tree.
 */
#include <gtest/gtest.h>

#include <QSet>
#include <QTemporaryDir>

#include "Classes/Palettes.h"
#include "ModelTestUtil.h"
#include "Services/Global.h"

namespace {

// The palettes the program ships, read as a first start reads them: a fresh per-user folder
// ahead of the program's own data folder from the build tree.
class ShippedPalettesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    model_test::reset_global();
    folders.emplace(home.path(), QStringList{QStringLiteral(KAVLEN_SHIPPED_DATA_DIR)});
    // An invalid value stands for no remembered palette, so the choice falls to the default as on
    // a first start.
    Global::instance().config_cache.set_value("data", "last_palette", QVariant());
    reg.reset();
    project = model_test::make_project(1, "p", QSize(2, 2));
    Global::instance().projects.append(project);
    Global::instance().set_current_project(project);
    // Global outlives the fixture. With `guard` as the context object the connection ends when the
    // fixture is destroyed, and the lambda cannot write to an `errors` that no longer exists.
    QObject::connect(&Global::instance(), &Global::error_popup_requested, &guard,
                     [this](const QString& text) { errors.append(text); });
  }
  void TearDown() override {
    reg.reset();
    folders.reset();
    model_test::reset_global();
  }
  QTemporaryDir home;
  // Optional, so that a test can end the redirection early and set up another one with different
  // folders.
  std::optional<model_test::DataFoldersGuard> folders;
  Palettes& reg = Palettes::instance();
  std::shared_ptr<Project> project;
  QObject guard;
  QStringList errors;
};

}  // namespace

TEST_F(ShippedPalettesTest, FirstStartSelectsDefaultAmongTheShippedSets) {
  reg.load_palettes();
  EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
  ASSERT_TRUE(reg.current_palette);
  EXPECT_EQ(reg.current_palette->name, Palettes::DEFAULT_PALETTE_NAME);
  struct Case {
    const char* name;
    int min_colors, max_colors;
    bool greys;
  };
  // Equal limits demand an exact count, as for the sets of 16 and 4; `greys` also demands equal
  // red, green and blue in each colour.
  for (const Case& c : {Case{"Default", 32, 64, false}, Case{"Sixteen Colors", 16, 16, false},
                        Case{"Four Greys", 4, 4, true}}) {
    SCOPED_TRACE(c.name);
    const auto palette = reg.get_global_palette(QString::fromLatin1(c.name));
    ASSERT_TRUE(palette);
    const int count = int(palette->colors.size());
    EXPECT_GE(count, c.min_colors);
    EXPECT_LE(count, c.max_colors);
    EXPECT_EQ(palette->colors_max, count) << "the grid has no empty slots";
    QSet<QRgb> distinct;
    for (int i = 0; i < count; ++i) {
      const std::optional<Color> color = palette->get_color(i);
      ASSERT_TRUE(color) << "slot " << i;
      EXPECT_EQ(color->a8(), 255);
      // The key leaves alpha out, which loses nothing because each colour has just been checked to
      // be opaque.
      distinct.insert(qRgb(color->r8(), color->g8(), color->b8()));
      if (c.greys) {
        EXPECT_EQ(color->r8(), color->g8());
        EXPECT_EQ(color->g8(), color->b8());
      }
    }
    EXPECT_EQ(distinct.size(), count) << "no colour twice";
  }
  // Shipped files stay where the program keeps them; nothing is copied into the user's folder.
  EXPECT_TRUE(QDir(home.filePath("Palettes")).entryList(QDir::Files).isEmpty());
}

TEST_F(ShippedPalettesTest, UsersOwnDefaultWinsOverTheShippedOne) {
  QDir().mkpath(home.filePath("Palettes"));
  QFile file(home.filePath("Palettes/Default.json"));
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  // The raw string needs its own delimiter J: the colour text ends in a parenthesis followed by a
  // quote, which would close a plain raw string early.
  file.write(R"J({"comment": "mine", "width": 2, "height": 1,
                  "colors": [{"color": "(1, 0, 0, 1)", "index": 0}]})J");
  file.close();
  reg.load_palettes();
  ASSERT_TRUE(reg.current_palette);
  EXPECT_EQ(reg.current_palette->comment, "mine");
  // The user's file replaces only the palette of the same name; the other shipped ones are still
  // loaded.
  EXPECT_TRUE(reg.get_global_palette("Four Greys"));
}

// Editing a shipped palette writes the user's own copy, which wins at the next start; the
// shipped file stays as it is.
TEST_F(ShippedPalettesTest, EditingAShippedPaletteWritesTheUsersCopy) {
  // A copy of the program's folder: a fault here must not reach the build tree's files.
  QTemporaryDir program;
  const QDir source(QDir(QStringLiteral(KAVLEN_SHIPPED_DATA_DIR)).filePath("Palettes"));
  QDir().mkpath(program.filePath("Palettes"));
  for (const QString& name : source.entryList(QDir::Files))
    ASSERT_TRUE(QFile::copy(source.filePath(name), program.filePath("Palettes/" + name)));
  folders.reset();
  // Must come before load_palettes(), since the palettes remember the path they were read from and
  // that path has to lie in the copied folder.
  folders.emplace(home.path(), QStringList{program.path()});
  reg.load_palettes();
  const QString shipped = program.filePath("Palettes/Four Greys.json");
  QFile file(shipped);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  const QByteArray before = file.readAll();
  file.close();
  reg.select_palette("Four Greys");
  ASSERT_TRUE(reg.current_palette);
  // Selecting a palette does not copy it yet; its path leaves the shipped file only with the edit
  // below.
  EXPECT_EQ(reg.current_palette->path, shipped);
  reg.current_palette_set_color(0, Color(1, 0, 0, 1));
  EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
  // Opens the file again to read it from the start and compare every byte with the content from
  // before the edit.
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  EXPECT_EQ(file.readAll(), before);
  EXPECT_EQ(reg.current_palette->path, home.filePath("Palettes/Four Greys.json"));

  // Drops the palettes held in memory, so the red in slot 0 can only come from the copy on disk.
  reg.reset();
  reg.load_palettes();
  const auto again = reg.get_global_palette("Four Greys");
  ASSERT_TRUE(again);
  EXPECT_EQ(again->get_color(0), Color(1, 0, 0, 1));
}

// Run from the build tree, the program finds the data the build put beside it.
TEST(ShippedDataFolder, IsOneOfTheFoldersTheProgramSearchesBesideItsBinary) {
  const QFileInfo shipped(QStringLiteral(KAVLEN_SHIPPED_DATA_DIR));
  // The folder that contains the data folder, which is also where the program's binary is
  // expected.
  const QString root = shipped.absolutePath();
  EXPECT_TRUE(QFileInfo(QDir(root).filePath("kavlen")).isExecutable()) << "the program is built there";
  const QByteArray xdg = "/usr/share";
  const QStringList dirs = Global::build_data_directories("/home", root, "Linux", &xdg);
  EXPECT_TRUE(dirs.contains(shipped.absoluteFilePath())) << dirs.join(' ').toStdString();
  EXPECT_TRUE(QFileInfo::exists(QDir(shipped.absoluteFilePath()).filePath("Palettes/Default.json")));
}
