/*
 * Turns a drop on the window into opened files or the confirmed download of an image. entries_of
 * flattens the dropped data to strings, on_files_dropped opens local files and puts other entries
 * to the user, and OK leads to on_confirmed, whose request ends in on_request_completed. The
 * dialog, the network manager and the pending address live in the Main window, so build_dialog has
 * to run before a web address is handled.
 */
#include "Main/DropDownload.h"

#include <QAbstractButton>
#include <QDebug>
#include <QFileInfo>
#include <QMessageBox>
#include <QMimeData>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QStandardPaths>
#include <QUrl>
#include <algorithm>

#include "Main/Main.h"
#include "Services/Global.h"
#include "Services/OpenSave.h"

DropDownload::DropDownload(Main& window) : QObject(&window), _window(window) {}

void DropDownload::build_dialog() {
  Main& w = _window;
  w.download_confirmation = new QMessageBox(QMessageBox::Question, tr("Download image"), QString(),
                                            QMessageBox::Ok | QMessageBox::Cancel, &w);
  w.download_confirmation->setObjectName(QStringLiteral("DownloadImageConfirmationDialog"));
  w.download_confirmation->setWindowModality(Qt::WindowModal);
  connect(w.download_confirmation->button(QMessageBox::Ok), &QAbstractButton::clicked, this,
          &DropDownload::on_confirmed);
  w.image_request = new QNetworkAccessManager(&w);
  w.image_request->setObjectName(QStringLiteral("ImageRequest"));
}

QStringList DropDownload::entries_of(const QMimeData* data) {
  QStringList entries;
  if (data->hasUrls()) {
    for (const QUrl& url : data->urls())
      entries.append(url.isLocalFile() ? url.toLocalFile() : url.toString());
  } else if (data->hasText()) {
    for (const QString& line : data->text().split('\n', Qt::SkipEmptyParts)) entries.append(line.trimmed());
  }
  return entries;
}

void DropDownload::on_files_dropped(const QStringList& entries) {
  Main& w = _window;
  for (const QString& entry : entries) {
    if (QFileInfo(entry).isFile()) {
      OpenSave::instance().handle_loading_file(entry);
      continue;
    }
    w.download_confirmation->setText(tr("Do you want to download the image from %1?").arg(entry));
    // open() returns at once, so the address is kept in the window until on_confirmed reads it.
    w.download_confirmation->open();
    w.url_to_download = entry;
  }
}

void DropDownload::on_confirmed() {
  Main& w = _window;
  const QUrl url(w.url_to_download, QUrl::StrictMode);
  const QString scheme = url.scheme().toLower();
  if (!url.isValid() || (scheme != QLatin1String("http") && scheme != QLatin1String("https"))) {
    Global::instance().popup_error(tr("Only http and https addresses can be downloaded."));
    return;
  }
  // The pointer clears itself when a reply is deleted. Aborting a running one makes it finish with
  // an error, so on_request_completed drops it.
  if (_download) _download->abort();
  QNetworkRequest request(url);
  request.setTransferTimeout(DOWNLOAD_TIMEOUT_MS);
  request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
  request.setMaximumRedirectsAllowed(5);
  QNetworkReply* reply = w.image_request->get(request);
  _download = reply;
  // Exactly 67108864 bytes pass and one more aborts. The isRunning test leaves a reply alone that
  // has already ended.
  const auto over_limit = [reply](qint64 size) {
    if (size <= MAX_DOWNLOAD_BYTES || !reply->isRunning()) return;
    qWarning().noquote() << "The download of" << reply->url().toString() << "is larger than the limit";
    reply->abort();
  };
  connect(reply, &QNetworkReply::metaDataChanged, reply, [reply, over_limit] {
    over_limit(reply->header(QNetworkRequest::ContentLengthHeader).toLongLong());
  });
  // The total is -1 when the length is unknown, so the larger value is then the bytes received:
  // 70000000 of -1 is over the limit.
  connect(reply, &QNetworkReply::downloadProgress, reply,
          [over_limit](qint64 received, qint64 total) { over_limit(std::max(received, total)); });
  connect(reply, &QNetworkReply::finished, this, [this, reply] { on_request_completed(reply); });
}

void DropDownload::on_request_completed(QNetworkReply* reply) {
  reply->deleteLater();
  // Without an HTTP answer, as after a time-out, the attribute is missing and the status becomes
  // 0, which counts as a failure.
  const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
  if (reply->error() != QNetworkReply::NoError || status < 200 || status > 299) {
    qWarning().noquote() << "The download of" << reply->url().toString()
                         << "failed:" << (status ? QStringLiteral("HTTP %1").arg(status) : QString())
                         << reply->errorString();
    return;
  }
  // Asking for one byte beyond the limit tells a body that is too large from one that just fits.
  const QByteArray body = reply->read(MAX_DOWNLOAD_BYTES + 1);
  if (body.size() > MAX_DOWNLOAD_BYTES) return;
  const QImage image = OpenSave::load_image_from_buffer(body);
  if (image.isNull()) return;
  OpenSave::instance().handle_loading_image(QStandardPaths::writableLocation(QStandardPaths::DesktopLocation),
                                            image);
}
