#pragma once

#include <QString>
#include <QtGlobal>
#include <optional>

// Evaluates typed arithmetic such as "2 * (3 + 4.5) % 4" to a number; it knows no names.
//
// Numbers are decimal integers ("42") or reals ("2.5", ".5", "1.", "1e3", "2.5E-2"); the
// operators are + - * / % with the usual precedence, left to right, unary + and - (binding
// tighter than * / %) and parentheses. With two integer operands the result stays an integer
// and / and % truncate toward zero as in C++ (7 / 2 = 3, -7 / 2 = -3, -7 % 3 = -1); with a
// real operand it is real (7.0 / 2 = 3.5, % is fmod). Division or modulo by zero, integer
// overflow (also of a literal: "9223372036854775808" fails, its negation included), a result
// that is not finite, malformed text, nesting deeper than kMaxDepth and text longer than
// kMaxLength all fail with no value and an error text.
class ExpressionEvaluator {
 public:
  struct Value {
    double value = 0.0;  // always set, also for integers
    bool is_integer = false;
    qint64 integer = 0;  // set when is_integer
  };

  static constexpr int kMaxDepth = 64;
  static constexpr qsizetype kMaxLength = 4096;

  static std::optional<Value> evaluate(const QString& text, QString* error = nullptr);
};
