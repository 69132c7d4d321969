#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

struct zip;

// Reads a ZIP archive from a file or from memory. Archives come from outside, so entry sizes
// are checked against a limit before anything is allocated, and entries whose names could
// escape a folder are listed as unsafe and never read.
class ZipArchive {
 public:
  struct Entry {
    QString name;
    qint64 size = 0;  // uncompressed size as the archive states it
    bool is_safe = true;
  };

  ZipArchive() = default;
  ~ZipArchive();
  ZipArchive(const ZipArchive&) = delete;
  ZipArchive& operator=(const ZipArchive&) = delete;

  // Both close what was open first; false with error_text() when the data is no archive.
  bool open_file(const QString& path);
  bool open_buffer(const QByteArray& data);
  void close();
  bool is_open() const { return _zip != nullptr; }

  const QList<Entry>& entries() const { return _entries; }
  // Index into entries() (the first entry of that name), or -1.
  qsizetype find(const QString& name) const;
  // Names held by more than one entry, each once, in archive order.
  const QStringList& duplicate_names() const { return _duplicates; }

  // The bytes of one entry; no value (and error_text()) when the index is out of range, the
  // name unsafe, the stated or actual size above max_size, or the data damaged. At most
  // max_size bytes are ever allocated.
  std::optional<QByteArray> read_entry(qsizetype index, qint64 max_size);
  std::optional<QByteArray> read_entry(const QString& name, qint64 max_size);

  QString error_text() const { return _error; }

  // False for names with "..", a leading "/", a drive letter ("C:") or a backslash.
  static bool is_safe_entry_name(const QString& name);

 private:
  bool _load_entries();
  std::nullopt_t _fail(const QString& message);

  zip* _zip = nullptr;
  QByteArray _buffer;  // kept alive for an archive opened from memory
  QList<Entry> _entries;
  QHash<QString, qsizetype> _index;  // projects hold thousands of entries, read by name
  QStringList _duplicates;
  QString _error;
};
