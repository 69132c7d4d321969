#pragma once

#include <QDialog>
#include <QList>
#include <QPair>
#include <QStringList>
#include <QUrl>
#include <functional>

class QLabel;
#include <QPlainTextEdit>
class QPushButton;
class QTabBar;
class QTreeWidget;
class QWidget;

// The about window: version, credits (authors, donors, translators) and the licences of the
// program, of the toolkit it runs on and of the packages it uses.
class AboutDialog : public QDialog {
  Q_OBJECT
 public:
  // Credits content shipped with the program.
  static QString LEAD_DEVELOPER;
  static QString UI_DESIGNER;
  static QStringList AUTHORS;
  static QStringList DONORS;
  // Translator -> languages (English names, translated when shown), in table order.
  static QList<QPair<QString, QStringList>> TRANSLATORS_DICTIONARY;

  // One component of the toolkit's credits: parts of files with rights holders and a licence.
  struct CreditPart {
    QStringList files;
    QStringList copyright;
    QString license;
  };
  struct CreditComponent {
    QString name;
    QList<CreditPart> parts;
  };
  // The toolkit's components and its licence texts (name, full text).
  static QList<CreditComponent> engine_credits();
  static QList<QPair<QString, QString>> engine_license_list();
  static QString engine_license_text(const CreditComponent& component,
                                     const QList<QPair<QString, QString>>& licenses);
  // "French", "French and German", "French, German and Italian", each name translated.
  static QString language_list_text(const QStringList& languages);

  // The program's own addresses; nothing else is ever opened from here.
  static const QUrl WEBSITE_URL;
  static const QUrl SOURCE_URL;
  // How an address is opened (QDesktopServices by default; tests record instead).
  static std::function<bool(const QUrl&)> open_url;

  // Keys of the groups tree (untranslated, stored as each entry's metadata).
  static inline const QString ENGINE_LICENSES_KEY = QStringLiteral("Qt Licenses");
  static inline const QString THIRD_PARTY_LICENSES_KEY = QStringLiteral("Third-party Licenses");

  explicit AboutDialog(QWidget* parent = nullptr);

  // Package licence texts, in the order of the package tabs.
  QStringList licenses;

  void create_donors();
  void create_authors();
  void create_translators();

  // Handlers, public so the menu bar and tests can drive them.
  void _on_about_to_popup();
  void _on_visibility_changed(bool visible);
  void _on_groups_item_selected();
  void _on_engine_license_tabs_tab_changed(int tab);
  void _on_third_party_license_tabs_tab_changed(int tab);
  void _on_website_pressed();
  void _on_github_pressed();
  void _on_close_requested();
  // Colours the slogan and notice with the theme's label colour; Themes may call it directly.
  void _on_theme_changed();

  QTreeWidget* groups() const { return _groups; }
  QTreeWidget* authors_tree() const { return _authors; }
  QTreeWidget* donors_tree() const { return _donors; }
  QTreeWidget* translators_tree() const { return _translators; }
  QWidget* license_container() const { return _license_text; }
  QWidget* engine_licenses_container() const { return _engine_container; }
  QWidget* third_party_licenses_container() const { return _third_party_container; }
  QTabBar* engine_license_tabs() const { return _engine_tabs; }
  QTabBar* third_party_license_tabs() const { return _third_party_tabs; }
  QPlainTextEdit* engine_license_text_box() const { return _engine_text; }
  QPlainTextEdit* third_party_license_text_box() const { return _third_party_text; }
  QLabel* slogan_label() const { return _slogan; }
  QLabel* notice_label() const { return _notice; }
  QPushButton* website_button() const { return _website_button; }
  QPushButton* github_button() const { return _github_button; }

 protected:
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  void _build_licence_tabs();
  void _add_group(const QString& key, const QString& text);

  QList<CreditComponent> _engine_components;
  QStringList _engine_license_texts;
  QLabel* _version = nullptr;
  QLabel* _slogan = nullptr;
  QLabel* _notice = nullptr;
  QWidget* _credits = nullptr;
  QTreeWidget* _groups = nullptr;
  QTreeWidget* _authors = nullptr;
  QTreeWidget* _donors = nullptr;
  QTreeWidget* _translators = nullptr;
  QPlainTextEdit* _license_text = nullptr;
  QWidget* _engine_container = nullptr;
  QTabBar* _engine_tabs = nullptr;
  QPlainTextEdit* _engine_text = nullptr;
  QWidget* _third_party_container = nullptr;
  QTabBar* _third_party_tabs = nullptr;
  QPlainTextEdit* _third_party_text = nullptr;
  QPushButton* _website_button = nullptr;
  QPushButton* _github_button = nullptr;
  bool _recolouring = false;
};
