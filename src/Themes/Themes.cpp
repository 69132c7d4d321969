/*
 * Keeps the list of interface themes and carries out the switch from one to another. The
 * constructor loads the built-in files; change_theme() brings the user's font settings into the
 * chosen theme, makes it the window theme and pushes palette, font and style sheet to the
 * application. The static functions turn a Theme into a palette, a sheet or colours without
 * touching application state, so the same step can be repeated after a font-size or scale change.
 * Preferences and the main control come from Global, and ready() has to run before the stored
 * theme is applied.
 */
#include "Themes/Themes.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDebug>
#include <QStyleFactory>
#include <cmath>

#include "Platform/FrameScheduler.h"
#include "Services/Global.h"
#include "Services/MainWindowBase.h"
#include "Themes/ScaledStyle.h"
#include "Themes/ThemeReader.h"
#include "UI/Canvas/CanvasView.h"
#include "UI/Nodes/IconButton.h"
#include "UI/Nodes/IconImage.h"
#include "UI/Nodes/IconTintGroup.h"

namespace {

const QString kPreferences = QStringLiteral("preferences");
const QString kHeaderSmall = QStringLiteral("HeaderSmall");
const QString kFontSize = QStringLiteral("font_size");

// The order of the table matters: QPalette::All writes the disabled group too, so the Disabled
// rows must stay behind the All rows for the same role, or the disabled text colours would be
// overwritten.
struct PaletteItem {
  const char* type;
  const char* name;
  QPalette::ColorRole role;
  QPalette::ColorGroup group;
};

// Which theme colour gives which palette role; the one place the palette is made from.
const PaletteItem kPaletteTable[] = {
    {"Label", "font_color", QPalette::WindowText, QPalette::All},
    {"Button", "font_color", QPalette::ButtonText, QPalette::All},
    {"Button", "normal_color", QPalette::Button, QPalette::All},
    {"LineEdit", "font_color", QPalette::Text, QPalette::All},
    {"LineEdit", "base_color", QPalette::Base, QPalette::All},
    {"LineEdit", "selection_color", QPalette::Highlight, QPalette::All},
    {"LineEdit", "font_selected_color", QPalette::HighlightedText, QPalette::All},
    {"LineEdit", "font_placeholder_color", QPalette::PlaceholderText, QPalette::All},
    {"Tree", "alternate_color", QPalette::AlternateBase, QPalette::All},
    {"TooltipPanel", "bg_color", QPalette::ToolTipBase, QPalette::All},
    {"TooltipLabel", "font_color", QPalette::ToolTipText, QPalette::All},
    {"LinkButton", "font_color", QPalette::Link, QPalette::All},
    {"Button", "font_disabled_color", QPalette::WindowText, QPalette::Disabled},
    {"Button", "font_disabled_color", QPalette::ButtonText, QPalette::Disabled},
    {"Button", "font_disabled_color", QPalette::Text, QPalette::Disabled},
};

// Alpha goes out on the 0 to 255 scale of QColor::alpha(), so half-transparent black becomes
// rgba(0, 0, 0, 128).
QString css_color(const QColor& c) {
  return QStringLiteral("rgba(%1, %2, %3, %4)").arg(c.red()).arg(c.green()).arg(c.blue()).arg(c.alpha());
}

// A substring match, so an object name with more text before or after it counts too.
bool is_restore_default(const QWidget* w) {
  return w->objectName().contains(QLatin1String("RestoreDefaultButton"));
}

}  // namespace

// Created on first use and not deleted, so its destructor does not run during static destruction
// at exit.
Themes& Themes::instance() {
  static Themes* themes = new Themes;
  return *themes;
}

Themes::Themes() {
  _load_builtin();
  // The hub's tint socket: panels built from now on take the theme's icon colour.
  Global::instance().theme_icon_color = [this] {
    // Looked up at the time of the call, so the colour follows later switches. With an empty list
    // the tint already in Global is returned.
    const Theme* theme = window_theme();
    return theme ? Color::from_qcolor(theme->get_color(QStringLiteral("modulate_color"), QStringLiteral("Icons")))
                 : Global::instance().modulate_icon_color;
  };
}

void Themes::_load_builtin() {
  for (const QString& name : BUILTIN_NAMES) {
    QString error;
    // The first theme has nothing to fall back on; the later ones fill their gaps from it.
    const Theme* base = themes.isEmpty() ? nullptr : themes.first().get();
    auto theme =
        ThemeReader::read_file(QStringLiteral(":/assets/themes/%1.json").arg(name), base, &error);
    // A file that cannot be read still gets an entry, because the preferences store a theme by
    // position: if "blue" were skipped, "light" would move from 4 to 3.
    if (!theme) {
      qWarning().noquote() << QStringLiteral("Built-in theme %1: %2").arg(name, error);
      theme = Theme();
      theme->resource_name = name;
      if (base) theme->fill_missing_from(*base);
    }
    themes.append(std::make_shared<Theme>(*theme));
  }
}

void Themes::add_theme(const std::shared_ptr<Theme>& theme) {
  if (!theme) return;
  themes.append(theme);
  emit theme_added(theme);
}

void Themes::remove_theme(const std::shared_ptr<Theme>& theme_ref) {
  // The argument may be an entry of the list itself.
  const std::shared_ptr<Theme> theme = theme_ref;
  const qsizetype at = themes.indexOf(theme);
  if (at < 0) return;
  themes.removeAt(at);
  emit theme_removed(theme);
  // With entry 5 in use, removing entry 2 turns the same theme into entry 4.
  if (at < theme_index) {
    --theme_index;
  } else if (at == theme_index) {
    // Before ready() the index is just reset, and start-up does the applying later.
    theme_index = 0;
    if (!themes.isEmpty() && _ready) change_theme(0);
  }
}

// The shared pointer keeps the theme alive even after it has left the list, so the result does not
// dangle between a removal and the next switch.
const Theme* Themes::window_theme() const {
  if (_window_theme) return _window_theme.get();
  return themes.isEmpty() ? nullptr : themes.first().get();
}

// The order of steps matters: the theme gets the user's font and sizes before it is applied, the
// tint is in Global before change_icon_colors() reads it, and _window_theme is set before
// change_clear_color() asks window_theme(). Ids outside the list are ignored.
void Themes::change_theme(int id) {
  if (id < 0 || id >= themes.size()) return;
  Global& g = Global::instance();
  theme_index = id;
  const std::shared_ptr<Theme> theme = themes[id];
  g.set_theme_font_index(g.theme_font_index);
  if (!theme->default_font || *theme->default_font != g.theme_font) theme->default_font = g.theme_font;
  theme->default_font_size = g.font_size;
  // Headings are two pixels larger than the body text: 16 gives 18. style_sheet_for() adds the
  // same 2 on its own, so both places must change together.
  theme->set_font_size(kFontSize, kHeaderSmall, g.font_size + 2);
  if (g.icon_color_from == Global::THEME) {
    g.modulate_icon_color = Color::from_qcolor(theme->get_color(QStringLiteral("modulate_color"), QStringLiteral("Icons")));
  }
  _window_theme = theme;
  _apply_to_application(*theme);
  change_clear_color();
  change_icon_colors();
  // Stored as qint64, one of the two types stored_theme_id() accepts. A failed save is reported,
  // but the switch stands and the signal still goes out.
  g.config_cache.set_value(kPreferences, QStringLiteral("theme"), qint64(id));
  if (!g.save_config()) g.popup_error(tr("File failed to save. %1").arg(g.config_cache.error_string()));
  emit theme_switched();
}

QColor Themes::clear_color_of(const Theme& theme) {
  QColor c = theme.get_color(QStringLiteral("clear_color"), QStringLiteral("Misc"));
  // Opaque black counts as not set, just like a missing item. The flat background of the panel
  // container then steps in, or the grey #bebebe when there is none.
  if (!theme.has_color(QStringLiteral("clear_color"), QStringLiteral("Misc")) || c == QColor(0, 0, 0)) {
    const auto box = theme.get_stylebox(QStringLiteral("panel"), QLatin1String(PANEL_CONTAINER_TYPE));
    c = box && box->kind == Theme::StyleBox::Kind::Flat ? box->bg_color : QColor(0xbe, 0xbe, 0xbe);
  }
  return c;
}

void Themes::change_clear_color() {
  Global& g = Global::instance();
  // Three sources in rising priority: a grey of about 190 (0.745 * 255), the theme's colour, and
  // the user's own colour when the preference does not point to the theme.
  QColor c = Color(0.745f, 0.745f, 0.745f, 1).to_qcolor();
  if (const Theme* theme = window_theme()) c = clear_color_of(*theme);
  if (g.clear_color_from != Global::THEME) c = g.modulate_clear_color.to_qcolor();
  auto* control = static_cast<QWidget*>(g.control.data());
  if (!control) return;
  for (CanvasView* view : control->findChildren<CanvasView*>()) {
    if (view->clear_color == c) continue;
    view->clear_color = c;
    view->update();
  }
}

void Themes::change_icon_colors() {
  const Global& g = Global::instance();
  const QColor tint = g.modulate_icon_color.to_qcolor();
  // For disabled buttons: a tint with alpha 0.8 is drawn with 0.4.
  QColor half = tint;
  half.setAlphaF(tint.alphaF() * 0.5f);
  // New members take the tint as they join.
  IconTintGroup::set_icon_color(tint);
  for (QWidget* member : IconTintGroup::members()) {
    if (qobject_cast<IconImage*>(member)) continue;
    if (qobject_cast<IconButton*>(member) || is_restore_default(member)) {
      // An icon button dims itself while disabled; a restore-default button stays opaque.
      continue;
    }
    auto* button = qobject_cast<QAbstractButton*>(member);
    if (!button) continue;
    // The first child image that is not named "Background" takes the tint; the search stops there.
    for (QObject* child : button->children()) {
      auto* image = qobject_cast<IconImage*>(child);
      if (!image || image->objectName() == QLatin1String("Background")) continue;
      image->set_icon_color(button->isEnabled() ? tint : half);
      break;
    }
  }
}

QFont Themes::get_font() const {
  const Theme* theme = window_theme();
  if (theme && theme->default_font) return *theme->default_font;
  return QApplication::font();
}

int Themes::get_font_size() const {
  const Theme* theme = window_theme();
  if (theme && theme->default_font_size) return *theme->default_font_size;
  const QFont f = QApplication::font();
  // QFont::pixelSize() is -1 for a font set in points. The points are then converted at 96 per
  // inch, so 12 pt gives 16 pixels.
  return f.pixelSize() > 0 ? f.pixelSize() : int(std::lround(f.pointSizeF() * 96.0 / 72.0));
}

QPalette Themes::palette_for(const Theme& theme) {
  const auto panel = theme.get_stylebox(QStringLiteral("panel"), QLatin1String(PANEL_TYPE));
  // A box that is not flat contributes its plain colour instead of a background, and without a box
  // a dark grey is used.
  const QColor window = panel ? (panel->kind == Theme::StyleBox::Kind::Flat ? panel->bg_color : panel->color)
                              : QColor(0x25, 0x25, 0x25);
  const QColor button = theme.has_color(QStringLiteral("normal_color"), QStringLiteral("Button"))
                            ? theme.get_color(QStringLiteral("normal_color"), QStringLiteral("Button"))
                            : window;
  // Light, mid and dark shades come from the button and window colours.
  QPalette palette(button, window);
  palette.setColor(QPalette::All, QPalette::Window, window);
  for (const PaletteItem& item : kPaletteTable) {
    const QString name = QLatin1String(item.name);
    const QString type = QLatin1String(item.type);
    // For an item the theme lacks, the colour that the QPalette constructor derived stays in
    // place.
    if (theme.has_color(name, type)) palette.setColor(item.group, item.role, theme.get_color(name, type));
  }
  return palette;
}

QString Themes::style_sheet_for(const Theme& theme, int font_size, double scale) {
  // The scale applies to the sum: size 16 at scale 1.5 gives 18 * 1.5 = 27 pixels.
  const int header = int(std::lround((font_size + 2) * scale));
  QString css = QStringLiteral("*[theme_type=\"HeaderSmall\"] { font-size: %1px; font-weight: bold; }\n").arg(header);
  if (const auto box = theme.get_stylebox(QStringLiteral("panel"), QLatin1String(PANEL_CONTAINER_TYPE));
      box && box->kind == Theme::StyleBox::Kind::Flat) {
    // Without a border colour the line takes the background colour, which hides it but keeps its
    // one pixel of space.
    css += QStringLiteral("*[theme_type=\"PanelContainer\"] { background-color: %1; border: 1px solid %2; }\n")
               .arg(css_color(box->bg_color), css_color(box->border_color.isValid() ? box->border_color : box->bg_color));
  }
  if (const auto box = theme.get_stylebox(QStringLiteral("panel"), QLatin1String(PANEL_TYPE));
      box && box->kind == Theme::StyleBox::Kind::Flat) {
    css += QStringLiteral("*[theme_type=\"Panel\"] { background-color: %1; }\n").arg(css_color(box->bg_color));
  }
  return css;
}

std::pair<QColor, QColor> Themes::preview_colors(const Theme& theme) {
  const auto a = theme.get_stylebox(QStringLiteral("panel"), QLatin1String(PANEL_TYPE));
  const auto b = theme.get_stylebox(QStringLiteral("panel"), QLatin1String(PANEL_CONTAINER_TYPE));
  // The empty pair holds two invalid colours, which callers detect with isValid().
  if (!a || !b || a->kind != Theme::StyleBox::Kind::Flat || b->kind != Theme::StyleBox::Kind::Flat) return {};
  return {a->bg_color, b->bg_color};
}

void Themes::_apply_to_application(const Theme& theme) {
  const Global& g = Global::instance();
  QApplication::setPalette(palette_for(theme));
  QFont font = theme.default_font ? *theme.default_font : QApplication::font();
  // QFont does not accept a pixel size of zero or less, which a tiny scale could round to.
  font.setPixelSize(qMax(1, int(std::lround(g.font_size * _scale))));
  if (auto* control = static_cast<QWidget*>(g.control.data())) {
    control->setPalette(palette_for(theme));
    control->setFont(font);
  }
  // Only the widgets that name a theme type take the sheet: a style sheet over a whole window
  // would take over the palettes its controls set themselves.
  const QString sheet = style_sheet_for(theme, g.font_size, _scale);
  for (QWidget* w : QApplication::allWidgets()) {
    // The comparison spares widgets that already carry this sheet a new styling pass. Widgets
    // created after this loop need apply_style_sheet_to().
    if (w->property("theme_type").isValid() && w->styleSheet() != sheet) w->setStyleSheet(sheet);
  }
}

void Themes::apply_style_sheet_to(QWidget* widget) const {
  const Theme* theme = window_theme();
  if (!widget || !theme) return;
  widget->setStyleSheet(style_sheet_for(*theme, Global::instance().font_size, _scale));
}

void Themes::apply_font_size() {
  const Global& g = Global::instance();
  // Before the first switch theme 0 is adopted, so that the size has a theme to go to. Unlike
  // change_theme(), nothing is saved and no signal is sent.
  if (!_window_theme && !themes.isEmpty()) _window_theme = themes.first();
  if (!_window_theme) return;
  _window_theme->default_font_size = g.font_size;
  _window_theme->set_font_size(kFontSize, kHeaderSmall, g.font_size + 2);
  _apply_to_application(*_window_theme);
}

void Themes::apply_scale(double scale) {
  // NaN, infinity, zero and negative values become 1.0, as the factor goes straight into font
  // sizes.
  if (!std::isfinite(scale) || scale <= 0) scale = 1.0;
  _scale = scale;
  if (auto* style = qobject_cast<ScaledStyle*>(QApplication::style())) {
    style->set_scale(scale);
  } else {
    // QApplication takes ownership of the style. Later calls find it through the cast and change
    // it in place.
    QApplication::setStyle(new ScaledStyle(scale));
  }
  if (const Theme* theme = window_theme()) _apply_to_application(*theme);
}

int Themes::stored_theme_id() const {
  const QVariant v = Global::instance().config_cache.get_value(kPreferences, QStringLiteral("theme"), qint64(0));
  const int type = v.typeId();
  const bool whole = type == QMetaType::LongLong || type == QMetaType::Int;
  if (!whole) return 0;
  const qint64 id = v.toLongLong();
  // Compared as 64-bit before narrowing, so a huge number cannot wrap into a valid position. With
  // seven themes, 6 is kept and 7 gives 0.
  return id >= 0 && id < themes.size() ? int(id) : 0;
}

void Themes::ready() {
  _ready = true;
  Global& g = Global::instance();
  // The unique connection keeps a second call of ready() from running the slots twice per signal.
  connect(&g, &Global::clear_color_changed, this, &Themes::change_clear_color, Qt::UniqueConnection);
  connect(&g, &Global::icon_tint_changed, this, &Themes::change_icon_colors, Qt::UniqueConnection);
  const auto start = [this] {
    const int id = stored_theme_id();
    // Theme 0 does not go through change_theme(), so a plain start neither rewrites the
    // preferences nor emits theme_switched.
    if (id != 0) {
      change_theme(id);
    } else {
      // The main window starts with theme 0.
      theme_index = 0;
      if (!themes.isEmpty()) _window_theme = themes.first();
      change_clear_color();
      change_icon_colors();
    }
  };
  // Two frames, so that the main window and the stored preferences are in place.
  if (FrameScheduler* scheduler = FrameScheduler::instance()) {
    scheduler->call_next_frame([scheduler, start] { scheduler->call_next_frame(start, &Themes::instance()); }, this);
  } else {
    start();
  }
}
