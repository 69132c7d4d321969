#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

#include "Themes/Theme.h"

// Reads theme files (JSON), the built-in ones and those extensions bring. A theme file is untrusted:
// its size is bounded, every key is checked for its type, font sizes must lie in a sane range, and
// a file that breaks a rule is refused as a whole with a message. Items the file leaves out come
// from the fallback theme.
//
// {"name": "dark", "font_size": 16, "font": "Family",
//  "colors": {"Icons": {"modulate_color": "#bebebe"}, ...},
//  "styleboxes": {"PanelContainer": {"panel": {"type": "flat", "bg_color": "#202020",
//                                             "border_color": "#000000", "shadow_color": "#00000000"}}},
//  "font_sizes": {"HeaderSmall": {"font_size": 18}}}
// Colours are "#rrggbb" or "#rrggbbaa".
class ThemeReader {
 public:
  static constexpr qint64 MAX_FILE_SIZE = 64 * 1024;
  static constexpr int MIN_FONT_SIZE = 6;
  static constexpr int MAX_FONT_SIZE = 96;
  static constexpr int MAX_NAME_LENGTH = 128;

  // The theme, or nullopt with the reason in `error`.
  static std::optional<Theme> read(const QByteArray& data, const Theme* fallback, QString* error);
  static std::optional<Theme> read_file(const QString& path, const Theme* fallback, QString* error);
  // "#rrggbb" / "#rrggbbaa"; nullopt for anything else.
  static std::optional<QColor> parse_color(const QString& text);
  static QString color_text(const QColor& color);
};
