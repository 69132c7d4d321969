/*
 * Keeps the table of offered interface languages and matches a requested locale code against a
 * list of available ones. _parse splits a code into language, script and country, similarity
 * scores two such splits, and find_nearest keeps the code with the best score. The catalogue
 * folder is a single string shared by the whole process, so changing it affects every path built
 * afterwards but not those already handed out.
 */
#include "Platform/InterfaceLocales.h"

#include <QLocale>
#include <QRegularExpression>

namespace {

QString& catalogue_folder_ref() {
  // Built on first use, so code that runs during static initialisation can already ask for the
  // folder.
  static QString folder = QStringLiteral(":/assets/Translations");
  return folder;
}

}  // namespace

const QVector<InterfaceLocales::Language>& InterfaceLocales::languages() {
  static const QVector<Language> table{
      {"en_US", "English", "English"},
      {"cs_CZ", "Czech", "Czech"},
      {"ar_SA", QString::fromUtf8("العربيّة"), "Arabic"},
      {"da_DK", "Dansk", "Danish"},
      {"de_DE", "Deutsch", "German"},
      {"el_GR", QString::fromUtf8("Ελληνικά"), "Greek"},
      {"eo_UY", "Esperanto", "Esperanto"},
      {"es_ES", QString::fromUtf8("Español"), "Spanish"},
      {"fr_FR", QString::fromUtf8("Français"), "French"},
      {"id_ID", "Indonesian", "Indonesian"},
      {"it_IT", "Italiano", "Italian"},
      {"lv_LV", "Latvian", "Latvian"},
      {"pl_PL", "Polski", "Polish"},
      {"pt_BR", QString::fromUtf8("Português Brasileiro"), "Brazilian Portuguese"},
      {"pt_PT", QString::fromUtf8("Português"), "Portuguese"},
      {"ru_RU", QString::fromUtf8("Русский"), "Russian"},
      {"zh_CN", QString::fromUtf8("简体中文"), "Chinese Simplified"},
      {"zh_TW", QString::fromUtf8("繁體中文"), "Chinese Traditional"},
      {"nb_NO", QString::fromUtf8("Norsk Bokmål"), "Norwegian Bokmål"},
      {"hu_HU", "Magyar", "Hungarian"},
      {"ro_RO", QString::fromUtf8("Română"), "Romanian"},
      {"ko_KR", QString::fromUtf8("한국어"), "Korean"},
      {"tr_TR", QString::fromUtf8("Türkçe"), "Turkish"},
      {"ja_JP", QString::fromUtf8("日本語"), "Japanese"},
      {"uk_UA", QString::fromUtf8("Українська"), "Ukrainian"},
      {"th_TH", QString::fromUtf8("ภาษาไทย"), "Thai"},
  };
  return table;
}

QStringList InterfaceLocales::codes() {
  QStringList out;
  for (const Language& l : languages()) out.append(l.code);
  return out;
}

const InterfaceLocales::Language* InterfaceLocales::find(const QString& code) {
  for (const Language& l : languages()) {
    // The comparison is exact, so "en_us" or "en-US" finds nothing. The returned pointer stays
    // valid because the table is static and constant.
    if (l.code == code) return &l;
  }
  return nullptr;
}

InterfaceLocales::Parts InterfaceLocales::_parse(const QString& code) {
  QString text = code.trimmed();
  // "sr@latin" names a script by modifier; "en_US.UTF-8" carries an encoding.
  QString modifier;
  const qsizetype at = text.indexOf('@');
  // The modifier is cut off before the encoding: "sr_RS.UTF-8@latin" leaves "latin" and
  // "sr_RS.UTF-8", then "sr_RS". Cutting at the dot first would lose the modifier.
  if (at >= 0) {
    modifier = text.mid(at + 1).toLower();
    text.truncate(at);
  }
  const qsizetype dot = text.indexOf('.');
  if (dot >= 0) text.truncate(dot);

  Parts parts;
  const QStringList pieces = text.split(QRegularExpression(QStringLiteral("[_-]")), Qt::SkipEmptyParts);
  // An empty language makes similarity return 0, so a blank code matches nothing.
  if (pieces.isEmpty()) return parts;
  parts.language = pieces[0].toLower();
  for (qsizetype i = 1; i < pieces.size(); ++i) {
    const QString& p = pieces[i];
    // Length tells the pieces apart, whatever their order: "zh_Hant_TW" gives script "Hant" and
    // country "TW". The first fitting piece wins and other lengths are ignored.
    if (p.size() == 4 && parts.script.isEmpty()) {
      parts.script = p.left(1).toUpper() + p.mid(1).toLower();
    } else if ((p.size() == 2 || p.size() == 3) && parts.country.isEmpty()) {
      parts.country = p.toUpper();
    }
  }
  if (parts.script.isEmpty() && modifier == QLatin1String("latin")) parts.script = QStringLiteral("Latn");
  if (parts.script.isEmpty() && modifier == QLatin1String("cyrillic")) parts.script = QStringLiteral("Cyrl");

  // A missing script is the one the language is usually written in, in that country.
  if (parts.script.isEmpty() && parts.language.size() >= 2 && parts.language.size() <= 3) {
    const QLocale::Language lang = QLocale::codeToLanguage(parts.language);
    if (lang != QLocale::AnyLanguage && lang != QLocale::C) {
      const QLocale::Territory territory =
          parts.country.isEmpty() ? QLocale::AnyTerritory : QLocale::codeToTerritory(parts.country);
      const QLocale likely(lang, territory);
      // QLocale may fall back to another language when it has no data for this one; its script
      // would then be wrong, so it is used only if the language survived. "zh_TW" gets "Hant"
      // here, while plain "zh" gets "Hans".
      if (likely.language() == lang && likely.script() != QLocale::AnyScript) {
        parts.script = QLocale::scriptToCode(likely.script());
      }
    }
  }
  return parts;
}

int InterfaceLocales::similarity(const QString& a, const QString& b) {
  const Parts pa = _parse(a);
  const Parts pb = _parse(b);
  if (pa.language.isEmpty() || pa.language != pb.language) return 0;
  // The language counts most, then the script (a reader of one script cannot read another),
  // then the country.
  int score = 4;
  // "de_AT" against "de_DE" scores 4 + 2 = 6, while "zh_TW" against "zh_CN" stays at 4 because the
  // scripts differ too.
  if (!pa.script.isEmpty() && pa.script == pb.script) score += 2;
  if (!pa.country.isEmpty() && pa.country == pb.country) score += 1;
  return score;
}

QString InterfaceLocales::find_nearest(const QStringList& available, const QString& locale) {
  if (available.contains(locale)) return locale;
  QString best;
  int best_score = 0;
  for (const QString& code : available) {
    const int score = similarity(code, locale);
    // Strictly greater keeps the earliest of equals: "pt" scores 6 with both "pt_BR" and "pt_PT",
    // so their order in the list decides.
    if (score > best_score) {
      best_score = score;
      best = code;
    }
  }
  // This fallback is returned even when the list does not contain it.
  return best.isEmpty() ? QStringLiteral("en_US") : best;
}

QString InterfaceLocales::catalogue_folder() { return catalogue_folder_ref(); }

void InterfaceLocales::set_catalogue_folder(const QString& folder) { catalogue_folder_ref() = folder; }

QString InterfaceLocales::catalogue_path(const QString& code) {
  return catalogue_folder_ref() + '/' + code + QStringLiteral(".po");
}
