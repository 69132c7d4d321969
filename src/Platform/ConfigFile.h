#pragma once

#include <QCoreApplication>
#include <QHash>
#include <QString>
#include <QStringList>
#include <QVariant>

#include "Platform/VariantText.h"

// The typed settings file: sections in square brackets, one `key=value` a line, each value in the
// typed text notation (VariantText; arrays and dictionaries may span lines), comments from ';' or '#'
// at the start of a line or after a value. Keys before any section belong to the section "".
// Sections and keys keep their insertion order. Names that would not read back as they stand (an '=',
// a ']', control characters, surrounding blanks, ...) are written as quoted strings.
class ConfigFile {
  Q_DECLARE_TR_FUNCTIONS(ConfigFile)

 public:
  static constexpr qint64 MAX_FILE_SIZE = 64 * 1024 * 1024;

  // Replace the content with the file's or the text's. On failure the content is unchanged and
  // error_string() / error_line() tell what and where.
  bool load(const QString& path);
  bool parse(const QString& text);
  // Atomic: written beside the target and renamed over it only when every write succeeded.
  bool save(const QString& path);
  QString to_text() const;

  QString error_string() const { return _error; }
  int error_line() const { return _error_line; }  // 0 when the failure has no line

  QVariant get_value(const QString& section, const QString& key,
                     const QVariant& default_value = QVariant()) const;
  // An invalid value erases the key (and the section when it becomes empty).
  void set_value(const QString& section, const QString& key, const QVariant& value);
  bool has_section(const QString& section) const;
  bool has_section_key(const QString& section, const QString& key) const;
  void erase_section(const QString& section);
  // Erases the section too when it becomes empty.
  void erase_section_key(const QString& section, const QString& key);
  QStringList get_sections() const { return _order; }
  QStringList get_section_keys(const QString& section) const;
  void clear();

 private:
  struct Section {
    QStringList keys;
    QHash<QString, QVariant> values;
  };

  QStringList _order;
  QHash<QString, Section> _sections;
  QString _error;
  int _error_line = 0;

  Section& _section(const QString& name);
  bool _fail(const QString& message, int line, int column = 0);
};
