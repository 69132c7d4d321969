#include <QCryptographicHash>
#include <QDialog>
#include <QElapsedTimer>
#include <QLabel>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>

#include "ExtensionsTestSupport.h"
#include "Platform/VariantText.h"
#include "TestSupport/LoopbackServer.h"
#include "UI/ExtensionExplorer/Entry/ExtensionEntry.h"
#include "UI/ExtensionExplorer/ExtensionExplorer.h"

using namespace extensions_test;

namespace {

bool wait_for(const std::function<bool()>& done) {
  QElapsedTimer timer;
  timer.start();
  while (!done() && timer.elapsed() < 10000) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  return done();
}

QByteArray ok(const QByteArray& body) { return LoopbackServer::answer(200, body, "text/markdown"); }

// One index line; `extra` is appended inside the list.
QByteArray line(const QString& name, const QString& extra = QString()) {
  return QStringLiteral("[[\"name\", \"%1\"], [\"version\", 1.0]%2]\n")
      .arg(name, extra.isEmpty() ? QString() : ", " + extra)
      .toUtf8();
}

class ExtensionExplorerTest : public ExtensionsFixture {
 protected:
  void SetUp() override {
    ExtensionsFixture::SetUp();
    start();
    Global::instance().config_cache.set_value("ExtensionExplorer", "store_link", server.url("/index.md"));
  }
  void TearDown() override {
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
    if (!explorer) explorer = std::make_unique<ExtensionExplorer>(manager.get());
    bool finished = false;
    QObject::connect(explorer.get(), &ExtensionExplorer::fetch_finished, &receiver, [&] { finished = true; });
    explorer->hide();
    explorer->show();
    ASSERT_TRUE(wait_for([&] { return finished; }));
    QObject::disconnect(explorer.get(), &ExtensionExplorer::fetch_finished, &receiver, nullptr);
  }
  QStringList titles() const {
    QStringList out;
    for (ExtensionEntry* e : explorer->entries()) out.append(e->title());
    return out;
  }
  int requests_of(const QByteArray& path) const {
    int n = 0;
    for (const QByteArray& l : server.request_lines) n += l.split(' ').value(1) == path ? 1 : 0;
    return n;
  }
  QString download_folder() const { return QDir(folder()).filePath("Download"); }
  bool download(ExtensionEntry* entry) {
    bool finished = false;
    QObject::connect(entry, &ExtensionEntry::download_finished, &receiver, [&] { finished = true; });
    QTest::mouseClick(entry->download_button(), Qt::LeftButton);
    return wait_for([&] { return finished; });
  }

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
  server.routes["/more.md"] = ok(line("Mid") + server.url("/index.md").toUtf8() + "\n");
  server.routes["/user.md"] = ok("Prose only.\n" + line("Beta") + "[1, 2]\n");
  server.routes["/broken.md"] = LoopbackServer::answer(500, "no");
  fetch();
  EXPECT_EQ(titles(), (QStringList{"", "Alpha-v1.0", "Beta-v1.0", "Mid-v1.0", "Zeta-v1.0"}));
  EXPECT_EQ(requests_of("/index.md"), 1);
  EXPECT_EQ(requests_of("/more.md"), 1);
  EXPECT_EQ(explorer->_faulty_custom_links, QStringList{server.url("/broken.md")});
  EXPECT_EQ(explorer->faulty_links()->text(), server.url("/broken.md") + "\n");
  EXPECT_TRUE(explorer->error_custom()->isVisible());
  EXPECT_FALSE(explorer->error_dialog()->isVisible());
  EXPECT_TRUE(explorer->tab_container()->isVisible());
}

TEST_F(ExtensionExplorerTest, FailingDefaultIndexShowsErrorAndUserIndexesStillLoad) {
  set_user_links({server.url("/user.md"), "http://example.org/plain-http.md"});
  server.routes["/index.md"] = LoopbackServer::answer(404, "missing");
  server.routes["/user.md"] = ok(line("Beta"));
  fetch();
  EXPECT_TRUE(explorer->error_dialog()->isVisible());
  EXPECT_TRUE(explorer->error_dialog()->windowTitle().contains("404"));
  EXPECT_EQ(titles(), QStringList{"Beta-v1.0"});
  // http to another machine is refused without a request.
  EXPECT_EQ(explorer->_faulty_custom_links, QStringList{"http://example.org/plain-http.md"});
}

TEST_F(ExtensionExplorerTest, DownloadIsCheckedBeforeInstall) {
  const QString made =
      write_package(QDir(data_dir.path()).filePath("made/x.zip"), package("x", manifest("x")));
  QFile file(made);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  const QByteArray bytes = file.readAll();
  const QString digest = QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex();
  server.routes["/x.zip"] = LoopbackServer::answer(200, bytes);
  server.routes["/gone.zip"] = LoopbackServer::answer(404, "gone");
  struct Case {
    QString sha256;
    QString link;
    bool installed;
    QString alert;
  };
  const Case cases[] = {
      {digest.toUpper(), "/x.zip", false, "SHA256 mismatch"},
      {QString(64, 'a'), "/x.zip", false, "SHA256 mismatch"},
      {digest, "/gone.zip", false, "Http Code: 404"},
      {digest, "/x.zip", true, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.alert.toStdString());
    server.routes["/index.md"] =
        ok(line("../../x", QStringLiteral("[\"sha256\", \"%1\"], [\"download_link\", \"%2\"]")
                               .arg(c.sha256, server.url(c.link.toUtf8().constData()))));
    fetch();
    ASSERT_EQ(explorer->entries().size(), 1);
    ExtensionEntry* entry = explorer->entries().first();
    const QString label = entry->download_button()->text();
    ASSERT_TRUE(download(entry));
    EXPECT_TRUE(entry->download_button()->isEnabled());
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
  server.routes["/index.md"] = ok(line(
      "x", QStringLiteral("[\"sha256\", \"00\"], [\"download_link\", \"%1\"]").arg(server.url("/x.zip"))));
  server.routes["/x.zip"] = LoopbackServer::answer(200, "some bytes", "application/zip", -2);
  server.held.insert("/x.zip");
  fetch();
  ExtensionEntry* entry = explorer->entries().first();
  bool finished = false;
  QObject::connect(entry, &ExtensionEntry::download_finished, &receiver, [&] { finished = true; });
  QTest::mouseClick(entry->download_button(), Qt::LeftButton);
  ASSERT_TRUE(wait_for([&] {
    return entry->download_request() &&
           entry->download_request()->attribute(QNetworkRequest::HttpStatusCodeAttribute).isValid();
  }));
  QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
  entry->_on_ProgressTimer_timeout();
  EXPECT_EQ(entry->progress_bar()->maximum(), 0);
  EXPECT_TRUE(entry->progress_bar()->isVisible());
  server.release_held();
  ASSERT_TRUE(wait_for([&] { return finished; }));
  EXPECT_FALSE(entry->progress_bar()->isVisible());
}

TEST_F(ExtensionExplorerTest, ShowingAgainMidFetchListsEachEntryOnce) {
  server.routes["/index.md"] = ok(line("One") + line("Two") + server.url("/more.md").toUtf8() + "\n");
  server.routes["/more.md"] = ok(line("Three"));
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
  QCoreApplication::processEvents(QEventLoop::AllEvents, 100);
  EXPECT_EQ(titles(), (QStringList{"One-v1.0", "Three-v1.0", "Two-v1.0"}));
  EXPECT_EQ(requests_of("/more.md"), 1);
}
