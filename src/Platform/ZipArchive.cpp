/*
 * Reads zip archives through libzip, from a path or from bytes in memory. Opening drops the
 * previous archive, then lists the entries and indexes them by name. Reading refuses entries with
 * a suspicious name or a size above the caller's limit, and checks the data against the stated
 * size. A failure leaves its message in _error and is returned as false or an empty optional.
 */
#include "Platform/ZipArchive.h"

#include <zip.h>

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>

namespace {

QString tr(const char* s) { return QCoreApplication::translate("ZipArchive", s); }

QString _zip_error_text(zip_error_t* error) { return QString::fromUtf8(zip_error_strerror(error)); }

}  // namespace

ZipArchive::~ZipArchive() { close(); }

void ZipArchive::close() {
  // zip_discard() closes without writing. It has to come before _buffer is cleared, since an
  // archive opened from memory still refers to those bytes.
  if (_zip) zip_discard(_zip);
  _zip = nullptr;
  _buffer.clear();
  _entries.clear();
  _index.clear();
  _duplicates.clear();
}

// Returns nullopt so that a reader can store the message and leave in one statement.
std::nullopt_t ZipArchive::_fail(const QString& message) {
  _error = message;
  return std::nullopt;
}

// Refuses backslashes, a leading slash, ".." components and drive prefixes: "a/../b" and "C:x"
// fail, "a/b..c" passes. An empty name passes too and is ruled out in _load_entries().
bool ZipArchive::is_safe_entry_name(const QString& name) {
  if (name.contains(u'\\') || name.startsWith(u'/')) return false;
  // Only a ".." path component climbs out; "frame..png" is an ordinary name.
  for (const QStringView part : QStringView(name).split(u'/')) {
    if (part == u"..") return false;
  }
  if (name.size() >= 2 && name[1] == u':' && name[0].isLetter()) return false;
  return true;
}

bool ZipArchive::open_file(const QString& path) {
  close();
  _error.clear();
  int code = 0;
  zip_t* z = zip_open(QFile::encodeName(path).constData(), ZIP_RDONLY, &code);
  if (!z) {
    zip_error_t error;
    zip_error_init_with_code(&error, code);
    _error = tr("Cannot open archive \"%1\": %2").arg(path, _zip_error_text(&error));
    zip_error_fini(&error);
    return false;
  }
  _zip = z;
  // libzip takes an empty file for a new, empty archive; from outside it is no archive.
  if (QFileInfo(path).size() == 0) {
    close();
    _error = tr("Cannot open archive \"%1\": the file is empty").arg(path);
    return false;
  }
  return _load_entries();
}

bool ZipArchive::open_buffer(const QByteArray& data) {
  close();
  _error.clear();
  if (data.isEmpty()) {
    _error = tr("Cannot read archive: no data");
    return false;
  }
  _buffer = data;
  zip_error_t error;
  zip_error_init(&error);
  // libzip reads from the bytes in place; _buffer keeps them alive and unchanged.
  zip_source_t* source =
      zip_source_buffer_create(_buffer.constData(), zip_uint64_t(_buffer.size()), 0, &error);
  if (!source) {
    _error = tr("Cannot read archive: %1").arg(_zip_error_text(&error));
    zip_error_fini(&error);
    _buffer.clear();
    return false;
  }
  zip_t* z = zip_open_from_source(source, ZIP_RDONLY, &error);
  if (!z) {
    _error = tr("Cannot read archive: %1").arg(_zip_error_text(&error));
    zip_error_fini(&error);
    // When opening fails, the source still belongs to the caller and must be freed here. After
    // success the archive owns it, and zip_discard() releases it.
    zip_source_free(source);
    _buffer.clear();
    return false;
  }
  zip_error_fini(&error);
  _zip = z;
  return _load_entries();
}

bool ZipArchive::_load_entries() {
  const zip_int64_t count = zip_get_num_entries(_zip, 0);
  if (count < 0) {
    close();
    _error = tr("Cannot read archive: no entry list");
    return false;
  }
  _entries.reserve(qsizetype(count));
  for (zip_int64_t i = 0; i < count; ++i) {
    Entry entry;
    zip_stat_t st;
    zip_stat_init(&st);
    if (zip_stat_index(_zip, zip_uint64_t(i), 0, &st) == 0) {
      if (st.valid & ZIP_STAT_NAME) entry.name = QString::fromUtf8(st.name);
      // A size beyond the range of qint64 is capped, as a plain cast could turn it negative and
      // let it pass the limit in read_entry().
      if (st.valid & ZIP_STAT_SIZE)
        entry.size = st.size > zip_uint64_t(INT64_MAX) ? INT64_MAX : qint64(st.size);
    }
    // Unnamed entries cannot be addressed safely either.
    entry.is_safe = !entry.name.isEmpty() && is_safe_entry_name(entry.name);
    // The first entry of a name gets into the index, and a repeated name is noted once. For a, b,
    // a, a the index holds a at 0 and b at 1, and _duplicates holds a single a.
    if (!_index.contains(entry.name)) {
      _index.insert(entry.name, _entries.size());
    } else if (!_duplicates.contains(entry.name)) {
      _duplicates.append(entry.name);
    }
    // Appended even if its details could not be read, so that positions here equal libzip's own
    // indexes, which read_entry() passes back to it.
    _entries.append(entry);
  }
  return true;
}

qsizetype ZipArchive::find(const QString& name) const { return _index.value(name, -1); }

std::optional<QByteArray> ZipArchive::read_entry(const QString& name, qint64 max_size) {
  const qsizetype index = find(name);
  if (index < 0) return _fail(tr("No entry \"%1\" in the archive").arg(name));
  return read_entry(index, max_size);
}

std::optional<QByteArray> ZipArchive::read_entry(qsizetype index, qint64 max_size) {
  if (!_zip || index < 0 || index >= _entries.size()) return _fail(tr("No such entry in the archive"));
  const Entry& entry = _entries[index];
  if (!entry.is_safe) return _fail(tr("Unsafe entry name \"%1\" refused").arg(entry.name));
  // A negative limit counts as 0, which lets only empty entries through.
  if (max_size < 0) max_size = 0;
  if (entry.size > max_size)
    return _fail(tr("Entry \"%1\" is too large (%2 bytes)").arg(entry.name).arg(entry.size));
  zip_file_t* file = zip_fopen_index(_zip, zip_uint64_t(index), 0);
  if (!file)
    return _fail(tr("Cannot read entry \"%1\": %2").arg(entry.name, QString::fromUtf8(zip_strerror(_zip))));
  // Read the stated size, then one byte more: data beyond the stated size means the header lies.
  QByteArray data(qsizetype(entry.size), Qt::Uninitialized);
  qint64 got = 0;
  bool failed = false;
  while (got < entry.size) {
    const zip_int64_t n = zip_fread(file, data.data() + got, zip_uint64_t(entry.size - got));
    if (n < 0) {
      failed = true;
      break;
    }
    // The data ended early. This is no read error, so the loop just stops, and the comparison of
    // got with entry.size reports it.
    if (n == 0) break;
    got += n;
  }
  char extra = 0;
  // With 10 bytes stated and 12 present, the loop stops at 10 and this read returns 1, so the
  // entry is refused. With 7 present, got stays 7 and the entry counts as truncated.
  const zip_int64_t more = failed ? 0 : zip_fread(file, &extra, 1);
  // Fetched before zip_fclose(), which frees the handle that the error text comes from.
  const QString detail = QString::fromUtf8(zip_file_strerror(file));
  zip_fclose(file);
  if (failed || more < 0) return _fail(tr("Entry \"%1\" is damaged: %2").arg(entry.name, detail));
  if (more > 0) return _fail(tr("Entry \"%1\" holds more data than it states").arg(entry.name));
  if (got != entry.size) return _fail(tr("Entry \"%1\" is truncated").arg(entry.name));
  return data;
}
