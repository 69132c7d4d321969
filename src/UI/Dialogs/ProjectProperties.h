#pragma once

#include <QDialog>
#include <QHash>
#include <QPointer>
#include <memory>

#include "UI/Dialogs/ProjectTilesets.h"

class QComboBox;
class QFileDialog;
class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QTreeWidget;
class QTreeWidgetItem;
class ValueSlider;
class ValueSliderV2;

// The current project's properties: a general page (size, colour mode, counts, name, licence,
// user data), a tilesets page (rename, duplicate, delete and export, each an edit) and an author
// page. Made once and kept; the pages are refilled whenever it is shown or hidden.
class ProjectProperties : public QDialog {
  Q_OBJECT

 public:
  enum Tabs { GENERAL = 0, TILESETS = 1, AUTHOR = 2 };
  // Tree columns: the text, then the three buttons.
  enum ButtonId { EXPORT = 0, DUPLICATE = 1, DELETE = 2 };

  explicit ProjectProperties(QWidget* parent = nullptr, std::shared_ptr<ProjectTilesets> tilesets = nullptr);

  ProjectTilesets::Ref _selected_tileset;
  QString _current_tileset_name_filter;

  void fill_pages();
  void apply_search_filters();
  void _create_tileset_tree_item(int index, const ProjectTilesets::Ref& tileset, QTreeWidgetItem* parent);
  void _on_list_item_selected(int index);
  void _on_name_line_edit_text_changed(const QString& text);
  void _on_license_text_edit_text_changed();
  void _on_user_data_text_edit_text_changed();
  void _on_filter_by_name_line_edit_text_changed(const QString& text);
  void _on_tilesets_list_item_activated(QTreeWidgetItem* item);
  void _on_tilesets_list_item_edited(QTreeWidgetItem* item);
  void _on_tilesets_list_button_clicked(QTreeWidgetItem* item, int id);
  void _on_export_tileset_confirmation_dialog_about_to_popup();
  void _on_export_tileset_confirmation_dialog_confirmed();
  void _on_export_tileset_file_dialog_file_selected(const QString& path);
  // The tileset a row shows; null when it is gone.
  ProjectTilesets::Ref tileset_of(QTreeWidgetItem* item) const;
  // Whether `text` holds the characters of `filter` in order, ignoring case.
  static bool matches_subsequence(const QString& text, const QString& filter);

  // Widgets (the tests drive them).
  QListWidget* page_list = nullptr;
  QList<QWidget*> pages;
  QLabel* size_value = nullptr;
  QLabel* color_mode_value = nullptr;
  QLabel* frames_value = nullptr;
  QLabel* layers_value = nullptr;
  QLineEdit* name_line_edit = nullptr;
  QPlainTextEdit* license_text_edit = nullptr;
  QPlainTextEdit* user_data_text_edit = nullptr;
  QLineEdit* filter_line_edit = nullptr;
  QTreeWidget* tilesets_list = nullptr;
  QList<QLabel*> author_labels;
  QDialog* export_tileset_confirmation_dialog = nullptr;
  ValueSlider* export_rows = nullptr;
  QComboBox* export_shape = nullptr;
  ValueSliderV2* export_tile_size = nullptr;
  QFileDialog* export_tileset_file_dialog = nullptr;
  // The export file dialog pops up here; tests replace it.
  std::function<void()> show_export_file_dialog;

 signals:
  // A failure the user must see (the shared error dialog shows it).
  void error_reported(const QString& text);

 protected:
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;

 private:
  QString _row_text(int index, const ProjectTilesets::Ref& tileset) const;
  int _index_of(const ProjectTilesets::Ref& tileset) const;
  bool _write_file(const QString& path, const QByteArray& bytes);

  std::shared_ptr<ProjectTilesets> _tilesets;
  QHash<QTreeWidgetItem*, std::weak_ptr<void>> _rows;
  bool _filling = false;
};
