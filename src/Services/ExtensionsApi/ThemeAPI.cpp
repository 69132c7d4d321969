/*
 * Gives extension scripts control of interface themes and fonts. Scripts hold ThemeHandle objects,
 * which keep only a weak reference; methods that take a theme turn the script value back into a
 * shared Theme with _theme_of and then work on it or on the list in Themes. Colours cross the
 * border as eight hex digits, and get_theme_colors writes the same keys that set_theme_colors
 * reads, so a table can be fetched, edited and passed back. Font methods work on the loaded font
 * list and current font index in Global, finding fonts by family name.
 */
#include "Services/ExtensionsApi/ThemeAPI.h"

#include <QJSEngine>
#include <QJsonDocument>
#include <QJsonObject>

#include "HandleExtensions/ExtensionResources.h"
#include "HandleExtensions/ExtensionRuntime.h"
#include "Services/ExtensionsApi/ExtensionApiHandle.h"
#include "Services/ExtensionsApi/ScriptProgramObjects.h"
#include "Services/ExtensionsApi/ScriptTool.h"
#include "Services/ExtensionsApi/ScriptValues.h"
#include "Services/Global.h"
#include "Themes/Theme.h"
#include "Themes/ThemeReader.h"
#include "Themes/Themes.h"

namespace {

// Null both for a value that is not a ThemeHandle and for a handle whose theme has been destroyed,
// so callers need a single check. The returned pointer keeps the theme alive for the rest of the
// call.
std::shared_ptr<Theme> _theme_of(const QJSValue& value) {
  auto* handle = qobject_cast<ThemeHandle*>(value.toQObject());
  return handle ? handle->theme() : nullptr;
}

// The reverse of color_text: red sits in the highest byte and alpha in the lowest. "ff800040"
// gives red 255, green 128, blue 0 and alpha 64; text of another length or with a leading # gives
// no colour.
std::optional<QColor> _color_from_text(const QString& text) {
  static const QRegularExpression hex(QStringLiteral("^[0-9a-fA-F]{8}$"));
  if (!hex.match(text).hasMatch()) return std::nullopt;
  const uint v = text.toUInt(nullptr, 16);
  return QColor(int((v >> 24) & 0xff), int((v >> 16) & 0xff), int((v >> 8) & 0xff), int(v & 0xff));
}

// The match is exact, and the first one wins when a family is listed twice. The result indexes
// loaded_fonts and is -1 when the family is absent.
int _font_position(const QString& family) {
  const QList<QFont>& fonts = Global::instance().loaded_fonts;
  for (qsizetype i = 0; i < fonts.size(); ++i) {
    if (fonts[i].family() == family) return int(i);
  }
  return -1;
}

}  // namespace

QJSValue ThemeAPI::service() const { return _api->engine()->newQObject(new ScriptThemes(_api)); }

QString ThemeHandle::name() const {
  const auto t = theme();
  return t ? t->resource_name : QString();
}

// Each channel is padded to two digits, since _color_from_text needs exactly eight. A red of 5
// becomes "05".
QString ThemeAPI::color_text(const QColor& c) {
  return QStringLiteral("%1%2%3%4")
      .arg(c.red(), 2, 16, QLatin1Char('0'))
      .arg(c.green(), 2, 16, QLatin1Char('0'))
      .arg(c.blue(), 2, 16, QLatin1Char('0'))
      .arg(c.alpha(), 2, 16, QLatin1Char('0'));
}

QJSValue ThemeAPI::add_theme(const QString& path) {
  if (!_api->check_alive("call")) return QJSValue(QJSValue::NullValue);
  auto* runtime = qobject_cast<ExtensionRuntime*>(_api->parent());
  const QString resolved = ScriptTool::resolve_scene_path(_api->extension_name(), path);
  // A missing runtime parent or a path that does not resolve counts as no data, so these cases
  // share the error below with a file that is not there.
  const std::optional<QByteArray> data =
      runtime && !resolved.isEmpty() ? runtime->resources().file(resolved) : std::nullopt;
  if (!data) {
    ScriptValues::error(
        QStringLiteral("add_theme: %1 is not a file of the extension %2").arg(path, _api->extension_name()));
    return QJSValue(QJSValue::NullValue);
  }
  Themes& themes = Themes::instance();
  QString error;
  // The first theme in the list goes to the reader as its second argument; value(0) makes that a
  // null pointer, not an out-of-range access, when the list is empty.
  std::optional<Theme> theme = ThemeReader::read(*data, themes.themes.value(0).get(), &error);
  if (!theme) {
    ScriptValues::error(QStringLiteral("add_theme: %1: %2").arg(path, error));
    return QJSValue(QJSValue::NullValue);
  }
  auto shared = std::make_shared<Theme>(std::move(*theme));
  themes.add_theme(shared);
  _api->add_action(QStringLiteral("ThemeAPI"), QStringLiteral("add_theme"));
  // The handle has no parent, so the script engine owns it and may collect it. That does not
  // affect the theme, which the handle refers to only weakly.
  return _api->engine()->newQObject(new ThemeHandle(shared));
}

void ThemeAPI::remove_theme(const QJSValue& value) {
  if (!_api->check_alive("call")) return;
  const std::shared_ptr<Theme> theme = _theme_of(value);
  Themes& themes = Themes::instance();
  // A stale handle or a theme no longer in the list ends here, before remove_action, so removing
  // the same theme twice records one removal only.
  if (!theme || !themes.themes.contains(theme)) return;
  themes.remove_theme(theme);
  _api->remove_action(QStringLiteral("ThemeAPI"), QStringLiteral("add_theme"));
}

// Builds a flat table of colour texts. Plain colours get the key "name:type"; style boxes get
// "name:type:field", with three fields for a flat box and the single field "color" for another
// kind.
QJSValue ThemeAPI::get_theme_colors(const QJSValue& value) {
  const std::shared_ptr<Theme> theme = _theme_of(value);
  if (!theme) return QJSValue(QJSValue::NullValue);
  QVariantMap table;
  for (const QString& type : theme->color_types()) {
    for (const QString& name : theme->color_list(type))
      table.insert(name + ':' + type, color_text(theme->get_color(name, type)));
  }
  for (const QString& type : theme->stylebox_types()) {
    for (const QString& name : theme->stylebox_list(type)) {
      const std::optional<Theme::StyleBox> box = theme->get_stylebox(name, type);
      if (!box) continue;
      const QString key = name + ':' + type + ':';
      if (box->kind == Theme::StyleBox::Kind::Flat) {
        table.insert(key + "background_color", color_text(box->bg_color));
        table.insert(key + "border_color", color_text(box->border_color));
        table.insert(key + "shadow_color", color_text(box->shadow_color));
      } else {
        table.insert(key + "color", color_text(box->color));
      }
    }
  }
  return ScriptValues::to_script(*_api->engine(), table);
}

// Applies each entry that fits and passes over the others, so one bad key or colour does not stop
// the rest. "font_color:Button" sets a theme colour, while "normal:Button:border_color" changes
// one field of a style box.
void ThemeAPI::set_theme_colors(const QJSValue& value, const QJSValue& data, bool debug_mode) {
  const std::shared_ptr<Theme> theme = _theme_of(value);
  if (!theme || !data.isObject()) return;
  const QVariantMap table = ScriptValues::from_script(data).toMap();
  for (auto it = table.constBegin(); it != table.constEnd(); ++it) {
    const QStringList parts = it.key().split(':', Qt::SkipEmptyParts);
    const std::optional<QColor> color = _color_from_text(it.value().toString());
    if (!color) continue;
    if (parts.size() == 2) {
      theme->set_color(parts[0], parts[1], *color);
    } else if (parts.size() == 3) {
      // This is a local copy, so a changed field reaches the theme only through set_stylebox
      // below. The field must suit the kind of box; otherwise the entry is dropped without writing
      // anything back.
      std::optional<Theme::StyleBox> box = theme->get_stylebox(parts[0], parts[1]);
      if (!box) continue;
      const bool flat = box->kind == Theme::StyleBox::Kind::Flat;
      if (flat && parts[2] == "background_color") {
        box->bg_color = *color;
      } else if (flat && parts[2] == "border_color") {
        box->border_color = *color;
      } else if (flat && parts[2] == "shadow_color") {
        box->shadow_color = *color;
      } else if (!flat && parts[2] == "color") {
        box->color = *color;
      } else {
        continue;
      }
      theme->set_stylebox(parts[0], parts[1], *box);
    }
  }
  if (debug_mode) {
    const QByteArray json = QJsonDocument(QJsonObject::fromVariantMap(table)).toJson(QJsonDocument::Indented);
    // Qt indents with four blanks; the console shows tabs.
    QString text = QString::fromUtf8(json).trimmed();
    static const QRegularExpression indent(QStringLiteral("^((?:    )+)"),
                                           QRegularExpression::MultilineOption);
    QString out;
    for (const QString& line : text.split('\n')) {
      int blanks = 0;
      while (blanks < line.size() && line[blanks] == ' ') ++blanks;
      // Eight leading blanks become two tabs. Only the start of the line is converted, so blanks
      // inside keys and values stay.
      out += QString(blanks / 4, '\t') + line.mid(blanks) + '\n';
    }
    // Drops the line break that the loop added after the last line.
    out.chop(1);
    qInfo().noquote() << "clean data: " + out;
  }
  // Selecting the current index again makes an edit to the theme in use take effect on the window.
  // Edits to other themes need no such step.
  if (Themes::instance().window_theme() == theme.get())
    Themes::instance().change_theme(Themes::instance().theme_index);
}

// Gives -1 for an unusable handle as well as for a theme that is not in the list. The index is
// valid only until the list changes.
int ThemeAPI::find_theme_index(const QJSValue& value) {
  const std::shared_ptr<Theme> theme = _theme_of(value);
  return theme ? int(Themes::instance().themes.indexOf(theme)) : -1;
}

// Each call makes a new handle, so scripts should compare themes by find_theme_index and not by
// object identity. An index outside the list yields null through value().
QJSValue ThemeAPI::get_theme() {
  Themes& themes = Themes::instance();
  const auto theme = themes.themes.value(themes.theme_index);
  if (!theme) return QJSValue(QJSValue::NullValue);
  return _api->engine()->newQObject(new ThemeHandle(theme));
}

bool ThemeAPI::set_theme(int idx) {
  Themes& themes = Themes::instance();
  if (idx < 0 || idx >= themes.themes.size()) {
    ScriptValues::error(QStringLiteral("No theme found at index: %1").arg(idx));
    return false;
  }
  themes.change_theme(idx);
  return true;
}

QStringList ThemeAPI::get_loaded_fonts() const {
  QStringList out;
  for (const QFont& font : Global::instance().loaded_fonts) out.append(font.family());
  return out;
}

// Appending at the end leaves the positions of the other fonts, and so theme_font_index,
// unchanged.
void ThemeAPI::add_font(const QString& family) {
  Global& g = Global::instance();
  g.loaded_fonts.append(QFont(family));
  emit g.font_loaded();
}

void ThemeAPI::remove_font(const QString& family) {
  Global& g = Global::instance();
  const int position = _font_position(family);
  if (position < 0) return;
  // The index is settled before the entry is removed. With index 5, removing position 3 leaves
  // index 4 and the same font, so the field is written without the setter; removing position 5
  // itself goes through the setter to select index 1.
  if (position == g.theme_font_index) {
    g.set_theme_font_index(1);
  } else if (position < g.theme_font_index) {
    // The interface keeps its font, which moves down by one.
    g.theme_font_index -= 1;
  }
  g.loaded_fonts.removeAt(position);
  emit g.font_loaded();
}

// An unknown family leaves the current font as it is.
void ThemeAPI::set_font(const QString& family) {
  const int position = _font_position(family);
  if (position >= 0) Global::instance().set_theme_font_index(position);
}
