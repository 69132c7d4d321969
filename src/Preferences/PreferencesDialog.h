#pragma once

#include <QDialog>
#include <QHash>
#include <QList>
#include <QPointer>
#include <QVariant>
#include <functional>

class GridPreferences;
class QButtonGroup;
class QCheckBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QMessageBox;
class QScrollArea;
class RestoreDefaultButton;
class ShortcutEdit;
class ThemesPreferences;

// The preferences window: page names on the left, the pages under "RightSide" on the right, a
// search field over every bound control. Each of its rows binds one preference of the hub's table
// to its control through set_preference/get_preference; every bound control has its
// restore-default button. It hosts the theme box, the grid page, the shortcut editor and the
// extensions page, and a page that resets groups of stored settings.
class PreferencesDialog : public QDialog {
  Q_OBJECT
 public:
  struct Preference {
    QString prop_name;
    QString node_path;
    QString value_type;
    QVariant default_value;
    bool require_restart = false;
  };

  // Fills the "Extensions" page when set (the extension manager provides it).
  static std::function<QWidget*(QWidget*)> extensions_page_factory;
  // Uninstalls every extension (the extension manager provides it); the reset page's tick.
  static std::function<void()> remove_all_extensions;
  // Registers the "preferences" command, which makes the window on first use and shows it.
  static void register_command(QWidget* main_window);
  // The window the command made, or null.
  static PreferencesDialog* instance();

  explicit PreferencesDialog(QWidget* parent = nullptr);
  ~PreferencesDialog() override;

  QList<Preference> preferences;
  QStringList content_list;
  int selected_item = 0;

  QListWidget* list = nullptr;
  QLineEdit* search_line_edit = nullptr;
  QWidget* right_side = nullptr;
  QWidget* must_restart = nullptr;
  ThemesPreferences* themes = nullptr;
  GridPreferences* grid_preferences = nullptr;
  ShortcutEdit* shortcut_edit = nullptr;
  QMessageBox* reset_options_confirmation = nullptr;
  QButtonGroup* language_group = nullptr;

  QWidget* page(const QString& name) const;
  // The control of a node path ("Page/Group/Control" or "%UniqueName") below RightSide, or null.
  QWidget* find_control(const QString& node_path) const;
  RestoreDefaultButton* restore_button(const QString& key) const { return _buttons.value(key); }
  const Preference* preference(const QString& key) const;

  void preference_update(bool require_restart = false);
  void disable_restore_default_button(RestoreDefaultButton* button, bool disable);
  void add_tabs(bool changed_language = false);
  void _add_fonts();
  // Whether the characters of `text` occur in `in` in the same order (case-insensitive).
  static bool is_subsequence(const QString& text, const QString& in);
  // The same for texts already in lower case.
  static bool is_folded_subsequence(const QString& folded_text, const QString& folded_in);
  void _show_node_when_searching(QWidget* node, const QString& search_text);
  // One searchable control with what shows and hides with it, found once.
  struct SearchEntry {
    QPointer<QWidget> control;
    QPointer<QWidget> row;
    QPointer<QLabel> label;
    QPointer<QWidget> button;
    // Lower-case names and label text, the texts the search matches.
    QStringList texts;
  };
  const QList<SearchEntry>& search_entries();
  bool matches(const SearchEntry& entry, const QString& search_text) const;
  static void show_search_entry(const SearchEntry& entry, bool show);
  // What a search does besides the rows: every page shown, the unsearchable parts hidden.
  void _show_pages_for_search(bool searching);
  // Every control the search applies to (rows, grid fields, grid count, grid selectors).
  QList<QWidget*> searchable_controls() const;

  void _on_List_item_selected(int index);
  void _on_search_line_edit_text_changed(const QString& new_text);
  void _on_Preference_value_changed(const QVariant& value, const Preference& pref, RestoreDefaultButton* button);
  void _on_restore_default_pressed(RestoreDefaultButton* button);
  void _on_shrink_apply_button_pressed();
  void _on_font_size_apply_button_pressed();
  void _on_language_pressed(int index);
  void _on_reset_button_pressed();
  void _on_reset_options_confirmation_confirmed();
  // Writes config.ini; a failure is shown in the error dialog.
  bool write_config();

 protected:
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;

 private:
  void _build_pages();
  void _remove_for_platform();
  void _build_languages();
  void _bind_rows();
  void _fill_control(const Preference& pref);
  QVariant _normalized(const Preference& pref, const QVariant& value) const;
  void _tooltips_follow_shortcuts();
  QHash<QString, RestoreDefaultButton*> _buttons;
  QList<QPointer<QLabel>> _header_labels;
  QScrollArea* _scroll = nullptr;
  bool _ready = false;
  QList<SearchEntry> _search_entries;
  static SearchEntry _entry_of(QWidget* control);
};
