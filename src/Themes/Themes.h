#pragma once

#include <QFont>
#include <QList>
#include <QObject>
#include <QPalette>
#include <QPointer>
#include <memory>

#include "Themes/Theme.h"

class QWidget;

// The interface themes and the one in use. Seven are built in (assets/themes, read like extension
// themes); extensions add and remove more. A switch gives the application the Fusion style, a
// palette made from the theme's items through one table, and a style sheet generated here (theme
// files never carry style-sheet text); it also sets the colour behind every canvas view and the
// icon tint.
class Themes : public QObject {
  Q_OBJECT
 public:
  static Themes& instance();
  static inline const QStringList BUILTIN_NAMES{"dark", "gray", "blue", "caramel", "light", "purple", "rose"};

  QList<std::shared_ptr<Theme>> themes;
  // Position of the current theme in `themes`.
  int theme_index = 0;

  void add_theme(const std::shared_ptr<Theme>& theme);
  // The index follows its theme: removing an earlier theme moves it down by one, removing the
  // theme in use switches to theme 0.
  void remove_theme(const std::shared_ptr<Theme>& theme);
  // Callers check that id is a position of `themes`.
  void change_theme(int id);
  void change_clear_color();
  void change_icon_colors();
  QFont get_font() const;
  int get_font_size() const;

  // The theme the main window shows (null before the first switch: theme 0 then).
  const Theme* window_theme() const;
  // Connects the hub's tint and background signals, installs the hub's theme tint and, two frames
  // later, applies the stored theme. The main window calls it at start-up.
  void ready();
  // The stored theme position as start-up uses it: 0 when absent, not a whole number or outside the list.
  int stored_theme_id() const;
  // The font-size apply: the theme's default size and "HeaderSmall" follow Global's font_size.
  void apply_font_size();
  // The interface scale: the style's metrics and the generated style sheet's font sizes.
  void apply_scale(double scale);
  double scale() const { return _scale; }

  // The pieces of a switch, for tests and benchmarks.
  static QPalette palette_for(const Theme& theme);
  static QString style_sheet_for(const Theme& theme, int font_size, double scale);
  // Gives a widget with a "theme_type" property (a heading, a panel) the generated sheet.
  void apply_style_sheet_to(QWidget* widget) const;
  static QColor clear_color_of(const Theme& theme);
  // What the themes page previews (both panel boxes flat), else invalid colours.
  static std::pair<QColor, QColor> preview_colors(const Theme& theme);

  static constexpr const char* PANEL_TYPE = "Panel";
  static constexpr const char* PANEL_CONTAINER_TYPE = "PanelContainer";

 signals:
  void theme_added(const std::shared_ptr<Theme>& theme);
  void theme_removed(const std::shared_ptr<Theme>& theme);
  void theme_switched();

 private:
  Themes();
  void _load_builtin();
  void _apply_to_application(const Theme& theme);
  std::shared_ptr<Theme> _window_theme;
  double _scale = 1.0;
  bool _ready = false;
};
