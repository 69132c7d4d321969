// The crash marker: a file refreshed every few seconds while the program runs, deleted at a
// normal exit. A marker that is still there and stale at start means the last run crashed.
#include <QDateTime>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QTimer>

#include "Platform/VariantText.h"
#include "Services/Global.h"

bool Global::session_crashed_last_time() {
  if (!_session_ping_timer) {
    // A plain timer of the event loop: it keeps running while the frame loop is paused.
    _session_ping_timer = new QTimer(this);
    _session_ping_timer->setObjectName(QStringLiteral("SessionPingTimer"));
    _session_ping_timer->setInterval(SESSION_PING_PERIOD_SEC * 1000);
    connect(_session_ping_timer, &QTimer::timeout, this, &Global::_refresh_running_file);
    _session_ping_timer->start();
  }
  // Made again at every start: the hub outlives its windows, and its listeners may have been
  // dropped since the timer was made.
  connect(this, &Global::kavlen_about_to_close, this, &Global::_delete_running_file, Qt::UniqueConnection);
  if (_session_crashed_answer) return *_session_crashed_answer;
  const bool crashed = [] {
    QFile file(RUNNING_FILE_PATH());
    if (!file.exists()) return false;
    if (!file.open(QIODevice::ReadOnly)) return true;
    // One short line is all a marker holds; anything longer is not ours.
    const QString line = QString::fromUtf8(file.readLine(256)).trimmed();
    const VariantText::Result parsed = VariantText::parse(line);
    if (!parsed.ok() || parsed.value.typeId() != QMetaType::LongLong) return true;
    const qint64 age = QDateTime::currentSecsSinceEpoch() - parsed.value.toLongLong();
    return age > SESSION_PING_PERIOD_SEC;
  }();
  _session_crashed_answer = crashed;
  // Written now rather than at the first beat: what crashes while loading must leave a marker.
  _refresh_running_file();
  return crashed;
}

void Global::_refresh_running_file() {
  const QString path = RUNNING_FILE_PATH();
  QDir().mkpath(QFileInfo(path).absolutePath());
  QSaveFile file(path);
  const QByteArray line = (VariantText::to_text(qint64(QDateTime::currentSecsSinceEpoch())) + '\n').toUtf8();
  if (!file.open(QIODevice::WriteOnly) || file.write(line) != line.size() || !file.commit()) {
    qWarning().noquote() << QStringLiteral("Cannot write %1: %2").arg(path, file.errorString());
  }
}

void Global::_delete_running_file() { QFile::remove(RUNNING_FILE_PATH()); }
