#pragma once

#include <QObject>
#include <QPointer>
#include <QStringList>

class Main;
class QMimeData;
class QNetworkReply;

// What is dropped on the main window: files are opened, anything else is taken as a web address
// whose image is downloaded after the user confirms. Downloads are http(s) only, bounded in size
// and time, and an answer other than 2xx is a failure.
class DropDownload : public QObject {
  Q_OBJECT

 public:
  // Largest accepted download, and its time-out.
  static constexpr qint64 MAX_DOWNLOAD_BYTES = 64 * 1024 * 1024;
  static constexpr int DOWNLOAD_TIMEOUT_MS = 30000;

  explicit DropDownload(Main& window);

  // Makes the window's download confirmation and its network access.
  void build_dialog();
  // The dropped local files and addresses, one entry each.
  static QStringList entries_of(const QMimeData* data);

  void on_files_dropped(const QStringList& entries);
  void on_confirmed();
  void on_request_completed(QNetworkReply* reply);

 private:
  Main& _window;
  QPointer<QNetworkReply> _download;
};
