/*
 * Runs LospecClient against a loopback HTTP server, first through get() alone with several status
 * codes and bodies, then through a whole import that ends in a current palette and a saved file.
 * Replies arrive by callback, so both tests turn the event loop through wait_for() before they
 * look at results. The second test changes the Global and Palettes singletons and puts their state
 * back at its end.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include "Classes/Palettes.h"
#include "Palette/LospecClient.h"
#include "Services/Global.h"
#include "TestSupport/LoopbackServer.h"

namespace {

QByteArray answer(int code, const QByteArray& body) {
  return LoopbackServer::answer(code, body, "application/json");
}

// Handles events in slices of up to 20 ms until the condition holds or 10 seconds have passed. The
// last done() call gives the result, so a condition met in the final slice still counts.
bool wait_for(const std::function<bool()>& done) {
  QElapsedTimer timer;
  timer.start();
  while (!done() && timer.elapsed() < 10000) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  return done();
}

}  // namespace

TEST(LospecClient, AnswersAreChecked) {
  LoopbackServer server;
  LospecClient client;
  struct Case {
    int code;
    QByteArray body;
    bool success;
  };
  // Ten bytes over the importer's limit: the answer has code 200 and must still be reported as a
  // failure.
  const QByteArray big(int(PaletteImporter::MAX_DOWNLOAD_BYTES) + 10, 'x');
  for (const Case& c : {Case{200, R"J({"a": 1})J", true}, Case{404, "missing", false}, Case{500, "", false},
                        Case{200, big, false}}) {
    SCOPED_TRACE(c.code);
    server.response = answer(c.code, c.body);
    std::optional<Palettes::Download> got;
    ASSERT_TRUE(client.get(QUrl(server.base() + "/palette-list/x.json"),
                           [&](const Palettes::Download& d) { got = d; }));
    ASSERT_TRUE(wait_for([&] { return got.has_value(); }));
    EXPECT_EQ(got->response_code, c.code);
    EXPECT_EQ(got->success, c.success);
    if (c.success) {
      EXPECT_EQ(got->body, c.body);
    }
  }
  EXPECT_EQ(server.request_lines.first(), "GET /palette-list/x.json HTTP/1.1");
  EXPECT_FALSE(client.get(QUrl("file:///etc/passwd"), [](const Palettes::Download&) {}));
}

TEST(LospecClient, DownloadBecomesCurrentGlobalPalette) {
  QTemporaryDir dir;
  Global& g = Global::instance();
  const QString saved_home = g.home_data_directory;
  g.home_data_directory = dir.path();
  Palettes& reg = Palettes::instance();
  reg.reset();
  LoopbackServer server;
  server.response =
      answer(200, R"J({"name": "Sweetie 16", "author": "GrafxKid", "colors": ["1a1c2c", "5d275d"]})J");
  g.config_cache.set_value("palettes", "lospec_api_url", server.base());
  {
    LospecClient client;
    client.install(reg);
    reg.import_lospec_palette("lospec-palette://sweetie-16");
    ASSERT_TRUE(wait_for([&] { return reg.current_palette != nullptr; }));
  }
  // The client died with the block above, and the registry must not keep a downloader that calls
  // into it.
  EXPECT_FALSE(reg.palette_downloader);
  EXPECT_EQ(server.request_lines.first(), "GET /palette-list/sweetie-16.json HTTP/1.1");
  EXPECT_EQ(reg.current_palette->name, "Sweetie 16");
  EXPECT_EQ(reg.current_palette->comment, "GrafxKid");
  // The JSON gives "5d275d" without alpha; the stored colour is opaque, so ff follows it.
  EXPECT_EQ(reg.current_palette->get_color(1)->to_rgba32(), 0x5d275dffu);
  EXPECT_TRUE(QFile::exists(QDir(dir.path()).filePath("Palettes/Sweetie 16.json")));
  reg.reset();
  g.config_cache.set_value("palettes", "lospec_api_url", QVariant());
  g.home_data_directory = saved_home;
}
