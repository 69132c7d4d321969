/*
 * Filters the entries by the typed text and the checked tags, and builds the tag boxes. A change
 * of text and a toggled box both lead to tag_text_search, which first lets text_search set the
 * visibility of every entry and then hides those whose tags do not fit. The order matters, as the
 * second pass only hides.
 */
#include "UI/ExtensionExplorer/Subscripts/SearchManager.h"

#include <QCheckBox>
#include <QLayout>

#include "UI/ExtensionExplorer/Entry/ExtensionEntry.h"
#include "UI/ExtensionExplorer/ExtensionIndex.h"

SearchManager::SearchManager(QWidget* content, QWidget* tag_list_box, QWidget* parent)
    : QLineEdit(parent), tag_list(tag_list_box), _content(content) {
  setObjectName(QStringLiteral("SearchManager"));
  setPlaceholderText(tr("Search"));
  connect(this, &QLineEdit::textChanged, this, [this] { _on_SearchManager_text_changed(); });
}

QList<ExtensionEntry*> SearchManager::entries() const {
  QList<ExtensionEntry*> out;
  QLayout* layout = _content->layout();
  for (int i = 0; i < layout->count(); ++i) {
    if (auto* entry = qobject_cast<ExtensionEntry*>(layout->itemAt(i)->widget())) out.append(entry);
  }
  return out;
}

QList<QCheckBox*> SearchManager::tag_boxes() const {
  QList<QCheckBox*> out;
  QLayout* layout = tag_list->layout();
  for (int i = 0; i < layout->count(); ++i) {
    if (auto* box = qobject_cast<QCheckBox*>(layout->itemAt(i)->widget())) out.append(box);
  }
  return out;
}

QList<ExtensionEntry*> SearchManager::text_search(const QString& text_to_search) {
  const QString needle = text_to_search.toLower();
  QList<ExtensionEntry*> shown;
  for (ExtensionEntry* entry : entries()) {
    // An empty search matches every entry, which is how entries hidden by an earlier search come
    // back.
    const bool match = needle.isEmpty() || entry->title().toLower().contains(needle) ||
                       entry->description().toLower().contains(needle);
    entry->setVisible(match);
    if (match) shown.append(entry);
  }
  return shown;
}

void SearchManager::tag_text_search() {
  const QList<ExtensionEntry*> shown = text_search(text());
  QStringList pressed;
  for (QCheckBox* box : tag_boxes()) {
    if (box->isChecked()) pressed.append(box->text());
  }
  for (ExtensionEntry* entry : shown) {
    if (!entry->tags_match(pressed)) entry->hide();
  }
}

void SearchManager::add_new_tags(const QStringList& tag_array) {
  for (const QString& tag : tag_array) {
    // The binary search needs available_tags in ascending order; a tag that is already there gets
    // no second box.
    const auto it = std::lower_bound(available_tags.begin(), available_tags.end(), tag);
    if (it != available_tags.end() && *it == tag) continue;
    const int position = ExtensionIndex::insert_sorted(available_tags, tag);
    auto* box = new QCheckBox(tag, tag_list);
    box->setCursor(Qt::PointingHandCursor);
    connect(box, &QCheckBox::toggled, this, [this] { start_tag_search(); });
    // The index in available_tags is also the place in the layout, so both must keep the same
    // order.
    static_cast<QBoxLayout*>(tag_list->layout())->insertWidget(position, box);
  }
}

void SearchManager::clear_tags() {
  available_tags.clear();
  for (QCheckBox* box : tag_boxes()) {
    // deleteLater leaves the box alive until the event loop runs. Taking it out of the layout at
    // once keeps tag_boxes() from returning it and keeps the positions used by add_new_tags right.
    tag_list->layout()->removeWidget(box);
    box->deleteLater();
  }
}
