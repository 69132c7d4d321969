#pragma once

#include <QCoreApplication>
#include <QString>
#include <QVariant>

// The typed text notation of values: booleans, integers (qint64), reals (double), strings, vectors,
// rectangles, colours, 3D transforms, arrays and dictionaries with typed keys, and null.
//
//   true  -12  0.1  1e-300  inf  -inf  nan  "a \"b\"\n\u00e9"  null
//   Vector2(1, 2.5)  Vector2i(1, 2)  Vector3(1, 2, 3)  Vector3i(1, 2, 3)
//   Rect2(0, 0, 1.5, 2)  Rect2i(0, 0, 4, 4)  Color(1, 0, 0, 1)
//   Transform3D(xx, xy, xz, yx, yy, yz, zx, zy, zz, ox, oy, oz)
//   [1, "a", [true]]  {"name": 1, 2: Vector2i(0, 0)}
//
// QVariant types: Vector2 -> QVector2D, Vector2i -> QPoint, Vector3 -> QVector3D, Vector3i -> Vector3i,
// Rect2 -> QRectF, Rect2i -> QRect, Color -> Color, Transform3D -> Transform3D, arrays -> QVariantList,
// dictionaries -> QVariantMap when every key is a string, else VariantDictionary; null -> an invalid
// QVariant. Reals are written as the shortest text that reads back to the same double (always with a
// '.' or an exponent, so they read back as reals); components of the float vectors and colours as the
// shortest text of the float. The reader builds plain values only, never objects.
class VariantText {
  Q_DECLARE_TR_FUNCTIONS(VariantText)

 public:
  struct Limits {
    int max_depth = 64;                            // nested arrays and dictionaries
    qsizetype max_text_length = 64 * 1024 * 1024;  // characters of the whole text
    qsizetype max_string_length = 16 * 1024 * 1024;
    qsizetype max_elements = 1000000;  // array elements plus dictionary entries, over the whole value
  };

  struct Result {
    QVariant value;
    QString error;      // empty on success
    int line = 0;       // 1-based, where the error was found
    int column = 0;     // 1-based, in UTF-16 units
    qsizetype end = 0;  // parse_prefix: index just after the value
    bool ok() const { return error.isEmpty(); }
    // "line L, column C: message", or an empty text on success.
    QString error_text() const;
  };

  // The text of a value. Types outside the notation are written as null and clear *ok.
  static QString to_text(const QVariant& value, bool* ok = nullptr);

  // Reads one value that makes up the whole text (blanks around it allowed).
  static Result parse(const QString& text);
  static Result parse(const QString& text, const Limits& limits);

  // Reads one value starting at `start` (blanks first allowed) and reports where it ended, for
  // readers that embed values in a larger text. Error lines and columns are those of `text`.
  static Result parse_prefix(const QString& text, qsizetype start);
  static Result parse_prefix(const QString& text, qsizetype start, const Limits& limits);

  // Whether a read value is a number: any integer or real type (finite or not).
  static bool is_number(const QVariant& value);
};
