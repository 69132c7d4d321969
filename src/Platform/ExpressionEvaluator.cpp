/*
 * Computes the result while parsing, with no syntax tree: each grammar level returns the value of
 * the text it has consumed. _expression handles + and - over _term, which handles * / % over
 * _unary and _primary, and a parenthesis leads back to _expression. These methods share the
 * cursor, the nesting count and the error text. After a failure an empty optional travels up
 * through all of them to evaluate, which makes one Parser for each text.
 */
#include "Platform/ExpressionEvaluator.h"

#include <QCoreApplication>
#include <cmath>
#include <limits>

namespace {

using Value = ExpressionEvaluator::Value;

// Above 2^53 the double copy may be rounded; the integer member stays exact.
Value _integer(qint64 v) { return Value{double(v), true, v}; }
Value _real(double v) { return Value{v, false, 0}; }

// Recursive descent; the first error stops everything and is kept.
class Parser {
 public:
  explicit Parser(const QString& text) : _text(text) {}

  // Text left over after a full expression is an error: "2 3" stops at the 3 and reports position
  // 3, counted from 1.
  std::optional<Value> parse_all() {
    std::optional<Value> v = _expression();
    if (!v) return std::nullopt;
    _skip_spaces();
    if (_pos < _text.size())
      return _fail(tr("Unexpected \"%1\" at position %2").arg(_text[_pos]).arg(_pos + 1));
    return v;
  }

  QString error;

 private:
  static QString tr(const char* s) { return QCoreApplication::translate("ExpressionEvaluator", s); }

  // Returns nullopt so that a caller can record the message and leave in one statement.
  std::nullopt_t _fail(const QString& message) {
    if (error.isEmpty()) error = message;
    return std::nullopt;
  }

  void _skip_spaces() {
    while (_pos < _text.size() && _text[_pos].isSpace()) ++_pos;
  }

  // Leaves the cursor on the returned character, so a single ++_pos consumes it. A null QChar
  // means the end of the text.
  QChar _peek() {
    _skip_spaces();
    return _pos < _text.size() ? _text[_pos] : QChar();
  }

  // The loop folds from the left, so 10 - 4 - 3 is (10 - 4) - 3 = 3.
  std::optional<Value> _expression() {
    // The outermost expression counts as one level, so 63 nested parentheses pass and 64 fail.
    // Error returns skip the decrement, which does not matter because the first error ends the
    // parse.
    if (++_depth > ExpressionEvaluator::kMaxDepth) return _fail(tr("Expression nested too deeply"));
    std::optional<Value> left = _term();
    while (left) {
      const QChar op = _peek();
      if (op != u'+' && op != u'-') break;
      ++_pos;
      std::optional<Value> right = _term();
      if (!right) return std::nullopt;
      // A failed _apply leaves left empty, which ends the loop and passes the failure on.
      left = _apply(op, *left, *right);
    }
    --_depth;
    return left;
  }

  std::optional<Value> _term() {
    std::optional<Value> left = _unary();
    while (left) {
      const QChar op = _peek();
      if (op != u'*' && op != u'/' && op != u'%') break;
      ++_pos;
      std::optional<Value> right = _unary();
      if (!right) return std::nullopt;
      left = _apply(op, *left, *right);
    }
    return left;
  }

  std::optional<Value> _unary() {
    const QChar c = _peek();
    if (c != u'-' && c != u'+') return _primary();
    ++_pos;
    // Signs recurse as well, so a long run of them counts against the same limit as parentheses
    // and cannot exhaust the stack.
    if (++_depth > ExpressionEvaluator::kMaxDepth) return _fail(tr("Expression nested too deeply"));
    std::optional<Value> v = _unary();
    --_depth;
    if (!v || c == u'+') return v;
    if (!v->is_integer) return _real(-v->value);
    // The smallest integer has no positive counterpart. A literal cannot produce it, but
    // -(-9223372036854775807 - 1) gets here.
    if (v->integer == std::numeric_limits<qint64>::min()) return _fail(tr("Integer overflow"));
    return _integer(-v->integer);
  }

  std::optional<Value> _primary() {
    const QChar c = _peek();
    if (c == u'(') {
      ++_pos;
      std::optional<Value> v = _expression();
      if (!v) return std::nullopt;
      if (_peek() != u')') return _fail(tr("Missing \")\""));
      ++_pos;
      return v;
    }
    if (c.isNull()) return _fail(tr("Unexpected end of expression"));
    if ((c >= u'0' && c <= u'9') || c == u'.') return _number();
    return _fail(tr("Unexpected \"%1\" at position %2").arg(c).arg(_pos + 1));
  }

  // Does not skip spaces, so a number ends at the first blank. Returns whether at least one digit
  // was read.
  bool _digits() {
    const qsizetype start = _pos;
    while (_pos < _text.size() && _text[_pos] >= u'0' && _text[_pos] <= u'9') ++_pos;
    return _pos > start;
  }

  std::optional<Value> _number() {
    const qsizetype start = _pos;
    bool real = false;
    const bool whole = _digits();
    bool fraction = false;
    if (_pos < _text.size() && _text[_pos] == u'.') {
      real = true;
      ++_pos;
      fraction = _digits();
    }
    // Digits on one side of the point are enough: "1." and ".5" pass, a lone "." fails.
    if (!whole && !fraction) return _fail(tr("Malformed number at position %1").arg(start + 1));
    if (_pos < _text.size() && (_text[_pos] == u'e' || _text[_pos] == u'E')) {
      real = true;
      ++_pos;
      if (_pos < _text.size() && (_text[_pos] == u'+' || _text[_pos] == u'-')) ++_pos;
      // Once an e is seen, an exponent must follow, so "1e" is malformed.
      if (!_digits()) return _fail(tr("Malformed number at position %1").arg(start + 1));
    }
    const QStringView literal = QStringView(_text).mid(start, _pos - start);
    bool ok = false;
    if (!real) {
      const qint64 v = literal.toLongLong(&ok);
      if (!ok) return _fail(tr("Integer overflow"));
      return _integer(v);
    }
    const double v = literal.toDouble(&ok);
    if (!ok || !std::isfinite(v)) return _fail(tr("Number out of range at position %1").arg(start + 1));
    return _real(v);
  }

  // One real operand is enough to move the calculation to doubles; value is set for integers too,
  // so no conversion is needed.
  std::optional<Value> _apply(QChar op, const Value& a, const Value& b) {
    if (a.is_integer && b.is_integer) {
      const qint64 x = a.integer;
      const qint64 y = b.integer;
      qint64 r = 0;
      bool overflow = false;
      switch (op.unicode()) {
        case u'+':
          overflow = __builtin_add_overflow(x, y, &r);
          break;
        case u'-':
          overflow = __builtin_sub_overflow(x, y, &r);
          break;
        case u'*':
          overflow = __builtin_mul_overflow(x, y, &r);
          break;
        case u'/':
          if (y == 0) return _fail(tr("Division by zero"));
          // The one quotient that does not fit, 2^63, must be detected before dividing, since the
          // division itself is undefined.
          overflow = x == std::numeric_limits<qint64>::min() && y == -1;
          if (!overflow) r = x / y;
          break;
        // Only % is left here, as _expression passes + and -, and _term passes * / and %.
        default:
          if (y == 0) return _fail(tr("Modulo by zero"));
          // The hardware traps on min % -1, whose value is 0.
          r = y == -1 ? 0 : x % y;
          break;
      }
      if (overflow) return _fail(tr("Integer overflow"));
      return _integer(r);
    }
    const double x = a.value;
    const double y = b.value;
    double r = 0.0;
    switch (op.unicode()) {
      case u'+':
        r = x + y;
        break;
      case u'-':
        r = x - y;
        break;
      case u'*':
        r = x * y;
        break;
      case u'/':
        if (y == 0.0) return _fail(tr("Division by zero"));
        r = x / y;
        break;
      default:
        if (y == 0.0) return _fail(tr("Modulo by zero"));
        r = std::fmod(x, y);
        break;
    }
    if (!std::isfinite(r)) return _fail(tr("Result out of range"));
    return _real(r);
  }

  // A reference, so the text must outlive the parser; in evaluate it is the caller's argument.
  const QString& _text;
  qsizetype _pos = 0;
  int _depth = 0;
};

}  // namespace

std::optional<ExpressionEvaluator::Value> ExpressionEvaluator::evaluate(const QString& text, QString* error) {
  std::optional<Value> result;
  QString message;
  if (text.size() > kMaxLength) {
    message = QCoreApplication::translate("ExpressionEvaluator", "Expression too long");
  } else {
    Parser parser(text);
    result = parser.parse_all();
    message = parser.error;
  }
  // Success clears the caller's error text, so an old message does not linger.
  if (error) *error = result ? QString() : message;
  return result;
}
