#pragma once

#include <QHash>
#include <QWidget>
#include <memory>

class QButtonGroup;
class QCheckBox;
class Theme;

// The theme box of the preferences window: one check box per theme, in the order of the themes,
// and a two-colour preview for each theme whose two panel boxes are flat.
class ThemesPreferences : public QWidget {
  Q_OBJECT
 public:
  explicit ThemesPreferences(QWidget* parent = nullptr);

  QButtonGroup* theme_button_group = nullptr;
  // "ThemeButtons" and "ThemeColors".
  QWidget* buttons_container = nullptr;
  QWidget* colors_container = nullptr;

  void _on_theme_pressed(int index);
  void _add_theme(const std::shared_ptr<Theme>& theme);
  void _remove_theme(const std::shared_ptr<Theme>& theme);
  // The check box of the theme in use is pressed (after switches made elsewhere).
  void sync_with_current();

 private:
  QHash<const Theme*, QCheckBox*> _buttons;
  QHash<const Theme*, QWidget*> _previews;
};
