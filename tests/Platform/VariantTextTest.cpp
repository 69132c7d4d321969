/*
 * Checks that VariantText turns a QVariant into text and reads it back with the same type and
 * value, and that bad text fails with a message at a line and column. The tests are largely tables
 * of text and expected result, run through the writer, the reader or both. expect_identical
 * compares the type before the value, because QVariant's own equality lets the integer 1 pass for
 * 1.0. Further tests cover limits on depth, length and element count, values read from the middle
 * of a longer text, and types that have no text form.
 */
#include <gtest/gtest.h>

#include <QPoint>
#include <QRect>
#include <QRectF>
#include <QVector2D>
#include <QVector3D>
#include <cmath>
#include <limits>

#include "Platform/Color.h"
#include "Platform/VariantText.h"
#include "Platform/VariantTypes.h"

namespace {

// Same type and same value; reals compared bit for bit so that -0.0 and NaN count.
void expect_identical(const QVariant& a, const QVariant& b, const QString& where) {
  ASSERT_EQ(a.metaType(), b.metaType()) << where.toStdString();
  if (a.metaType().id() == QMetaType::Double) {
    const double x = a.toDouble(), y = b.toDouble();
    // NaN is unequal even to itself and -0.0 equals 0.0, so a plain comparison would fail on the
    // first and miss the second. Which NaN came back is not compared.
    if (std::isnan(x)) {
      EXPECT_TRUE(std::isnan(y)) << where.toStdString();
    } else {
      EXPECT_EQ(std::signbit(x), std::signbit(y)) << where.toStdString();
      EXPECT_EQ(x, y) << where.toStdString();
    }
    return;
  }
  // Vectors and containers end here with the type's own ==, under which -0 in a vector equals 0
  // and a NaN component never matches. A vector holding NaN therefore has to be checked by
  // component.
  EXPECT_TRUE(a == b) << where.toStdString();
}

// A failed parse is reported but does not stop the test; the value returned is then invalid, so a
// caller's type check fails as well.
QVariant parsed(const char* text) {
  const auto r = VariantText::parse(QString::fromUtf8(text));
  EXPECT_TRUE(r.ok()) << text << ": " << r.error_text().toStdString();
  return r.value;
}

}  // namespace

TEST(VariantText, EveryTypeWritesItsTextAndReadsBack) {
  VariantDictionary typed;
  typed.entries.append({QVariant::fromValue<qint64>(1), QStringLiteral("one")});
  typed.entries.append({QVariant::fromValue(QPoint(2, -3)), true});
  typed.entries.append({QStringLiteral("s"), QVariant()});
  Transform3D t(QVector3D(1, 2, 3), QVector3D(4, 5, 6), QVector3D(7, 8, 9), QVector3D(0.5f, -1, 1e10f));
  // A finite double is written with a point or an exponent, 1.0 or 1e+16, because a bare 1 would
  // read back as an integer. Vector2 components may drop it, as in Vector2(1, 2.5), since the type
  // name already settles their type. The map filled with b before a comes out as a, b, as
  // QVariantMap sorts its keys.
  struct Case {
    QVariant value;
    const char* text;
  } cases[] = {
      {QVariant(), "null"},
      {true, "true"},
      {false, "false"},
      {QVariant::fromValue<qint64>(0), "0"},
      {QVariant::fromValue<qint64>(-42), "-42"},
      {QVariant::fromValue<qint64>(std::numeric_limits<qint64>::max()), "9223372036854775807"},
      {QVariant::fromValue<qint64>(std::numeric_limits<qint64>::min()), "-9223372036854775808"},
      {1.0, "1.0"},
      {-0.0, "-0.0"},
      {0.1, "0.1"},
      {1e-300, "1e-300"},
      {1.0 / 3.0, "0.3333333333333333"},
      {1e16, "1e+16"},
      {123456789012345.0, "123456789012345.0"},
      {5e-324, "5e-324"},
      {std::numeric_limits<double>::max(), "1.7976931348623157e+308"},
      {std::numeric_limits<double>::infinity(), "inf"},
      {-std::numeric_limits<double>::infinity(), "-inf"},
      {std::numeric_limits<double>::quiet_NaN(), "nan"},
      {QStringLiteral(""), "\"\""},
      {QStringLiteral("a \"q\" \\ \n\t\r"), "\"a \\\"q\\\" \\\\ \\n\\t\\r\""},
      {QString::fromUtf8("é漢😀"), "\"é漢😀\""},
      {QString(QChar(0x01)) + QChar(0x7f), "\"\\u0001\\u007f\""},
      {QString(QChar(0xd800)) + QLatin1Char('x'), "\"\\ud800x\""},  // a lone surrogate survives
      {QVariant::fromValue(QVector2D(1, 2.5f)), "Vector2(1, 2.5)"},
      {QVariant::fromValue(QVector2D(0.1f, -0.0f)), "Vector2(0.1, -0)"},
      {QVariant::fromValue(QPoint(-7, 2147483647)), "Vector2i(-7, 2147483647)"},
      {QVariant::fromValue(QVector3D(1, 2, 1.0f / 3.0f)), "Vector3(1, 2, 0.33333334)"},
      {QVariant::fromValue(Vector3i(1, -2, 3)), "Vector3i(1, -2, 3)"},
      {QVariant::fromValue(QRectF(0.1, 2, 3.5, 1.0 / 3.0)), "Rect2(0.1, 2.0, 3.5, 0.3333333333333333)"},
      {QVariant::fromValue(QRect(-1, 2, 30, 40)), "Rect2i(-1, 2, 30, 40)"},
      {QVariant::fromValue(Color(1, 0, 0.5f, 0.25f)), "Color(1, 0, 0.5, 0.25)"},
      {QVariant::fromValue(t), "Transform3D(1, 2, 3, 4, 5, 6, 7, 8, 9, 0.5, -1, 1e+10)"},
      {QVariantList(), "[]"},
      {QVariantList{QVariant::fromValue<qint64>(1), QStringLiteral("a"), QVariantList{QVariant()}},
       "[1, \"a\", [null]]"},
      {QVariantMap(), "{}"},
      {QVariantMap{{QStringLiteral("b"), 2.5}, {QStringLiteral("a"), QVariantList()}},
       "{\"a\": [], \"b\": 2.5}"},
      {QVariant::fromValue(typed), "{1: \"one\", Vector2i(2, -3): true, \"s\": null}"},
  };
  for (const auto& c : cases) {
    const QString text = QString::fromUtf8(c.text);
    bool ok = false;
    EXPECT_EQ(VariantText::to_text(c.value, &ok), text);
    EXPECT_TRUE(ok) << c.text;
    const auto r = VariantText::parse(text);
    ASSERT_TRUE(r.ok()) << c.text << ": " << r.error_text().toStdString();
    expect_identical(r.value, c.value, text);
  }
}

// Floats and doubles that have no short decimal form must come back bit for bit.
TEST(VariantText, RealsReadBackExactly) {
  // The list covers the edges: the smallest normal and the smallest subnormal double, and 2^53 +
  // 1, which as a literal already rounds to 9007199254740992. No entry is zero or NaN, so == is an
  // exact test.
  const double doubles[] = {0.1 + 0.2,
                            1.0 / 7.0,
                            2.2250738585072014e-308,
                            4.9406564584124654e-324,
                            1e308 * 1.5,
                            9007199254740993.0,
                            -123.456e-7,
                            M_PI};
  for (double d : doubles) {
    const auto r = VariantText::parse(VariantText::to_text(d));
    ASSERT_TRUE(r.ok());
    EXPECT_EQ(r.value.toDouble(), d) << VariantText::to_text(d).toStdString();
  }
  const float floats[] = {0.1f,        1.0f / 3.0f, 1e-45f, std::numeric_limits<float>::max(),
                          16777217.0f, -2.5e-38f};
  for (float f : floats) {
    const QVariant v = QVariant::fromValue(QVector3D(f, -f, f * 0.7f));
    const auto r = VariantText::parse(VariantText::to_text(v));
    ASSERT_TRUE(r.ok());
    const QVector3D back = r.value.value<QVector3D>();
    EXPECT_EQ(back.x(), f);
    EXPECT_EQ(back.y(), -f);
    EXPECT_EQ(back.z(), f * 0.7f);
  }
  // A whole number stays a real, and integers of every width stay integers.
  expect_identical(parsed("2.0"), 2.0, QStringLiteral("2.0"));
  // 4000000000 is above the int maximum of 2147483647 and would come out negative if the writer
  // went through a 32-bit int.
  EXPECT_EQ(VariantText::to_text(QVariant::fromValue<uint>(4000000000u)), QStringLiteral("4000000000"));
  EXPECT_EQ(VariantText::to_text(QVariant::fromValue(1.5f)), QStringLiteral("1.5"));
}

TEST(VariantText, ReaderAcceptsLooseSpellings) {
  // The reader takes more than the writer gives: 007 is decimal 7, whole numbers do for real
  // components, and two surrogate escapes join into one character. With string keys only, the
  // result is a plain QVariantMap.
  struct Case {
    const char* text;
    QVariant value;
  } cases[] = {
      {"  \n 12 \t\r\n", QVariant::fromValue<qint64>(12)},
      {".5", 0.5},
      {"-.5", -0.5},
      {"1.", 1.0},
      {"1E3", 1000.0},
      {"2e-1", 0.2},
      {"007", QVariant::fromValue<qint64>(7)},
      {"\"\\u00e9\\/\\b\\f\"", QString::fromUtf8("é/\b\f")},
      {"\"\\ud83d\\ude00\"", QString::fromUtf8("😀")},
      {"\"two\nlines\"", QStringLiteral("two\nlines")},
      {"Vector2( 1 ,\n 2 )", QVariant::fromValue(QVector2D(1, 2))},
      {"Vector2(inf, -inf)", QVariant::fromValue(QVector2D(INFINITY, -INFINITY))},
      {"Color(1.0, 0, 0, 1e0)", QVariant::fromValue(Color(1, 0, 0, 1))},
      {"Rect2(1, 2, 3, 4)", QVariant::fromValue(QRectF(1, 2, 3, 4))},
      {"[\n  1,\n  [2, [3]]\n]", QVariantList{QVariant::fromValue<qint64>(1),
                                              QVariantList{QVariant::fromValue<qint64>(2),
                                                           QVariantList{QVariant::fromValue<qint64>(3)}}}},
      {"{ \"a\" : { \"b\" : [ ] } }",
       QVariantMap{{QStringLiteral("a"), QVariantMap{{QStringLiteral("b"), QVariantList()}}}}},
  };
  for (const auto& c : cases) expect_identical(parsed(c.text), c.value, QString::fromUtf8(c.text));
  const auto nan_vec = parsed("Vector3(nan, 0, 0)").value<QVector3D>();
  EXPECT_TRUE(std::isnan(nan_vec.x()));
}

TEST(VariantText, TypedKeysKeepOrderAndType) {
  // 1 and 1.0 and "1" are three different keys.
  const QVariant v = parsed("{1: \"int\", 1.0: \"real\", \"1\": \"text\", [1]: \"list\", null: 0}");
  ASSERT_EQ(v.metaType(), QMetaType::fromType<VariantDictionary>());
  const VariantDictionary d = v.value<VariantDictionary>();
  ASSERT_EQ(d.size(), 5);
  expect_identical(d.entries[0].first, QVariant::fromValue<qint64>(1), QStringLiteral("key 0"));
  expect_identical(d.entries[1].first, 1.0, QStringLiteral("key 1"));
  expect_identical(d.entries[2].first, QStringLiteral("1"), QStringLiteral("key 2"));
  EXPECT_EQ(d.entries[3].first, QVariant(QVariantList{QVariant::fromValue<qint64>(1)}));
  EXPECT_FALSE(d.entries[4].first.isValid());
  // The lookup must respect the type: the integer 1 stands first and equals 1.0 under loose
  // comparison, yet 1.0 has to find "real".
  EXPECT_EQ(d.value(1.0).toString(), QStringLiteral("real"));
  EXPECT_EQ(d.value(QVariant::fromValue<qint64>(1)).toString(), QStringLiteral("int"));
  // Written back in the same order.
  EXPECT_EQ(VariantText::to_text(v),
            QStringLiteral("{1: \"int\", 1.0: \"real\", \"1\": \"text\", [1]: \"list\", null: 0}"));
}

TEST(VariantText, MalformedTextNamesLineAndColumn) {
  // Line and column count from 1. An unterminated list, dictionary or string is reported where it
  // opens, a wrong number count at the opening parenthesis (column 8 in Vector2(1)) and a repeated
  // key at its second use. 1e39 fits a double but not a float. Rect2i(2147483647, 0, 2, 1) has its
  // right edge at 2147483647 + 2 - 1, one above the int maximum.
  struct Case {
    const char* text;
    int line;
    int column;
    const char* message_part;
  } cases[] = {
      {"", 1, 1, "unexpected end"},
      {"\n[1,\n 2,\n ", 2, 1, "unterminated array"},
      {"{\"a\":", 1, 1, "unterminated dictionary"},
      {"{\"a\": 1, ", 1, 1, "unterminated dictionary"},
      {"[1, 2", 1, 1, "unterminated array"},
      {"[1 2]", 1, 4, "expected ','"},
      {"{\"a\" 1}", 1, 6, "expected ':'"},
      {"{\"a\": 1,\n \"a\": 2}", 2, 2, "repeated"},
      {"{\"a\": 1", 1, 1, "unterminated dictionary"},
      {"\n\n  \"abc", 3, 3, "unterminated string"},
      {"\"a\\qb\"", 1, 3, "unknown escape"},
      {"\"\\u12g4\"", 1, 4, "four hexadecimal"},
      {"\"\\u12", 1, 4, "four hexadecimal"},
      {"tru", 1, 1, "unknown word"},
      {"Object(1)", 1, 1, "unknown word 'Object'"},
      {"Resource(\"res://a.tres\")", 1, 1, "unknown word"},
      {"1.2.3", 1, 1, "malformed number"},
      {"1e", 1, 1, "malformed number"},
      {"-", 1, 1, "malformed number"},
      {"12abc", 1, 1, "malformed number"},
      {"-infinity", 1, 1, "malformed number"},
      {"9223372036854775808", 1, 1, "integer out of range"},
      {"1e999", 1, 1, "number out of range"},
      {"Vector2(1e39, 0)", 1, 9, "number out of range"},
      {"Vector2(1)", 1, 8, "takes 2 numbers"},
      {"Vector2(1, 2, 3)", 1, 8, "takes 2 numbers"},
      {"Vector2", 1, 8, "expected '('"},
      {"Vector2(1; 2)", 1, 10, "expected ',' or ')'"},
      {"Vector2i(1.5, 2)", 1, 10, "an integer was expected"},
      {"Vector2i(2147483648, 0)", 1, 10, "integer out of range"},
      {"Vector3(1, \"2\", 3)", 1, 12, "a number was expected"},
      {"Rect2i(2147483647, 0, 2, 1)", 1, 1, "beyond the integer range"},
      {"Color(1, 0, 0)", 1, 6, "takes 4 numbers"},
      {"Transform3D(1, 2)", 1, 12, "takes 12 numbers"},
      {"1 2", 1, 3, "after the value"},
      {"@", 1, 1, "unexpected character"},
  };
  for (const auto& c : cases) {
    const auto r = VariantText::parse(QString::fromUtf8(c.text));
    EXPECT_FALSE(r.ok()) << c.text;
    // A failure returns no partial value, so a caller who forgets to check ok() gets an invalid
    // QVariant and not half a list.
    EXPECT_FALSE(r.value.isValid()) << c.text;
    EXPECT_EQ(r.line, c.line) << c.text << ": " << r.error_text().toStdString();
    EXPECT_EQ(r.column, c.column) << c.text << ": " << r.error_text().toStdString();
    EXPECT_TRUE(r.error.contains(QLatin1String(c.message_part))) << c.text << ": " << r.error.toStdString();
    EXPECT_TRUE(r.error_text().startsWith(QStringLiteral("line %1, column %2: ").arg(c.line).arg(c.column)));
  }
}

TEST(VariantText, LimitsAreEnforced) {
  VariantText::Limits small;
  small.max_depth = 4;
  small.max_text_length = 100;
  small.max_string_length = 5;
  small.max_elements = 6;
  // Depth counts lists and dictionaries together, but not the number inside: {"a": {"b": [[{}]]}}
  // is five deep. String length is measured after escapes are read, so six newline escapes are 6
  // characters, not 12. Elements add up over all containers: the last case has 2 + 3 + 2 + 2 = 9,
  // although no container holds more than 3.
  struct Case {
    const char* text;
    bool ok;
    const char* message_part;
  } cases[] = {
      {"[[[[1]]]]", true, ""},
      {"[[[[[1]]]]]", false, "nested deeper than 4"},
      {"{\"a\": {\"b\": [[{}]]}}", false, "nested deeper than 4"},
      {"\"12345\"", true, ""},
      {"\"123456\"", false, "string longer than 5"},
      {"\"\\n\\n\\n\\n\\n\\n\"", false, "string longer than 5"},
      {"[1, 2, 3, 4, 5, 6]", true, ""},
      {"[1, 2, 3, 4, 5, 6, 7]", false, "more than 6 elements"},
      {"[[1, 2, 3], {\"a\": 1, \"b\": [2, 3]}]", false,
       "more than 6 elements"},  // counted over the whole value
  };
  for (const auto& c : cases) {
    const auto r = VariantText::parse(QString::fromUtf8(c.text), small);
    EXPECT_EQ(r.ok(), c.ok) << c.text << ": " << r.error.toStdString();
    if (!c.ok) {
      EXPECT_TRUE(r.error.contains(QLatin1String(c.message_part))) << c.text << ": " << r.error.toStdString();
    }
  }
  const auto too_long = VariantText::parse(QString(101, QLatin1Char(' ')) + QLatin1Char('1'), small);
  EXPECT_FALSE(too_long.ok());
  EXPECT_TRUE(too_long.error.contains(QLatin1String("longer than 100")));

  // The default depth limit stops deep nesting before the stack does, at once.
  const QString deep = QString(100000, QLatin1Char('[')) + QString(100000, QLatin1Char(']'));
  const auto r = VariantText::parse(deep);
  EXPECT_FALSE(r.ok());
  EXPECT_TRUE(r.error.contains(QLatin1String("deeper than 64")));
  // The error sits at the first bracket past the limit of 64, so the depth is checked on the way
  // in, before the matching closing brackets are reached.
  EXPECT_EQ(r.column, 65);
  const QString at_limit = QString(64, QLatin1Char('[')) + QString(64, QLatin1Char(']'));
  EXPECT_TRUE(VariantText::parse(at_limit).ok());
}

TEST(VariantText, PrefixReportsWhereTheValueEnds) {
  const QString text = QStringLiteral("key=[1,\n2] ; rest");
  const auto r = VariantText::parse_prefix(text, 4);
  ASSERT_TRUE(r.ok());
  // The list starts at index 4 and its closing bracket is at 9; end is the index after it. What
  // follows is no error here, while parse rejects text after the value.
  EXPECT_EQ(r.end, 10);
  EXPECT_EQ(r.value.toList().size(), 2);
  const auto bad = VariantText::parse_prefix(QStringLiteral("a\nb=[1,,"), 4);
  // The position is counted from the start of the whole text, not from index 4: the second comma
  // is the sixth character of the second line.
  EXPECT_EQ(bad.line, 2);
  EXPECT_EQ(bad.column, 6);
}

TEST(VariantText, UnsupportedTypesAreFlagged) {
  bool ok = true;
  // A QSize has no text form; null takes its place and the rest is still written, so the text
  // alone does not show the loss and ok has to be checked.
  EXPECT_EQ(VariantText::to_text(QVariantList{1, QVariant::fromValue(QSize(1, 2))}, &ok),
            QStringLiteral("[1, null]"));
  EXPECT_FALSE(ok);
  // ok is still false from the call above, so this also shows that success sets it back to true. A
  // QStringList is written like any other list and would read back as a QVariantList.
  EXPECT_EQ(VariantText::to_text(QStringList{QStringLiteral("a"), QStringLiteral("b")}, &ok),
            QStringLiteral("[\"a\", \"b\"]"));
  EXPECT_TRUE(ok);
}
