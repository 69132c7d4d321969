#pragma once

#include <QByteArray>
#include <QImage>
#include <QList>
#include <QString>
#include <memory>

#include "Platform/Color.h"

class Palette;

// Readers of palette files and of the online palette list's answer. Everything they read comes
// from outside: sizes, counts and values are checked, and a reader returns nothing for a file it
// cannot use instead of failing later. UI-free; the registry registers what they return.
class PaletteImporter {
 public:
  // The widest imported palette.
  static constexpr int MAX_IMPORT_PAL_WIDTH = 1 << 14;
  // Palette text files read whole are refused beyond this size.
  static constexpr qint64 MAX_TEXT_FILE_BYTES = 64ll << 20;
  // The online list's answer is refused beyond this size.
  static constexpr qint64 MAX_DOWNLOAD_BYTES = 4ll << 20;

  // Colour i goes to slot i; a width of 0 or less becomes 8, then 1 to MAX_IMPORT_PAL_WIDTH; a
  // single row is exactly as wide as its colours. No colours give an empty row of that width.
  static std::shared_ptr<Palette> fill_imported_palette_with_colors(const QString& palette_name,
                                                                    QList<Color> colors,
                                                                    const QString& comment = QString(),
                                                                    int width = 8);
  // GIMP palette text; null when the first line lacks "GIMP Palette".
  static std::shared_ptr<Palette> import_gpl(const QString& path, const QString& text);
  // JASC palette text; null without the "JASC-PAL" and "0100" marks or with fewer than 3 lines.
  static std::shared_ptr<Palette> import_pal_palette(const QString& path, const QString& text);
  // The distinct colours of the image, row by row; null for a null image.
  static std::shared_ptr<Palette> import_image_palette(const QString& path, const QImage& image);
  // The online list's JSON answer: an object with "colors" (six-digit hex codes), "name" and
  // "author" strings. False when anything is missing or malformed.
  static bool parse_lospec_palette(const QByteArray& body, QString* name, QString* author,
                                   QList<Color>* colors);
  // The palette's name as it may appear in a link: letters, digits, '-' and '_' only.
  static bool is_valid_lospec_name(const QString& name);

  // A name reduced to a file base name: no separators, no "..", no leading dot or blank, no
  // control or reserved characters; "palette" when nothing is left.
  static QString safe_base_name(const QString& name);
  // The file's name without its last extension.
  static QString file_base_name(const QString& path);
};
