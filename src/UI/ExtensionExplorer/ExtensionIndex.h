#pragma once

#include <QString>
#include <QStringList>
#include <QUrl>
#include <QVariant>
#include <QVariantMap>

// The grammar of a repository index, apart from any widget: an index is read line by line, each
// line trimmed; "#" starts a comment, a line that reads as a list in the typed text notation is one
// extension, a text beginning with "http" and holding "://" names a further index. Indexes come
// from outside, so every size is capped before anything is kept.
class ExtensionIndex {
 public:
  static constexpr qint64 MAX_INDEX_BYTES = 4 * 1024 * 1024;
  static constexpr qsizetype MAX_LINE_LENGTH = 64 * 1024;
  static constexpr qint64 MAX_THUMBNAIL_BYTES = 8 * 1024 * 1024;
  static constexpr qint64 MAX_PACKAGE_BYTES = 256 * 1024 * 1024;
  // Indexes read in one fetch: indexes that name each other stop here at the latest.
  static constexpr int MAX_INDEXES = 64;

  struct Line {
    enum Kind { IGNORED, EXTENSION, ADDRESS };
    Kind kind = IGNORED;
    QVariantMap info;  // EXTENSION: the known keys
    QString address;   // ADDRESS: trimmed
  };

  static Line read_line(const QString& line);
  // The known keys of one extension line; later elements of a key win.
  static QVariantMap parse_extension_data(const QVariantList& raw_data);
  // "pixel_art" and "PixelArt" both give "Pixel Art".
  static QString capitalize(const QString& identifier);
  // A version given as text is the number it reads as; anything else stays as it is.
  static QVariant read_version(const QVariant& version);
  // https everywhere; http only to this machine, which the tests serve.
  static bool allowed_url(const QUrl& url);
  // The installed file name of a downloaded package: its name reduced to a safe base name, ".zip".
  static QString install_name(const QString& name);
  // Inserts `value` before its equals in the sorted list and returns where it went.
  static int insert_sorted(QStringList& sorted, const QString& value);
};
