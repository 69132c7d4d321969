#pragma once

#include <QJSValue>
#include <QObject>
#include <memory>

class ExtensionApiHandle;
class Theme;

// A theme handed to scripts, held weakly like the model's objects.
class ThemeHandle : public QObject {
  Q_OBJECT
  Q_PROPERTY(QString name READ name)

 public:
  explicit ThemeHandle(std::weak_ptr<Theme> theme) : _theme(std::move(theme)) {}
  std::shared_ptr<Theme> theme() const { return _theme.lock(); }
  QString name() const;

 private:
  std::weak_ptr<Theme> _theme;
};

// Themes and interface fonts for scripts. Colours are "RRGGBBAA" texts.
class ThemeAPI : public QObject {
  Q_OBJECT
  Q_PROPERTY(QJSValue service READ service)

 public:
  explicit ThemeAPI(ExtensionApiHandle* api) : _api(api) {}
  // The Themes service through its facade (ScriptProgramObjects.h).
  QJSValue service() const;

  // A theme file of the extension's own folder, read like the built-in ones, joins the end of
  // the list; null when it does not read.
  Q_INVOKABLE QJSValue add_theme(const QString& path);
  Q_INVOKABLE void remove_theme(const QJSValue& theme);
  Q_INVOKABLE QJSValue get_theme_colors(const QJSValue& theme);
  Q_INVOKABLE void set_theme_colors(const QJSValue& theme, const QJSValue& data, bool debug_mode = false);
  Q_INVOKABLE int find_theme_index(const QJSValue& theme);
  Q_INVOKABLE QJSValue get_theme();
  Q_INVOKABLE bool set_theme(int idx);
  // Fonts by family name, as the preferences list them.
  Q_INVOKABLE QStringList get_loaded_fonts() const;
  Q_INVOKABLE void add_font(const QString& family);
  Q_INVOKABLE void remove_font(const QString& family);
  Q_INVOKABLE void set_font(const QString& family);

  static QString color_text(const QColor& color);

 private:
  ExtensionApiHandle* _api;
};
