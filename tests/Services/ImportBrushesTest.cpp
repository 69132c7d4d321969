/*
 * Builds small folder trees in temporary directories, runs the brush and pattern imports on them
 * and checks what reaches the recording targets. InstalledTargets has to exist before an import is
 * called, because it receives the results. For brushes the order of the folders decides which one
 * wins a name, while patterns are taken from every folder.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>

#include "RecordingImportTargets.h"
#include "Services/Import.h"

namespace {

// Writes a w x 1 PNG whose first red value tells the file apart.
void png(const QString& path, int width = 1, int red = 1) {
  // Creates the parent folders, so callers can name nested paths directly.
  QDir().mkpath(QFileInfo(path).absolutePath());
  QImage image(width, 1, QImage::Format_RGBA8888);
  image.fill(QColor(red, 0, 0, 255));
  ASSERT_TRUE(image.save(path, "PNG")) << path.toStdString();
}

// Callers may give the file a .png name, which makes it a picture by extension that fails to
// decode.
void text_file(const QString& path) {
  QDir().mkpath(QFileInfo(path).absolutePath());
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write("not an image");
}

}  // namespace

// Folders "home" (first) and "low" made per case; the brushes added, sorted, as kind:hint:images.
TEST(ImportBrushes, FirstFolderWinsPerNameGroupAndSubfolderFile) {
  // A group is taken whole or not at all: ~leaves3.png exists only in the second folder and is
  // left out, giving leaves:2 and not leaves:3. Plain files are compared one by one, so
  // shapes/moon from the second folder joins shapes/star from the first.
  struct Case {
    const char* what;
    QStringList home, low;  // files relative to each "Brushes" folder ("*" = not a PNG inside)
    QStringList brushes;
  } cases[] = {
      {"top-level name taken by the home folder", {"pencil.png"}, {"pencil.png"}, {"file:pencil:1"}},
      {"random group taken whole from the home folder",
       {"leaves/~leaves1.png", "leaves/~leaves2.png"},
       {"leaves/~leaves1.png", "leaves/~leaves2.png", "leaves/~leaves3.png"},
       {"file:leaves:2"}},
      {"a group with one loadable image is a file brush named after it",
       {"dots/~dots1.png", "dots/~dots2.png*"},
       {},
       {"file:dots:1"}},
      {"plain files of one sub-folder name are merged unless names repeat",
       {"shapes/star.png"},
       {"shapes/star.png", "shapes/moon.png"},
       {"file:shapes/moon:1", "file:shapes/star:1"}},
      {"extension in any case; nothing two folders deep",
       {"Brush.PNG", "deep/er/inside.png", "notes.txt*"},
       {},
       {"file:Brush:1"}},
      {"a sub-folder may hold a group and plain files",
       {"mix/~mix1.png", "mix/~mix2.png", "mix/solo.png"},
       {},
       {"file:mix/solo:1", "file:mix:2"}},
      {"empty and missing folders add nothing", {}, {}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    QTemporaryDir root;
    const QString home = root.filePath("home/Brushes"), low = root.filePath("low/Brushes");
    // Only the first folder is always created. The second comes into being with its first file, so
    // cases without such files also cover a folder that does not exist.
    QDir().mkpath(home);
    for (const auto& [folder, files] : {std::pair{home, c.home}, std::pair{low, c.low}}) {
      for (const QString& f : files) {
        if (f.endsWith('*')) {
          // The marker is cut off before writing: "dots/~dots2.png*" becomes a file named
          // ~dots2.png with text inside.
          text_file(folder + '/' + f.chopped(1));
        } else {
          png(folder + '/' + f);
        }
      }
    }
    import_test::InstalledTargets installed;
    Import::instance().import_brushes({home, low, root.filePath("missing/Brushes")});
    QStringList got = installed.targets.summary();
    // Makes the comparison independent of import order. The expected lists follow the character
    // codes, where '/' comes before ':', so "file:mix/solo:1" stands ahead of "file:mix:2".
    got.sort();
    EXPECT_EQ(got, c.brushes);
  }
}

TEST(ImportBrushes, GroupImagesComeFromTheHomeFolderInPathOrder) {
  QTemporaryDir root;
  const QString home = root.filePath("a/Brushes"), low = root.filePath("b/Brushes");
  // The width identifies each file: 2 and 3 come from the first folder, 9 from the second. A 9 in
  // the result would mean that the folders had been mixed.
  png(home + "/trees/~trees1.png", 2);
  png(home + "/trees/~trees2.png", 3);
  png(low + "/trees/~trees1.png", 9);
  import_test::InstalledTargets installed;
  Import::instance().import_brushes({home, low});
  ASSERT_EQ(installed.targets.calls.size(), 1);
  QList<int> widths;
  for (const QImage& i : installed.targets.calls[0].images) {
    EXPECT_EQ(i.format(), QImage::Format_RGBA8888);
    widths.append(i.width());
  }
  std::sort(widths.begin(), widths.end());
  EXPECT_EQ(widths, (QList<int>{2, 3}));
}

TEST(ImportBrushes, ListingSortsFilesIntoThreeItems) {
  QTemporaryDir root;
  png(root.filePath("top.png"));
  png(root.filePath("g/~g1.png"));
  png(root.filePath("g/plain.png"));
  QDir().mkpath(root.filePath("empty"));
  // Files starting with '~' and plain files of the same sub-folder end up in separate lists, each
  // under the folder's name. The empty folder adds no entry to either.
  const auto listing = Import::instance().get_brush_files_from_directory(root.path());
  ASSERT_TRUE(listing.has_value());
  EXPECT_EQ(listing->top_level, QStringList{"top.png"});
  ASSERT_EQ(listing->random.size(), 1);
  EXPECT_EQ(listing->random[0], (QPair<QString, QStringList>{"g", {"~g1.png"}}));
  ASSERT_EQ(listing->plain.size(), 1);
  EXPECT_EQ(listing->plain[0], (QPair<QString, QStringList>{"g", {"plain.png"}}));
  // A missing folder gives no value at all, which keeps it distinct from one that is there but
  // empty.
  EXPECT_FALSE(Import::instance().get_brush_files_from_directory(root.filePath("nowhere")).has_value());
}

TEST(ImportPatterns, EveryFolderIsLoadedWithoutFirstWins) {
  QTemporaryDir root;
  png(root.filePath("one/Patterns/dots.png"));
  png(root.filePath("two/Patterns/dots.png"));
  png(root.filePath("two/Patterns/sub/deep.png"));
  text_file(root.filePath("two/Patterns/broken.png"));
  import_test::InstalledTargets installed;
  Import::instance().import_patterns(
      {root.filePath("one/Patterns"), root.filePath("missing"), root.filePath("two/Patterns")});
  // Both files named dots are kept, one per folder. The picture in the sub-folder, the undecodable
  // file and the missing folder add nothing.
  EXPECT_EQ(installed.targets.summary(), (QStringList{"pattern:dots:1", "pattern:dots:1"}));
}
