#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QMap>

#include "../Classes/ModelTestUtil.h"
#include "../Classes/SoftwareParsers/ParserTestUtil.h"
#include "Services/Global.h"
#include "Services/OpenSave.h"
#include "TestSupport/TestPaths.h"

// The Krita, OpenRaster and animated PNG files of tests/data, opened through the dispatcher as a
// user opens them: each must show the colours its manifest names at its points, open the number of
// frames it states, and say on the console what its notes say it mentions.
namespace {

struct Point {
  QString name;
  int frame = 0;
  QPoint at;
  QRgb want = 0;
};

struct Entry {
  QList<Point> points;
  int frames = 1;
  QStringList console;
};

QRgb _hex(const QString& text) {
  const uint v = QString(text).remove('#').left(6).toUInt(nullptr, 16);
  return qRgba(int(v >> 16), int((v >> 8) & 0xFF), int(v & 0xFF), 255);
}

// Per "### file" section: the rows of its "| point | frame | (x, y) | expected composite |" table,
// "- frames: N" and every "- console mentions: `text`".
QMap<QString, Entry> _manifest(const QString& path) {
  QFile f(path);
  QMap<QString, Entry> out;
  if (!f.open(QIODevice::ReadOnly)) return out;
  QString file;
  QStringList header;
  for (const QString& raw : QString::fromUtf8(f.readAll()).split('\n')) {
    const QString line = raw.trimmed();
    if (line.startsWith("### ")) {
      file = line.mid(4).trimmed();
      out[file];
      header.clear();
      continue;
    }
    if (file.isEmpty()) continue;
    if (line.startsWith("- frames:")) {
      out[file].frames = line.mid(9).trimmed().toInt();
    } else if (line.startsWith("- console mentions:")) {
      out[file].console.append(line.section('`', 1, 1));
    } else if (line.startsWith('|')) {
      QStringList cells = line.split('|');
      cells = cells.mid(1, cells.size() - 2);
      for (QString& c : cells) c = c.trimmed();
      if (cells.value(0) == "point") {
        header = cells;
      } else if (!header.isEmpty() && !cells.value(0).startsWith("---")) {
        const QStringList xy = cells.value(int(header.indexOf("(x, y)"))).split(',');
        out[file].points.append({cells[0], cells.value(int(header.indexOf("frame"))).toInt(),
                                 QPoint(xy.value(0).trimmed().toInt(), xy.value(1).trimmed().toInt()),
                                 _hex(cells.value(int(header.indexOf("expected composite"))))});
      }
    } else {
      header.clear();
    }
  }
  return out;
}

QStringList g_console;
void _capture(QtMsgType, const QMessageLogContext&, const QString& text) { g_console.append(text); }

class ForeignFixturesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    model_test::reset_global();
    OpenSave::instance().register_formats();
  }
  void TearDown() override { model_test::reset_global(); }
};

// One file: a failed check ends only this file's checks.
void _check(const QString& path, const Entry& entry, int* opened) {
  Global& g = Global::instance();
  g.projects.clear();
  g.projects.append(model_test::make_project(1, "p", {64, 64}));
  g.set_current_project_index(0);
  g_console.clear();
  const QtMessageHandler previous = qInstallMessageHandler(_capture);
  OpenSave::instance().handle_loading_file(path);
  qInstallMessageHandler(previous);
  Project* p = g.current_project();
  ASSERT_TRUE(p);
  ASSERT_NE(p->size(), QSize(64, 64)) << "nothing opened: " << g_console.join('\n').toStdString();
  ++*opened;
  ASSERT_EQ(p->frames.size(), entry.frames);
  for (const QString& text : entry.console)
    EXPECT_TRUE(g_console.join('\n').contains(text))
        << "console lacks \"" << text.toStdString() << "\": " << g_console.join('\n').toStdString();
  for (const Point& point : entry.points) {
    ASSERT_LT(point.frame, p->frames.size());
    const QRgb got = parser_test::at(parser_test::composite(*p, point.frame), point.at.x(), point.at.y());
    EXPECT_TRUE(parser_test::near(got, point.want))
        << point.name.toStdString() << ": got " << std::hex << got << " want " << point.want;
  }
}

}  // namespace

TEST_F(ForeignFixturesTest, EachFileOpensWithThePixelsItsManifestNames) {
  const QMap<QString, QString> folders = {{"kra", "*.kra"}, {"ora", "*.ora"}, {"apng", "*.apng"}};
  int opened = 0;
  for (auto folder = folders.cbegin(); folder != folders.cend(); ++folder) {
    const QDir dir(kavlen_test::data_path(folder.key()));
    const QMap<QString, Entry> manifest = _manifest(dir.filePath("MANIFEST.md"));
    // A file without its section in the manifest would go unchecked.
    EXPECT_EQ(QStringList(manifest.keys()), dir.entryList({folder.value()}, QDir::Files, QDir::Name))
        << folder.key().toStdString();
    for (auto it = manifest.cbegin(); it != manifest.cend(); ++it) {
      SCOPED_TRACE(it.key().toStdString());
      _check(dir.filePath(it.key()), *it, &opened);
    }
  }
  EXPECT_EQ(opened, 8);
}
