/*
 * Turns a timeline drag into compact JSON and back. to_mime writes whatever the fields hold;
 * from_mime accepts a payload as a whole or returns nullopt, so a caller never sees a half-filled
 * result. is_from then tells whether the sender was the given timeline and project.
 */
#include "UI/Timeline/TimelineDragData.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMimeData>

namespace {
// Enough for MAX_ITEMS pairs as text.
constexpr qsizetype MAX_BYTES = qsizetype(48) << 20;

// JSON has a single number type, so whole values are told by a round trip: 3 stays 3 and passes,
// 2.5 becomes 2 and fails.
bool is_whole(const QJsonValue& v) { return v.isDouble() && v.toDouble() == double(qint64(v.toDouble())); }
}  // namespace

QMimeData* TimelineDragData::to_mime() const {
  QJsonObject root;
  root["kind"] = kind;
  // Written as text because a JSON number is read as a double, which is exact only up to 2^53,
  // while these are 64-bit values.
  root["project"] = QString::number(project);
  root["timeline"] = QString::number(timeline);
  QJsonArray list;
  for (int i : indices) list.append(i);
  root["indices"] = list;
  QJsonArray pairs;
  for (const QPoint& p : cels) pairs.append(QJsonArray{p.x(), p.y()});
  root["cels"] = pairs;
  auto* mime = new QMimeData;
  mime->setData(MIME_TYPE, QJsonDocument(root).toJson(QJsonDocument::Compact));
  return mime;
}

std::optional<TimelineDragData> TimelineDragData::from_mime(const QMimeData* mime) {
  if (!mime || !mime->hasFormat(MIME_TYPE)) return std::nullopt;
  const QByteArray bytes = mime->data(MIME_TYPE);
  // Checked before parsing, so an oversized payload costs no parse.
  if (bytes.size() > MAX_BYTES) return std::nullopt;
  QJsonParseError error;
  const QJsonDocument doc = QJsonDocument::fromJson(bytes, &error);
  if (error.error != QJsonParseError::NoError || !doc.isObject()) return std::nullopt;
  const QJsonObject root = doc.object();
  TimelineDragData data;
  data.kind = root.value("kind").toString();
  if (data.kind != "Layer" && data.kind != "Frame" && data.kind != "Cel") return std::nullopt;
  bool ok_project = false, ok_timeline = false;
  data.project = root.value("project").toString().toULongLong(&ok_project);
  data.timeline = root.value("timeline").toString().toULongLong(&ok_timeline);
  // A missing or non-text id reads as an empty string, fails the conversion and is refused here.
  // Missing lists, in contrast, read as empty and are accepted.
  if (!ok_project || !ok_timeline) return std::nullopt;
  const QJsonArray list = root.value("indices").toArray();
  const QJsonArray pairs = root.value("cels").toArray();
  if (list.size() > MAX_ITEMS || pairs.size() > MAX_ITEMS) return std::nullopt;
  for (const QJsonValue& v : list) {
    if (!is_whole(v) || v.toDouble() < 0 || v.toDouble() >= MAX_ITEMS) return std::nullopt;
    data.indices.append(v.toInt());
  }
  for (const QJsonValue& v : pairs) {
    const QJsonArray pair = v.toArray();
    if (pair.size() != 2 || !is_whole(pair[0]) || !is_whole(pair[1])) return std::nullopt;
    const double f = pair[0].toDouble(), l = pair[1].toDouble();
    // Compared as doubles, before the narrowing to int below, so the casts cannot overflow.
    if (f < 0 || l < 0 || f >= MAX_ITEMS || l >= MAX_ITEMS) return std::nullopt;
    data.cels.append(QPoint(int(f), int(l)));
  }
  return data;
}

// The pointers serve as identities and are not dereferenced. A zero project is refused, or a drag
// made without a project would match a null project_object.
bool TimelineDragData::is_from(const void* timeline_object, const void* project_object) const {
  return timeline == quint64(quintptr(timeline_object)) && project == quint64(quintptr(project_object)) &&
         project != 0;
}
