#pragma once

#include <QColor>
#include <QFont>
#include <QHash>
#include <QString>
#include <optional>

// An interface theme: colour items, style boxes and font sizes keyed by item name and theme type,
// an optional default font and font size, and the name shown on the themes page. It is plain data;
// Themes turns it into the application's palette and style sheet.
class Theme {
 public:
  struct StyleBox {
    enum class Kind { Flat, Line };
    Kind kind = Kind::Flat;
    // Flat boxes: background, border and shadow; line boxes: `color` only.
    QColor bg_color;
    QColor border_color;
    QColor shadow_color;
    QColor color;
    bool operator==(const StyleBox& o) const = default;
  };

  QString resource_name;

  bool has_color(const QString& name, const QString& theme_type) const;
  // Opaque black for a missing colour, as the toolkit answers.
  QColor get_color(const QString& name, const QString& theme_type) const;
  void set_color(const QString& name, const QString& theme_type, const QColor& color);
  void clear_color(const QString& name, const QString& theme_type);
  QStringList color_types() const { return _colors.keys(); }
  QStringList color_list(const QString& theme_type) const { return _colors.value(theme_type).keys(); }

  std::optional<StyleBox> get_stylebox(const QString& name, const QString& theme_type) const;
  void set_stylebox(const QString& name, const QString& theme_type, const StyleBox& box);
  void clear_stylebox(const QString& name, const QString& theme_type);
  QStringList stylebox_types() const { return _styleboxes.keys(); }
  QStringList stylebox_list(const QString& theme_type) const { return _styleboxes.value(theme_type).keys(); }

  bool has_font_size(const QString& name, const QString& theme_type) const;
  int get_font_size(const QString& name, const QString& theme_type) const;
  void set_font_size(const QString& name, const QString& theme_type, int size);
  QStringList font_size_types() const { return _font_sizes.keys(); }
  QStringList font_size_list(const QString& theme_type) const { return _font_sizes.value(theme_type).keys(); }

  std::optional<QFont> default_font;
  std::optional<int> default_font_size;

  // Items of `base` that this theme lacks are copied in (a theme file may leave items out).
  void fill_missing_from(const Theme& base);

 private:
  QHash<QString, QHash<QString, QColor>> _colors;
  QHash<QString, QHash<QString, StyleBox>> _styleboxes;
  QHash<QString, QHash<QString, int>> _font_sizes;
};
