/*
 * Turns palette text, images and the online list's JSON into colours. The three file readers each
 * collect a bounded list of colours and finish in fill_imported_palette_with_colors, the one place
 * here that builds a Palette and decides its grid. The JSON parser builds no palette: it hands
 * name, author and colours back through its pointers. No state is kept between calls, so the order
 * of calls is free.
 */
#include "Classes/PaletteImporter.h"

#include <QDebug>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>
#include <algorithm>
#include <cmath>

#include "Classes/Palette.h"

namespace {

// The number at the start of the text (sign, digits, fraction); 0 when there is none.
double _leading_number(const QString& text) {
  int i = 0;
  const int n = int(text.size());
  QString digits;
  // Reading stops at the first character that does not fit, so "-12.5abc" gives -12.5 and "12,5"
  // gives 12. The test against 128 is needed because isDigit also accepts digits of other scripts.
  if (i < n && (text[i] == '-' || text[i] == '+')) digits += text[i++];
  bool any = false;
  while (i < n && text[i].isDigit() && text[i].unicode() < 128) {
    digits += text[i++];
    any = true;
  }
  if (i < n && text[i] == '.') {
    digits += text[i++];
    while (i < n && text[i].isDigit() && text[i].unicode() < 128) {
      digits += text[i++];
      any = true;
    }
  }
  // A lone sign or dot collects text but no digit, and counts as no number.
  if (!any) return 0.0;
  const double v = digits.toDouble();
  // A digit run too large for a double must not put infinity into a colour.
  return std::isfinite(v) ? v : 0.0;
}

// Needs at least three parts, which both callers check first. 255 becomes 1.0 and 51 becomes 0.2;
// a fourth column is ignored, as alpha is fixed at 1.
Color _from_255(const QStringList& parts) {
  return Color(float(_leading_number(parts[0]) / 255.0), float(_leading_number(parts[1]) / 255.0),
               float(_leading_number(parts[2]) / 255.0), 1.0f);
}

}  // namespace

QString PaletteImporter::file_base_name(const QString& path) { return QFileInfo(path).completeBaseName(); }

// Characters are filtered before the dots are handled, since dropping one can bring two dots
// together. "../a:b. " becomes "..ab. ", then ".ab. ", and ends as "ab".
QString PaletteImporter::safe_base_name(const QString& name) {
  QString out;
  for (QChar ch : name) {
    const ushort u = ch.unicode();
    if (u < 0x20 || u == 0x7f || QStringLiteral("/\\:*?\"<>|").contains(ch)) continue;
    out += ch;
  }
  while (out.contains(QLatin1String(".."))) out.replace(QLatin1String(".."), QLatin1String("."));
  while (!out.isEmpty() && (out.front() == '.' || out.front().isSpace())) out.remove(0, 1);
  while (!out.isEmpty() && (out.back() == '.' || out.back().isSpace())) out.chop(1);
  if (out.size() > 200) out.truncate(200);
  return out.isEmpty() ? QStringLiteral("palette") : out;
}

std::shared_ptr<Palette> PaletteImporter::fill_imported_palette_with_colors(const QString& palette_name,
                                                                            QList<Color> colors,
                                                                            const QString& comment,
                                                                            int width) {
  if (width <= 0) width = 8;
  width = std::clamp(width, 1, MAX_IMPORT_PAL_WIDTH);
  // Keep the grid within what a palette text may hold, so that a saved import loads again.
  const qsizetype limit = qsizetype(Palette::MAX_SLOTS / width) * width;
  // The limit is MAX_SLOTS rounded down to whole rows, because the height below is rounded up:
  // with 10 slots and width 3 it would be 9, where 10 colours would need a grid of 12.
  if (colors.size() > limit) {
    qWarning().noquote()
        << QString("Palette %1: only the first %2 colours are kept").arg(palette_name).arg(limit);
    colors.resize(limit);
  }
  const int count = int(colors.size());
  // 20 colours at width 8 give (20 + 7) / 8 = 3 rows, the last 4 slots staying empty. 5 colours
  // give one row, narrowed to width 5; none give height 0, raised to 1 below.
  int height = (count + width - 1) / width;
  if (height == 1) width = count;
  height = std::max(height, 1);
  auto palette = std::make_shared<Palette>(palette_name, width, height, comment);
  for (int i = 0; i < count; ++i) palette->add_color(colors[i], i);
  return palette;
}

std::shared_ptr<Palette> PaletteImporter::import_gpl(const QString& path, const QString& text) {
  const QStringList lines = text.split('\n');
  if (lines.isEmpty() || !lines.first().contains(QLatin1String("GIMP Palette"))) return nullptr;
  QString name = file_base_name(path);
  QString comment;
  // Stays 0 when no readable "Columns: " line follows, which the fill step turns into its default
  // width.
  int columns = 0;
  QList<Color> colors;
  for (int i = 0; i < lines.size(); ++i) {
    const QString& line = lines[i];
    if (line.startsWith('#')) {
      comment += line.mid(1) + '\n';
      // The prefix is 15 characters long. The line also stays in the comment, and of several name
      // lines the last one wins.
      if (line.startsWith(QLatin1String("#Palette Name: "))) name = line.mid(15).trimmed();
    } else if (line.startsWith(QLatin1String("Name: "))) {
      name = line.mid(6).trimmed();
    } else if (line.startsWith(QLatin1String("Columns: "))) {
      bool ok = false;
      const int value = line.mid(9).trimmed().toInt(&ok);
      if (ok) columns = value;
    } else if (i > 0 && line.size() >= 9) {
      QString spaced = line;
      spaced.replace('\t', ' ');
      const QStringList parts = spaced.split(' ', Qt::SkipEmptyParts);
      if (parts.size() < 3) continue;
      // Skips instead of leaving the loop, so name, comment and column lines after the last colour
      // kept still count.
      if (colors.size() >= Palette::MAX_SLOTS) continue;
      colors.append(_from_255(parts));
    }
  }
  // A name line with nothing after it would leave the palette unnamed.
  if (name.isEmpty()) name = file_base_name(path);
  return fill_imported_palette_with_colors(name, colors, comment, columns);
}

std::shared_ptr<Palette> PaletteImporter::import_pal_palette(const QString& path, const QString& text) {
  const QStringList lines = text.split('\n');
  if (lines.size() < 3 || !lines[0].contains(QLatin1String("JASC-PAL")) ||
      !lines[1].contains(QLatin1String("0100")))
    return nullptr;
  // Only ASCII digits before a dot are used, so a trailing carriage return does no harm and "12.7"
  // reads as 12. The cap at 2^40 keeps the multiplication by ten from overflowing however long the
  // line is.
  qint64 declared = 0;
  for (QChar ch : lines[2]) {
    if (ch == '.') break;
    if (ch.isDigit() && ch.unicode() < 128)
      declared = std::min<qint64>(declared * 10 + (ch.unicode() - '0'), 1ll << 40);
  }
  QList<Color> colors;
  const qint64 available = qint64(lines.size()) - 3;
  // The declared count is only an upper bound: a file that declares 256 but has 10 lines after its
  // three header lines is read for 10.
  const qint64 count = std::min({declared, available, qint64(Palette::MAX_SLOTS)});
  for (qint64 i = 0; i < count; ++i) {
    const QStringList parts = lines[int(3 + i)].split(' ');
    if (parts.size() < 3) continue;
    colors.append(_from_255(parts));
  }
  return fill_imported_palette_with_colors(file_base_name(path), colors);
}

std::shared_ptr<Palette> PaletteImporter::import_image_palette(const QString& path, const QImage& source) {
  if (source.isNull()) return nullptr;
  // This format fixes the bytes in memory as red, green, blue, alpha whatever the source format,
  // which the x * 4 step and p[0] to p[3] below rely on.
  const QImage image = source.convertToFormat(QImage::Format_RGBA8888);
  QSet<quint32> seen;
  QList<Color> colors;
  for (int y = 0; y < image.height() && colors.size() < Palette::MAX_SLOTS; ++y) {
    const uchar* row = image.constScanLine(y);
    for (int x = 0; x < image.width(); ++x) {
      const uchar* p = row + x * 4;
      // Opaque red packs to 0xFF0000FF. Alpha is part of the key, so one colour at two opacities
      // takes two slots.
      const quint32 key = (quint32(p[0]) << 24) | (quint32(p[1]) << 16) | (quint32(p[2]) << 8) | p[3];
      if (seen.contains(key)) continue;
      seen.insert(key);
      colors.append(Color::from_rgba8(p[0], p[1], p[2], p[3]));
      // Leaves only the current row; the same test in the outer loop's condition ends the scan.
      if (colors.size() >= Palette::MAX_SLOTS) break;
    }
  }
  return fill_imported_palette_with_colors(file_base_name(path), colors);
}

bool PaletteImporter::is_valid_lospec_name(const QString& name) {
  if (name.isEmpty() || name.size() > 200) return false;
  for (QChar ch : name) {
    const ushort u = ch.unicode();
    if (!((u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9') || u == '-' || u == '_'))
      return false;
  }
  return true;
}

bool PaletteImporter::parse_lospec_palette(const QByteArray& body, QString* name, QString* author,
                                           QList<Color>* colors) {
  if (body.size() > MAX_DOWNLOAD_BYTES) return false;
  QJsonParseError err;
  const QJsonDocument doc = QJsonDocument::fromJson(body, &err);
  if (err.error != QJsonParseError::NoError || !doc.isObject()) return false;
  const QJsonObject obj = doc.object();
  if (!obj.value("colors").isArray() || !obj.value("name").isString() || !obj.value("author").isString())
    return false;
  const QJsonArray list = obj.value("colors").toArray();
  // Too many colours refuse the whole answer, where the file readers would shorten the list.
  if (list.size() > Palette::MAX_SLOTS) return false;
  QList<Color> out;
  for (const QJsonValue& v : list) {
    if (!v.isString()) return false;
    QString code = v.toString();
    if (code.startsWith('#')) code.remove(0, 1);
    if (code.size() != 6) return false;
    // The length test alone would let "0x12ab" through, so each character is checked before the
    // conversion.
    for (QChar ch : code) {
      if (!QStringLiteral("0123456789abcdefABCDEF").contains(ch)) return false;
    }
    bool ok = false;
    const uint rgb = code.toUInt(&ok, 16);
    if (!ok) return false;
    // "ff8000" gives 255, 128, 0. Colours gather in a local list, and the caller's variables are
    // written only after every check has passed.
    out.append(Color::from_rgba8(int((rgb >> 16) & 0xff), int((rgb >> 8) & 0xff), int(rgb & 0xff), 255));
  }
  *name = obj.value("name").toString().trimmed();
  *author = obj.value("author").toString();
  *colors = out;
  return true;
}
