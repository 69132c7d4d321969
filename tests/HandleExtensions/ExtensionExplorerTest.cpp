/*
 * Drives the extension explorer window against a loopback HTTP server, from reading the index
 * files through thumbnails and downloads to the installed package. The fixture points the store
 * link at that server, each test fills the server's routes, and showing the window starts a fetch
 * whose end is signalled. Server, window and manager all advance through the Qt event loop, so the
 * tests wait by pumping events until a condition holds. Routes must be set before the window is
 * shown, and entry pointers are good only until the next fetch, which replaces the entries.
 */
#include <QBuffer>
#include <QCryptographicHash>
#include <QDialog>
#include <QElapsedTimer>
#include <QImage>
#include <QLabel>
#include <QListWidget>
#include <QMessageBox>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>

#include "ExtensionsTestSupport.h"
#include "Platform/VariantText.h"
#include "Preferences/ExtensionsPreferences.h"
#include "TestSupport/LoopbackServer.h"
#include "TestSupport/Screenshots.h"
#include "UI/ExtensionExplorer/Entry/ExtensionEntry.h"
#include "UI/ExtensionExplorer/ExtensionExplorer.h"
#include "UI/ExtensionExplorer/Subscripts/SearchManager.h"

using namespace extensions_test;

namespace {

// Pumps events instead of sleeping, because replies, timers and signals are delivered by this
// thread's event loop. After 10 seconds it gives up and evaluates the condition one last time, so
// the condition must be harmless to call repeatedly.
bool wait_for(const std::function<bool()>& done) {
  QElapsedTimer timer;
  timer.start();
  while (!done() && timer.elapsed() < 10000) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  return done();
}

QByteArray ok(const QByteArray& body) { return LoopbackServer::answer(200, body, "text/markdown"); }

// One index line; `extra` is appended inside the list.
QByteArray line(const QString& name, const QString& extra = QString()) {
  // For example, line("x", "[\"a\", 1]") gives [["name", "x"], ["version", 1.0], ["a", 1]]. The
  // two-argument arg() substitutes both values in one pass, so a percent sign inside an address is
  // left alone. Quotes in the name are not escaped.
  return QStringLiteral("[[\"name\", \"%1\"], [\"version\", 1.0]%2]\n")
      .arg(name, extra.isEmpty() ? QString() : ", " + extra)
      .toUtf8();
}

class ExtensionExplorerTest : public ExtensionsFixture {
 protected:
  void SetUp() override {
    ExtensionsFixture::SetUp();
    start();
    // Set before any explorer is built, so that its first fetch already goes to the loopback
    // server.
    Global::instance().config_cache.set_value("ExtensionExplorer", "store_link", server.url("/index.md"));
  }
  void TearDown() override {
    // The window was built on the raw manager pointer, so it has to go before the base class takes
    // its own state down.
    explorer.reset();
    ExtensionsFixture::TearDown();
  }
  void set_user_links(const QStringList& links) {
    QVariantList list;
    for (const QString& l : links) list.append(l);
    Global::instance().config_cache.set_value("ExtensionExplorer", "custom_links", list);
  }
  // Shows the window and waits for the whole chain.
  void fetch() {
    // The window is kept between calls, so a second fetch in one test exercises the replacing of
    // entries as well as the loading.
    if (!explorer) explorer = std::make_unique<ExtensionExplorer>(manager.get());
    bool finished = false;
    QObject::connect(explorer.get(), &ExtensionExplorer::fetch_finished, &receiver, [&] { finished = true; });
    // Calling show() on a visible widget sends no show event, so the window is hidden first to
    // make each call start a new fetch.
    explorer->hide();
    explorer->show();
    ASSERT_TRUE(wait_for([&] { return finished; }));
    // The lambda writes to a local of this call and the next fetch emits the same signal, so the
    // connection is cut before the local goes out of scope.
    QObject::disconnect(explorer.get(), &ExtensionExplorer::fetch_finished, &receiver, nullptr);
  }
  QStringList titles() const {
    QStringList out;
    for (ExtensionEntry* e : explorer->entries()) out.append(e->title());
    return out;
  }
  int requests_of(const QByteArray& path) const {
    int n = 0;
    // A request line reads "GET /index.md HTTP/1.1", so the second word is the path. value(1)
    // yields an empty array for a line without one, which then simply does not count.
    for (const QByteArray& l : server.request_lines) n += l.split(' ').value(1) == path ? 1 : 0;
    return n;
  }
  QString download_folder() const { return QDir(folder()).filePath("Download"); }
  bool download(ExtensionEntry* entry) {
    bool finished = false;
    // Connected before the click, so that a download which ends within the click itself, such as a
    // refused address, is still noticed.
    QObject::connect(entry, &ExtensionEntry::download_finished, &receiver, [&] { finished = true; });
    QTest::mouseClick(entry->download_button(), Qt::LeftButton);
    return wait_for([&] { return finished; });
  }

  // Members are destroyed in reverse order, so the server outlives the window that talks to it.
  LoopbackServer server;
  std::unique_ptr<ExtensionExplorer> explorer;
};

}  // namespace

TEST_F(ExtensionExplorerTest, IndexesOfTheChainMergeInNameOrder) {
  set_user_links({server.url("/user.md"), server.url("/broken.md")});
  // The default index names a further one, which names the first again: each is read once.
  server.routes["/index.md"] =
      ok("# Default\n" + line("Zeta") + line("Alpha") + "\"" + server.url("/more.md").toUtf8() + "\"\n" +
         server.url("/more.md").toUtf8() + "\n");
  // The two indexes name each other, so without a record of addresses already read the chain would
  // not end.
  server.routes["/more.md"] = ok(line("Mid") + server.url("/index.md").toUtf8() + "\n");
  server.routes["/user.md"] = ok("Prose only.\n" + line("Beta") + "[1, 2]\n");
  server.routes["/broken.md"] = LoopbackServer::answer(500, "no");
  fetch();
  // Names are sorted across all indexes and not by arrival. The empty title comes from user.md:
  // its line "[1, 2]" is a list but holds no name, and it still makes an entry, which sorts first.
  EXPECT_EQ(titles(), (QStringList{"", "Alpha-v1.0", "Beta-v1.0", "Mid-v1.0", "Zeta-v1.0"}));
  EXPECT_EQ(requests_of("/index.md"), 1);
  EXPECT_EQ(requests_of("/more.md"), 1);
  // A failing user index is reported in its own list, one address per line, and leaves the main
  // error dialog closed. The other indexes are shown regardless.
  EXPECT_EQ(explorer->_faulty_custom_links, QStringList{server.url("/broken.md")});
  EXPECT_EQ(explorer->faulty_links()->text(), server.url("/broken.md") + "\n");
  EXPECT_TRUE(explorer->error_custom()->isVisible());
  EXPECT_FALSE(explorer->error_dialog()->isVisible());
  EXPECT_TRUE(explorer->tab_container()->isVisible());
}

TEST_F(ExtensionExplorerTest, FailingDefaultIndexShowsErrorAndUserIndexesStillLoad) {
  set_user_links({server.url("/user.md"), "http://example.org/plain-http.md", server.url("/huge.md")});
  // The body is one short line; the declared length of 5 MiB alone is enough to have the index
  // rejected, so "Huge" is missing from the titles below.
  server.routes["/huge.md"] = LoopbackServer::answer(200, line("Huge"), "text/markdown", 5 * 1024 * 1024);
  server.routes["/index.md"] = LoopbackServer::answer(404, "missing");
  server.routes["/user.md"] = ok(line("Beta"));
  fetch();
  EXPECT_TRUE(explorer->error_dialog()->isVisible());
  EXPECT_TRUE(explorer->error_dialog()->windowTitle().contains("404"));
  EXPECT_EQ(titles(), QStringList{"Beta-v1.0"});
  // http to another machine is refused without a request.
  // Users' addresses are fetched from the last to the first.
  EXPECT_EQ(explorer->_faulty_custom_links,
            (QStringList{server.url("/huge.md"), "http://example.org/plain-http.md"}));
}

TEST_F(ExtensionExplorerTest, DownloadIsCheckedBeforeInstall) {
  // Built outside the extensions folder, so the manager can get the package only through the
  // download.
  const QString made =
      write_package(QDir(data_dir.path()).filePath("made/x.zip"), package("x", manifest("x")));
  QFile file(made);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  const QByteArray bytes = file.readAll();
  // toHex() gives lower-case digits. The first row below passes the same digest in upper case and
  // expects a mismatch, which pins the comparison as case-sensitive.
  const QString digest = QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex();
  server.routes["/x.zip"] = LoopbackServer::answer(200, bytes);
  server.routes["/gone.zip"] = LoopbackServer::answer(404, "gone");
  // Declares more than the cap: abandoned before the body is kept.
  server.routes["/huge.zip"] = LoopbackServer::answer(200, bytes, "application/zip", 300 * 1024 * 1024);
  struct Case {
    QString sha256;
    QString link;
    bool installed;
    QString alert;
  };
  // The succeeding row comes last: once x.zip is installed its key stays in the manager, and a
  // failing row after it would find the key and fail its check.
  const Case cases[] = {
      {digest.toUpper(), "/x.zip", false, "SHA256 mismatch"},
      {QString(64, 'a'), "/x.zip", false, "SHA256 mismatch"},
      {digest, "/gone.zip", false, "Http Code: 404"},
      {digest, "/huge.zip", false, "larger than 256 MiB"},
      {digest, "http://example.org/x.zip", false, "Refused address (https only)"},
      {digest, "/x.zip", true, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.alert.toStdString());
    // The entry's name contains path steps. The package must still be installed under the key
    // x.zip, and the check after the loop looks for a file written higher up, in data_dir itself.
    server.routes["/index.md"] =
        ok(line("../../x", QStringLiteral("[\"sha256\", \"%1\"], [\"download_link\", \"%2\"]")
                               .arg(c.sha256, c.link.startsWith("/") ? server.url(c.link.toUtf8().constData())
                                                                     : c.link)));
    fetch();
    ASSERT_EQ(explorer->entries().size(), 1);
    ExtensionEntry* entry = explorer->entries().first();
    // Kept because a failed download has to put the button's earlier text back, while a successful
    // one changes it to "Redownload".
    const QString label = entry->download_button()->text();
    ASSERT_TRUE(download(entry));
    EXPECT_TRUE(entry->download_button()->isEnabled());
    // Holds for failure and success alike: the temporary file is gone by the time the download
    // reports its end. Hidden files are listed too, so a dot-named leftover would show.
    EXPECT_EQ(QDir(download_folder()).entryList(QDir::Files | QDir::Hidden), QStringList());
    EXPECT_EQ(manager->extension_keys().contains("x.zip"), c.installed);
    if (c.installed) {
      EXPECT_FALSE(manager->extension("x.zip")->enabled());
      EXPECT_EQ(entry->download_button()->text(), "Redownload");
      EXPECT_TRUE(entry->done_label()->isVisible());
      EXPECT_FALSE(entry->alert()->isVisible());
    } else {
      EXPECT_EQ(entry->download_button()->text(), label);
      EXPECT_TRUE(entry->alert()->text().contains(c.alert)) << entry->alert()->text().toStdString();
      entry->alert()->hide();
    }
  }
  EXPECT_FALSE(QFile::exists(QDir(data_dir.path()).filePath("x.zip")));
}

TEST_F(ExtensionExplorerTest, UnknownSizeGivesABusyBar) {
  // The index first: its bar goes busy while the body comes with no declared size.
  server.routes["/index.md"] = LoopbackServer::answer(200, line("x"), "text/markdown", -2);
  server.held.insert("/index.md");
  explorer = std::make_unique<ExtensionExplorer>(manager.get());
  explorer->show();
  ASSERT_TRUE(wait_for([&] { return server.requests == 1; }));
  QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
  // The slot is called directly so that the test does not depend on when the timer next fires.
  explorer->_on_UpdateTimer_timeout();
  // A QProgressBar whose minimum and maximum are both 0 shows a busy indicator instead of a
  // percentage.
  EXPECT_EQ(explorer->progress_bar()->maximum(), 0);
  EXPECT_TRUE(explorer->progress_container()->isVisible());
  server.release_held();
  // The path has to leave the held set as well, or the fetch further down would have its index
  // held back and time out.
  server.held.clear();
  ASSERT_TRUE(wait_for([&] { return !explorer->fetching(); }));
  EXPECT_EQ(titles(), QStringList{"x-v1.0"});

  // The digest "00" cannot match, so the download at the end of the test finishes with an alert
  // and installs nothing.
  server.routes["/index.md"] = ok(line(
      "x", QStringLiteral("[\"sha256\", \"00\"], [\"download_link\", \"%1\"]").arg(server.url("/x.zip"))));
  server.routes["/x.zip"] = LoopbackServer::answer(200, "some bytes", "application/zip", -2);
  server.held.insert("/x.zip");
  fetch();
  ExtensionEntry* entry = explorer->entries().first();
  bool finished = false;
  QObject::connect(entry, &ExtensionEntry::download_finished, &receiver, [&] { finished = true; });
  QTest::mouseClick(entry->download_button(), Qt::LeftButton);
  // A valid status code means the headers have arrived while the body is still held back. Only
  // then is it settled that the size is unknown.
  ASSERT_TRUE(wait_for([&] {
    return entry->download_request() &&
           entry->download_request()->attribute(QNetworkRequest::HttpStatusCodeAttribute).isValid();
  }));
  QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
  entry->_on_ProgressTimer_timeout();
  EXPECT_EQ(entry->progress_bar()->maximum(), 0);
  EXPECT_TRUE(entry->progress_bar()->isVisible());
  EXPECT_EQ(QDir(download_folder()).entryList(QDir::Files).size(), 1);
  // A new fetch frees the entry mid-download: its request and its temporary file go with it.
  fetch();
  // The freed entry must not report an end to its download, neither as success nor as failure.
  EXPECT_FALSE(finished);
  EXPECT_EQ(QDir(download_folder()).entryList(QDir::Files), QStringList());
  server.release_held();
  // The earlier pointer refers to an entry the fetch has freed, so it is looked up again before
  // use.
  entry = explorer->entries().first();
  server.held.clear();
  ASSERT_TRUE(download(entry));
  EXPECT_FALSE(entry->progress_bar()->isVisible());
  EXPECT_TRUE(entry->alert()->text().contains("SHA256 mismatch"));
}

TEST_F(ExtensionExplorerTest, ShowingAgainMidFetchListsEachEntryOnce) {
  server.routes["/index.md"] = ok(line("One") + line("Two") + server.url("/more.md").toUtf8() + "\n");
  server.routes["/more.md"] = ok(line("Three"));
  // Holding the index keeps the first fetch unfinished while the window is hidden and shown again.
  // Both requests are then answered together, and only the second may count: otherwise "One" and
  // "Two" would be listed twice.
  server.held.insert("/index.md");
  explorer = std::make_unique<ExtensionExplorer>(manager.get());
  explorer->show();
  ASSERT_TRUE(wait_for([&] { return server.requests == 1; }));
  EXPECT_TRUE(explorer->fetching());
  EXPECT_FALSE(explorer->tab_container()->isVisible());
  bool finished = false;
  QObject::connect(explorer.get(), &ExtensionExplorer::fetch_finished, &receiver, [&] { finished = true; });
  explorer->hide();
  explorer->show();
  ASSERT_TRUE(wait_for([&] { return server.requests == 2; }));
  server.release_held();
  ASSERT_TRUE(wait_for([&] { return finished; }));
  // Gives a late reply of the abandoned fetch a chance to add its entries before the titles are
  // compared.
  QCoreApplication::processEvents(QEventLoop::AllEvents, 100);
  EXPECT_EQ(titles(), (QStringList{"One-v1.0", "Three-v1.0", "Two-v1.0"}));
  EXPECT_EQ(requests_of("/more.md"), 1);
}

namespace {

QByteArray png_bytes(QColor colour) {
  QImage image(16, 16, QImage::Format_RGBA8888);
  image.fill(colour);
  for (int i = 0; i < 16; ++i) image.setPixelColor(i, i, Qt::white);
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  // The format is named because a buffer has no file suffix from which QImage could tell it.
  image.save(&buffer, "PNG");
  return bytes;
}

}  // namespace

TEST_F(ExtensionExplorerTest, Screenshot) {
  for (const QString name : {"Outline", "Dither"}) {
    write_package(QDir(folder()).filePath(name + ".zip"),
                  package(name, manifest(name, "\"version\": \"1.0\"")));
  }
  // The manager is started anew after the packages were written to its folder, so that it finds
  // them as installed at version 1.0.
  manager.reset();
  start();
  server.routes["/thumb.png"] = LoopbackServer::answer(200, png_bytes(QColor(200, 60, 90)), "image/png");
  server.routes["/big.png"] = LoopbackServer::answer(200, png_bytes(QColor(40, 120, 200)), "image/png");
  const QString thumb = QStringLiteral("[\"thumbnail\", \"%1\"]").arg(server.url("/thumb.png"));
  server.routes["/index.md"] = ok(
      "# Extensions\n" +
      line("Outline", thumb + ", [\"version\", 1.5], [\"description\", \"Draws outlines around layers.\"], "
                              "[\"tags\", \"pixel_art\", \"Effects\"]") +
      line("Dither", thumb + ", [\"description\", \"Ordered dithering patterns.\"], [\"tags\", \"Effects\"], "
                             "[\"readme\", \"https://example.org/dither\"]") +
      line("Tilemap Helper",
           QStringLiteral("[\"thumbnail\", \"%1\"], [\"description\", \"Tools for tilemaps.\"], "
                          "[\"tags\", \"PixelArt\", \"Tiles\"]")
               .arg(server.url("/big.png"))));
  fetch();
  ASSERT_EQ(explorer->entries().size(), 3);
  for (ExtensionEntry* entry : explorer->entries()) {
    // Stops the delay timer and runs its slot at once, so the thumbnails are requested now and not
    // a second time later.
    entry->request_delay()->stop();
    entry->_on_RequestDelay_timeout();
  }
  ASSERT_TRUE(wait_for([&] {
    for (ExtensionEntry* entry : explorer->entries()) {
      if (entry->picture()->icon().isNull()) return false;
    }
    return true;
  }));
  QStringList labels;
  for (ExtensionEntry* entry : explorer->entries()) labels.append(entry->download_button()->text());
  // Entries come in name order: Dither, Outline, Tilemap Helper. Dither is installed at the
  // offered 1.0, Outline is installed at 1.0 but offered at 1.5, since its second version pair
  // overrides the 1.0 that line() writes, and Tilemap Helper is not installed.
  EXPECT_EQ(labels, (QStringList{"Redownload", "Update", "Download"}));
  // "pixel_art" and "PixelArt" fold into the single tag "Pixel Art", and "Effects", given by two
  // entries, is listed once.
  EXPECT_EQ(explorer->search_manager()->available_tags, (QStringList{"Effects", "Pixel Art", "Tiles"}));
  explorer->resize(640, 600);
  QCoreApplication::processEvents();
  EXPECT_TRUE(kavlen_test::save_screenshot(explorer->grab().toImage(), "extension_explorer",
                                           QDir::temp().filePath("kavlen-screens")));
}

// From the extensions page: "Explore" opens the window on the loopback index, the download button
// installs the served package, and the page lists it disabled.
TEST_F(ExtensionExplorerTest, ExploreDownloadInstallFromThePage) {
  const QString made = write_package(QDir(data_dir.path()).filePath("made/pack.zip"),
                                     package("pack", manifest("pack", "\"version\": \"1.0\"")));
  QFile file(made);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  const QByteArray bytes = file.readAll();
  const QString digest = QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex();
  server.routes["/pack.zip"] = LoopbackServer::answer(200, bytes, "application/zip");
  server.routes["/index.md"] =
      ok(line("pack", QStringLiteral("[\"sha256\", \"%1\"], [\"download_link\", \"%2\"]")
                          .arg(digest, server.url("/pack.zip"))));
  ExtensionsPreferences page(nullptr, manager.get());
  page.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&page));
  QTest::mouseClick(page.explore_button(), Qt::LeftButton);
  ExtensionExplorer* window = page.explorer();
  ASSERT_TRUE(window->isVisible());
  // Both conditions are needed: the end of the fetch alone would not show that the index was read
  // and gave its entry.
  ASSERT_TRUE(wait_for([&] { return !window->fetching() && window->entries().size() == 1; }));
  ExtensionEntry* entry = window->entries().first();
  ASSERT_TRUE(download(entry));
  ASSERT_EQ(page.installed_extensions()->count(), 1);
  EXPECT_EQ(page.installed_extensions()->item(0)->data(Qt::UserRole).toString(), "pack.zip");
  page.installed_extensions()->setCurrentRow(0);
  page._on_InstalledExtensions_item_selected(0);
  EXPECT_EQ(page.enable_button()->text(), "Enable");
  EXPECT_FALSE(manager->extension("pack.zip")->enabled());

  QProcess sum;
  sum.start("sha256sum", {QDir(folder()).filePath("pack.zip")});
  ASSERT_TRUE(sum.waitForFinished(10000));
  // The tool prints the digest, spaces and the path, so the first field is the digest. It is
  // computed from the installed file, which shows that the served bytes reached the folder
  // unchanged.
  EXPECT_EQ(QString::fromLatin1(sum.readAllStandardOutput()).section(' ', 0, 0), digest);
  window->close();
  EXPECT_FALSE(window->isVisible());
}

TEST_F(ExtensionExplorerTest, ThumbnailsAreCappedAndCheckedBeforeDecoding) {
  server.routes["/ok.png"] = LoopbackServer::answer(200, png_bytes(Qt::red), "image/png");
  // A decodable picture with trailing bytes past the cap.
  server.routes["/big.png"] =
      LoopbackServer::answer(200, png_bytes(Qt::red) + QByteArray(9 * 1024 * 1024, '\0'), "image/png");
  server.routes["/junk.png"] = LoopbackServer::answer(200, "not a picture", "image/png");
  server.routes["/gone.png"] = LoopbackServer::answer(404, png_bytes(Qt::red), "image/png");
  QByteArray index;
  // Each address after the first fails for its own reason: too large, not a picture, an error
  // status around a valid picture, and plain http to another machine.
  for (const QString& link : {server.url("/ok.png"), server.url("/big.png"), server.url("/junk.png"),
                              server.url("/gone.png"), QString("http://example.org/t.png")}) {
    // The path serves as the name, so the title of an entry tells which address it belongs to, as
    // in "/ok.png-v1.0".
    index += line(QUrl(link).path(), QStringLiteral("[\"thumbnail\", \"%1\"]").arg(link));
  }
  server.routes["/index.md"] = ok(index);
  fetch();
  const QList<ExtensionEntry*> entries = explorer->entries();
  ASSERT_EQ(entries.size(), 5);
  for (ExtensionEntry* entry : entries) {
    entry->request_delay()->stop();
    entry->_on_RequestDelay_timeout();
  }
  // Waits for the requests to be gone and not for icons, since four of the five entries are
  // expected to stay without one.
  ASSERT_TRUE(wait_for([&] {
    for (ExtensionEntry* entry : entries) {
      if (entry->image_request()) return false;
    }
    return true;
  }));
  QStringList with_picture;
  for (ExtensionEntry* entry : entries) {
    if (!entry->picture()->icon().isNull()) with_picture.append(entry->title());
  }
  EXPECT_EQ(with_picture, QStringList{"/ok.png-v1.0"});
  EXPECT_EQ(requests_of("/t.png"), 0);
}
