/*
 * Runs the HTTP side of palette downloads: install() plugs get() into the registry as its
 * downloader, and get() turns each network reply into one Palettes::Download. A false return means
 * that no request was started and done is not called. After a true return the outcome, good or
 * bad, arrives through done.
 */
#include "Palette/LospecClient.h"

#include <QNetworkReply>
#include <QNetworkRequest>
#include <memory>

LospecClient::LospecClient(QObject* parent) : QObject(parent) {}

LospecClient::~LospecClient() {
  // The installed callable captures this, so it must be gone before the client is; the registry in
  // turn has to outlive the client.
  if (_installed) _installed->palette_downloader = nullptr;
}

void LospecClient::install(Palettes& palettes) {
  _installed = &palettes;
  palettes.palette_downloader = [this](const QUrl& url, std::function<void(const Palettes::Download&)> done) {
    return get(url, std::move(done));
  };
}

bool LospecClient::get(const QUrl& url, std::function<void(const Palettes::Download&)> done) {
  const QString scheme = url.scheme().toLower();
  if (!url.isValid() || (scheme != "http" && scheme != "https")) return false;
  QNetworkRequest request(url);
  request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
  QNetworkReply* reply = _manager.get(request);
  if (!reply) return false;
  auto body = std::make_shared<QByteArray>();
  auto too_large = std::make_shared<bool>(false);
  connect(reply, &QNetworkReply::readyRead, reply, [reply, body, too_large] {
    body->append(reply->readAll());
    if (body->size() > PaletteImporter::MAX_DOWNLOAD_BYTES) {
      *too_large = true;
      // The flag is set before abort() because abort() itself emits finished, whose handler reads
      // it.
      reply->abort();
    }
  });
  connect(reply, &QNetworkReply::finished, this, [reply, body, too_large, done = std::move(done)] {
    reply->deleteLater();
    if (!*too_large) body->append(reply->readAll());
    Palettes::Download download;
    // Without an HTTP answer the attribute is empty and toInt() gives 0, which fails the 2xx test.
    download.response_code = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    // Non-2xx answers are failures whatever the transport says.
    download.success = !*too_large && reply->error() == QNetworkReply::NoError &&
                       download.response_code >= 200 && download.response_code < 300;
    for (const auto& pair : reply->rawHeaderPairs()) download.headers.append(pair);
    if (!*too_large) download.body = *body;
    done(download);
  });
  return true;
}
