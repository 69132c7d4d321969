#pragma once

#include <QCryptographicHash>
#include <QFrame>
#include <QNetworkReply>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <functional>
#include <memory>

class ExtensionManager;
class QLabel;
class QMessageBox;
class QNetworkAccessManager;
class QProgressBar;
class QPushButton;
class QTemporaryFile;
class QTextEdit;
class QTimer;
class QToolButton;
class QUrl;

// One extension of a repository index: title, description, thumbnail, documentation link, and a
// download whose body is checked by SHA-256 before the manager installs it.
class ExtensionEntry : public QFrame {
  Q_OBJECT

 public:
  ExtensionEntry(QNetworkAccessManager* network, ExtensionManager* manager, QWidget* parent = nullptr);
  // Aborts its requests; the temporary file goes with it.
  ~ExtensionEntry() override;

  QString sha256;
  QString thumbnail;
  QString download_link;
  QString readme_link;
  QString download_path;  // the "Download" folder the body is written in
  QString install_name;   // the safe file name the package installs under
  QStringList tags;
  bool is_update = false;

  void set_info(const QVariantMap& info, const QString& extension_path);
  void change_button_if_updatable(const QString& extension_name, double new_version);
  bool tags_match(const QStringList& tag_array) const;
  void enlarge_thumbnail(const QPixmap& texture);
  void prepare_progress();
  void update_progress();
  void close_progress();
  void announce_done(bool success);
  void _show_error_message(const QString& message);

  void _on_RequestDelay_timeout();
  void _on_ImageRequest_request_completed();
  void _on_readme_button_pressed();
  void _on_Download_pressed();
  void _on_DownloadRequest_request_completed();
  void _on_DoneDelay_timeout();
  void _on_ProgressTimer_timeout() { update_progress(); }

  QString title() const;
  QString description() const;
  QPushButton* download_button() const { return _download_button; }
  QPushButton* readme_button() const { return _readme_button; }
  QToolButton* picture() const { return _picture; }
  QProgressBar* progress_bar() const { return _progress; }
  QLabel* done_label() const { return _done; }
  QMessageBox* alert() const { return _alert; }
  QTimer* request_delay() const { return _request_delay; }
  QNetworkReply* download_request() const { return _download_reply; }
  QNetworkReply* image_request() const { return _image_reply; }

  // Opens an address in the system's browser (tests look at the address instead).
  std::function<void(const QUrl&)> open_url;

 signals:
  void download_finished(bool success);

 private:
  void _write_body(QNetworkReply* reply);

  QNetworkAccessManager* _network;
  QPointer<ExtensionManager> _manager;
  QLabel* _name = nullptr;
  QLabel* _tags = nullptr;
  QTextEdit* _description = nullptr;
  QToolButton* _picture = nullptr;
  QLabel* _enlarged = nullptr;
  QPushButton* _download_button = nullptr;
  QPushButton* _readme_button = nullptr;
  QProgressBar* _progress = nullptr;
  QTimer* _progress_timer = nullptr;
  QLabel* _done = nullptr;
  QTimer* _done_delay = nullptr;
  QTimer* _request_delay = nullptr;
  QMessageBox* _alert = nullptr;
  QPointer<QNetworkReply> _image_reply;
  QPointer<QNetworkReply> _download_reply;
  std::unique_ptr<QTemporaryFile> _download_file;
  std::unique_ptr<QCryptographicHash> _digest;
  bool _download_too_big = false;
  bool _download_write_failed = false;
  qint64 _received = 0;
  qint64 _total = -1;
};
