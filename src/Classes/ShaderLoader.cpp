/*
 * Turns an effect shader's source text into plain data from which controls can be built, and holds
 * the shared list of dither matrices. parse cuts the source into uniform lines but leaves hints
 * and initial values as raw text; range_hint and the *_initial helpers turn that text into numbers
 * later, relying on numbers_after for the scanning. The matrix list is a function-local static,
 * seeded on first use and handed out by reference, so the loading and reset functions all change
 * the same list.
 */
#include "Classes/ShaderLoader.h"

#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

#include "Classes/SessionContext.h"
#include "Platform/StillImageLoader.h"

// n must be a power of two: side doubles until it reaches n, and the image loop then indexes m as
// an n by n table.
QImage ShaderLoader::_bayer(int n) {
  // M(2k) = [[4M, 4M + 2], [4M + 3, 4M + 1]], thresholds spread over 0..255.
  QList<int> m{0};
  int side = 1;
  while (side < n) {
    QList<int> next(side * side * 4);
    for (int y = 0; y < side; ++y) {
      for (int x = 0; x < side; ++x) {
        const int v = 4 * m[y * side + x];
        next[y * 2 * side + x] = v;
        next[y * 2 * side + x + side] = v + 2;
        next[(y + side) * 2 * side + x] = v + 3;
        next[(y + side) * 2 * side + x + side] = v + 1;
      }
    }
    m = next;
    side *= 2;
  }
  QImage image(n, n, QImage::Format_RGBA8888);
  for (int y = 0; y < n; ++y) {
    uchar* row = image.scanLine(y);
    for (int x = 0; x < n; ++x) {
      // Doubling the rank and adding one puts the threshold in the middle of its step. For n = 2
      // the ranks 0, 2, 3, 1 become 31, 159, 223, 95 after integer division.
      const auto v = uchar((m[y * n + x] * 2 + 1) * 255 / (2 * n * n));
      row[x * 4] = row[x * 4 + 1] = row[x * 4 + 2] = v;
      row[x * 4 + 3] = 255;
    }
  }
  return image;
}

QList<ShaderLoader::DitherMatrix>& ShaderLoader::dither_matrices() {
  static QList<DitherMatrix> list = [] {
    QList<DitherMatrix> builtins;
    // arg replaces both %1 marks, so 4 gives "Bayer 4x4". Appending order matters:
    // reset_dither_matrices keeps the first four entries.
    for (int n : {2, 4, 8, 16}) builtins.append({_bayer(n), QStringLiteral("Bayer %1x%1").arg(n)});
    return builtins;
  }();
  return list;
}

void ShaderLoader::reset_dither_matrices() {
  auto& list = dither_matrices();
  while (list.size() > 4) list.removeLast();
}

bool ShaderLoader::load_dither_matrix_from_file(const QString& file_path) {
  // The loader checks the header's size before any pixel is decoded (files from the user folder).
  const QImage image = StillImageLoader::load(file_path).image;
  // A failed load arrives as a null image. A side of exactly 1024 still passes.
  if (image.isNull() || image.width() > MAX_DITHER_SIDE || image.height() > MAX_DITHER_SIDE) return false;
  // Converted to the built-ins' pixel format, so the whole list has one layout. completeBaseName
  // cuts at the last dot only: "noise.v2.png" is listed as "noise.v2".
  dither_matrices().append(
      {image.convertToFormat(QImage::Format_RGBA8888), QFileInfo(file_path).completeBaseName()});
  return true;
}

void ShaderLoader::load_user_dither_matrices() {
  const QDir dir(QDir(SessionContext::get().user_data_dir()).filePath(QStringLiteral("dither_matrices")));
  if (!dir.exists()) return;
  // Name order makes the list the same on each start. The result of a load is ignored, so one
  // unreadable file does not stop the rest; a second call appends the files again.
  for (const QFileInfo& info : dir.entryInfoList(QDir::Files, QDir::Name)) {
    load_dither_matrix_from_file(info.absoluteFilePath());
  }
}

QString ShaderLoader::humanize(const QString& name) {
  QStringList words;
  for (const QString& part : name.split(QLatin1Char('_'), Qt::SkipEmptyParts)) {
    // Only the first letter changes and empty parts were skipped, so "__blur_sizeXY" becomes "Blur
    // SizeXY".
    words << part.left(1).toUpper() + part.mid(1);
  }
  return words.join(QLatin1Char(' '));
}

// Works in two passes: lines are first sorted into description, parameters and annotations, then
// the parameters are cut up. An annotation may therefore stand before or after its uniform.
// Matching is on the start of the line, so indented declarations are not picked up.
ShaderLoader::Parsed ShaderLoader::parse(const QString& source) {
  Parsed parsed;
  QStringList parameter_lines;
  QStringList annotation_lines;
  QString description;
  bool in_description = false;
  for (const QString& line : source.split(QLatin1Char('\n'))) {
    // Tested before in_description, or the closing mark would be swallowed as description text.
    if (line.startsWith(QLatin1String("// (end DESCRIPTION)"))) {
      in_description = false;
      continue;
    }
    if (in_description) {
      description += QLatin1Char('\n') + line.trimmed();
      continue;
    }
    if (line.startsWith(QLatin1String("// (begin DESCRIPTION)"))) {
      in_description = true;
      continue;
    }
    if (line.startsWith(QLatin1String("uniform")) || line.startsWith(QLatin1String("group_uniforms"))) {
      parameter_lines << line;
    } else if (line.startsWith(QLatin1String("// uniform_data"))) {
      annotation_lines << line;
    }
  }
  if (in_description) {
    qWarning().noquote() << "Shader description started but never finished. Assuming empty description";
    description.clear();
  }
  description = description.remove(QLatin1String("//")).trimmed();
  if (!description.isEmpty()) parsed.tooltip = QStringLiteral("Description:\n") + description;

  QString group;
  for (const QString& raw : parameter_lines) {
    QString before = raw;
    QString initial;
    // "uniform float size : hint_range(0, 10) = 5.0;" is cut at "=" first, giving the initial text
    // "5.0", then at ":", giving the hint "hint_range(0, 10)". What remains is split into words.
    const int eq = raw.indexOf(QLatin1Char('='));
    if (eq >= 0) {
      before = raw.left(eq);
      initial = raw.mid(eq + 1).remove(QLatin1Char(';')).trimmed();
    } else {
      before = QString(raw).remove(QLatin1Char(';')).trimmed();
    }
    QString hint;
    const int colon = before.indexOf(QLatin1Char(':'));
    if (colon >= 0) {
      hint = before.mid(colon + 1).trimmed().remove(QLatin1Char(';'));
      before = before.left(colon);
    }
    // Split on single spaces, so words 1 and 2 are type and name when one space separates them.
    const QStringList words = before.split(QLatin1Char(' '));
    if (words.value(0) == QLatin1String("group_uniforms")) {
      // A bare "group_uniforms;" has one word and closes the group; the uniforms after it belong
      // to none.
      group = words.size() > 1 ? words[1].trimmed() : QString();
      continue;
    }
    if (words.size() < 3) continue;
    UniformLine u;
    u.type = words[1];
    u.name = words[2];
    u.hint = hint;
    u.initial_text = initial;
    u.group = group;
    // These three are left out of the result, so no control is offered for them.
    if (u.name == QLatin1String("KVL_time") || u.name == QLatin1String("KVL_frame_index") ||
        u.name == QLatin1String("KVL_layer_index")) {
      continue;
    }
    for (const QString& annotation : annotation_lines) {
      if (!annotation.contains(u.name)) continue;
      const QStringList a_words = annotation.split(QLatin1Char(' '));
      // In "// uniform_data size type:: OptionButton [A||B]" the fourth word is "type::", and the
      // text after the "::" becomes the override. With several matches the last one stays.
      if (a_words.size() < 4 || a_words[3] != QLatin1String("type::")) continue;
      u.override_text = annotation.split(QLatin1String("::")).value(1).trimmed();
    }
    parsed.uniforms << u;
  }
  return parsed;
}

// The prefix must include its opening bracket. Reading stops at the first ")" after it, and parts
// that are not numbers are dropped, which moves later numbers forward. A missing prefix gives an
// empty list.
QList<double> ShaderLoader::numbers_after(const QString& text, const QString& prefix) {
  QString inner = text;
  if (!prefix.isEmpty()) {
    const int at = text.indexOf(prefix);
    if (at < 0) return {};
    inner = text.mid(at + prefix.size());
    const int close = inner.indexOf(QLatin1Char(')'));
    if (close >= 0) inner = inner.left(close);
  }
  QList<double> numbers;
  for (const QString& part : inner.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
    bool ok = false;
    const double v = part.trimmed().toDouble(&ok);
    if (ok) numbers << v;
  }
  return numbers;
}

ShaderLoader::Range ShaderLoader::range_hint(const QString& hint, bool is_int) {
  // Defaults that the hint overrides from the left: a float with "hint_range(0, 10)" gets 0, 10
  // and keeps the step 0.01.
  Range range = is_int ? Range{0, 255, 1} : Range{0.01, 255, 0.01};
  const QList<double> n = numbers_after(hint, QStringLiteral("hint_range("));
  if (n.size() > 0) range.min_value = n[0];
  if (n.size() > 1) range.max_value = n[1];
  if (n.size() > 2) range.step = n[2];
  return range;
}

QVector2D ShaderLoader::vec2_initial(const QString& text) {
  QList<double> n;
  for (const char* prefix : {"uvec2(", "ivec2(", "vec2("}) {
    if (text.contains(QLatin1String(prefix))) {
      n = numbers_after(text, QLatin1String(prefix));
      break;
    }
  }
  if (n.isEmpty()) return {};
  // One number fills both parts, as in GLSL: "vec2(5)" gives (5, 5).
  return QVector2D(float(n[0]), float(n.value(1, n[0])));
}

Color ShaderLoader::color_initial(const QString& text) {
  const QList<double> n = numbers_after(text, QStringLiteral("vec4("));
  if (n.isEmpty()) return Color(0, 0, 0, 0);
  const double r = n[0];
  // Missing parts repeat the first number, and alpha is taken from the text only when exactly four
  // numbers were read: "vec4(0.5)" gives 0.5 in all channels.
  return Color(float(r), float(n.value(1, r)), float(n.value(2, r)), float(n.size() == 4 ? n[3] : r));
}

QMatrix3x3 ShaderLoader::mat3_initial(const QString& text) {
  QMatrix3x3 m;  // identity when the line has no initial value
  const int at = text.indexOf(QLatin1String("mat3("));
  if (at < 0) return m;
  QList<QList<double>> columns;
  QString rest = text.mid(at + 5);
  int pos = 0;
  while ((pos = rest.indexOf(QLatin1String("vec3("), pos)) >= 0 && columns.size() < 3) {
    QList<double> c = numbers_after(rest.mid(pos), QStringLiteral("vec3("));
    if (!c.isEmpty()) {
      while (c.size() < 3) c << c[0];
      columns << c;
    }
    // Steps past this "vec3(" so that the next search finds the following column.
    pos += 5;
  }
  if (columns.isEmpty()) return m;
  while (columns.size() < 3) columns << columns[0];
  for (int col = 0; col < 3; ++col) {
    // Shader matrices are written column by column while QMatrix3x3 is addressed as (row, column):
    // the first vec3(1, 2, 3) lands in m(0,0), m(1,0), m(2,0).
    for (int row = 0; row < 3; ++row) m(row, col) = float(columns[col][row]);
  }
  return m;
}

// "OptionButton [Low||High]" gives the items "Low" and "High".
QStringList ShaderLoader::option_items(const QString& override_text) {
  QString text = override_text;
  text.replace(QLatin1String("OptionButton "), QString());
  text.remove(QLatin1Char('[')).remove(QLatin1Char(']'));
  return text.split(QLatin1String("||"));
}
