/*
 * Turns theme JSON into a Theme, or into nothing plus a reason that can be shown to the user.
 * read_file() checks the size and passes the bytes to read(), which checks the top-level entries
 * and then lets read_table() walk the three item tables, with a callback that converts and stores
 * each value. The first wrong entry refuses the whole file, so a half-filled theme is never
 * returned. The fallback is merged only after everything has passed.
 */
#include "Themes/ThemeReader.h"

#include <cmath>

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QObject>

namespace {

bool valid_name(const QString& name) {
  if (name.isEmpty() || name.size() > ThemeReader::MAX_NAME_LENGTH) return false;
  for (const QChar c : name) {
    // Control characters such as line breaks or tabs are refused anywhere in a name.
    if (c.category() == QChar::Other_Control) return false;
  }
  return true;
}

// Walks the two levels {type: {item: value}} and hands each value over; false with the reason.
template <class F>
bool read_table(const QJsonObject& root, const char* key, QString* error, F&& item) {
  const QJsonValue value = root.value(QLatin1String(key));
  // A table may be left out altogether; one that is present must be an object, so null is refused.
  if (value.isUndefined()) return true;
  if (!value.isObject()) {
    *error = QStringLiteral("\"%1\" is not an object").arg(QLatin1String(key));
    return false;
  }
  const QJsonObject types = value.toObject();
  for (auto t = types.begin(); t != types.end(); ++t) {
    if (!valid_name(t.key()) || !t.value().isObject()) {
      *error = QStringLiteral("\"%1\": the entry \"%2\" is not a type of items").arg(QLatin1String(key), t.key());
      return false;
    }
    const QJsonObject items = t.value().toObject();
    for (auto i = items.begin(); i != items.end(); ++i) {
      if (!valid_name(i.key())) {
        *error = QStringLiteral("\"%1/%2\": an item has no usable name").arg(QLatin1String(key), t.key());
        return false;
      }
      if (!item(t.key(), i.key(), i.value())) {
        // A callback may put its own reason in the error; the general text fills in only when it
        // did not. This relies on the caller passing an empty string.
        if (error->isEmpty())
          *error = QStringLiteral("\"%1/%2/%3\" has a wrong value").arg(QLatin1String(key), t.key(), i.key());
        return false;
      }
    }
  }
  return true;
}

std::optional<QColor> color_of(const QJsonValue& v) {
  if (!v.isString()) return std::nullopt;
  return ThemeReader::parse_color(v.toString());
}

}  // namespace

std::optional<QColor> ThemeReader::parse_color(const QString& text) {
  // The length decides the form: 7 characters for #rrggbb, 9 for #rrggbbaa. Short forms such as
  // #fff and colour names are refused.
  if (!text.startsWith(QLatin1Char('#')) || (text.size() != 7 && text.size() != 9)) return std::nullopt;
  bool ok = false;
  const uint v = text.mid(1).toUInt(&ok, 16);
  if (!ok) return std::nullopt;
  if (text.size() == 7) return QColor((v >> 16) & 0xff, (v >> 8) & 0xff, v & 0xff);
  // Alpha comes last, unlike Qt's own #AARRGGBB: "#11223380" gives red 0x11, green 0x22, blue 0x33
  // and alpha 0x80, which is 128.
  return QColor((v >> 24) & 0xff, (v >> 16) & 0xff, (v >> 8) & 0xff, v & 0xff);
}

QString ThemeReader::color_text(const QColor& c) {
  // Each channel is padded to two digits, so 5 becomes "05" and the text keeps a length that
  // parse_color() accepts.
  QString s = QStringLiteral("#%1%2%3")
                  .arg(c.red(), 2, 16, QLatin1Char('0'))
                  .arg(c.green(), 2, 16, QLatin1Char('0'))
                  .arg(c.blue(), 2, 16, QLatin1Char('0'));
  // Alpha is written only when the colour is not opaque: red at alpha 128 gives "#ff000080",
  // opaque red "#ff0000". parse_color() reads both back to the same channels.
  if (c.alpha() != 255) s += QStringLiteral("%1").arg(c.alpha(), 2, 16, QLatin1Char('0'));
  return s;
}

std::optional<Theme> ThemeReader::read(const QByteArray& data, const Theme* fallback, QString* error) {
  QString dummy;
  // With a local string standing in, the code below can write reasons without testing for null.
  if (!error) error = &dummy;
  error->clear();
  // Checked before parsing, because read() can also be called with bytes that did not come through
  // read_file().
  if (data.size() > MAX_FILE_SIZE) {
    *error = QObject::tr("The theme file is larger than %1 KiB.").arg(MAX_FILE_SIZE / 1024);
    return std::nullopt;
  }
  QJsonParseError parse{};
  const QJsonDocument doc = QJsonDocument::fromJson(data, &parse);
  if (parse.error != QJsonParseError::NoError || !doc.isObject()) {
    *error = QObject::tr("The theme file is not a JSON object (%1).").arg(parse.errorString());
    return std::nullopt;
  }
  const QJsonObject root = doc.object();
  static const QStringList known{"name", "font", "font_size", "colors", "styleboxes", "font_sizes"};
  for (const QString& key : root.keys()) {
    // A misspelt key such as "colour" refuses the file instead of being silently ignored.
    if (!known.contains(key)) {
      *error = QObject::tr("The theme file has an unknown key \"%1\".").arg(key);
      return std::nullopt;
    }
  }
  Theme theme;
  const QJsonValue name = root.value(QLatin1String("name"));
  if (!name.isString() || !valid_name(name.toString())) {
    *error = QObject::tr("The theme file has no usable \"name\".");
    return std::nullopt;
  }
  theme.resource_name = name.toString();
  const auto font_size_ok = [](const QJsonValue& v) {
    if (!v.isDouble()) return false;
    const double d = v.toDouble();
    // Range first: converting a huge value to an integer is undefined.
    return d >= MIN_FONT_SIZE && d <= MAX_FONT_SIZE && d == std::floor(d);
  };
  // A missing size leaves the optional empty, so the fallback's size can fill it.
  if (const QJsonValue size = root.value(QLatin1String("font_size")); !size.isUndefined()) {
    if (!font_size_ok(size)) {
      *error = QObject::tr("The theme's \"font_size\" is not a whole number from %1 to %2.")
                   .arg(MIN_FONT_SIZE)
                   .arg(MAX_FONT_SIZE);
      return std::nullopt;
    }
    theme.default_font_size = size.toInt();
  }
  if (const QJsonValue font = root.value(QLatin1String("font")); !font.isUndefined()) {
    if (!font.isString() || !valid_name(font.toString())) {
      *error = QObject::tr("The theme's \"font\" is not a font name.");
      return std::nullopt;
    }
    // Only the form of the name is checked; whether such a font is installed plays no part.
    theme.default_font = QFont(font.toString());
  }
  QString why;
  // The && chain stops at the first table that fails, so the reason belongs to that table. Items
  // stored before the failure are dropped with the local theme.
  const bool ok =
      read_table(root, "colors", &why,
                 [&](const QString& type, const QString& item, const QJsonValue& v) {
                   const auto c = color_of(v);
                   // The table hands over type then item, while the setters take item then type.
                   if (c) theme.set_color(item, type, *c);
                   return bool(c);
                 }) &&
      read_table(root, "font_sizes", &why,
                 [&](const QString& type, const QString& item, const QJsonValue& v) {
                   if (!font_size_ok(v)) return false;
                   theme.set_font_size(item, type, v.toInt());
                   return true;
                 }) &&
      read_table(root, "styleboxes", &why, [&](const QString& type, const QString& item, const QJsonValue& v) {
        if (!v.isObject()) return false;
        const QJsonObject o = v.toObject();
        Theme::StyleBox box;
        // A missing or non-text "type" gives an empty string, which matches neither kind and is
        // refused below.
        const QString kind = o.value(QLatin1String("type")).toString();
        QStringList fields;
        if (kind == QLatin1String("flat")) {
          // The kind needs no setting here, as a new box is already flat.
          fields = {"bg_color", "border_color", "shadow_color"};
        } else if (kind == QLatin1String("line")) {
          box.kind = Theme::StyleBox::Kind::Line;
          fields = {"color"};
        } else {
          return false;
        }
        for (const QString& key : o.keys()) {
          // Fields of the other kind count as unknown: a line box with "bg_color" is refused.
          if (key != QLatin1String("type") && !fields.contains(key)) return false;
        }
        for (const QString& f : fields) {
          const QJsonValue fv = o.value(f);
          // A field left out keeps its invalid QColor, which the checks after the loop use to find
          // a missing required colour.
          if (fv.isUndefined()) continue;
          const auto c = color_of(fv);
          if (!c) return false;
          if (f == QLatin1String("bg_color")) box.bg_color = *c;
          if (f == QLatin1String("border_color")) box.border_color = *c;
          if (f == QLatin1String("shadow_color")) box.shadow_color = *c;
          if (f == QLatin1String("color")) box.color = *c;
        }
        // A flat box needs its background and a line box its colour; border and shadow may be
        // absent.
        if (box.kind == Theme::StyleBox::Kind::Flat && !box.bg_color.isValid()) return false;
        if (box.kind == Theme::StyleBox::Kind::Line && !box.color.isValid()) return false;
        theme.set_stylebox(item, type, box);
        return true;
      });
  if (!ok) {
    *error = QObject::tr("The theme file is refused: %1.").arg(why);
    return std::nullopt;
  }
  // Values from the file win; the fallback supplies only what is absent.
  if (fallback) theme.fill_missing_from(*fallback);
  return theme;
}

std::optional<Theme> ThemeReader::read_file(const QString& path, const Theme* fallback, QString* error) {
  QString dummy;
  if (!error) error = &dummy;
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) {
    *error = QObject::tr("Cannot open the theme file %1.").arg(path);
    return std::nullopt;
  }
  // Refuses an oversized file before any of it is loaded.
  if (file.size() > MAX_FILE_SIZE) {
    *error = QObject::tr("The theme file is larger than %1 KiB.").arg(MAX_FILE_SIZE / 1024);
    return std::nullopt;
  }
  // Reads at most one byte past the limit. If the file yields more than its size announced, that
  // extra byte makes the size check in read() refuse it, instead of a cut-off text being parsed.
  return read(file.read(MAX_FILE_SIZE + 1), fallback, error);
}
