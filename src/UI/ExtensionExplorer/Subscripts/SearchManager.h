#pragma once

#include <QLineEdit>
#include <QList>
#include <QStringList>

class ExtensionEntry;
class QCheckBox;

// The search field of the explorer: entries of "Content" by text in their title or description, and
// by the tag boxes pressed.
class SearchManager : public QLineEdit {
  Q_OBJECT

 public:
  // `content` holds the entries in its layout; `tag_list` gets one check box per tag.
  SearchManager(QWidget* content, QWidget* tag_list, QWidget* parent = nullptr);

  QStringList available_tags;
  QWidget* tag_list;

  QList<ExtensionEntry*> text_search(const QString& text_to_search);
  void tag_text_search();
  void add_new_tags(const QStringList& tag_array);
  void start_tag_search() { tag_text_search(); }
  void _on_SearchManager_text_changed() { tag_text_search(); }
  // Frees the tag boxes and forgets the tags, for a new fetch.
  void clear_tags();

  QList<QCheckBox*> tag_boxes() const;
  QList<ExtensionEntry*> entries() const;

 private:
  QWidget* _content;
};
