#pragma once

#include <QList>
#include <QPoint>
#include <QString>
#include <optional>

class QMimeData;

// What a drag in the timeline carries: the kind ("Layer", "Frame" or "Cel"), the dragged indices
// or (frame, layer) pairs, and which timeline and project it came from, so that a drop from
// another window, program or project is refused. Read back from any drop, so it is untrusted:
// the reader checks its shape and sizes, the drop targets check the indices against the project.
class TimelineDragData {
 public:
  static inline const QString MIME_TYPE = QStringLiteral("application/x-kavlen-timeline");
  // Longest list a payload may carry; the grid never holds more rows or columns than this.
  static constexpr int MAX_ITEMS = 1 << 20;

  QString kind;
  QList<int> indices;
  QList<QPoint> cels;
  quint64 project = 0;
  quint64 timeline = 0;

  // The caller owns the result (QDrag takes it).
  QMimeData* to_mime() const;
  // nullopt for anything that is not a well-formed payload of ours.
  static std::optional<TimelineDragData> from_mime(const QMimeData* mime);
  // From this timeline and about that project.
  bool is_from(const void* timeline_object, const void* project_object) const;
};
