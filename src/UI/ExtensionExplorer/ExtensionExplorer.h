#pragma once

#include <QNetworkReply>
#include <QPointer>
#include <QSet>
#include <QStringList>
#include <QVariantMap>
#include <QWidget>
#include <functional>

#include "UI/ExtensionExplorer/ExtensionIndex.h"

class CustomRepositoryLinks;
class ExtensionEntry;
class ExtensionManager;
class QDialog;
class QLabel;
class QLineEdit;
class QMessageBox;
class QNetworkAccessManager;
class QProgressBar;
class QTabWidget;
class QTimer;
class QUrl;
class SearchManager;

// The window that lists the extensions of the repository indexes: the default one, the user's own
// and every further index they name, fetched one at a time each time the window is shown.
class ExtensionExplorer : public QWidget {
  Q_OBJECT

 public:
  static inline const QString STORE_NAME = QStringLiteral("Extension Explorer");
  static inline const QString CONFIG_SECTION = QStringLiteral("ExtensionExplorer");
  // Build settings; [ExtensionExplorer] "store_link" overrides the first.
  static QString STORE_LINK();
  static QString ISSUE_PAGE();
  static QString FLATPAK_ID();

  explicit ExtensionExplorer(ExtensionManager* manager, QWidget* parent = nullptr);
  ~ExtensionExplorer() override;

  QString _extension_path;
  int _custom_links_remaining = -1;
  QStringList _redirects;
  QStringList _faulty_custom_links;
  ExtensionIndex::SortedNames _extension_name_sorter;

  void _on_explore_pressed();
  void _on_Store_about_to_show() { fetch_repositories(); }
  void _on_close_requested() { hide(); }
  void fetch_repositories();
  void fetch_info(const QString& link);
  void _on_StoreInformation_request_completed();
  void process_line(const QString& line);
  void add_entry(const QVariantMap& info);
  void error_getting_info(const QString& result);
  void prepare_progress();
  void update_progress();
  void close_progress();
  void _on_UpdateTimer_timeout() { update_progress(); }
  void _on_report_issue_pressed();
  void _on_CopyCommand_pressed();

  QList<ExtensionEntry*> entries() const;
  SearchManager* search_manager() const { return _search; }
  CustomRepositoryLinks* custom_store_links() const { return _custom_links; }
  QProgressBar* progress_bar() const { return _progress; }
  QWidget* progress_container() const { return _progress_container; }
  QTabWidget* tab_container() const { return _tabs; }
  QLabel* faulty_links() const { return _faulty_links; }
  QDialog* error_custom() const { return _error_custom; }
  QMessageBox* error_dialog() const { return _error; }
  QLineEdit* main_store_link() const { return _main_store_link; }
  // True while an index request runs.
  bool fetching() const { return _reply != nullptr; }

  // Opens an address in the system's browser (tests look at the address instead).
  std::function<void(const QUrl&)> open_url;

 signals:
  // The whole chain of indexes has been read.
  void fetch_finished();

 protected:
  void showEvent(QShowEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

 private:
  void _abort_request();
  void _clear_entries();

  QPointer<ExtensionManager> _manager;
  QNetworkAccessManager* _network;
  QWidget* _content = nullptr;
  QWidget* _tag_list = nullptr;
  SearchManager* _search = nullptr;
  CustomRepositoryLinks* _custom_links = nullptr;
  QTabWidget* _tabs = nullptr;
  QWidget* _progress_container = nullptr;
  QProgressBar* _progress = nullptr;
  QTimer* _update_timer = nullptr;
  QLabel* _faulty_links = nullptr;
  QDialog* _error_custom = nullptr;
  QMessageBox* _error = nullptr;
  QLineEdit* _main_store_link = nullptr;
  QPointer<QNetworkReply> _reply;
  QStringList _links_of_fetch;  // the user's addresses as the fetch began
  QSet<QString> _fetched;       // addresses read in this fetch: cycles stop
  int _indexes_read = 0;
  qint64 _received = 0;
  qint64 _total = -1;
};
