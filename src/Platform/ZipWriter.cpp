/*
 * Queues named entries in memory, builds the whole ZIP in a libzip memory buffer and only then
 * hands the bytes to QSaveFile. add_entry() checks names and queues; a refusal sets a lasting
 * failed state that commit() tests before it builds anything. The target path is therefore not
 * opened until _build() has delivered a complete archive.
 */
#include "Platform/ZipWriter.h"

#include <zip.h>

#include <QCoreApplication>
#include <QSaveFile>

#include "Platform/ZipArchive.h"

namespace {

QString tr(const char* s) { return QCoreApplication::translate("ZipWriter", s); }

}  // namespace

ZipWriter::ZipWriter(const QString& path) : _path(path) {}

bool ZipWriter::add_entry(const QString& name, const QByteArray& data, Compression compression) {
  QString problem;
  if (name.isEmpty() || !ZipArchive::is_safe_entry_name(name)) {
    problem = tr("Unsafe entry name \"%1\" refused").arg(name);
  } else if (_names.contains(name)) {
    problem = tr("Entry \"%1\" added twice").arg(name);
  }
  if (!problem.isEmpty()) {
    // The first refusal keeps its text; later ones only leave _failed set.
    if (!_failed) _error = problem;
    _failed = true;
    return false;
  }
  _names.insert(name);
  _entries.append({name, data, compression});
  return true;
}

bool ZipWriter::_build(QByteArray* out) {
  if (_entries.isEmpty()) {
    // libzip writes nothing for an archive without entries; the end record alone is valid.
    *out = QByteArray("PK\x05\x06", 4) + QByteArray(18, '\0');
    return true;
  }
  zip_error_t error;
  zip_error_init(&error);
  // An empty buffer that libzip grows as it writes. zip_open_from_source() takes it over only on
  // success, so the failure branch has to free it.
  zip_source_t* buffer = zip_source_buffer_create(nullptr, 0, 0, &error);
  zip_t* z = buffer ? zip_open_from_source(buffer, ZIP_TRUNCATE, &error) : nullptr;
  if (!z) {
    _error = tr("Cannot create archive: %1").arg(QString::fromUtf8(zip_error_strerror(&error)));
    if (buffer) zip_source_free(buffer);
    zip_error_fini(&error);
    return false;
  }
  zip_error_fini(&error);
  // The archive would free the buffer on close; keep it to read the bytes back.
  zip_source_keep(buffer);
  // Two references to the buffer exist here: zip_discard() drops the archive's own without
  // writing, and zip_source_free() drops the one kept above.
  auto fail = [&](const QString& message) {
    _error = message;
    zip_discard(z);
    zip_source_free(buffer);
    return false;
  };
  for (const EntryData& e : _entries) {
    const QByteArray name = e.name.toUtf8();
    // The final 0 leaves the bytes owned by _entries. libzip reads them as late as zip_close(), so
    // _entries must not change before that.
    zip_source_t* source = zip_source_buffer(z, e.data.constData(), zip_uint64_t(e.data.size()), 0);
    const zip_int64_t index = source ? zip_file_add(z, name.constData(), source, ZIP_FL_ENC_UTF_8) : -1;
    if (index < 0) {
      // zip_file_add() takes ownership of the source only when it succeeds.
      if (source) zip_source_free(source);
      return fail(tr("Cannot add entry \"%1\": %2").arg(e.name, QString::fromUtf8(zip_strerror(z))));
    }
    const zip_int32_t method = e.compression == Compression::STORE ? ZIP_CM_STORE : ZIP_CM_DEFLATE;
    // Level 1: pixel entries compress nearly as well as at the default level, several times faster,
    // which keeps autosaves of large projects short.
    if (zip_set_file_compression(z, zip_uint64_t(index), method, method == ZIP_CM_DEFLATE ? 1 : 0) != 0)
      return fail(tr("Cannot compress entry \"%1\": %2").arg(e.name, QString::fromUtf8(zip_strerror(z))));
  }
  // Compression happens in this call. If it fails, z is still open and fail() must discard it; if
  // it succeeds, z is gone and only the buffer remains to be freed.
  if (zip_close(z) != 0) return fail(tr("Cannot build archive: %1").arg(QString::fromUtf8(zip_strerror(z))));

  bool ok = false;
  zip_stat_t st;
  zip_stat_init(&st);
  if (zip_source_stat(buffer, &st) == 0 && (st.valid & ZIP_STAT_SIZE) && zip_source_open(buffer) == 0) {
    out->resize(qsizetype(st.size));
    ok = zip_source_read(buffer, out->data(), st.size) == zip_int64_t(st.size);
    zip_source_close(buffer);
  }
  zip_source_free(buffer);
  if (!ok) _error = tr("Cannot build archive");
  return ok;
}

bool ZipWriter::commit() {
  if (_failed) return false;
  QByteArray bytes;
  if (!_build(&bytes)) return false;
  QSaveFile file(_path);
  if (!file.open(QIODevice::WriteOnly)) {
    _error = tr("Cannot write \"%1\": %2").arg(_path, file.errorString());
    return false;
  }
  // A short write skips file.commit(), so the rename over the target never happens.
  if (file.write(bytes) != bytes.size() || !file.commit()) {
    _error = tr("Cannot write \"%1\": %2").arg(_path, file.errorString());
    file.cancelWriting();
    return false;
  }
  return true;
}
