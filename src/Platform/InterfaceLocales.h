#pragma once

#include <QString>
#include <QStringList>
#include <QVector>

// The interface languages offered and the matching of a requested locale code to one of them.
class InterfaceLocales {
 public:
  struct Language {
    QString code;
    QString own_name;
    QString english_name;
  };

  // The offered locales, in the order the preferences window documents them.
  static const QVector<Language>& languages();
  static QStringList codes();
  // Null when the code is not offered.
  static const Language* find(const QString& code);

  // How alike two locale codes are: 0 when their languages differ, else higher the more of the
  // script (given or implied by the country) and the country agree. Accepts "pt", "de_AT",
  // "de-AT", "zh_Hant_TW", "sr@latin", "en_US.UTF-8".
  static int similarity(const QString& a, const QString& b);

  // `locale` itself when it is in `available`; else the first code of `available` with the best
  // positive similarity; else "en_US".
  static QString find_nearest(const QStringList& available, const QString& locale);

  // The folder catalogues are read from ("<folder>/<code>.po"). The resource folder by default;
  // a test or a tool may point it elsewhere.
  static QString catalogue_folder();
  static void set_catalogue_folder(const QString& folder);
  static QString catalogue_path(const QString& code);

 private:
  struct Parts {
    QString language;
    QString script;
    QString country;
  };
  static Parts _parse(const QString& code);
};
