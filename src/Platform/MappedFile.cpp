/*
 * Maps a file, or reads it whole when mapping fails.
 */
#include "Platform/MappedFile.h"

MappedFile::MappedFile(const QString& path) : _file(path) {
  _open = _file.open(QIODevice::ReadOnly);
  if (!_open) return;
  const qint64 size = _file.size();
  _mapped = size > 0 ? _file.map(0, size) : nullptr;
  if (_mapped)
    _bytes = QByteArray::fromRawData(reinterpret_cast<const char*>(_mapped), qsizetype(size));
  else
    _bytes = _file.readAll();
}

MappedFile::~MappedFile() {
  // The array refers to the mapping without owning it, so it goes first.
  _bytes.clear();
  if (_mapped) _file.unmap(_mapped);
}
