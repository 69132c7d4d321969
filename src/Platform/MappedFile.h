#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>

// A whole file's bytes for one read: mapped into memory where the system allows it (a large file
// is then not copied), else read whole. The bytes are valid only while the object lives, so a
// reader must copy whatever it keeps.
class MappedFile {
 public:
  explicit MappedFile(const QString& path);
  ~MappedFile();
  MappedFile(const MappedFile&) = delete;
  MappedFile& operator=(const MappedFile&) = delete;

  // False when the file cannot be opened for reading.
  bool is_open() const { return _open; }
  const QByteArray& bytes() const { return _bytes; }

 private:
  QFile _file;
  uchar* _mapped = nullptr;
  QByteArray _bytes;
  bool _open = false;
};
