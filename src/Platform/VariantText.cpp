/*
 * Turns QVariant values into a compact text notation and reads that notation back. Writing is a
 * recursive walk that appends to one string and clears a flag when it meets a type it has no
 * notation for. Reading is a recursive descent over the text with a single position; the first
 * failure stores a message and an index, and false travels up through the callers. Limits on text
 * length, string length, depth and element count bound what a parse accepts. The public functions
 * are thin wrappers over these two halves, and the index of a failure becomes a line and column at
 * the end.
 */
#include "Platform/VariantText.h"

#include <QHash>
#include <QPoint>
#include <QRect>
#include <QRectF>
#include <QSet>
#include <QStringList>
#include <QVector2D>
#include <QVector3D>
#include <array>
#include <charconv>
#include <cmath>
#include <initializer_list>
#include <limits>
#include <type_traits>

#include "Platform/Color.h"
#include "Platform/VariantTypes.h"

namespace {

// ---- Writing -------------------------------------------------------------------------------------

// The shortest text that reads back to exactly this value. Standalone reals always carry a '.' or
// an exponent so they read back as reals; components of vectors and colours need not.
template <typename Real>
void _write_real(QString& out, Real v, bool mark_real) {
  // NaN and the infinities are written as bare words that the reader knows by name, so they need
  // no real mark. The sign of a NaN is dropped.
  if (std::isnan(v)) {
    out += QLatin1String("nan");
    return;
  }
  if (std::isinf(v)) {
    out += v < 0 ? QLatin1String("-inf") : QLatin1String("inf");
    return;
  }
  char buf[64];
  const auto r = std::to_chars(buf, buf + sizeof(buf), v);
  // to_chars writes no terminating zero, so the length has to come from r.ptr.
  out += QLatin1String(buf, r.ptr - buf);
  if (!mark_real) return;
  bool real_form = false;
  for (const char* p = buf; p < r.ptr; ++p) {
    if (*p == '.' || *p == 'e') real_form = true;
  }
  // 5.0 is first written as "5", which would read back as an integer, so it becomes "5.0". A text
  // such as "1e+30" already has an exponent and stays as it is.
  if (!real_form) out += QLatin1String(".0");
}

void _write_double(QString& out, double v) { _write_real(out, v, true); }

// Formatting as float rather than double keeps components short: 0.1f gives "0.1", and the reader
// parses components straight into float, which restores the same bits.
void _write_float(QString& out, float v) { _write_real(out, v, false); }

void _write_floats(QString& out, const char* name, std::initializer_list<float> values) {
  out += QLatin1String(name);
  out += QLatin1Char('(');
  bool first = true;
  for (float v : values) {
    if (!first) out += QLatin1String(", ");
    first = false;
    _write_float(out, v);
  }
  out += QLatin1Char(')');
}

void _write_ints(QString& out, const char* name, std::initializer_list<qint64> values) {
  out += QLatin1String(name);
  out += QLatin1Char('(');
  bool first = true;
  for (qint64 v : values) {
    if (!first) out += QLatin1String(", ");
    first = false;
    out += QString::number(v);
  }
  out += QLatin1Char(')');
}

// Writes a quoted string in which control characters, the quote and the backslash are escaped.
// Everything else, including valid surrogate pairs, is copied unchanged.
void _write_string(QString& out, const QString& s) {
  static const char hex[] = "0123456789abcdef";
  out += QLatin1Char('"');
  const qsizetype n = s.size();
  for (qsizetype i = 0; i < n; ++i) {
    const QChar c = s[i];
    const char16_t u = c.unicode();
    switch (u) {
      case '"':
        out += QLatin1String("\\\"");
        continue;
      case '\\':
        out += QLatin1String("\\\\");
        continue;
      case '\n':
        out += QLatin1String("\\n");
        continue;
      case '\t':
        out += QLatin1String("\\t");
        continue;
      case '\r':
        out += QLatin1String("\\r");
        continue;
      default:
        break;
    }
    bool escape = u < 0x20 || u == 0x7f;
    if (c.isHighSurrogate()) {
      // Both halves of a pair are copied together and the index steps over the second one, so that
      // the low half is not seen alone in the next round and escaped.
      if (i + 1 < n && s[i + 1].isLowSurrogate()) {
        out += c;
        out += s[++i];
        continue;
      }
      escape = true;  // a lone half would be lost in UTF-8
    } else if (c.isLowSurrogate()) {
      escape = true;
    }
    if (escape) {
      out += QLatin1String("\\u");
      for (int shift = 12; shift >= 0; shift -= 4) out += QLatin1Char(hex[(u >> shift) & 0xf]);
    } else {
      out += c;
    }
  }
  out += QLatin1Char('"');
}

// Declared ahead because containers and _write call each other.
void _write(QString& out, const QVariant& v, bool& ok);

template <typename Map>
void _write_string_map(QString& out, const Map& map, bool& ok) {
  out += QLatin1Char('{');
  bool first = true;
  for (auto it = map.constBegin(); it != map.constEnd(); ++it) {
    if (!first) out += QLatin1String(", ");
    first = false;
    _write_string(out, it.key());
    out += QLatin1String(": ");
    _write(out, it.value(), ok);
  }
  out += QLatin1Char('}');
}

// Appends the text of one value. ok is only ever set to false here, so the caller must start it as
// true, and one unsupported value deep inside a container marks the whole result.
void _write(QString& out, const QVariant& v, bool& ok) {
  const int id = v.metaType().id();
  switch (id) {
    case QMetaType::UnknownType:
    // An invalid variant and a null pointer share one word, which reads back as an invalid
    // variant.
    case QMetaType::Nullptr:
      out += QLatin1String("null");
      return;
    case QMetaType::Bool:
      out += v.toBool() ? QLatin1String("true") : QLatin1String("false");
      return;
    case QMetaType::Int:
    case QMetaType::Short:
    case QMetaType::Long:
    case QMetaType::LongLong:
    case QMetaType::Char:
    case QMetaType::SChar:
      // The width of the integer type is not recorded: an int 7 is written as "7" and reads back
      // as a qint64.
      out += QString::number(v.toLongLong());
      return;
    case QMetaType::UInt:
    case QMetaType::UShort:
    case QMetaType::ULong:
    case QMetaType::ULongLong:
    case QMetaType::UChar: {
      const qulonglong u = v.toULongLong();
      // The reader takes plain digits as a qint64 and refuses larger ones as out of range, so
      // larger values are written as reals, with the rounding of a double.
      if (u > qulonglong(std::numeric_limits<qint64>::max())) {
        _write_double(out, double(u));  // beyond the integers of the notation
      } else {
        out += QString::number(u);
      }
      return;
    }
    case QMetaType::Double:
      _write_double(out, v.toDouble());
      return;
    case QMetaType::Float:
      // Widened first, so the text shows the exact float: 0.1f gives 0.10000000149011612. It reads
      // back as a double that narrows to the same float.
      _write_double(out, double(v.toFloat()));
      return;
    case QMetaType::QString:
      _write_string(out, v.toString());
      return;
    case QMetaType::QVector2D: {
      const QVector2D p = v.value<QVector2D>();
      _write_floats(out, "Vector2", {p.x(), p.y()});
      return;
    }
    case QMetaType::QPoint: {
      const QPoint p = v.toPoint();
      _write_ints(out, "Vector2i", {p.x(), p.y()});
      return;
    }
    case QMetaType::QVector3D: {
      const QVector3D p = v.value<QVector3D>();
      _write_floats(out, "Vector3", {p.x(), p.y(), p.z()});
      return;
    }
    case QMetaType::QRectF: {
      const QRectF r = v.toRectF();
      out += QLatin1String("Rect2(");
      // QRectF holds reals of double precision, so its parts go through the double writer and come
      // out as "1.0" where a float component would be "1".
      _write_double(out, r.x());
      out += QLatin1String(", ");
      _write_double(out, r.y());
      out += QLatin1String(", ");
      _write_double(out, r.width());
      out += QLatin1String(", ");
      _write_double(out, r.height());
      out += QLatin1Char(')');
      return;
    }
    case QMetaType::QRect: {
      const QRect r = v.toRect();
      // QRect::width() can overflow int for extreme corners.
      _write_ints(out, "Rect2i",
                  {r.x(), r.y(), qint64(r.right()) - r.left() + 1, qint64(r.bottom()) - r.top() + 1});
      return;
    }
    case QMetaType::QVariantList: {
      const QVariantList list = v.toList();
      out += QLatin1Char('[');
      for (qsizetype i = 0; i < list.size(); ++i) {
        if (i) out += QLatin1String(", ");
        _write(out, list[i], ok);
      }
      out += QLatin1Char(']');
      return;
    }
    case QMetaType::QStringList: {
      const QStringList list = v.toStringList();
      out += QLatin1Char('[');
      for (qsizetype i = 0; i < list.size(); ++i) {
        if (i) out += QLatin1String(", ");
        _write_string(out, list[i]);
      }
      out += QLatin1Char(']');
      return;
    }
    case QMetaType::QVariantMap:
      _write_string_map(out, v.toMap(), ok);
      return;
    case QMetaType::QVariantHash: {
      // Sorted, so that the same hash always gives the same text.
      const QVariantHash h = v.toHash();
      QVariantMap sorted;
      for (auto it = h.constBegin(); it != h.constEnd(); ++it) sorted.insert(it.key(), it.value());
      _write_string_map(out, sorted, ok);
      return;
    }
    default:
      break;
  }
  // The ids of these application types are given out when they are registered at run time, so they
  // are compared here instead of being case labels above.
  if (id == qMetaTypeId<Color>()) {
    const Color c = v.value<Color>();
    _write_floats(out, "Color", {c.r, c.g, c.b, c.a});
  } else if (id == qMetaTypeId<Vector3i>()) {
    const Vector3i p = v.value<Vector3i>();
    _write_ints(out, "Vector3i", {p.x, p.y, p.z});
  } else if (id == qMetaTypeId<Transform3D>()) {
    const Transform3D t = v.value<Transform3D>();
    const auto& b = t.basis;
    // The nine basis numbers come first, vector by vector, then the origin. The reader hands its
    // twelve numbers to the constructor in this same order, so both sides must change together.
    _write_floats(out, "Transform3D",
                  {b[0].x(), b[0].y(), b[0].z(), b[1].x(), b[1].y(), b[1].z(), b[2].x(), b[2].y(), b[2].z(),
                   t.origin.x(), t.origin.y(), t.origin.z()});
  } else if (id == qMetaTypeId<VariantDictionary>()) {
    const VariantDictionary d = v.value<VariantDictionary>();
    out += QLatin1Char('{');
    // Entries keep their own order and their keys may be of any writable type, unlike the
    // string-keyed maps above.
    for (qsizetype i = 0; i < d.entries.size(); ++i) {
      if (i) out += QLatin1String(", ");
      _write(out, d.entries[i].first, ok);
      out += QLatin1String(": ");
      _write(out, d.entries[i].second, ok);
    }
    out += QLatin1Char('}');
  } else {
    // The placeholder keeps the surrounding text parsable; the cleared flag is what tells the
    // caller that a value was lost.
    ok = false;
    out += QLatin1String("null");
  }
}

// ---- Reading -------------------------------------------------------------------------------------

bool _is_ident_start(char16_t c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_'; }
// Identifiers are ASCII only, so other letters end a word, and a number followed by one of these
// characters is rejected as malformed.
bool _is_ident_char(char16_t c) { return _is_ident_start(c) || (c >= '0' && c <= '9'); }
bool _is_digit(char16_t c) { return c >= '0' && c <= '9'; }

// Reads one value from the text, moving pos forward. It keeps references to the text and the
// limits and a raw pointer into the characters, so both must outlive the parser and the text must
// not change meanwhile. After a failure pos has no useful meaning; error and error_pos describe
// what happened.
class _Parser {
 public:
  _Parser(const QString& text, const VariantText::Limits& limits)
      : _text(text), _s(text.constData()), _n(text.size()), _limits(limits) {}

  // Set by the caller before value() to choose where reading starts, and read afterwards to learn
  // where it stopped.
  qsizetype pos = 0;
  QString error;
  qsizetype error_pos = 0;

  // Chooses the reader by the first character after blanks. A minus sign leads to the number
  // reader, which also handles "-inf"; "inf" and "nan" arrive as words. depth is the number of
  // containers already around this value, 0 at the top.
  bool value(QVariant& out, int depth) {
    _skip_blanks();
    if (pos >= _n) return _fail(VariantText::tr("unexpected end of text, a value was expected"), pos);
    const char16_t c = _s[pos].unicode();
    if (c == '"') {
      QString s;
      if (!_string(s)) return false;
      out = s;
      return true;
    }
    if (c == '[') return _array(out, depth);
    if (c == '{') return _dictionary(out, depth);
    if (c == '-' || c == '.' || _is_digit(c)) return _number(out);
    if (_is_ident_start(c)) return _word(out);
    return _fail(VariantText::tr("unexpected character '%1'").arg(QString(_s[pos])), pos);
  }

  void skip_blanks() { _skip_blanks(); }
  bool at_end() const { return pos >= _n; }

 private:
  const QString& _text;
  const QChar* _s;
  qsizetype _n;
  const VariantText::Limits& _limits;
  // Counts array items and dictionary entries over the whole parse, not per container, so many
  // small nested containers use up the same allowance as one large one.
  qsizetype _elements = 0;

  // Returns false so that a caller can report and leave in one statement. Callers pass a false on
  // without another report, so the innermost message is the one that survives.
  bool _fail(const QString& message, qsizetype at) {
    error = message;
    error_pos = at;
    return false;
  }

  void _skip_blanks() {
    while (pos < _n) {
      const char16_t c = _s[pos].unicode();
      if (c == ' ' || c == '\t' || c == '\n' || c == '\r') {
        ++pos;
      } else {
        break;
      }
    }
  }

  bool _expect(char16_t c) {
    _skip_blanks();
    if (pos < _n && _s[pos].unicode() == c) {
      ++pos;
      return true;
    }
    return _fail(VariantText::tr("expected '%1'").arg(QChar(c)), pos);
  }

  bool _count_element() {
    if (++_elements > _limits.max_elements) {
      return _fail(VariantText::tr("more than %1 elements").arg(_limits.max_elements), pos);
    }
    return true;
  }

  // Scans a number's text; *is_real tells whether it has a point or an exponent.
  bool _number_token(QByteArray& token, bool* is_real) {
    // Kept so that errors point at the beginning of the number and the token can be cut out, sign
    // included.
    const qsizetype start = pos;
    *is_real = false;
    if (pos < _n && _s[pos] == QLatin1Char('-')) ++pos;
    // Both callers come here on a minus, a point or a digit, so an 'i' at this place can only
    // follow a minus sign.
    if (pos < _n && _s[pos] == QLatin1Char('i')) return _word_number(token, start, is_real);
    qsizetype digits = 0;
    while (pos < _n && _is_digit(_s[pos].unicode())) ++pos, ++digits;
    if (pos < _n && _s[pos] == QLatin1Char('.')) {
      *is_real = true;
      ++pos;
      while (pos < _n && _is_digit(_s[pos].unicode())) ++pos, ++digits;
    }
    // Digits are counted on both sides of the point, so ".5" and "5." pass while "-" and "." alone
    // do not.
    if (digits == 0) return _fail(VariantText::tr("malformed number"), start);
    if (pos < _n && (_s[pos] == QLatin1Char('e') || _s[pos] == QLatin1Char('E'))) {
      *is_real = true;
      ++pos;
      if (pos < _n && (_s[pos] == QLatin1Char('+') || _s[pos] == QLatin1Char('-'))) ++pos;
      qsizetype exp_digits = 0;
      while (pos < _n && _is_digit(_s[pos].unicode())) ++pos, ++exp_digits;
      if (exp_digits == 0) return _fail(VariantText::tr("malformed number"), start);
    }
    // The number must end here. This refuses "12abc", "0x10" and "1.2.3" instead of reading a
    // leading part and leaving the rest to cause a confusing error later.
    if (pos < _n && (_is_ident_char(_s[pos].unicode()) || _s[pos] == QLatin1Char('.'))) {
      return _fail(VariantText::tr("malformed number"), start);
    }
    token = _text.mid(start, pos - start).toLatin1();
    return true;
  }

  // "-inf" after its minus sign.
  bool _word_number(QByteArray& token, qsizetype start, bool* is_real) {
    const qsizetype word_start = pos;
    while (pos < _n && _is_ident_char(_s[pos].unicode())) ++pos;
    // The whole word is compared, so "-infinity" is refused.
    if (_text.mid(word_start, pos - word_start) != QLatin1String("inf")) {
      return _fail(VariantText::tr("malformed number"), start);
    }
    *is_real = true;
    token = "-inf";
    return true;
  }

  template <typename T>
  bool _convert(const QByteArray& token, T& out, qsizetype at) {
    // from_chars does not depend on the locale, so the point is the decimal separator everywhere.
    // The check of r.ptr against the end makes sure the entire token was used.
    const char* b = token.constData();
    const char* e = b + token.size();
    if constexpr (std::is_floating_point_v<T>) {
      if (token == "-inf") {
        out = -std::numeric_limits<T>::infinity();
        return true;
      }
      const auto r = std::from_chars(b, e, out);
      if (r.ec == std::errc::result_out_of_range) return _fail(VariantText::tr("number out of range"), at);
      if (r.ec != std::errc() || r.ptr != e) return _fail(VariantText::tr("malformed number"), at);
    } else {
      const auto r = std::from_chars(b, e, out);
      // A whole number too large for T is an error and is not turned into a real:
      // 9223372036854775808 is refused as a bare value, while 9223372036854775808.0 is read as a
      // double.
      if (r.ec == std::errc::result_out_of_range) return _fail(VariantText::tr("integer out of range"), at);
      if (r.ec != std::errc() || r.ptr != e) return _fail(VariantText::tr("malformed number"), at);
    }
    return true;
  }

  bool _number(QVariant& out) {
    const qsizetype start = pos;
    QByteArray token;
    bool is_real = false;
    if (!_number_token(token, &is_real)) return false;
    // The spelling decides the type: "5" gives a qint64, while "5.0" and "5e0" give a double.
    if (is_real) {
      double d = 0;
      if (!_convert(token, d, start)) return false;
      out = d;
    } else {
      qint64 i = 0;
      if (!_convert(token, i, start)) return false;
      out = QVariant::fromValue<qint64>(i);
    }
    return true;
  }

  // One component of a constructor: a float, a double or an int.
  template <typename T>
  bool _component(T& out) {
    _skip_blanks();
    const qsizetype start = pos;
    if (pos >= _n) return _fail(VariantText::tr("unexpected end of text, a number was expected"), pos);
    QByteArray token;
    bool is_real = false;
    const char16_t c = _s[pos].unicode();
    if (c == '-' || c == '.' || _is_digit(c)) {
      if (!_number_token(token, &is_real)) return false;
    } else if (_is_ident_start(c)) {
      while (pos < _n && _is_ident_char(_s[pos].unicode())) ++pos;
      token = _text.mid(start, pos - start).toLatin1();
      // Other words are refused here, so constructors cannot be nested inside constructors.
      if (token != "inf" && token != "nan") return _fail(VariantText::tr("a number was expected"), start);
      is_real = true;
    } else {
      return _fail(VariantText::tr("a number was expected"), start);
    }
    if constexpr (std::is_floating_point_v<T>) {
      if (token == "nan") {
        out = std::numeric_limits<T>::quiet_NaN();
        return true;
      }
      if (token == "inf") {
        out = std::numeric_limits<T>::infinity();
        return true;
      }
    } else {
      // Integer components refuse anything spelled as a real, even "1.0", and also inf, -inf and
      // nan, which are marked as real above.
      if (is_real) return _fail(VariantText::tr("an integer was expected"), start);
    }
    return _convert(token, out, start);
  }

  template <typename T, size_t N>
  bool _constructor(const QString& name, std::array<T, N>& values) {
    // Stands just after the type name; errors about the number of components are reported at this
    // place.
    const qsizetype start = pos;
    if (!_expect('(')) return false;
    qsizetype count = 0;
    _skip_blanks();
    if (!(pos < _n && _s[pos] == QLatin1Char(')'))) {
      for (;;) {
        // Checked before the component is read, because values[N] would lie outside the array. In
        // "Vector2(1, 2, 3)" the third round finds count equal to 2 and stops.
        if (count == qsizetype(N))
          return _fail(VariantText::tr("%1 takes %2 numbers").arg(name).arg(N), start);
        if (!_component(values[count])) return false;
        ++count;
        _skip_blanks();
        if (pos < _n && _s[pos] == QLatin1Char(',')) {
          ++pos;
          continue;
        }
        break;
      }
    }
    _skip_blanks();
    if (pos >= _n || _s[pos] != QLatin1Char(')')) {
      return _fail(VariantText::tr("expected ',' or ')'"), pos);
    }
    ++pos;
    // Too few components end here, including an empty pair of parentheses; there are no default
    // values.
    if (count != qsizetype(N)) return _fail(VariantText::tr("%1 takes %2 numbers").arg(name).arg(N), start);
    return true;
  }

  // Reads an identifier and turns it into a constant or a constructed value. The names must match
  // the ones used in _write, or written text could not be read back.
  bool _word(QVariant& out) {
    const qsizetype start = pos;
    while (pos < _n && _is_ident_char(_s[pos].unicode())) ++pos;
    const QString w = _text.mid(start, pos - start);
    if (w == QLatin1String("true")) {
      out = true;
    } else if (w == QLatin1String("false")) {
      out = false;
    } else if (w == QLatin1String("null")) {
      out = QVariant();
    } else if (w == QLatin1String("inf")) {
      out = std::numeric_limits<double>::infinity();
    } else if (w == QLatin1String("nan")) {
      out = std::numeric_limits<double>::quiet_NaN();
    } else if (w == QLatin1String("Vector2")) {
      std::array<float, 2> v{};
      if (!_constructor(w, v)) return false;
      out = QVariant::fromValue(QVector2D(v[0], v[1]));
    } else if (w == QLatin1String("Vector2i")) {
      std::array<int, 2> v{};
      if (!_constructor(w, v)) return false;
      out = QVariant::fromValue(QPoint(v[0], v[1]));
    } else if (w == QLatin1String("Vector3")) {
      std::array<float, 3> v{};
      if (!_constructor(w, v)) return false;
      out = QVariant::fromValue(QVector3D(v[0], v[1], v[2]));
    } else if (w == QLatin1String("Vector3i")) {
      std::array<int, 3> v{};
      if (!_constructor(w, v)) return false;
      out = QVariant::fromValue(Vector3i(v[0], v[1], v[2]));
    } else if (w == QLatin1String("Rect2")) {
      std::array<double, 4> v{};
      if (!_constructor(w, v)) return false;
      out = QVariant::fromValue(QRectF(v[0], v[1], v[2], v[3]));
    } else if (w == QLatin1String("Rect2i")) {
      std::array<int, 4> v{};
      if (!_constructor(w, v)) return false;
      // QRect keeps corners: x + w - 1 must stay an int.
      const qint64 right = qint64(v[0]) + v[2] - 1;
      const qint64 bottom = qint64(v[1]) + v[3] - 1;
      // The sum is made in 64 bits, so it cannot wrap before the test. With x = 2147483647 a width
      // of 1 gives right = 2147483647 and passes, while a width of 2 is refused.
      if (right < std::numeric_limits<int>::min() || right > std::numeric_limits<int>::max() ||
          bottom < std::numeric_limits<int>::min() || bottom > std::numeric_limits<int>::max()) {
        return _fail(VariantText::tr("Rect2i reaches beyond the integer range"), start);
      }
      out = QVariant::fromValue(QRect(v[0], v[1], v[2], v[3]));
    } else if (w == QLatin1String("Color")) {
      std::array<float, 4> v{};
      if (!_constructor(w, v)) return false;
      out = QVariant::fromValue(Color(v[0], v[1], v[2], v[3]));
    } else if (w == QLatin1String("Transform3D")) {
      std::array<float, 12> v{};
      if (!_constructor(w, v)) return false;
      out = QVariant::fromValue(Transform3D(QVector3D(v[0], v[1], v[2]), QVector3D(v[3], v[4], v[5]),
                                            QVector3D(v[6], v[7], v[8]), QVector3D(v[9], v[10], v[11])));
    } else {
      // The word is cut to 64 characters so that a long run of letters does not fill the message.
      return _fail(VariantText::tr("unknown word '%1': only plain values can be read").arg(w.left(64)),
                   start);
    }
    return true;
  }

  // Expects pos just after the 'u' and moves it only when all four digits are good. For "00e9" v
  // goes 0, 0, 14, 233.
  bool _hex4(char16_t& out) {
    if (_n - pos < 4) return _fail(VariantText::tr("\\u needs four hexadecimal digits"), pos);
    char16_t v = 0;
    for (int i = 0; i < 4; ++i) {
      const char16_t c = _s[pos + i].unicode();
      int d = -1;
      if (c >= '0' && c <= '9') d = c - '0';
      if (c >= 'a' && c <= 'f') d = c - 'a' + 10;
      if (c >= 'A' && c <= 'F') d = c - 'A' + 10;
      if (d < 0) return _fail(VariantText::tr("\\u needs four hexadecimal digits"), pos);
      v = char16_t(v * 16 + d);
    }
    pos += 4;
    out = v;
    return true;
  }

  bool _string(QString& out) {
    const qsizetype start = pos;
    ++pos;  // opening quote
    // Copy runs without escapes in one go.
    qsizetype run = pos;
    // Appends the pending stretch of plain characters, from run up to but not including upto.
    auto flush = [&](qsizetype upto) { out.append(_s + run, upto - run); };
    while (pos < _n) {
      const char16_t c = _s[pos].unicode();
      if (c == '"') {
        flush(pos);
        ++pos;
        // Needed besides the check in the loop, which does not count the current character: with a
        // limit of 3, "abcd" passes each step of the loop and is caught here at the closing quote.
        if (out.size() > _limits.max_string_length) {
          return _fail(VariantText::tr("string longer than %1 characters").arg(_limits.max_string_length),
                       start);
        }
        return true;
      }
      // Tested while scanning, on what was copied plus what is pending, so an overlong string is
      // refused before its remainder is scanned or copied.
      if (pos - run + out.size() > _limits.max_string_length) {
        return _fail(VariantText::tr("string longer than %1 characters").arg(_limits.max_string_length),
                     start);
      }
      if (c != '\\') {
        ++pos;
        continue;
      }
      // The plain characters before the backslash must go out before the escaped one, to keep the
      // order.
      flush(pos);
      const qsizetype esc = pos;
      ++pos;
      // A text that ends right after a backslash is reported as an unterminated string.
      if (pos >= _n) break;
      const char16_t e = _s[pos].unicode();
      ++pos;
      switch (e) {
        case '"':
          out += QLatin1Char('"');
          break;
        case '\\':
          out += QLatin1Char('\\');
          break;
        case '/':
          out += QLatin1Char('/');
          break;
        case 'n':
          out += QLatin1Char('\n');
          break;
        case 't':
          out += QLatin1Char('\t');
          break;
        case 'r':
          out += QLatin1Char('\r');
          break;
        case 'b':
          out += QLatin1Char('\b');
          break;
        case 'f':
          out += QLatin1Char('\f');
          break;
        case 'u': {
          char16_t u = 0;
          if (!_hex4(u)) return false;
          // Each escape gives one UTF-16 unit, so a lone surrogate comes back as it was written,
          // and two escapes in a row can form a pair.
          out += QChar(u);
          break;
        }
        default:
          return _fail(VariantText::tr("unknown escape '\\%1' in a string").arg(QChar(e)), esc);
      }
      // The next plain stretch begins after the escape; without this the escape's own characters
      // would be copied too.
      run = pos;
    }
    return _fail(VariantText::tr("unterminated string"), start);
  }

  bool _enter(int depth, qsizetype at) {
    // With max_depth 2, "[[1]]" is accepted, since the inner array arrives with depth 1, and
    // "[[[1]]]" fails at the third bracket. Plain values do not count as a level. The limit also
    // bounds the recursion.
    if (depth + 1 > _limits.max_depth) {
      return _fail(VariantText::tr("nested deeper than %1 levels").arg(_limits.max_depth), at);
    }
    return true;
  }

  bool _array(QVariant& out, int depth) {
    const qsizetype start = pos;
    if (!_enter(depth, start)) return false;
    ++pos;
    QVariantList list;
    _skip_blanks();
    if (pos < _n && _s[pos] == QLatin1Char(']')) {
      ++pos;
      out = list;
      return true;
    }
    for (;;) {
      // Counted before the item is read, so the limit stops the parse before another value is
      // built. An empty array returns earlier and counts nothing.
      if (!_count_element()) return false;
      _skip_blanks();
      // Checked here so that the error names the array and points at its opening bracket, instead
      // of the general end-of-text message from value().
      if (pos >= _n) return _fail(VariantText::tr("unterminated array"), start);
      QVariant item;
      // After a comma a value must follow, so "[1,]" fails here on the closing bracket.
      if (!value(item, depth + 1)) return false;
      list.append(std::move(item));
      _skip_blanks();
      if (pos >= _n) return _fail(VariantText::tr("unterminated array"), start);
      const char16_t c = _s[pos].unicode();
      ++pos;
      if (c == ']') break;
      // pos has already moved past the character, hence the step back for the error position.
      if (c != ',') return _fail(VariantText::tr("expected ',' or ']' in an array"), pos - 1);
    }
    out = list;
    return true;
  }

  bool _dictionary(QVariant& out, int depth) {
    const qsizetype start = pos;
    if (!_enter(depth, start)) return false;
    ++pos;
    QList<QPair<QVariant, QVariant>> entries;
    QSet<QString> seen;  // keys by their text, so that typed keys compare exactly
    bool all_strings = true;
    _skip_blanks();
    if (pos < _n && _s[pos] == QLatin1Char('}')) {
      ++pos;
      out = QVariantMap();
      return true;
    }
    for (;;) {
      if (!_count_element()) return false;
      _skip_blanks();
      const qsizetype key_pos = pos;
      if (pos >= _n) return _fail(VariantText::tr("unterminated dictionary"), start);
      QVariant key;
      // A key can be any value, even an array, and is read one level deeper, just like the item.
      if (!value(key, depth + 1)) return false;
      QString key_text;
      if (key.metaType().id() == QMetaType::QString) {
        // The prefix keeps the string "1" (s1) apart from the number 1 (1), as no text of another
        // type starts with 's'. Typed keys compare by their written form, so 1 and 1.0 are two
        // keys, while Vector2(1, 2) and Vector2(1.0, 2) are the same one.
        key_text = QLatin1Char('s') + key.toString();
      } else {
        all_strings = false;
        key_text = VariantText::to_text(key);
      }
      if (seen.contains(key_text)) return _fail(VariantText::tr("repeated dictionary key"), key_pos);
      seen.insert(key_text);
      if (!_expect(':')) return false;
      _skip_blanks();
      if (pos >= _n) return _fail(VariantText::tr("unterminated dictionary"), start);
      QVariant item;
      if (!value(item, depth + 1)) return false;
      entries.append({std::move(key), std::move(item)});
      _skip_blanks();
      if (pos >= _n) return _fail(VariantText::tr("unterminated dictionary"), start);
      const char16_t c = _s[pos].unicode();
      ++pos;
      if (c == '}') break;
      if (c != ',') return _fail(VariantText::tr("expected ',' or '}' in a dictionary"), pos - 1);
    }
    // With string keys alone the result is a QVariantMap, which sorts by key and forgets the order
    // of the text. One key of another type is enough to give a VariantDictionary, which keeps all
    // entries in text order. An empty dictionary is a QVariantMap.
    if (all_strings) {
      QVariantMap map;
      for (auto& e : entries) map.insert(e.first.toString(), std::move(e.second));
      out = map;
    } else {
      VariantDictionary d;
      d.entries = std::move(entries);
      out = QVariant::fromValue(d);
    }
    return true;
  }
};

void _locate(const QString& text, qsizetype at, int& line, int& column) {
  at = qBound(qsizetype(0), at, text.size());
  line = 1;
  qsizetype line_start = 0;
  const QChar* s = text.constData();
  for (qsizetype i = 0; i < at; ++i) {
    if (s[i] == QLatin1Char('\n')) {
      ++line;
      line_start = i + 1;
    }
  }
  column = int(at - line_start) + 1;
}

// Common body of the parse functions. whole decides whether anything but blanks may follow the
// value.
VariantText::Result _run(const QString& text, qsizetype start, const VariantText::Limits& limits,
                         bool whole) {
  VariantText::Result r;
  // The length of the entire text counts, even when reading starts in the middle of it.
  if (text.size() > limits.max_text_length) {
    r.error = VariantText::tr("text longer than %1 characters").arg(limits.max_text_length);
    r.line = 1;
    r.column = 1;
    return r;
  }
  _Parser p(text, limits);
  p.pos = qBound(qsizetype(0), start, text.size());
  bool ok = p.value(r.value, 0);
  if (ok && whole) {
    p.skip_blanks();
    if (!p.at_end()) {
      p.error = VariantText::tr("unexpected text after the value");
      p.error_pos = p.pos;
      ok = false;
    }
  }
  if (!ok) {
    // The value may already be filled when trailing text is the error, so it is cleared: a failed
    // result carries no value.
    r.value = QVariant();
    r.error = p.error;
    _locate(text, p.error_pos, r.line, r.column);
    return r;
  }
  // For a prefix this is the index just after the value; for a whole parse the trailing blanks
  // have been passed too, so it is the end of the text.
  r.end = p.pos;
  return r;
}

}  // namespace

QString VariantText::Result::error_text() const {
  if (ok()) return QString();
  return tr("line %1, column %2: %3").arg(line).arg(column).arg(error);
}

// ok may be null when the caller does not care. The text is returned even if some part was
// unsupported, with null in its place.
QString VariantText::to_text(const QVariant& value, bool* ok) {
  QString out;
  bool all = true;
  _write(out, value, all);
  if (ok) *ok = all;
  return out;
}

VariantText::Result VariantText::parse(const QString& text) { return _run(text, 0, Limits(), true); }

// Leaves what follows the value unread. As leading blanks are skipped, the end of one result can
// be the start of the next call to read several values in a row. A start outside the text is moved
// to its nearest end.
VariantText::Result VariantText::parse_prefix(const QString& text, qsizetype start) {
  return _run(text, start, Limits(), false);
}

VariantText::Result VariantText::parse(const QString& text, const Limits& limits) {
  return _run(text, 0, limits, true);
}

VariantText::Result VariantText::parse_prefix(const QString& text, qsizetype start, const Limits& limits) {
  return _run(text, start, limits, false);
}

// Covers both number types the parser produces, qint64 and double, along with int, unsigned and
// float. Booleans and the narrower integer types such as short are not counted, although to_text
// writes the latter as numbers.
bool VariantText::is_number(const QVariant& value) {
  switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Float:
    case QMetaType::Double:
      return true;
    default:
      return false;
  }
}
