/*
 * Turns gettext text into a hash from context and source text to translated forms, and answers
 * Qt's lookups from that hash. The parser walks the text line by line: field remembers the last
 * keyword, target points at the string that further quoted lines extend, and one Entry gathers the
 * parts. An entry is stored only when something after it shows that it is complete: the next
 * msgctxt or msgid, a fuzzy flag or the end of the text. Failures in loading and parsing empty the
 * hash and leave a message, so a half-read catalogue is not served.
 */
#include "Platform/PoTranslator.h"

#include <QFile>
#include <algorithm>

namespace {

enum class Field { None, Context, Id, IdPlural, Str };

// Reads a quoted string starting at `pos` ('"'), decoding C escapes; false when it is not closed.
bool read_quoted(const QString& line, qsizetype pos, QString* out) {
  if (pos >= line.size() || line[pos] != '"') return false;
  for (qsizetype i = pos + 1; i < line.size(); ++i) {
    const QChar c = line[i];
    // Only blanks may follow the closing quote, so "a" b is refused just like an unclosed string.
    if (c == '"') return line.mid(i + 1).trimmed().isEmpty();
    if (c != '\\') {
      out->append(c);
      continue;
    }
    if (++i >= line.size()) return false;
    switch (line[i].unicode()) {
      case 'n':
        out->append('\n');
        break;
      case 't':
        out->append('\t');
        break;
      case 'r':
        out->append('\r');
        break;
      case 'a':
        out->append('\a');
        break;
      case 'b':
        out->append('\b');
        break;
      case 'f':
        out->append('\f');
        break;
      case 'v':
        out->append('\v');
        break;
      default:
        out->append(line[i]);
        break;  // \" \\ \? and unknown escapes stand for themselves
    }
  }
  return false;
}

}  // namespace

PoTranslator::PoTranslator(QObject* parent) : QTranslator(parent) {}

bool PoTranslator::load_po(const QString& path) {
  _entries.clear();
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly))
    return _fail(tr("Cannot open %1: %2").arg(path, file.errorString()), 0);
  if (file.size() > MAX_FILE_SIZE) return _fail(tr("%1 is too large").arg(path), 0);
  // One byte past the limit is asked for, so a file whose size was reported too low still fails
  // the size check in parse.
  return parse(file.read(MAX_FILE_SIZE + 1));
}

bool PoTranslator::_fail(const QString& message, int line) {
  _entries.clear();
  _error = line > 0 ? tr("line %1: %2").arg(line).arg(message) : message;
  return false;
}

// The separator keeps the two parts apart: context "ab" with id "c" and context "a" with id "bc"
// get different keys. An empty context still leaves the separator in front.
QString PoTranslator::_key(const QString& context, const QString& id) { return context + QChar(4) + id; }

void PoTranslator::_add(Entry& entry) {
  // The header (empty id) and fuzzy entries are not translations.
  const bool has_text = std::any_of(entry.translations.begin(), entry.translations.end(),
                                    [](const QString& s) { return !s.isEmpty(); });
  // One non-empty plural form is enough to keep an entry. A later entry with the same key replaces
  // the earlier one.
  if (!entry.id.isEmpty() && !entry.fuzzy && has_text)
    _entries.insert(_key(entry.context, entry.id), entry.translations);
  entry = Entry();
}

bool PoTranslator::parse(const QByteArray& bytes) {
  _entries.clear();
  _error.clear();
  if (bytes.size() > MAX_FILE_SIZE) return _fail(tr("the catalogue is too large"), 0);
  const QString text = QString::fromUtf8(bytes);
  const QStringList lines = text.split('\n');

  Entry entry;
  Field field = Field::None;
  QString* target = nullptr;

  for (qsizetype n = 0; n < lines.size(); ++n) {
    const int line_no = int(n + 1);
    const QString line = lines[n].trimmed();
    if (line.isEmpty()) continue;
    if (line.startsWith('#')) {
      // A flag comment belongs to the entry that follows it.
      if (line.startsWith(QLatin1String("#,")) && line.contains(QLatin1String("fuzzy"))) {
        // After a msgstr the flag opens a new entry, so the finished one is stored first. Storing
        // resets entry and its list, which would leave target dangling, hence the null.
        if (field == Field::Str) {
          _add(entry);
          field = Field::None;
          target = nullptr;
        }
        entry.fuzzy = true;
      }
      continue;
    }
    if (line.startsWith('"')) {
      if (!target) return _fail(tr("a string continues no keyword"), line_no);
      if (!read_quoted(line, 0, target)) return _fail(tr("unterminated string"), line_no);
      continue;
    }
    const qsizetype space = line.indexOf(' ');
    const QString keyword = space < 0 ? line : line.left(space);
    const qsizetype quote = space < 0 ? -1 : line.indexOf('"', space);
    if (quote < 0 || !line.mid(space, quote - space).trimmed().isEmpty()) {
      return _fail(tr("expected a string after %1").arg(keyword), line_no);
    }

    if (keyword == QLatin1String("msgctxt") || keyword == QLatin1String("msgid")) {
      if (field == Field::Str) {
        _add(entry);
      } else if (field == Field::Id || field == Field::IdPlural ||
                 (field == Field::Context && keyword == QLatin1String("msgctxt"))) {
        return _fail(tr("msgid without msgstr"), line_no);
      }
      field = keyword == QLatin1String("msgctxt") ? Field::Context : Field::Id;
      target = field == Field::Context ? &entry.context : &entry.id;
    } else if (keyword == QLatin1String("msgid_plural")) {
      if (field != Field::Id) return _fail(tr("msgid_plural out of place"), line_no);
      field = Field::IdPlural;
      entry.plural = true;
      target = &entry.id_plural;
    } else if (keyword == QLatin1String("msgstr")) {
      if (field != Field::Id) return _fail(tr("msgstr without msgid"), line_no);
      field = Field::Str;
      entry.translations.append(QString());
      target = &entry.translations.last();
    } else if (keyword.startsWith(QLatin1String("msgstr[")) && keyword.endsWith(']')) {
      bool ok = false;
      // For msgstr[12] the keyword has 10 characters, so mid(7, 2) gives 12. The index has to
      // equal the number of forms read so far, which rules out gaps and repeats.
      const int index = keyword.mid(7, keyword.size() - 8).toInt(&ok);
      const bool in_place = field == Field::IdPlural || (field == Field::Str && entry.plural);
      // Plural forms come in order; no language has more than a handful.
      if (!ok || !in_place || index != entry.translations.size() || index > 15) {
        return _fail(tr("plural form %1 out of place").arg(keyword), line_no);
      }
      field = Field::Str;
      entry.translations.append(QString());
      target = &entry.translations.last();
    } else {
      return _fail(tr("unknown keyword %1").arg(keyword), line_no);
    }
    if (!read_quoted(line, quote, target)) return _fail(tr("unterminated string"), line_no);
  }
  if (field == Field::Id || field == Field::IdPlural || field == Field::Context) {
    return _fail(tr("msgid without msgstr"), int(lines.size()));
  }
  // No keyword follows the last entry to trigger its storing, so it is done here.
  if (field == Field::Str) _add(entry);
  return true;
}

QString PoTranslator::translate(const char* context, const char* source_text, const char* disambiguation,
                                int n) const {
  Q_UNUSED(disambiguation);
  if (!source_text || _entries.isEmpty()) return QString();
  const QString id = QString::fromUtf8(source_text);
  auto it = _entries.constFind(_key(context ? QString::fromUtf8(context) : QString(), id));
  if (it == _entries.constEnd()) it = _entries.constFind(_key(QString(), id));
  if (it == _entries.constEnd()) return QString();
  const QStringList& forms = *it;
  // Without the catalogue's plural rule, the common one: singular for one, plural otherwise.
  qsizetype index = (n < 0 || n == 1 || forms.size() < 2) ? 0 : 1;
  // A count of 1 or no count (-1) gives form 0; a count of 0 or 5 gives form 1 when there is one.
  return forms.value(index);
}
