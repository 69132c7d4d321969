/*
 * Shows one extension of the index and downloads, verifies and installs its package. `set_info()`
 * fills the entry and starts a random delay, after which the thumbnail is fetched. A press on the
 * download button streams the body into a temporary file while hashing it; the finished handler
 * then picks one outcome, installs only on a matching SHA-256, and removes the file. Success and
 * failure both end in `announce_done()`, which restores the button and emits `download_finished`.
 * `_image_reply` and `_download_reply` mark a request in progress and are null otherwise.
 */
#include "UI/ExtensionExplorer/Entry/ExtensionEntry.h"

#include <QDesktopServices>
#include <QDir>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QProgressBar>
#include <QPushButton>
#include <QRandomGenerator>
#include <QTemporaryFile>
#include <QTextEdit>
#include <QTimer>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

#include "Platform/VariantText.h"
#include "Services/ExtensionManager.h"
#include "Services/OpenSave.h"
#include "UI/ExtensionExplorer/ExtensionIndex.h"

namespace {

// Redirects are followed, but not from https down to http.
QNetworkRequest checked_request(const QUrl& url) {
  QNetworkRequest request(url);
  request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
  return request;
}

// The status code when the answer had one outside 2xx, else 0.
int failed_status(QNetworkReply* reply) {
  // The attribute is missing when no HTTP answer came, as on a refused connection. That gives 0
  // too, so callers must also look at `reply->error()`. 204 gives 0, 404 gives 404.
  const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
  if (!status.isValid()) return 0;
  const int code = status.toInt();
  return code >= 200 && code < 300 ? 0 : code;
}

// Disconnected first because `abort()` emits `finished`, which would otherwise run the entry's
// slots, even during its destruction. Taken by reference so that the caller's member is cleared.
void drop_reply(QPointer<QNetworkReply>& reply) {
  if (!reply) return;
  reply->disconnect();
  reply->abort();
  reply->deleteLater();
  reply = nullptr;
}

}  // namespace

// The widgets and timers are children of the entry and go with it. The network manager is used
// without a null check and must be given; the extension manager may be null, which skips the
// update check and the installation.
ExtensionEntry::ExtensionEntry(QNetworkAccessManager* network, ExtensionManager* manager, QWidget* parent)
    : QFrame(parent), _network(network), _manager(manager) {
  setObjectName(QStringLiteral("ExtensionEntry"));
  setFrameShape(QFrame::StyledPanel);
  // Kept as a replaceable function; the readme button opens its link through it.
  open_url = [](const QUrl& url) { QDesktopServices::openUrl(url); };

  auto* row = new QHBoxLayout(this);
  _picture = new QToolButton(this);
  _picture->setObjectName(QStringLiteral("Picture"));
  _picture->setIconSize(QSize(64, 64));
  _picture->setFixedSize(72, 72);
  row->addWidget(_picture);
  auto* column = new QVBoxLayout;
  _name = new QLabel(this);
  _name->setObjectName(QStringLiteral("ExtensionName"));
  QFont bold = _name->font();
  bold.setBold(true);
  _name->setFont(bold);
  column->addWidget(_name);
  _tags = new QLabel(this);
  _tags->setObjectName(QStringLiteral("Tags"));
  _tags->hide();
  column->addWidget(_tags);
  _description = new QTextEdit(this);
  _description->setObjectName(QStringLiteral("ExtensionDescription"));
  _description->setReadOnly(true);
  _description->setMaximumHeight(60);
  column->addWidget(_description);
  auto* buttons = new QHBoxLayout;
  _download_button = new QPushButton(tr("Download"), this);
  _download_button->setObjectName(QStringLiteral("DownloadButton"));
  _readme_button = new QPushButton(tr("Read More"), this);
  _readme_button->setObjectName(QStringLiteral("ReadmeButton"));
  _readme_button->hide();
  _progress = new QProgressBar(this);
  _progress->setObjectName(QStringLiteral("ProgressBar"));
  _progress->hide();
  _done = new QLabel(tr("Done: installed disabled, enable it on the Extensions page"), this);
  _done->setObjectName(QStringLiteral("Done"));
  _done->hide();
  buttons->addWidget(_download_button);
  buttons->addWidget(_readme_button);
  buttons->addWidget(_progress, 1);
  buttons->addWidget(_done);
  buttons->addStretch();
  column->addLayout(buttons);
  row->addLayout(column, 1);

  // A popup is a window of its own despite its parent, hence the global coordinates in
  // `enlarge_thumbnail()`; a click outside closes it.
  _enlarged = new QLabel(this, Qt::Popup);
  _enlarged->setObjectName(QStringLiteral("Enlarged"));
  _alert = new QMessageBox(QMessageBox::Warning, tr("Alert"), QString(), QMessageBox::Ok, this);
  _alert->setObjectName(QStringLiteral("Alert"));

  _progress_timer = new QTimer(this);
  _progress_timer->setObjectName(QStringLiteral("ProgressTimer"));
  _progress_timer->setInterval(100);
  connect(_progress_timer, &QTimer::timeout, this, &ExtensionEntry::_on_ProgressTimer_timeout);
  _done_delay = new QTimer(this);
  _done_delay->setObjectName(QStringLiteral("DoneDelay"));
  _done_delay->setSingleShot(true);
  _done_delay->setInterval(2000);
  connect(_done_delay, &QTimer::timeout, this, &ExtensionEntry::_on_DoneDelay_timeout);
  _request_delay = new QTimer(this);
  _request_delay->setObjectName(QStringLiteral("RequestDelay"));
  // Has no interval here: `set_info()` passes one when it starts the timer.
  _request_delay->setSingleShot(true);
  connect(_request_delay, &QTimer::timeout, this, &ExtensionEntry::_on_RequestDelay_timeout);

  connect(_download_button, &QPushButton::clicked, this, &ExtensionEntry::_on_Download_pressed);
  connect(_readme_button, &QPushButton::clicked, this, &ExtensionEntry::_on_readme_button_pressed);
  connect(_picture, &QToolButton::clicked, this, [this] {
    if (!_picture->icon().isNull()) enlarge_thumbnail(_picture->icon().pixmap(_enlarged->pixmap().size()));
  });
}

ExtensionEntry::~ExtensionEntry() {
  // Both replies go before the file, so no late data can reach a file that no longer exists.
  // Resetting the file also deletes a partial download from disk.
  drop_reply(_image_reply);
  drop_reply(_download_reply);
  _download_file.reset();
}

QString ExtensionEntry::title() const { return _name->text(); }
QString ExtensionEntry::description() const { return _description->toPlainText(); }

// Each key is optional. Without both name and version, `download_path` and `install_name` are not
// set here, and a download is refused while either is empty.
void ExtensionEntry::set_info(const QVariantMap& info, const QString& extension_path) {
  if (info.contains("name") && info.contains("version")) {
    const QString name = info.value("name").toString();
    const QVariant version = info.value("version");
    QString version_text =
        version.metaType().id() == QMetaType::QString ? version.toString() : VariantText::to_text(version);
    // Name "Foo" with version "1.2" is shown as "Foo-v1.2".
    _name->setText(name + QStringLiteral("-v") + version_text);
    const QVariant number = ExtensionIndex::read_version(version);
    const int type = number.metaType().id();
    // Only a version that reads as a number is compared with the installed one; any other is just
    // displayed.
    if (type == QMetaType::Double || type == QMetaType::LongLong || type == QMetaType::Int)
      change_button_if_updatable(name, number.toDouble());
    download_path = QDir(extension_path).filePath(QStringLiteral("Download"));
    QDir().mkpath(download_path);
    install_name = ExtensionIndex::install_name(name);
  }
  // Compared later as plain text with `toHex()` output, so it has to be lower-case hex without
  // separators.
  if (info.contains("sha256")) sha256 = info.value("sha256").toString();
  if (info.contains("description")) {
    _description->setPlainText(info.value("description").toString());
    _description->setToolTip(info.value("description").toString());
  }
  if (info.contains("readme")) {
    readme_link = info.value("readme").toString().trimmed();
    if (!readme_link.isEmpty()) {
      _readme_button->show();
      _readme_button->setToolTip(readme_link);
    }
  }
  if (info.contains("thumbnail")) thumbnail = info.value("thumbnail").toString();
  if (info.contains("download_link")) download_link = info.value("download_link").toString();
  if (info.contains("tags")) tags.append(info.value("tags").toStringList());
  _tags->setText(tags.join(QStringLiteral(", ")));
  _tags->setVisible(!tags.isEmpty());
  // Pictures are spread over two seconds so that a long index does not ask for all at once.
  _request_delay->start(QRandomGenerator::global()->bounded(2001));
}

void ExtensionEntry::change_button_if_updatable(const QString& extension_name, double new_version) {
  if (!_manager) return;
  for (const QString& key : _manager->extension_keys()) {
    const ExtensionManager::Extension* extension = _manager->extension(key);
    // Matched on the extension's `file_name`, not on the key it is stored under.
    if (!extension || extension->file_name != extension_name) continue;
    const VariantText::Result installed = VariantText::parse(extension->version);
    // Only a version written with a decimal point compares.
    if (!installed.ok() || installed.value.metaType().id() != QMetaType::Double) continue;
    const double old_version = installed.value.toDouble();
    // With "1.2" installed, an offered 1.3 gives "Update" and 1.2 gives "Redownload"; 1.1 leaves
    // the button as it was. An installed "2" was skipped above, since it parses as an integer.
    if (new_version > old_version) {
      _download_button->setText(tr("Update"));
      is_update = true;
    } else if (new_version == old_version) {
      _download_button->setText(tr("Redownload"));
    }
  }
}

bool ExtensionEntry::tags_match(const QStringList& tag_array) const {
  // An entry without tags matches only an empty filter. Otherwise every requested tag must be
  // present: tags a, b match the filter a, but not a, c.
  if (tags.isEmpty()) return tag_array.isEmpty();
  for (const QString& tag : tag_array) {
    if (!tags.contains(tag)) return false;
  }
  return true;
}

void ExtensionEntry::enlarge_thumbnail(const QPixmap& texture) {
  _enlarged->setPixmap(texture);
  // Resized before the move, because centring uses the label's new rectangle.
  _enlarged->adjustSize();
  _enlarged->move(mapToGlobal(rect().center()) - _enlarged->rect().center());
  _enlarged->show();
}

void ExtensionEntry::_on_RequestDelay_timeout() {
  // A request still running is not doubled.
  if (thumbnail.isEmpty() || _image_reply) return;
  const QUrl url(thumbnail);
  if (!ExtensionIndex::allowed_url(url)) {
    qWarning().noquote() << QStringLiteral("Refused thumbnail address (https only): %1").arg(thumbnail);
    return;
  }
  _image_reply = _network->get(checked_request(url));
  QNetworkReply* reply = _image_reply;
  connect(reply, &QNetworkReply::downloadProgress, this, [reply](qint64 received, qint64 total) {
    // Checks the announced size as well as the received one, so an oversized picture is stopped
    // early. An unknown total is -1 and does not trigger this. The abort leads to the finished
    // handler, which drops the reply because of its error.
    if (received > ExtensionIndex::MAX_THUMBNAIL_BYTES || total > ExtensionIndex::MAX_THUMBNAIL_BYTES)
      reply->abort();
  });
  connect(reply, &QNetworkReply::finished, this, &ExtensionEntry::_on_ImageRequest_request_completed);
}

void ExtensionEntry::_on_ImageRequest_request_completed() {
  QNetworkReply* reply = _image_reply;
  // Cleared before the checks, so that each early return leaves the entry free for another
  // request.
  _image_reply = nullptr;
  if (!reply) return;
  reply->deleteLater();
  if (reply->error() != QNetworkReply::NoError || failed_status(reply)) return;
  // One byte more than allowed is requested: a body of exactly the limit passes, and a longer one
  // is recognised without reading all of it.
  const QByteArray body = reply->read(ExtensionIndex::MAX_THUMBNAIL_BYTES + 1);
  if (body.size() > ExtensionIndex::MAX_THUMBNAIL_BYTES) return;
  const QImage image = OpenSave::load_image_from_buffer(body);
  if (image.isNull()) return;
  const QPixmap pixmap = QPixmap::fromImage(image);
  // Small pictures are pixel art more often than not: scaled up without smoothing.
  _picture->setIcon(QIcon(pixmap.scaled(_picture->iconSize(), Qt::KeepAspectRatio, Qt::FastTransformation)));
  // Keeps the picture at its own size, while the button's icon is scaled to fit 64 x 64.
  _enlarged->setPixmap(pixmap);
}

void ExtensionEntry::_on_readme_button_pressed() {
  const QUrl url(readme_link);
  const QString scheme = url.scheme().toLower();
  // The link goes to the desktop and is not fetched here, so http is accepted as well; schemes
  // such as file: are refused.
  if (scheme != QLatin1String("https") && scheme != QLatin1String("http")) {
    qWarning().noquote() << QStringLiteral("Refused documentation address: %1").arg(readme_link);
    return;
  }
  open_url(url);
}

void ExtensionEntry::_on_Download_pressed() {
  if (_download_reply) return;
  // Disabled before the checks. Each refusal below goes through `_show_error_message()`, which
  // ends in `announce_done()` and enables it again.
  _download_button->setEnabled(false);
  const QUrl url(download_link);
  if (download_path.isEmpty() || install_name.isEmpty()) {
    _show_error_message(tr("Unable to download extension.\nThe index gives no name and version."));
    return;
  }
  if (!ExtensionIndex::allowed_url(url)) {
    _show_error_message(
        tr("Unable to download extension.\nRefused address (https only): %1").arg(download_link));
    return;
  }
  // A unique file: the remote name never becomes a path.
  QDir().mkpath(download_path);
  _download_file =
      std::make_unique<QTemporaryFile>(QDir(download_path).filePath(QStringLiteral("XXXXXX.part")));
  if (!_download_file->open()) {
    // The error text is copied first, as it is lost with the file object.
    const QString text = _download_file->errorString();
    _download_file.reset();
    _show_error_message(tr("Unable to download extension.\n%1").arg(text));
    return;
  }
  // Asking the name gives the file its place now (Qt may open it unnamed until then).
  _download_file->fileName();
  // Fed with each chunk as it is written, so the finished file need not be read again.
  _digest = std::make_unique<QCryptographicHash>(QCryptographicHash::Sha256);
  _download_too_big = false;
  _download_write_failed = false;
  _received = 0;
  // -1 stands for an unknown size until the first progress report; `update_progress()` shows a
  // busy bar for it.
  _total = -1;
  _download_reply = _network->get(checked_request(url));
  QNetworkReply* reply = _download_reply;
  connect(reply, &QNetworkReply::readyRead, this, [this, reply] { _write_body(reply); });
  connect(reply, &QNetworkReply::downloadProgress, this, [this](qint64 received, qint64 total) {
    _received = received;
    _total = total;
    if (total > ExtensionIndex::MAX_PACKAGE_BYTES && _download_reply) {
      // The flag is set before the abort, because `abort()` emits `finished` and the handler reads
      // the flag to choose its message.
      _download_too_big = true;
      _download_reply->abort();
    }
  });
  connect(reply, &QNetworkReply::finished, this, &ExtensionEntry::_on_DownloadRequest_request_completed);
  prepare_progress();
}

void ExtensionEntry::_write_body(QNetworkReply* reply) {
  // Ignores data from a reply that is no longer current and anything arriving after a failure was
  // noted.
  if (reply != _download_reply || !_download_file || _download_too_big || _download_write_failed) return;
  const QByteArray chunk = reply->readAll();
  // The file's size covers the earlier chunks, so the limit holds for the whole body even if the
  // server announced no size; a package of exactly the limit passes.
  if (_download_file->size() + chunk.size() > ExtensionIndex::MAX_PACKAGE_BYTES) {
    _download_too_big = true;
    reply->abort();
    // Returning at once matters: the abort can run the finished handler, which has then already
    // released the file and the digest.
    return;
  }
  if (_download_file->write(chunk) != chunk.size()) {
    _download_write_failed = true;
    reply->abort();
    return;
  }
  // Hashed only after a complete write, so the digest describes what is in the file.
  _digest->addData(chunk);
}

void ExtensionEntry::_on_DownloadRequest_request_completed() {
  QNetworkReply* reply = _download_reply;
  if (!reply) return;
  // What is left of the body, before the reply is let go.
  if (reply->error() == QNetworkReply::NoError) _write_body(reply);
  // Cleared only after the last `_write_body()`, which accepts nothing but the current reply.
  _download_reply = nullptr;
  reply->deleteLater();
  const int status = failed_status(reply);
  // Stays empty on success; that is how the end of this method tells the outcomes apart.
  QString message;
  // The entry's own flags come first: after an abort the reply reports a cancelled operation,
  // which would hide the real reason.
  if (_download_too_big) {
    message = tr("Unable to download extension.\nThe package is larger than %1 MiB.")
                  .arg(ExtensionIndex::MAX_PACKAGE_BYTES / (1024 * 1024));
  } else if (_download_write_failed) {
    message = tr("Unable to download extension.\n%1").arg(_download_file->errorString());
  } else if (status != 0 || reply->error() != QNetworkReply::NoError) {
    // The HTTP status is preferred, with Qt's error number as fallback: a missing page shows 404,
    // a refused connection shows 1.
    const int code = status != 0 ? status : int(reply->error());
    message = tr("Unable to download extension.\nHttp Code: %1 (%2)").arg(code).arg(reply->errorString());
  } else if (QString::fromLatin1(_digest->result().toHex()) != sha256) {
    message = tr("Unable to download extension.\nSHA256 mismatch");
  } else {
    // Buffered bytes must be on disk before the manager opens the file by its name.
    _download_file->flush();
    // The temporary file is deleted shortly after this call, so the manager has to be done with it
    // on return.
    if (_manager) _manager->install_extension(_download_file->fileName(), install_name);
    is_update = false;
  }
  // Whatever the outcome, before anyone hears of it.
  _download_file.reset();
  _digest.reset();
  if (message.isEmpty()) {
    announce_done(true);
  } else {
    _show_error_message(message);
  }
}

void ExtensionEntry::prepare_progress() {
  _progress->setRange(0, 100);
  _progress->setValue(0);
  _progress->show();
  // The timer redraws the bar ten times a second from `_received` and `_total`, whatever the rate
  // of the network signals.
  _progress_timer->start();
}

void ExtensionEntry::update_progress() {
  // An unknown size gives a busy bar instead of a division by zero.
  if (_total <= 0) {
    // An empty range of 0 to 0 is how `QProgressBar` shows a busy indicator.
    _progress->setRange(0, 0);
    return;
  }
  _progress->setRange(0, 100);
  // Multiplied before dividing, as integer division would otherwise give 0 until the end: 512 of
  // 2048 bytes gives 25. The bound covers more bytes than were announced.
  _progress->setValue(int(qBound(qint64(0), _received * 100 / _total, qint64(100))));
}

void ExtensionEntry::close_progress() {
  _progress->hide();
  _progress_timer->stop();
}

// Also reached when a download was refused before it began; hiding the bar and stopping the timer
// then change nothing.
void ExtensionEntry::announce_done(bool success) {
  close_progress();
  _download_button->setEnabled(true);
  if (success) {
    _done->show();
    _download_button->setText(tr("Redownload"));
    _done_delay->start();
  }
  // Emitted last, so a listener finds the button enabled and may start another download.
  emit download_finished(success);
}

void ExtensionEntry::_on_DoneDelay_timeout() { _done->hide(); }

void ExtensionEntry::_show_error_message(const QString& message) {
  _alert->setText(message);
  // `show()` does not wait for the user, so the failure is announced while the alert is still
  // open.
  _alert->show();
  announce_done(false);
}
