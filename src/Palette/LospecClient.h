#pragma once

#include <QNetworkAccessManager>
#include <QObject>
#include <QUrl>
#include <functional>

#include "Classes/Palettes.h"

// Fetches answers of the online palette list for the palette service. Each request has its own
// reply object, so several downloads run at once; the completion runs on the main thread. Answers
// beyond PaletteImporter::MAX_DOWNLOAD_BYTES are cut off and reported as failed transfers.
class LospecClient : public QObject {
  Q_OBJECT
 public:
  explicit LospecClient(QObject* parent = nullptr);
  ~LospecClient() override;

  // Starts a plain GET; false when the address is not http(s).
  bool get(const QUrl& url, std::function<void(const Palettes::Download&)> done);
  // Makes this client the palette service's downloader (until it is destroyed).
  void install(Palettes& palettes = Palettes::instance());

 private:
  QNetworkAccessManager _manager;
  Palettes* _installed = nullptr;
};
