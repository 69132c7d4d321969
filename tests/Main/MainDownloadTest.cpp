/*
 * Drops a loopback server's address on the main window, confirms the download and checks whether
 * an image reaches the reader. The fixture's reader stands at the end of that path and appends
 * what it is given to `images`, so an empty list means that nothing was opened. The replies come
 * from `http`, which joins a status, a body and an optional declared length. Each test has its
 * server listening before the window starts, then waits for an image or a disconnect instead of
 * reading the result at once.
 */
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QBuffer>
#include <QImage>
#include <QMessageBox>
#include <QTest>

#include "MainTestFixture.h"
#include "TestSupport/LoopbackServer.h"

namespace {

QByteArray png_bytes() {
  QImage image(3, 2, QImage::Format_RGBA8888);
  image.fill(QColor(10, 20, 30, 255));
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "PNG");
  return bytes;
}

QByteArray http(int status, const QByteArray& body, qint64 declared_length = -1) {
  return LoopbackServer::answer(status, body, "image/png", declared_length);
}

class MainDownloadTest : public main_test::MainFixture {
 protected:
  void SetUp() override {
    MainFixture::SetUp();
    image_reader =
        std::make_unique<file_formats_test::ImageReaderOf>([this](const QString&, const QImage& image) {
          images.append(image);
          return ReadResult::done();
        });
  }
  void confirm_download(const QString& url) {
    window->_on_files_dropped({url});
    ASSERT_TRUE(window->download_confirmation->isVisible());
    QTest::mouseClick(window->download_confirmation->button(QMessageBox::Ok), Qt::LeftButton);
  }
  QList<QImage> images;
  std::unique_ptr<file_formats_test::ImageReaderOf> image_reader;
};

TEST_F(MainDownloadTest, ConfirmedImageAddressIsDownloadedAndOpened) {
  LoopbackServer server(http(200, png_bytes()));
  start();
  confirm_download(server.url("/pic.png"));
  ASSERT_TRUE(QTest::qWaitFor([&] { return !images.isEmpty(); }, 10000));
  EXPECT_EQ(images[0].size(), QSize(3, 2));
  EXPECT_EQ(server.requests, 1);
}

TEST_F(MainDownloadTest, FailedOrUndecodableAnswersOpenNothing) {
  struct Case {
    int status;
    QByteArray body;
  };
  for (const Case& c :
       {Case{404, png_bytes()}, Case{500, QByteArray()}, Case{200, QByteArray("not an image")}}) {
    LoopbackServer server(http(c.status, c.body));
    images.clear();
    start();
    confirm_download(server.url("/x"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return server.disconnects > 0; }, 10000)) << c.status;
    // The disconnect only tells that the connection has ended; the extra 50 ms lets a late open
    // reach `images`, so that the empty check does not pass too early.
    QTest::qWait(50);
    EXPECT_TRUE(images.isEmpty()) << c.status;
    // The window goes before the services are reset, and the reader is then made anew for the next
    // case.
    window.reset();
    reset_services();
    image_reader =
        std::make_unique<file_formats_test::ImageReaderOf>([this](const QString&, const QImage& image) {
          images.append(image);
          return ReadResult::done();
        });
  }
}

TEST_F(MainDownloadTest, OversizedAnswerIsAbandoned) {
  // Announces far more than the limit and then keeps the connection open.
  LoopbackServer server(http(200, png_bytes(), Main::MAX_DOWNLOAD_BYTES * 2));
  // While the server holds the connection, a disconnect has to come from the client.
  server.close_after_write = false;
  start();
  confirm_download(server.url("/big.png"));
  // The client hangs up well before the time-out.
  ASSERT_TRUE(QTest::qWaitFor([&] { return server.disconnects > 0; }, Main::DOWNLOAD_TIMEOUT_MS / 3));
  EXPECT_TRUE(images.isEmpty());
}

}  // namespace
