#pragma once

#include <QGenericMatrix>
#include <QImage>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVector2D>

#include "Platform/Color.h"

// Reads the parameters (uniforms) of an effect shader's source text so that a panel of controls
// can be built for any shader, and keeps the registry of dither matrices offered to dithering
// shaders. Class-level data only. The widgets are built by ShaderLoaderControls.
class ShaderLoader {
 public:
  struct DitherMatrix {
    QImage texture;
    QString name;
  };

  // One parameter line, split as the grammar reads it.
  struct UniformLine {
    QString type;
    QString name;
    QString hint;           // the text after the first ":", empty when none
    QString initial_text;   // the text after the first "=", empty when none
    QString group;          // the enclosing group_uniforms name, empty when none
    QString override_text;  // the annotation's "type::" text, empty when none
  };

  struct Parsed {
    QString tooltip;  // "Description:\n..." or empty
    QList<UniformLine> uniforms;
  };

  struct Range {
    double min_value;
    double max_value;
    double step;
  };

  // The four Bayer matrices first, then the user's in the order loaded.
  static QList<DitherMatrix>& dither_matrices();
  // Appends the image at file_path under its base name; false (and nothing added) when it is
  // not a readable image of acceptable size.
  static bool load_dither_matrix_from_file(const QString& file_path);
  // Every file of the per-user "dither_matrices" folder, when it exists.
  static void load_user_dither_matrices();
  // Back to the four built-ins (tests).
  static void reset_dither_matrices();

  static Parsed parse(const QString& source);
  // "snake_case_name" -> "Snake Case Name".
  static QString humanize(const QString& name);

  // The numbers inside `prefix(...)` of text (or text itself when no prefix is given).
  static QList<double> numbers_after(const QString& text, const QString& prefix);
  static Range range_hint(const QString& hint, bool is_int);
  static QVector2D vec2_initial(const QString& text);
  static Color color_initial(const QString& text);
  static QMatrix3x3 mat3_initial(const QString& text);
  static QStringList option_items(const QString& override_text);

  // Side of the largest dither image accepted.
  static constexpr int MAX_DITHER_SIDE = 1024;

 private:
  static QImage _bayer(int n);
};
