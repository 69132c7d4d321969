/*
 * Checks the arithmetic evaluator through its results and its error text. A result carries a flag
 * telling integers from reals, and the integer and real tests pin which operands lead to which
 * kind. Failures must give both an empty result and a message, while success leaves the message
 * empty. The last test holds nesting and text length to the limits that the evaluator publishes.
 */
#include <gtest/gtest.h>

#include "Platform/ExpressionEvaluator.h"

namespace {

// The text is read as UTF-8, so the two escaped bytes among the failing cases arrive as one digit
// character outside ASCII.
std::optional<ExpressionEvaluator::Value> eval(const char* text, QString* error = nullptr) {
  return ExpressionEvaluator::evaluate(QString::fromUtf8(text), error);
}

}  // namespace

TEST(ExpressionEvaluator, IntegersStayIntegers) {
  struct Case {
    const char* text;
    qint64 result;
  } cases[] = {
      {"42", 42},
      {"1 + 2 * 3", 7},
      {"(1 + 2) * 3", 9},
      {"7 / 2", 3},
      {"7 % 3", 1},
      {"-7 / 2", -3},
      {"-7 % 3", -1},
      {"7 % -3", 1},
      {"10 - 4 - 3", 3},
      {"100 / 10 / 5", 2},
      {"2 * -3", -6},
      {"--4", 4},
      {"+5", 5},
      {"-(2 + 3)", -5},
      {" \t8*( 2 )\n", 16},
      {"((((1))))", 1},
      {"9223372036854775807", INT64_MAX},
      {"-9223372036854775807 - 1", INT64_MIN},
      {"(-9223372036854775807 - 1) % -1", 0},
  };
  // Integer division cuts toward zero and the remainder takes the sign of the left operand: -7 / 2
  // is -3 and -7 % 3 is -1. INT64_MIN is reached by subtraction, since 9223372036854775808 is
  // refused as a literal even behind a minus sign.
  for (const Case& c : cases) {
    QString error;
    const auto v = eval(c.text, &error);
    ASSERT_TRUE(v.has_value()) << c.text << ": " << error.toStdString();
    EXPECT_TRUE(v->is_integer) << c.text;
    EXPECT_EQ(v->integer, c.result) << c.text;
    // The real field mirrors the integer result, so a caller that needs only a double need not
    // look at the flag.
    EXPECT_EQ(v->value, double(c.result)) << c.text;
    EXPECT_TRUE(error.isEmpty());
  }
}

TEST(ExpressionEvaluator, ARealOperandMakesTheResultReal) {
  struct Case {
    const char* text;
    double result;
  } cases[] = {
      {"2.5", 2.5},           {".5", 0.5},        {"1.", 1.0},           {"1e3", 1000.0},
      {"2.5E-2", 0.025},      {"1e+2", 100.0},    {"7.0 / 2", 3.5},      {"7 / 2.0", 3.5},
      {"7.5 % 2", 1.5},       {"-7.5 % 2", -1.5}, {"1 + 0.25 * 2", 1.5}, {"-.5", -0.5},
      {"3 * (1 + 1.5)", 7.5}, {"1e3 / 8", 125.0},
  };
  // A decimal point or an exponent makes a literal real even when its value is whole, as in 1. and
  // 1e3.
  for (const Case& c : cases) {
    const auto v = eval(c.text);
    ASSERT_TRUE(v.has_value()) << c.text;
    EXPECT_FALSE(v->is_integer) << c.text;
    EXPECT_DOUBLE_EQ(v->value, c.result) << c.text;
  }
}

TEST(ExpressionEvaluator, FailuresGiveNoValueAndAnError) {
  const char* cases[] = {
      "",
      "   ",
      "2+",
      "(1",
      "1)",
      "abc",
      "2 3",
      "1 + * 2",
      "()",
      "1..2",
      ".",
      "1e",
      "1e+",
      "2 ** 3",
      "1,5",
      "5 / 0",
      "5 % 0",
      "5.0 / 0",
      "5 % 0.0",
      "1 / (2 - 2)",
      "9223372036854775808",
      "-9223372036854775808",
      "9223372036854775807 + 1",
      "-9223372036854775807 - 2",
      "4611686018427387904 * 2",
      "(-9223372036854775807 - 1) / -1",
      "-(-9223372036854775807 - 1)",
      "1e400",
      "1e300 * 1e300",
      "x + 1",
      "1 + 2)",
      "\xd9\xa3",  // an Arabic-Indic digit is no number here
  };
  // The cases cover broken syntax, division by zero, and results outside the range of 64-bit
  // integers or doubles. Overflow is an error and does not turn into a real result.
  for (const char* text : cases) {
    QString error;
    const auto v = eval(text, &error);
    EXPECT_FALSE(v.has_value()) << text << " gave " << (v ? v->value : 0);
    EXPECT_FALSE(error.isEmpty()) << text;
  }
}

TEST(ExpressionEvaluator, DepthAndLengthLimits) {
  const int depth = ExpressionEvaluator::kMaxDepth;
  // One level below the limit must pass and one above must fail; the behaviour exactly at the
  // limit is left open here.
  const QString within = QString(depth - 1, u'(') + u'1' + QString(depth - 1, u')');
  const QString too_deep = QString(depth + 1, u'(') + u'1' + QString(depth + 1, u')');
  EXPECT_TRUE(ExpressionEvaluator::evaluate(within).has_value());
  QString error;
  EXPECT_FALSE(ExpressionEvaluator::evaluate(too_deep, &error).has_value());
  EXPECT_FALSE(error.isEmpty());
  // Unary signs nest too; a deep run of them must not exhaust the stack.
  EXPECT_FALSE(ExpressionEvaluator::evaluate(QString(100000, u'-') + u'1').has_value());
  EXPECT_FALSE(ExpressionEvaluator::evaluate(QString(100000, u'(')).has_value());
  // Long flat sums are fine up to the length limit.
  QString sum = QStringLiteral("1");
  while (sum.size() + 2 <= ExpressionEvaluator::kMaxLength) sum += QStringLiteral("+1");
  const auto v = ExpressionEvaluator::evaluate(sum);
  ASSERT_TRUE(v.has_value());
  // A sum of n ones has n digits and n - 1 plus signs, so n = (size + 1) / 2. For example, 1+1+1
  // has 5 characters and gives 3.
  EXPECT_EQ(v->integer, (sum.size() + 1) / 2);
  // The loop stopped when two more characters would pass the limit, so this text is just too long.
  EXPECT_FALSE(ExpressionEvaluator::evaluate(sum + QStringLiteral("+1")).has_value());
}
