#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QStringList>
#include <QTranslator>

// A translation catalogue read from a gettext ".po" text. Entries are looked up by context and
// source text, then by source text alone, so a catalogue without contexts serves every tr() call.
// Entries with an empty translation, fuzzy entries and the header give nothing, so Qt falls back
// to the source text (English).
class PoTranslator : public QTranslator {
  Q_OBJECT

 public:
  static constexpr qint64 MAX_FILE_SIZE = 32 * 1024 * 1024;

  explicit PoTranslator(QObject* parent = nullptr);

  // Replaces the entries with the file's. On failure the catalogue is left empty and
  // error_string() tells why.
  bool load_po(const QString& path);
  bool parse(const QByteArray& text);

  QString error_string() const { return _error; }
  QString locale_code() const { return _locale; }
  void set_locale_code(const QString& code) { _locale = code; }
  int entry_count() const { return int(_entries.size()); }

  QString translate(const char* context, const char* source_text, const char* disambiguation = nullptr,
                    int n = -1) const override;
  bool isEmpty() const override { return _entries.isEmpty(); }

 private:
  struct Entry {
    QString context;
    QString id;
    QString id_plural;
    QStringList translations;  // msgstr, or msgstr[0..n]
    bool fuzzy = false;
    bool plural = false;
  };

  bool _fail(const QString& message, int line);
  void _add(Entry& entry);
  static QString _key(const QString& context, const QString& id);

  QHash<QString, QStringList> _entries;
  QString _error;
  QString _locale;
};
