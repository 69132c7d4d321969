#pragma once

#include <QString>
#include <QStringList>
#include <QUrl>
#include <QVariant>
#include <QVariantMap>
#include <vector>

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

  // The known keys of one extension line, read in place: the parsed list is kept (shared, not
  // copied) with where each key's last element sits, so reading a line builds no dictionary. The
  // entry's widget asks for the dictionary with `to_map`.
  class Info {
   public:
    bool isEmpty() const;
    // The value of a known key, or an invalid value.
    QVariant value(const QString& key) const;
    QVariantMap to_map() const;
    friend bool operator==(const Info& info, const QVariantMap& map) { return info.to_map() == map; }

   private:
    friend class ExtensionIndex;
    static constexpr int KEYS = 8;
    const QVariant& slot_value(int slot) const;
    QVariantList _raw;
    QVariant _tags;  // capitalised, when the line has "tags"
    qint16 _at[KEYS] = {-1, -1, -1, -1, -1, -1, -1, -1};
  };

  struct Line {
    enum Kind { IGNORED, EXTENSION, ADDRESS };
    Kind kind = IGNORED;
    Info info;        // EXTENSION: the known keys
    QString address;  // ADDRESS: trimmed
  };

  static Line read_line(const QString& line);
  // The known keys of one extension line; later elements of a key win.
  static Info parse_extension_data(QVariantList raw_data);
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

  // A sorted list of texts kept in blocks, so one insertion moves at most a block instead of the
  // whole list: an index of thousands of entries stays linear to read.
  class SortedNames {
   public:
    // Inserts `value` before its equals and returns its position in the whole list.
    int insert(const QString& value);
    void clear() { _blocks.clear(); }
    QStringList to_list() const;

   private:
    static constexpr qsizetype MAX_BLOCK = 256;
    std::vector<QStringList> _blocks;
  };
};
