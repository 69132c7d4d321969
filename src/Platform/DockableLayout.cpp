/*
 * Holds one panel arrangement as JSON and moves it between memory and disk. The reset path travels
 * in the same document but is split off on the way in and put back by to_json(), so comparisons
 * see the arrangement alone. load() falls back to reset() when its file cannot be read.
 */
#include "Platform/DockableLayout.h"

#include <QDebug>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QSaveFile>

namespace {

const QString kResetPath = QStringLiteral("reset_path");
// Layout files are small; anything much larger is not one.
constexpr qint64 kMaxFileSize = 4 * 1024 * 1024;

QJsonObject arrangement_of(QJsonObject doc) {
  doc.remove(kResetPath);
  return doc;
}

}  // namespace

DockableLayout::DockableLayout(QObject* parent) : QObject(parent) {}

DockableLayout::DockableLayout(const QString& name, const QJsonObject& data, QObject* parent)
    : QObject(parent),
      _name(name),
      _reset_path(data.value(kResetPath).toString()),
      _data(arrangement_of(data)) {}

// An equal arrangement ends here without a signal or a write. A reset path inside `data` is
// dropped, not adopted.
void DockableLayout::set_data(const QJsonObject& data) {
  const QJsonObject arrangement = arrangement_of(data);
  if (arrangement == _data) return;
  _data = arrangement;
  emit changed();
  if (_save_on_change && !_path.isEmpty()) save();
}

// Looks only at the root node's type; a missing or non-object root gives an empty string and
// fails.
bool DockableLayout::is_valid(const QJsonObject& data) {
  const QString type = data.value(QStringLiteral("root")).toObject().value(QStringLiteral("type")).toString();
  return type == QLatin1String("split") || type == QLatin1String("tabs");
}

// `error` may be null and is written only on failure.
std::optional<QJsonObject> DockableLayout::read_file(const QString& path, QString* error) {
  QFile file(path);
  auto fail = [&](const QString& why) -> std::optional<QJsonObject> {
    if (error) *error = why;
    return std::nullopt;
  };
  if (!file.open(QIODevice::ReadOnly)) return fail(file.errorString());
  if (file.size() > kMaxFileSize) return fail(QStringLiteral("file too large"));
  QJsonParseError parse_error;
  const QJsonDocument doc = QJsonDocument::fromJson(file.readAll(), &parse_error);
  if (parse_error.error != QJsonParseError::NoError) return fail(parse_error.errorString());
  if (!doc.isObject() || !is_valid(doc.object())) return fail(QStringLiteral("not a panel layout"));
  return doc.object();
}

// Path and name are set before reading, so they hold even when the read fails and a later save()
// goes to this path. "a.b.json" gives the name "a.b".
bool DockableLayout::load(const QString& path) {
  _path = path;
  _name = QFileInfo(path).completeBaseName();
  QString error;
  if (const auto doc = read_file(path, &error)) {
    const QString reset = doc->value(kResetPath).toString();
    // A file without a reset path keeps the one already set.
    if (!reset.isEmpty()) _reset_path = reset;
    _data = arrangement_of(*doc);
    return true;
  }
  qWarning().noquote() << "Layout" << path << "could not be read (" + error + ")"
                       << (_reset_path.isEmpty() ? QStringLiteral("and has no reset path.")
                                                 : QStringLiteral("; using its reset path ") + _reset_path);
  return reset();
}

bool DockableLayout::save() const {
  QSaveFile file(_path);
  if (!file.open(QIODevice::WriteOnly)) {
    qWarning().noquote() << "Cannot write layout" << _path << ":" << file.errorString();
    return false;
  }
  // The result of write() can be ignored because commit() fails after any write error.
  file.write(QJsonDocument(to_json()).toJson(QJsonDocument::Indented));
  if (!file.commit()) {
    qWarning().noquote() << "Cannot write layout" << _path << ":" << file.errorString();
    return false;
  }
  return true;
}

bool DockableLayout::reset() {
  if (_reset_path.isEmpty()) return false;
  QString error;
  const auto doc = read_file(_reset_path, &error);
  if (!doc) {
    qWarning().noquote() << "Reset layout" << _reset_path << "could not be read:" << error;
    return false;
  }
  const QJsonObject arrangement = arrangement_of(*doc);
  // Already being at the reset arrangement counts as success, with no signal and no save.
  if (arrangement == _data) return true;
  _data = arrangement;
  emit changed();
  if (_save_on_change && !_path.isEmpty()) save();
  return true;
}

// The copy shares the path, so saving it writes the same file. The save-on-change setting is not
// carried over, and without a parent the caller owns the result.
DockableLayout* DockableLayout::copy(QObject* parent) const {
  auto* out = new DockableLayout(parent);
  out->_name = _name;
  out->_path = _path;
  out->_reset_path = _reset_path;
  out->_data = _data;
  return out;
}

QJsonObject DockableLayout::to_json() const {
  QJsonObject doc = _data;
  doc.insert(kResetPath, _reset_path);
  return doc;
}
