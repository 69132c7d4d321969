/*
 * Stores and looks up theme items in two-level tables, theme type first and item name second,
 * although the methods take the name first. Setters create a type on first use, lookups never do,
 * and fill_missing_from() builds on both to merge another theme.
 */
#include "Themes/Theme.h"

bool Theme::has_color(const QString& name, const QString& theme_type) const {
  const auto it = _colors.constFind(theme_type);
  return it != _colors.cend() && it->contains(name);
}

QColor Theme::get_color(const QString& name, const QString& theme_type) const {
  // Either level may be missing: an unknown type yields an empty table, which in turn yields the
  // default.
  return _colors.value(theme_type).value(name, QColor(0, 0, 0));
}

void Theme::set_color(const QString& name, const QString& theme_type, const QColor& color) {
  _colors[theme_type].insert(name, color);
}

void Theme::clear_color(const QString& name, const QString& theme_type) {
  auto it = _colors.find(theme_type);
  // Only the item goes; a type whose last item is removed stays in the table and is still listed
  // by color_types().
  if (it != _colors.end()) it->remove(name);
}

std::optional<Theme::StyleBox> Theme::get_stylebox(const QString& name, const QString& theme_type) const {
  const auto it = _styleboxes.constFind(theme_type);
  if (it == _styleboxes.cend()) return std::nullopt;
  const auto box = it->constFind(name);
  if (box == it->cend()) return std::nullopt;
  return *box;
}

void Theme::set_stylebox(const QString& name, const QString& theme_type, const StyleBox& box) {
  _styleboxes[theme_type].insert(name, box);
}

void Theme::clear_stylebox(const QString& name, const QString& theme_type) {
  auto it = _styleboxes.find(theme_type);
  if (it != _styleboxes.end()) it->remove(name);
}

bool Theme::has_font_size(const QString& name, const QString& theme_type) const {
  const auto it = _font_sizes.constFind(theme_type);
  return it != _font_sizes.cend() && it->contains(name);
}

int Theme::get_font_size(const QString& name, const QString& theme_type) const {
  // A missing size reads as 0, so has_font_size() is needed to tell it from a stored 0.
  return _font_sizes.value(theme_type).value(name, 0);
}

void Theme::set_font_size(const QString& name, const QString& theme_type, int size) {
  _font_sizes[theme_type].insert(name, size);
}

void Theme::fill_missing_from(const Theme& base) {
  for (auto t = base._colors.cbegin(); t != base._colors.cend(); ++t) {
    for (auto i = t->cbegin(); i != t->cend(); ++i) {
      // The outer key is the type and the inner key the name, hence the order of the arguments. An
      // item this theme already has keeps its value.
      if (!has_color(i.key(), t.key())) set_color(i.key(), t.key(), i.value());
    }
  }
  for (auto t = base._styleboxes.cbegin(); t != base._styleboxes.cend(); ++t) {
    for (auto i = t->cbegin(); i != t->cend(); ++i) {
      // Boxes are copied whole: a box that exists here without a border colour does not take the
      // border of the base.
      if (!get_stylebox(i.key(), t.key())) set_stylebox(i.key(), t.key(), i.value());
    }
  }
  for (auto t = base._font_sizes.cbegin(); t != base._font_sizes.cend(); ++t) {
    for (auto i = t->cbegin(); i != t->cend(); ++i) {
      if (!has_font_size(i.key(), t.key())) set_font_size(i.key(), t.key(), i.value());
    }
  }
  // These test whether a value is present, not what it is, so a default size of 0 set here would
  // also be kept.
  if (!default_font && base.default_font) default_font = base.default_font;
  if (!default_font_size && base.default_font_size) default_font_size = base.default_font_size;
}
