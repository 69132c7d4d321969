#pragma once

#include <QByteArray>
#include <QList>
#include <QSet>
#include <QString>

// Writes a ZIP archive atomically: entries are collected, and commit() writes the archive to a
// temporary file beside the target and renames it over the target only when every step
// succeeded. On any failure the old file stays as it was.
class ZipWriter {
 public:
  enum class Compression { STORE, DEFLATE };

  explicit ZipWriter(const QString& path);

  // False (and error_text()) for an unsafe name (ZipArchive::is_safe_entry_name), an empty
  // name or one already added; such a failure also makes commit() fail. The bytes are shared,
  // not copied.
  bool add_entry(const QString& name, const QByteArray& data, Compression compression = Compression::DEFLATE);

  // False with error_text() when an add failed or the archive could not be built or written.
  bool commit();

  QString error_text() const { return _error; }

 private:
  struct EntryData {
    QString name;
    QByteArray data;
    Compression compression;
  };

  bool _build(QByteArray* out);

  QString _path;
  QList<EntryData> _entries;
  QSet<QString> _names;
  QString _error;
  bool _failed = false;
};
