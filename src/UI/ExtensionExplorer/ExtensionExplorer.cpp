/*
 * Builds the explorer window and runs a fetch as a chain of single requests: the main index, the
 * further indexes it names, then the user's links from last to first. fetch_info starts a request,
 * _on_StoreInformation_request_completed cuts the body into lines for process_line, and
 * close_progress picks the next address or ends the chain with fetch_finished. Failed and skipped
 * addresses pass through close_progress too, so one bad link does not stop the rest.
 * _custom_links_remaining tells whose turn it is, and error_getting_info reads it to choose how a
 * failure is shown.
 */
#include "UI/ExtensionExplorer/ExtensionExplorer.h"

#include <QClipboard>
#include <QCloseEvent>
#include <QDebug>
#include <QDesktopServices>
#include <QDialog>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QTabWidget>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>

#include "Services/ExtensionManager.h"
#include "Services/Global.h"
#include "UI/ExtensionExplorer/Entry/ExtensionEntry.h"
#include "UI/ExtensionExplorer/ExtensionIndex.h"
#include "UI/ExtensionExplorer/Subscripts/CustomRepositoryLinks.h"
#include "UI/ExtensionExplorer/Subscripts/SearchManager.h"

#ifndef KAVLEN_STORE_LINK
#define KAVLEN_STORE_LINK "https://raw.githubusercontent.com/kavlen/extensions/main/README.md"
#endif
#ifndef KAVLEN_EXTENSIONS_ISSUE_PAGE
#define KAVLEN_EXTENSIONS_ISSUE_PAGE "https://github.com/kavlen/extensions/issues"
#endif
#ifndef KAVLEN_FLATPAK_ID
#define KAVLEN_FLATPAK_ID "org.kavlen.Kavlen"
#endif

namespace {
const QString kUnable = QStringLiteral("Unable to get info from remote repository.");
}

// The setting counts if it is a non-empty text; a number or an empty entry falls back to the
// built-in link.
QString ExtensionExplorer::STORE_LINK() {
  const QVariant link =
      Global::instance().config_cache.get_value(CONFIG_SECTION, QStringLiteral("store_link"));
  if (link.metaType().id() == QMetaType::QString && !link.toString().isEmpty()) return link.toString();
  return QStringLiteral(KAVLEN_STORE_LINK);
}
QString ExtensionExplorer::ISSUE_PAGE() { return QStringLiteral(KAVLEN_EXTENSIONS_ISSUE_PAGE); }
QString ExtensionExplorer::FLATPAK_ID() { return QStringLiteral(KAVLEN_FLATPAK_ID); }

ExtensionExplorer::ExtensionExplorer(ExtensionManager* manager, QWidget* parent)
    : QWidget(parent, Qt::Window), _manager(manager), _network(new QNetworkAccessManager(this)) {
  setObjectName(QStringLiteral("Store"));
  setWindowTitle(tr("Extension Explorer"));
  resize(640, 560);
  open_url = [](const QUrl& url) { QDesktopServices::openUrl(url); };
  // Without a manager the path stays empty, and fetch_info then refuses addresses before a request
  // is made.
  if (_manager) _extension_path = _manager->extensions_path();

  auto* layout = new QVBoxLayout(this);
  _tabs = new QTabWidget(this);
  _tabs->setObjectName(QStringLiteral("TabContainer"));
  layout->addWidget(_tabs);

  auto* store_page = new QWidget;
  auto* store_layout = new QVBoxLayout(store_page);
  _content = new QWidget;
  _content->setObjectName(QStringLiteral("Content"));
  auto* content_layout = new QVBoxLayout(_content);
  // The stretch stays the last layout item: add_entry inserts in front of it, which keeps the
  // entries packed at the top.
  content_layout->addStretch();
  _tag_list = new QWidget;
  _tag_list->setObjectName(QStringLiteral("TagList"));
  auto* tag_layout = new QHBoxLayout(_tag_list);
  tag_layout->setContentsMargins(0, 0, 0, 0);
  tag_layout->addStretch();
  _search = new SearchManager(_content, _tag_list, store_page);
  store_layout->addWidget(_search);
  store_layout->addWidget(_tag_list);
  auto* scroll = new QScrollArea;
  scroll->setWidgetResizable(true);
  scroll->setWidget(_content);
  store_layout->addWidget(scroll, 1);
  _tabs->addTab(store_page, tr("Store"));

  auto* options = new QWidget;
  options->setObjectName(QStringLiteral("Options"));
  auto* options_layout = new QVBoxLayout(options);
  options_layout->addWidget(new QLabel(tr("Main repository:")));
  _main_store_link = new QLineEdit(STORE_LINK());
  _main_store_link->setObjectName(QStringLiteral("MainStoreLink"));
  _main_store_link->setReadOnly(true);
  options_layout->addWidget(_main_store_link);
  options_layout->addWidget(new QLabel(tr("Your repositories:")));
  _custom_links = new CustomRepositoryLinks;
  options_layout->addWidget(_custom_links);
  auto* report = new QPushButton(tr("Report an Issue"));
  report->setObjectName(QStringLiteral("ReportIssue"));
  connect(report, &QPushButton::clicked, this, &ExtensionExplorer::_on_report_issue_pressed);
  auto* copy = new QPushButton(tr("Copy Flatpak Network Command"));
  copy->setObjectName(QStringLiteral("CopyCommand"));
  connect(copy, &QPushButton::clicked, this, &ExtensionExplorer::_on_CopyCommand_pressed);
  options_layout->addWidget(report);
  options_layout->addWidget(copy);
  options_layout->addStretch();
  _tabs->addTab(options, tr("Options"));
  connect(_tabs, &QTabWidget::currentChanged, _custom_links,
          [this] { _custom_links->_on_Options_visibility_changed(); });

  _progress_container = new QWidget(this);
  auto* progress_layout = new QVBoxLayout(_progress_container);
  progress_layout->addWidget(new QLabel(tr("Fetching repository information...")));
  _progress = new QProgressBar(_progress_container);
  _progress->setObjectName(QStringLiteral("ProgressBar"));
  progress_layout->addWidget(_progress);
  progress_layout->addStretch();
  _progress_container->hide();
  layout->addWidget(_progress_container);
  _update_timer = new QTimer(this);
  _update_timer->setObjectName(QStringLiteral("UpdateTimer"));
  // Runs from prepare_progress to close_progress. downloadProgress just stores numbers, so the bar
  // is redrawn at this pace however often data arrives.
  _update_timer->setInterval(100);
  connect(_update_timer, &QTimer::timeout, this, &ExtensionExplorer::_on_UpdateTimer_timeout);

  _error = new QMessageBox(QMessageBox::Critical, QString(), tr("Unable to get info from remote repository."),
                           QMessageBox::Ok, this);
  _error->setObjectName(QStringLiteral("Error"));
  _error_custom = new QDialog(this);
  _error_custom->setObjectName(QStringLiteral("ErrorCustom"));
  _error_custom->setWindowTitle(tr("Error"));
  auto* custom_layout = new QVBoxLayout(_error_custom);
  custom_layout->addWidget(new QLabel(tr("These repository links could not be read:")));
  _faulty_links = new QLabel(_error_custom);
  _faulty_links->setObjectName(QStringLiteral("FaultyLinks"));
  custom_layout->addWidget(_faulty_links);
  auto* ok = new QPushButton(tr("OK"), _error_custom);
  connect(ok, &QPushButton::clicked, _error_custom, &QDialog::accept);
  custom_layout->addWidget(ok);
}

// Both steps must run in this body: _search, _content and _network are children that the QWidget
// destructor deletes afterwards.
ExtensionExplorer::~ExtensionExplorer() {
  _abort_request();
  _clear_entries();
}

QList<ExtensionEntry*> ExtensionExplorer::entries() const { return _search->entries(); }

void ExtensionExplorer::_on_explore_pressed() {
  if (QWidget* owner = parentWidget() ? parentWidget()->window() : nullptr) {
    // Subtracting the centres gives the top-left corner: at 640 by 560 rect().center() is (319,
    // 279), so an owner centred on (960, 540) puts the window at (641, 261).
    move(owner->geometry().center() - rect().center());
  } else if (QScreen* screen = QGuiApplication::primaryScreen()) {
    move(screen->availableGeometry().center() - rect().center());
  }
  show();
  raise();
}

void ExtensionExplorer::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // Spontaneous show events come from the window system, as when a minimised window is restored;
  // they keep the list instead of fetching again.
  if (!event->spontaneous()) _on_Store_about_to_show();
}

void ExtensionExplorer::closeEvent(QCloseEvent* event) {
  // The close is refused and the window hidden, so the object and a running fetch live on until
  // the next show starts afresh.
  event->ignore();
  _on_close_requested();
}

void ExtensionExplorer::_abort_request() {
  if (!_reply) return;
  QNetworkReply* reply = _reply;
  // abort() emits finished on a running reply. Clearing _reply and disconnecting first keep the
  // completion handler from taking the drop for a failure and moving the chain on.
  _reply = nullptr;
  reply->disconnect(this);
  reply->abort();
  reply->deleteLater();
}

// Deletes at once, not with deleteLater, so old entries are out of the layout before positions
// count from 0 again.
void ExtensionExplorer::_clear_entries() {
  for (ExtensionEntry* entry : entries()) {
    _content->layout()->removeWidget(entry);
    delete entry;
  }
}

void ExtensionExplorer::fetch_repositories() {
  // A fetch still running is dropped first, so two chains never mix their entries.
  _abort_request();
  _update_timer->stop();
  _search->clear_tags();
  _clear_entries();
  _faulty_custom_links.clear();
  _extension_name_sorter.clear();
  _redirects.clear();
  _fetched.clear();
  _indexes_read = 0;
  // Copied because the user may edit the links while the chain runs. The count goes down through
  // this copy, and its starting value, the list's size, stands for the main index.
  _links_of_fetch = _custom_links->custom_links;
  _custom_links_remaining = int(_links_of_fetch.size());
  fetch_info(STORE_LINK());
}

void ExtensionExplorer::fetch_info(const QString& link) {
  // Catches indexes that name each other and a user link equal to the main one. Returning without
  // close_progress would leave the chain standing, with no fetch_finished.
  if (_fetched.contains(link)) {
    qWarning().noquote() << QStringLiteral("Repository %1 was already read in this fetch.").arg(link);
    close_progress();
    return;
  }
  if (_indexes_read >= ExtensionIndex::MAX_INDEXES) {
    qWarning().noquote() << QStringLiteral("More than %1 repositories in one fetch: %2 skipped.")
                                .arg(ExtensionIndex::MAX_INDEXES)
                                .arg(link);
    close_progress();
    return;
  }
  // Recorded before the address is checked, so a refused link also counts toward MAX_INDEXES.
  _fetched.insert(link);
  ++_indexes_read;
  const QUrl url(link);
  if (_extension_path.isEmpty() || !ExtensionIndex::allowed_url(url)) {
    qWarning().noquote() << kUnable;
    error_getting_info(_extension_path.isEmpty() ? tr("No extensions folder")
                                                 : tr("Refused address (https only): %1").arg(link));
    return;
  }
  QNetworkRequest request(url);
  // Redirects are followed, but not from https down to http.
  request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
  _received = 0;
  _total = -1;
  _reply = _network->get(request);
  QNetworkReply* reply = _reply;
  connect(reply, &QNetworkReply::downloadProgress, this, [this, reply](qint64 received, qint64 total) {
    _received = received;
    _total = total;
    // The announced total stops a large index early, the received count one sent without a length.
    // The property must be set before abort(), which emits finished and so runs the handler that
    // reads it.
    if (received > ExtensionIndex::MAX_INDEX_BYTES || total > ExtensionIndex::MAX_INDEX_BYTES) {
      reply->setProperty("too_big", true);
      reply->abort();
    }
  });
  connect(reply, &QNetworkReply::finished, this, &ExtensionExplorer::_on_StoreInformation_request_completed);
  prepare_progress();
}

void ExtensionExplorer::_on_StoreInformation_request_completed() {
  QNetworkReply* reply = _reply;
  // Cleared first, because close_progress below may store the next request in _reply. The old
  // reply goes through deleteLater, as this runs inside its own signal.
  _reply = nullptr;
  if (!reply) return;
  reply->deleteLater();
  const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
  const int code = status.isValid() ? status.toInt() : 0;
  if (reply->property("too_big").toBool()) {
    qWarning().noquote() << kUnable;
    error_getting_info(
        tr("The index is larger than %1 MiB").arg(ExtensionIndex::MAX_INDEX_BYTES / (1024 * 1024)));
    return;
  }
  // An HTTP error such as 404 sets error() as well, so this branch takes failures without a
  // status; the 404 falls to the next check and is shown by its code.
  if (reply->error() != QNetworkReply::NoError && code == 0) {
    qWarning().noquote() << kUnable;
    error_getting_info(reply->errorString());
    return;
  }
  if (code < 200 || code >= 300) {
    qWarning().noquote() << kUnable;
    error_getting_info(tr("Http Code: %1").arg(code));
    return;
  }
  // Asking for one byte over the limit tells a body of exactly MAX_INDEX_BYTES, which passes, from
  // a longer one.
  const QByteArray body = reply->read(ExtensionIndex::MAX_INDEX_BYTES + 1);
  if (body.size() > ExtensionIndex::MAX_INDEX_BYTES) {
    error_getting_info(
        tr("The index is larger than %1 MiB").arg(ExtensionIndex::MAX_INDEX_BYTES / (1024 * 1024)));
    return;
  }
  qsizetype start = 0;
  // With <= a last line without a newline is read too: in a three-byte body with a newline in the
  // middle, lines start at 0 and 2, then start is 4 and the loop ends. A closing newline adds an
  // empty line, which read_line ignores.
  while (start <= body.size()) {
    qsizetype end = body.indexOf('\n', start);
    if (end < 0) end = body.size();
    // Over-long lines are skipped before they are decoded.
    if (end - start <= ExtensionIndex::MAX_LINE_LENGTH)
      process_line(QString::fromUtf8(body.constData() + start, end - start));
    start = end + 1;
  }
  // Must follow the loop, since it takes the next address from the _redirects that the lines
  // filled.
  close_progress();
}

void ExtensionExplorer::process_line(const QString& line) {
  const ExtensionIndex::Line read = ExtensionIndex::read_line(line);
  if (read.kind == ExtensionIndex::Line::EXTENSION) {
    add_entry(read.info.to_map());
  } else if (read.kind == ExtensionIndex::Line::ADDRESS && !_redirects.contains(read.address)) {
    _redirects.append(read.address);
  }
}

void ExtensionExplorer::add_entry(const QVariantMap& info) {
  auto* entry = new ExtensionEntry(_network, _manager, _content);
  const QString name = info.value(QStringLiteral("name")).toString();
  // The position in the sorted names equals the layout index as long as both are filled and
  // cleared together. A repeated name goes before its equals, so the newer entry stands above.
  const int position = _extension_name_sorter.insert(name);
  static_cast<QBoxLayout*>(_content->layout())->insertWidget(position, entry);
  entry->set_info(info, _extension_path);
  _search->add_new_tags(info.value(QStringLiteral("tags")).toStringList());
}

void ExtensionExplorer::error_getting_info(const QString& result) {
  // With 2 user links, a count of 2 means the main index or one it led to failed, and the dialog
  // shows the reason as its title. At 1 or 0 the user link being followed is blamed, even when an
  // index it names failed, and is listed once.
  if (_custom_links_remaining >= int(_links_of_fetch.size())) {
    _error->setWindowTitle(result);
    _error->show();
  } else if (_custom_links_remaining >= 0) {
    const QString link = _links_of_fetch.value(_custom_links_remaining);
    if (!_faulty_custom_links.contains(link)) _faulty_custom_links.append(link);
  }
  close_progress();
}

void ExtensionExplorer::prepare_progress() {
  _progress_container->show();
  _tabs->hide();
  _progress->setRange(0, 100);
  _progress->setValue(0);
  _update_timer->start();
}

void ExtensionExplorer::update_progress() {
  // An unknown size gives a busy bar instead of a division by zero.
  if (_total <= 0) {
    _progress->setRange(0, 0);
    return;
  }
  _progress->setRange(0, 100);
  // Multiplying first keeps the integer division from giving 0 until the end: 1 MiB of 4 MiB gives
  // 25.
  _progress->setValue(int(qBound(qint64(0), _received * 100 / _total, qint64(100))));
}

// Serves as the step between two fetches and as the end of the chain. Queued indexes go before the
// next user link, so errors are charged to the link that led there. With 2 user links the count
// runs 2, 1, 0, and -1 ends the chain.
void ExtensionExplorer::close_progress() {
  _progress_container->hide();
  _tabs->show();
  _update_timer->stop();
  if (!_redirects.isEmpty()) {
    fetch_info(_redirects.takeFirst());
    return;
  }
  --_custom_links_remaining;
  if (_custom_links_remaining >= 0) {
    fetch_info(_links_of_fetch.value(_custom_links_remaining));
    return;
  }
  _custom_links_remaining = -1;
  if (!_faulty_custom_links.isEmpty()) {
    QString text;
    for (const QString& link : _faulty_custom_links) text += link + QLatin1Char('\n');
    _faulty_links->setText(text);
    _error_custom->show();
  }
  emit fetch_finished();
}

void ExtensionExplorer::_on_report_issue_pressed() { open_url(QUrl(ISSUE_PAGE())); }

void ExtensionExplorer::_on_CopyCommand_pressed() {
  // The command is placed on the clipboard for the user to run; it gives the Flatpak sandbox
  // network access.
  QGuiApplication::clipboard()->setText(QStringLiteral("sudo flatpak override ") + FLATPAK_ID() +
                                        QStringLiteral(" --share=network"));
}
