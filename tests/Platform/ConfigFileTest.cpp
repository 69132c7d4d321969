/*
 * Parses and writes INI-like text whose values are typed variants, and saves it to disk and loads
 * it back. Sections and keys keep the order in which they were first set, and both the written
 * text and the key lists depend on it. A failed parse or load leaves the earlier content in place
 * and fills in the error text and line. A failed save leaves the old file as it was. The save
 * tests provoke real failures through the operating system, so they change process limits and
 * folder permissions and must put them back.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/fs.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileDevice>
#include <QPoint>
#include <QTemporaryDir>
#include <QVector2D>

#include "Platform/Color.h"
#include "Platform/ConfigFile.h"
#include "Platform/VariantTypes.h"
#include "TestSupport/TestPaths.h"

namespace {

using kavlen_test::read_all;

// Makes a folder unwritable, also for root (which ignores permission bits): the immutable flag.
bool set_unwritable(const QString& dir, bool on) {
  // For an ordinary user, removing the owner's write bit is enough to stop new files from being
  // created in the folder. Switching back gives the owner read, write and search rights; it does
  // not restore an earlier mode.
  if (geteuid() != 0) {
    const auto base = QFileDevice::ReadOwner | QFileDevice::ExeOwner;
    return QFile::setPermissions(dir, on ? base : base | QFileDevice::WriteOwner);
  }
  const int fd = ::open(QFile::encodeName(dir).constData(), O_RDONLY | O_DIRECTORY);
  if (fd < 0) return false;
  int flags = 0;
  // The current flags are read first and one bit is changed, so the folder's other attributes
  // survive the write. File systems without these attributes fail here, and the function then
  // returns false.
  bool ok = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
  if (ok) {
    flags = on ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
    ok = ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
  }
  ::close(fd);
  // False means the state could not be changed, which the caller uses to skip its test instead of
  // failing it.
  return ok;
}

}  // namespace

TEST(ConfigFile, ReadsSectionsKeysCommentsAndMultiLineValues) {
  ConfigFile cfg;
  const char* text =
      "\xEF\xBB\xBF; leading comment\n"
      "top=1\n"
      "\n"
      "[preferences]\n"
      "# another comment\n"
      "  grid_size = Vector2i(2, 2)   ; trailing comment\n"
      "shortcuts/undo=\"Ctrl+Z\"\n"
      "grids={\n"
      "  0: {\"color\": Color(0, 0, 1, 1),\n"
      "      \"size\": Vector2(8, 8)}\n"
      "}\n"
      "after=true\r\n"
      "[ spaced name ]\n"
      "x=[1,\n"
      "  2]\n";
  ASSERT_TRUE(cfg.parse(QString::fromUtf8(text))) << cfg.error_string().toStdString();
  // A key before the first header belongs to the section with the empty name, and blanks inside
  // the brackets of a header are trimmed.
  EXPECT_EQ(cfg.get_sections(),
            (QStringList{QString(), QStringLiteral("preferences"), QStringLiteral("spaced name")}));
  EXPECT_EQ(cfg.get_value(QString(), QStringLiteral("top")).toLongLong(), 1);
  // The slash is an ordinary part of a key and opens no nested section. The lines inside the
  // braces of grids belong to its value and do not appear as keys.
  EXPECT_EQ(cfg.get_section_keys(QStringLiteral("preferences")),
            (QStringList{QStringLiteral("grid_size"), QStringLiteral("shortcuts/undo"),
                         QStringLiteral("grids"), QStringLiteral("after")}));
  // The value ends before the semicolon; what follows it is dropped as a comment.
  EXPECT_EQ(cfg.get_value(QStringLiteral("preferences"), QStringLiteral("grid_size")),
            QVariant(QPoint(2, 2)));
  const auto grids =
      cfg.get_value(QStringLiteral("preferences"), QStringLiteral("grids")).value<VariantDictionary>();
  ASSERT_EQ(grids.size(), 1);
  // The outer dictionary has a number as key, so it arrives as a list of key and value pairs. The
  // inner one has string keys and converts to an ordinary map.
  EXPECT_EQ(grids.entries[0].second.toMap().value(QStringLiteral("color")).value<Color>(), Color(0, 0, 1, 1));
  // This line ends in CR LF, and the CR must not become part of the value.
  EXPECT_EQ(cfg.get_value(QStringLiteral("preferences"), QStringLiteral("after")), QVariant(true));
  EXPECT_EQ(cfg.get_value(QStringLiteral("spaced name"), QStringLiteral("x")).toList().size(), 2);
  // The default is returned when the section is missing and also when just the key is.
  EXPECT_EQ(cfg.get_value(QStringLiteral("nope"), QStringLiteral("x"), 7), QVariant(7));
  EXPECT_EQ(cfg.get_value(QStringLiteral("preferences"), QStringLiteral("nope"), 7), QVariant(7));
}

TEST(ConfigFile, WrittenTextReadsBackTheSame) {
  ConfigFile cfg;
  // The keys are set as z, then a, and the section without a name comes after b; the text checked
  // at the end shows that nothing gets sorted.
  cfg.set_value(QStringLiteral("b"), QStringLiteral("z"), 0.1);
  cfg.set_value(QStringLiteral("b"), QStringLiteral("a"), QVariantList{QStringLiteral("x\ny"), 1.0 / 3.0});
  cfg.set_value(QString(), QStringLiteral("early"), QVariant::fromValue<qint64>(5));
  // Names that need quoting: '=', ']', blanks around, comment marks, control characters.
  const QString odd_keys[] = {QStringLiteral("a=b"),       QStringLiteral(" pad "),  QStringLiteral(";c"),
                              QStringLiteral("#c"),        QStringLiteral("[x"),     QStringLiteral("\"q"),
                              QStringLiteral("tab\there"), QString::fromUtf8("ключ")};
  // Each key is stored as its own value as well, so the same characters pass through the quoting
  // of names and of strings. The section name contains a closing bracket, which would end the
  // header early if it were not quoted.
  for (const QString& k : odd_keys) cfg.set_value(QStringLiteral("odd ] section"), k, k);
  cfg.set_value(QStringLiteral("empty later"), QStringLiteral("k"), 1);
  cfg.set_value(QStringLiteral("v"), QStringLiteral("vec"), QVariant::fromValue(QVector2D(0.1f, 2)));

  ConfigFile back;
  ASSERT_TRUE(back.parse(cfg.to_text())) << back.error_string().toStdString() << "\n"
                                         << cfg.to_text().toStdString();
  // Comparing the text a second time catches differences in order or formatting that comparing
  // values one by one would miss.
  EXPECT_EQ(back.to_text(), cfg.to_text());
  EXPECT_EQ(back.get_sections(), cfg.get_sections());
  for (const QString& s : cfg.get_sections()) {
    EXPECT_EQ(back.get_section_keys(s), cfg.get_section_keys(s)) << s.toStdString();
    for (const QString& k : cfg.get_section_keys(s)) EXPECT_EQ(back.get_value(s, k), cfg.get_value(s, k));
  }
  // The double has to return bit for bit, hence the exact comparison.
  EXPECT_EQ(back.get_value(QStringLiteral("b"), QStringLiteral("z")).toDouble(), 0.1);
  // The line break inside the string is written as an escape, so the entry stays on one line. The
  // nameless section gets an explicit [""] header because it follows b; without one its keys would
  // be read as part of b.
  EXPECT_TRUE(
      cfg.to_text().startsWith(QStringLiteral("[b]\nz=0.1\na=[\"x\\ny\", 0.3333333333333333]\n\n[\"\"]\n")));
}

TEST(ConfigFile, SectionAndKeyOperations) {
  ConfigFile cfg;
  const QString s = QStringLiteral("s");
  cfg.set_value(s, QStringLiteral("one"), 1);
  cfg.set_value(s, QStringLiteral("two"), 2);
  cfg.set_value(s, QStringLiteral("three"), 3);
  cfg.set_value(s, QStringLiteral("one"), 10);  // replacing keeps the place
  cfg.set_value(QStringLiteral("t"), QStringLiteral("k"), true);
  EXPECT_EQ(cfg.get_section_keys(s),
            (QStringList{QStringLiteral("one"), QStringLiteral("two"), QStringLiteral("three")}));
  EXPECT_EQ(cfg.get_value(s, QStringLiteral("one")), QVariant(10));
  EXPECT_TRUE(cfg.has_section(s));
  EXPECT_TRUE(cfg.has_section_key(s, QStringLiteral("two")));
  EXPECT_FALSE(cfg.has_section_key(s, QStringLiteral("four")));
  // Asking for a key in a section that does not exist is a plain no.
  EXPECT_FALSE(cfg.has_section_key(QStringLiteral("u"), QStringLiteral("two")));

  cfg.set_value(s, QStringLiteral("two"), QVariant());  // null erases
  EXPECT_FALSE(cfg.has_section_key(s, QStringLiteral("two")));
  EXPECT_EQ(cfg.get_section_keys(s), (QStringList{QStringLiteral("one"), QStringLiteral("three")}));
  cfg.erase_section_key(s, QStringLiteral("one"));
  // Erasing a key that is not there changes nothing, and the same holds for a section further
  // down.
  cfg.erase_section_key(s, QStringLiteral("missing"));
  EXPECT_EQ(cfg.get_section_keys(s), QStringList{QStringLiteral("three")});
  cfg.erase_section_key(s, QStringLiteral("three"));  // the last key takes the section with it
  EXPECT_FALSE(cfg.has_section(s));
  EXPECT_EQ(cfg.get_sections(), QStringList{QStringLiteral("t")});

  cfg.set_value(s, QStringLiteral("back"), 1);  // a section comes back at the end
  // Since s was dropped with its last key, its old place is lost and it now follows t.
  EXPECT_EQ(cfg.get_sections(), (QStringList{QStringLiteral("t"), s}));
  cfg.erase_section(QStringLiteral("t"));
  cfg.erase_section(QStringLiteral("never"));
  EXPECT_EQ(cfg.get_sections(), QStringList{s});
  EXPECT_TRUE(cfg.get_section_keys(QStringLiteral("t")).isEmpty());

  // A header alone still makes a section, and a null in the file sets nothing.
  ASSERT_TRUE(cfg.parse(QStringLiteral("[empty]\n[n]\nk=null\n")));
  // Parsing replaces all earlier content, so section s is gone. Section n remains although its one
  // key was null, unlike a section emptied by erasing.
  EXPECT_EQ(cfg.get_sections(), (QStringList{QStringLiteral("empty"), QStringLiteral("n")}));
  EXPECT_FALSE(cfg.has_section_key(QStringLiteral("n"), QStringLiteral("k")));
  // A repeated section gathers its keys; a repeated key keeps the last value.
  ASSERT_TRUE(cfg.parse(QStringLiteral("[a]\nx=1\n[b]\ny=2\n[a]\nz=3\nx=4\n")));
  EXPECT_EQ(cfg.get_sections(), (QStringList{QStringLiteral("a"), QStringLiteral("b")}));
  // The second x replaces the value but keeps the first place, so the order is x, z and not z, x.
  EXPECT_EQ(cfg.get_section_keys(QStringLiteral("a")),
            (QStringList{QStringLiteral("x"), QStringLiteral("z")}));
  EXPECT_EQ(cfg.get_value(QStringLiteral("a"), QStringLiteral("x")).toLongLong(), 4);
}

TEST(ConfigFile, MalformedTextNamesItsLineAndKeepsTheContent) {
  // column is 0 where the error is in the file's own structure rather than in a value.
  struct Case {
    const char* text;
    int line;
    // A value that is missing altogether is an error in the structure: after "k=" the parser does
    // not go on to the next line to look for one.
    int column;
    const char* message_part;
  } cases[] = {
      {"[a\nk=1\n", 1, 0, "missing ']'"},          {"\n\n[a] junk\n", 3, 0, "after the section name"},
      {"[a]\njust words\n", 2, 0, "expected '='"}, {"[a]\n = 1\n", 2, 0, "missing key"},
      {"[a]\nk=\nj=1\n", 2, 0, "missing value"},   {"k= ; comment\n", 1, 0, "missing value"},
      {"k=1 2\n", 1, 0, "after the value"},        {"k=[1,\n2,\n@]\n", 3, 1, "unexpected character"},
      {"k=[1,\n2\n", 1, 3, "unterminated array"},  {"a=1\nk=\"open\n\n", 2, 3, "unterminated string"},
      {"k=Object()\n", 1, 3, "unknown word"},      {"\"key\n", 1, 1, "unterminated string"},
      {"\"key\" 1\n", 1, 0, "expected '='"},       {"[\"sec\" x]\n", 1, 0, "missing ']'"},
  };
  for (const auto& c : cases) {
    ConfigFile cfg;
    // This content is there to survive: the parse below fails, and the section must still be
    // present afterwards, alone.
    cfg.set_value(QStringLiteral("kept"), QStringLiteral("k"), 1);
    EXPECT_FALSE(cfg.parse(QString::fromUtf8(c.text))) << c.text;
    EXPECT_EQ(cfg.error_line(), c.line) << c.text << ": " << cfg.error_string().toStdString();
    EXPECT_TRUE(cfg.error_string().contains(QLatin1String(c.message_part)))
        << c.text << ": " << cfg.error_string().toStdString();
    // The column appears in the message only when there is one, so the expected start is built in
    // two forms.
    const QString where = c.column ? QStringLiteral("line %1, column %2: ").arg(c.line).arg(c.column)
                                   : QStringLiteral("line %1: ").arg(c.line);
    EXPECT_TRUE(cfg.error_string().startsWith(where)) << c.text << ": " << cfg.error_string().toStdString();
    EXPECT_EQ(cfg.get_sections(), QStringList{QStringLiteral("kept")}) << c.text;
  }
}

TEST(ConfigFile, SaveAndLoad) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString path = dir.filePath(QStringLiteral("settings.ini"));
  ConfigFile cfg;
  cfg.set_value(QStringLiteral("a"), QStringLiteral("c"), QVariant::fromValue(Color(0.1f, 0.2f, 0.3f, 0.4f)));
  ASSERT_TRUE(cfg.save(path)) << cfg.error_string().toStdString();
  ConfigFile back;
  ASSERT_TRUE(back.load(path)) << back.error_string().toStdString();
  EXPECT_EQ(back.get_value(QStringLiteral("a"), QStringLiteral("c")).value<Color>(),
            Color(0.1f, 0.2f, 0.3f, 0.4f));
  // The exact bytes are compared, which fixes the file format: no blanks around the equals sign,
  // short decimals and a single line break at the end.
  EXPECT_EQ(read_all(path), QByteArray("[a]\nc=Color(0.1, 0.2, 0.3, 0.4)\n"));

  ConfigFile missing;
  missing.set_value(QStringLiteral("kept"), QStringLiteral("k"), 1);
  EXPECT_FALSE(missing.load(dir.filePath(QStringLiteral("none.ini"))));
  EXPECT_EQ(missing.error_line(), 0);
  EXPECT_FALSE(missing.error_string().isEmpty());
  EXPECT_TRUE(missing.has_section(QStringLiteral("kept")));

  QFile broken(dir.filePath(QStringLiteral("broken.ini")));
  ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
  broken.write("[a]\nk=1\nk2=[\n");
  // Closing flushes the buffered bytes, so the load below sees the complete text.
  broken.close();
  EXPECT_FALSE(back.load(broken.fileName()));
  // The array opens on the third line and is not closed, so that line is the one reported.
  EXPECT_EQ(back.error_line(), 3);
}

TEST(ConfigFile, FailedSaveReportsAndKeepsTheOldFile) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString path = dir.filePath(QStringLiteral("settings.ini"));
  ConfigFile cfg;
  cfg.set_value(QStringLiteral("a"), QStringLiteral("k"), 1);
  ASSERT_TRUE(cfg.save(path));
  // The baseline for both failures below. The value is changed right after it, so a save that did
  // get through would alter the file.
  const QByteArray old_bytes = read_all(path);
  cfg.set_value(QStringLiteral("a"), QStringLiteral("k"), 2);

  // A folder that does not exist.
  EXPECT_FALSE(cfg.save(dir.filePath(QStringLiteral("no/such/settings.ini"))));
  EXPECT_FALSE(cfg.error_string().isEmpty());

  // A write that fails halfway (as on a full disk): the file size limit stops it.
  cfg.set_value(QStringLiteral("a"), QStringLiteral("big"), QString(100000, QLatin1Char('x')));
  {
    struct sigaction ignore = {}, old_action = {};
    ignore.sa_handler = SIG_IGN;
    // Going over the size limit raises SIGXFSZ, which ends the process by default. With the signal
    // ignored, the write returns an error instead, and that error is what the save has to handle.
    sigaction(SIGXFSZ, &ignore, &old_action);
    rlimit old_limit = {};
    getrlimit(RLIMIT_FSIZE, &old_limit);
    rlimit small = old_limit;
    // The text holds 100000 letters, so it runs into the limit of 4096 bytes partway through. Only
    // the soft limit is lowered; with the hard one untouched, the old value can be set again
    // without special rights.
    small.rlim_cur = 4096;
    setrlimit(RLIMIT_FSIZE, &small);
    const bool saved = cfg.save(path);
    // The limit applies to the whole process, including any file the test runner writes, so it is
    // lifted before the result is checked.
    setrlimit(RLIMIT_FSIZE, &old_limit);
    sigaction(SIGXFSZ, &old_action, nullptr);
    EXPECT_FALSE(saved);
  }
  EXPECT_FALSE(cfg.error_string().isEmpty());
  EXPECT_EQ(read_all(path), old_bytes);
  // Hidden files are listed as well, so a temporary file left behind by the failed save would show
  // up here.
  EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden),
            QStringList{QStringLiteral("settings.ini")});

  // An unwritable folder.
  if (!set_unwritable(dir.path(), true)) GTEST_SKIP() << "cannot make a folder unwritable here";
  const bool saved = cfg.save(path);
  // The result and the message are kept in locals so that the folder can be made writable before
  // any check runs. Otherwise the temporary folder could not be removed when the test ends.
  const QString error = cfg.error_string();
  ASSERT_TRUE(set_unwritable(dir.path(), false));
  EXPECT_FALSE(saved);
  // The message names the file that was asked for, so a user can tell which save went wrong.
  EXPECT_TRUE(error.contains(path)) << error.toStdString();
  EXPECT_EQ(read_all(path), old_bytes);
  EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden),
            QStringList{QStringLiteral("settings.ini")});
}
