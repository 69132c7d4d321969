/*
 * Reads and writes typed settings as sectioned text and answers lookups on the content in memory.
 * load() bounds and decodes a file and hands it to parse(), which scans the text once, fills a
 * separate ConfigFile through set_value() and takes over its content at the end. save() goes the
 * other way through to_text(). Order is kept in lists beside the hashes, and the editing methods
 * keep each list and hash in step. Failures pass through _fail(), which records the message and
 * line.
 */
#include "Platform/ConfigFile.h"

#include <QFile>
#include <QSaveFile>
#include <QtGlobal>

namespace {

// Whether a section name or key reads back as it stands, unquoted.
bool _plain_name(const QString& name, bool is_section) {
  // parse() trims unquoted names, so blanks at either end would be lost; an empty name has to be
  // spelled "".
  if (name.isEmpty() || name.front().isSpace() || name.back().isSpace()) return false;
  const char16_t first = name.front().unicode();
  if (first == '"') return false;
  // At the start of a line these characters open a header or a comment, so only keys need the
  // test; inside brackets the reader looks for nothing but ']' or a line end.
  if (!is_section && (first == '[' || first == ';' || first == '#')) return false;
  for (const QChar c : name) {
    const char16_t u = c.unicode();
    // Both halves of a surrogate pair match, so a name with any character beyond U+FFFF is quoted.
    if (u < 0x20 || u == 0x7f || c.isSurrogate()) return false;
    if (is_section ? u == ']' : u == '=') return false;
  }
  return true;
}

QString _name_text(const QString& name, bool is_section) {
  return _plain_name(name, is_section) ? name : VariantText::to_text(name);
}

// Counts over the half-open range [from, to), which lets parse() advance its line number past
// quoted names and values that span lines.
qsizetype _count_newlines(const QChar* s, qsizetype from, qsizetype to) {
  qsizetype n = 0;
  for (qsizetype i = from; i < to; ++i) {
    if (s[i] == QLatin1Char('\n')) ++n;
  }
  return n;
}

}  // namespace

// Always returns false, so callers can write `return _fail(...)`. A line of 0 leaves the position
// out of the message.
bool ConfigFile::_fail(const QString& message, int line, int column) {
  _error_line = line;
  if (line > 0 && column > 0) {
    _error = tr("line %1, column %2: %3").arg(line).arg(column).arg(message);
  } else if (line > 0) {
    _error = tr("line %1: %2").arg(line).arg(message);
  } else {
    _error = message;
  }
  return false;
}

// Finds or creates a section, adding a new name to both _order and _sections. Use the reference
// before the next insertion, which may move the hash's entries.
ConfigFile::Section& ConfigFile::_section(const QString& name) {
  auto it = _sections.find(name);
  if (it == _sections.end()) {
    _order.append(name);
    it = _sections.insert(name, Section());
  }
  return *it;
}

bool ConfigFile::load(const QString& path) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) {
    return _fail(tr("cannot open \"%1\": %2").arg(path, f.errorString()), 0);
  }
  if (f.size() > MAX_FILE_SIZE) {
    return _fail(tr("\"%1\" is larger than %2 bytes").arg(path).arg(MAX_FILE_SIZE), 0);
  }
  // Asking for one byte above the limit tells a file of exactly the limit from a longer one, even
  // if size() was 0 for a special file or the file grew after the check.
  const QByteArray bytes = f.read(MAX_FILE_SIZE + 1);
  if (bytes.size() > MAX_FILE_SIZE) {
    return _fail(tr("\"%1\" is larger than %2 bytes").arg(path).arg(MAX_FILE_SIZE), 0);
  }
  if (f.error() != QFileDevice::NoError) {
    return _fail(tr("cannot read \"%1\": %2").arg(path, f.errorString()), 0);
  }
  return parse(QString::fromUtf8(bytes));
}

bool ConfigFile::parse(const QString& input) {
  _error.clear();
  _error_line = 0;
  // Counts UTF-16 units where load() counts bytes. Decoding UTF-8 never yields more units than
  // bytes, so text from load() passes this check.
  if (input.size() > MAX_FILE_SIZE) return _fail(tr("text longer than %1 characters").arg(MAX_FILE_SIZE), 0);
  const QString& text = input;
  const QChar* s = text.constData();
  const qsizetype n = text.size();
  VariantText::Limits limits;
  limits.max_text_length = MAX_FILE_SIZE;

  ConfigFile next;
  QString current;  // keys before any section header
  qsizetype pos = 0;
  int line = 1;
  if (n > 0 && s[0] == QChar(0xfeff)) ++pos;  // byte-order mark

  // Counting '\r' as a blank makes CRLF files read like LF files. '\n' is left for the main loop,
  // which counts lines.
  auto skip_inline_blanks = [&] {
    while (pos < n &&
           (s[pos] == QLatin1Char(' ') || s[pos] == QLatin1Char('\t') || s[pos] == QLatin1Char('\r'))) {
      ++pos;
    }
  };
  auto skip_to_line_end = [&] {
    while (pos < n && s[pos] != QLatin1Char('\n')) ++pos;
  };
  // After a header or a value: only blanks or a comment may follow on that line.
  auto end_of_line = [&](const QString& what) {
    skip_inline_blanks();
    if (pos >= n || s[pos] == QLatin1Char('\n')) return true;
    if (s[pos] == QLatin1Char(';') || s[pos] == QLatin1Char('#')) {
      skip_to_line_end();
      return true;
    }
    return _fail(tr("unexpected text after the %1").arg(what), line);
  };
  // A quoted name at pos: the string, or a failure.
  auto quoted = [&](QString& out) {
    const VariantText::Result r = VariantText::parse_prefix(text, pos, limits);
    if (!r.ok()) return _fail(r.error, r.line, r.column);
    // Must run before pos moves, since it counts the newlines between the old position and the end
    // of the name.
    line += int(_count_newlines(s, pos, r.end));
    pos = r.end;
    out = r.value.toString();
    return true;
  };

  while (pos < n) {
    skip_inline_blanks();
    if (pos >= n) break;
    const QChar c = s[pos];
    if (c == QLatin1Char('\n')) {
      ++line;
      ++pos;
      continue;
    }
    // Stops in front of the '\n', so the branch above still counts this line.
    if (c == QLatin1Char(';') || c == QLatin1Char('#')) {
      skip_to_line_end();
      continue;
    }
    if (c == QLatin1Char('[')) {
      ++pos;
      skip_inline_blanks();
      QString name;
      if (pos < n && s[pos] == QLatin1Char('"')) {
        if (!quoted(name)) return false;
        skip_inline_blanks();
        if (pos >= n || s[pos] != QLatin1Char(']'))
          return _fail(tr("missing ']' after the section name"), line);
      } else {
        const qsizetype start = pos;
        while (pos < n && s[pos] != QLatin1Char(']') && s[pos] != QLatin1Char('\n')) ++pos;
        if (pos >= n || s[pos] != QLatin1Char(']'))
          return _fail(tr("missing ']' after the section name"), line);
        // `[ a b ]` gives the name "a b", and `[]` gives "", the same section as the keys before
        // any header.
        name = text.mid(start, pos - start).trimmed();
      }
      ++pos;
      if (!end_of_line(tr("section name"))) return false;
      current = name;
      // Creates the section at once, so a header without keys is kept. A repeated header continues
      // the earlier section.
      next._section(current);
      continue;
    }

    // A quoted key can span lines and advance `line`; this keeps the line where the entry began
    // for the missing-value message.
    const int key_line = line;
    QString key;
    if (c == QLatin1Char('"')) {
      if (!quoted(key)) return false;
      skip_inline_blanks();
      if (pos >= n || s[pos] != QLatin1Char('=')) return _fail(tr("expected '=' after the key"), line);
    } else {
      const qsizetype start = pos;
      while (pos < n && s[pos] != QLatin1Char('=') && s[pos] != QLatin1Char('\n')) ++pos;
      if (pos >= n || s[pos] != QLatin1Char('=')) return _fail(tr("expected '=' after the key"), line);
      key = text.mid(start, pos - start).trimmed();
      // Only an unquoted key must be non-empty; `""=` is accepted, which is how to_text() spells
      // an empty key.
      if (key.isEmpty()) return _fail(tr("missing key before '='"), line);
    }
    ++pos;  // '='
    skip_inline_blanks();
    // The value must begin on the line of its '='; a ';' or '#' there would start a comment.
    if (pos >= n || s[pos] == QLatin1Char('\n') || s[pos] == QLatin1Char(';') || s[pos] == QLatin1Char('#')) {
      return _fail(tr("missing value after '='"), key_line);
    }
    const VariantText::Result r = VariantText::parse_prefix(text, pos, limits);
    if (!r.ok()) return _fail(r.error, r.line, r.column);
    line += int(_count_newlines(s, pos, r.end));
    pos = r.end;
    if (!end_of_line(tr("value"))) return false;
    // A repeated key keeps its first position and takes the last value. If the parsed value is an
    // invalid QVariant, the key is erased instead, even if an earlier line set it.
    next.set_value(current, key, r.value);
  }

  // Reached only when the whole text has parsed; each earlier return drops `next` and leaves the
  // current content as it was.
  _order = std::move(next._order);
  _sections = std::move(next._sections);
  return true;
}

bool ConfigFile::save(const QString& path) {
  _error.clear();
  _error_line = 0;
  QSaveFile f(path);
  if (!f.open(QIODevice::WriteOnly)) {
    return _fail(tr("cannot write \"%1\": %2").arg(path, f.errorString()), 0);
  }
  const QByteArray bytes = to_text().toUtf8();
  if (f.write(bytes) != bytes.size()) {
    // Taken before cancelWriting() so that the message describes the failed write.
    const QString why = f.errorString();
    f.cancelWriting();
    return _fail(tr("cannot write \"%1\": %2").arg(path, why), 0);
  }
  // The target is replaced here, so a failure up to this point leaves the old file in place.
  if (!f.commit()) return _fail(tr("cannot write \"%1\": %2").arg(path, f.errorString()), 0);
  return true;
}

QString ConfigFile::to_text() const {
  QString out;
  for (qsizetype i = 0; i < _order.size(); ++i) {
    const QString& name = _order[i];
    const Section& sec = _sections[name];
    // The blank line goes between sections, not before the first. With the order "", "ui" and a
    // key in each, the output is the first key, a blank line, `[ui]` and the second key.
    if (i > 0) out += QLatin1Char('\n');
    // Keys of "" written first need no header; anywhere else it is spelled [""].
    if (!(i == 0 && name.isEmpty() && !sec.keys.isEmpty())) {
      out += QLatin1Char('[') + _name_text(name, true) + QLatin1String("]\n");
    }
    for (const QString& key : sec.keys) {
      out += _name_text(key, false);
      out += QLatin1Char('=');
      // A value that cannot be stored costs only that value: the loop warns and goes on, and
      // save() still succeeds.
      bool ok = true;
      out += VariantText::to_text(sec.values[key], &ok);
      if (!ok) {
        qWarning("ConfigFile: [%s] %s holds a value the settings file cannot store; written as null",
                 qUtf8Printable(name), qUtf8Printable(key));
      }
      out += QLatin1Char('\n');
    }
  }
  return out;
}

// Uses constFind throughout, so looking up an unknown section or key never creates it.
QVariant ConfigFile::get_value(const QString& section, const QString& key,
                               const QVariant& default_value) const {
  const auto it = _sections.constFind(section);
  if (it == _sections.constEnd()) return default_value;
  const auto v = it->values.constFind(key);
  return v == it->values.constEnd() ? default_value : *v;
}

void ConfigFile::set_value(const QString& section, const QString& key, const QVariant& value) {
  if (!value.isValid()) {
    erase_section_key(section, key);
    return;
  }
  // Comes after the invalid-value check, because _section() would create the section that an erase
  // is meant to leave absent.
  Section& sec = _section(section);
  auto it = sec.values.find(key);
  if (it == sec.values.end()) {
    // A new key enters the list and the hash together; replacing a value leaves the key's place
    // unchanged.
    sec.keys.append(key);
    sec.values.insert(key, value);
  } else {
    *it = value;
  }
}

bool ConfigFile::has_section(const QString& section) const { return _sections.contains(section); }

bool ConfigFile::has_section_key(const QString& section, const QString& key) const {
  const auto it = _sections.constFind(section);
  return it != _sections.constEnd() && it->values.contains(key);
}

void ConfigFile::erase_section(const QString& section) {
  if (_sections.remove(section)) _order.removeOne(section);
}

void ConfigFile::erase_section_key(const QString& section, const QString& key) {
  auto it = _sections.find(section);
  // An unknown key returns early, so a section that was already empty is not dropped by it.
  if (it == _sections.end() || !it->values.remove(key)) return;
  it->keys.removeOne(key);
  // Destroys the entry `it` points to, so it must stay the last step.
  if (it->keys.isEmpty()) erase_section(section);
}

QStringList ConfigFile::get_section_keys(const QString& section) const {
  const auto it = _sections.constFind(section);
  return it == _sections.constEnd() ? QStringList() : it->keys;
}

// Drops the content only; the last error text and line stay readable.
void ConfigFile::clear() {
  _order.clear();
  _sections.clear();
}
