// Interface language and fonts of Global.
#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QLocale>

#include "Platform/PoTranslator.h"
#include "Platform/ShortcutManager.h"
#include "Services/Global.h"

QString Global::find_nearest_locale(const QString& locale) const {
  return InterfaceLocales::find_nearest(loaded_locales, locale);
}

// Switches the interface language to the nearest one available. Catalogues are kept by code once
// loaded, so returning to a language does not read its file again. False means the catalogue could
// not be loaded, and the previous language then stays in force, because nothing is changed before
// the load succeeds.
bool Global::set_locale(const QString& requested, bool load_shortcut_translation) {
  const QString code = find_nearest_locale(requested);
  PoTranslator* translator = _translators.value(code, nullptr);
  bool newly_loaded = false;
  if (!translator) {
    auto* po = new PoTranslator(this);
    po->set_locale_code(code);
    const QString path = InterfaceLocales::catalogue_path(code);
    if (!po->load_po(path)) {
      qCritical().noquote() << tr("Translation %1 for locale %2 failed to load.").arg(path, code)
                            << po->error_string();
      delete po;
      return false;
    }
    _translators.insert(code, po);
    translator = po;
    newly_loaded = true;
  }
  // One catalogue is installed at a time: the current locale's.
  const bool switched = _installed_translator != translator;
  // Without an application nothing is installed and _installed_translator is not updated, so a
  // later call still sees a switch to make.
  if (switched && QCoreApplication::instance()) {
    if (_installed_translator) QCoreApplication::removeTranslator(_installed_translator);
    QCoreApplication::installTranslator(translator);
    _installed_translator = translator;
  }
  _current_locale = code;
  // Affects QLocale objects made by default from here on; existing ones keep their language.
  QLocale::setDefault(QLocale(code));
  // The manager's texts live on its QActions, so they are read again on every switch, not
  // only when the catalogue was first loaded.
  if ((newly_loaded || switched) && load_shortcut_translation && shortcuts) shortcuts->retranslate();
  return true;
}

// Files are taken in name order, so the indexes into loaded_fonts stay the same from run to run
// while the folder does.
void Global::load_user_fonts() {
  const QDir dir(FONTS_DIR_PATH());
  if (!dir.exists() || !qobject_cast<QGuiApplication*>(QCoreApplication::instance())) return;
  for (const QString& name : dir.entryList(QDir::Files, QDir::Name)) {
    const int id = QFontDatabase::addApplicationFont(dir.filePath(name));
    const QStringList families = id >= 0 ? QFontDatabase::applicationFontFamilies(id) : QStringList();
    if (families.isEmpty()) continue;  // not a font
    loaded_fonts.append(QFont(families.first()));
  }
}

// Loaded fonts come first and the sorted system families after them, each name once.
// set_theme_font_index() looks up its higher indexes in this order.
QStringList Global::get_available_font_names() const {
  QStringList names;
  for (const QFont& font : loaded_fonts) {
    if (!names.contains(font.family())) names.append(font.family());
  }
  QStringList system = QFontDatabase::families();
  system.sort();
  for (const QString& family : system) {
    if (!names.contains(family)) names.append(family);
  }
  return names;
}

// An unknown name gives the default font in slot 0, not an error.
QFont Global::find_font_from_name(const QString& font_name) const {
  for (const QFont& font : loaded_fonts) {
    if (font.family() == font_name) return font;
  }
  if (QFontDatabase::families().contains(font_name)) return QFont(font_name);
  return loaded_fonts.value(0, QFont());
}
