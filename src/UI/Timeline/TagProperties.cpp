/*
 * Runs the dialog that adds, changes or removes a frame tag by replacing the project's whole tag
 * list. show_dialog settles the project and, when editing, the tag, then fills the fields; OK and
 * Delete later build a new list and hand it with the old one to _commit. The project is held
 * weakly, so confirming after it is gone changes nothing. The edited tag is looked up again by
 * pointer at that moment, not by the index it had on opening.
 */
#include "UI/Timeline/TagProperties.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRandomGenerator>
#include <QSpinBox>
#include <QVBoxLayout>

#include "Classes/AnimationTag.h"
#include "Classes/Edits/PropertyEdit.h"
#include "Classes/Project.h"
#include "Platform/Widgets/ColorPicker.h"
#include "Services/Global.h"
#include "UI/Timeline/PropertyRows.h"
#include "UI/Timeline/TimelineDialogs.h"

using Tags = QList<std::shared_ptr<AnimationTag>>;

TagProperties::TagProperties(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("TagProperties"));
  auto* box = new QVBoxLayout(this);
  auto* form = new QFormLayout;
  name_line_edit = new QLineEdit(this);
  name_line_edit->setObjectName(QStringLiteral("NameLineEdit"));
  color_picker_button = PropertyRows::color_picker_button(this, QStringLiteral("ColorPickerButton"));
  // A tag's colour is picked freely: no presets.
  color_picker_button->get_picker()->presets_header()->hide();
  color_picker_button->get_picker()->presets_row()->hide();
  from_spin_box = new QSpinBox(this);
  from_spin_box->setObjectName(QStringLiteral("FromSpinBox"));
  to_spin_box = new QSpinBox(this);
  to_spin_box->setObjectName(QStringLiteral("ToSpinBox"));
  // The upper limit is provisional: show_dialog sets it to the project's frame count.
  for (QSpinBox* s : {from_spin_box, to_spin_box}) s->setRange(1, 1000000);
  user_data_text_edit = PropertyRows::user_data_text_edit(this);
  for (QWidget* field : std::initializer_list<QWidget*>{name_line_edit, color_picker_button, from_spin_box,
                                                        to_spin_box, user_data_text_edit})
    form->addRow(new QLabel(this), field);
  box->addLayout(form);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  ok_button = buttons->button(QDialogButtonBox::Ok);
  // The destructive role raises neither accepted nor rejected, so this button needs its own
  // clicked connection below.
  delete_button = buttons->addButton(QString(), QDialogButtonBox::DestructiveRole);
  delete_button->setObjectName(QStringLiteral("delete_tag"));
  // Otherwise the button would become the dialog's default, the one Enter presses, on taking the
  // focus.
  delete_button->setAutoDefault(false);
  box->addWidget(buttons);
  connect(buttons, &QDialogButtonBox::accepted, this, [this] {
    _on_confirmed();
    hide();
  });
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::hide);
  connect(delete_button, &QPushButton::clicked, this,
          [this] { _on_custom_action(QStringLiteral("delete_tag")); });
  // The filter goes on the dialog and on all its descendants, including the inner widgets of the
  // spin boxes and the text edit, because a key event arrives first at the focused one. A widget
  // created after this loop would not be filtered.
  installEventFilter(this);
  for (QWidget* w : findChildren<QWidget*>()) w->installEventFilter(this);
  // Must come last: it writes into the row labels and the delete button, which are created blank
  // above.
  _retranslate();
}

void TagProperties::_retranslate() {
  setWindowTitle(tr("Tag properties"));
  PropertyRows::set_row_label(name_line_edit, tr("Name:"));
  PropertyRows::set_row_label(color_picker_button, tr("Color:"));
  PropertyRows::set_row_label(from_spin_box, tr("From:"));
  PropertyRows::set_row_label(to_spin_box, tr("To:"));
  PropertyRows::set_row_label(user_data_text_edit, tr("User data:"));
  delete_button->setText(tr("Delete"));
}

void TagProperties::changeEvent(QEvent* event) {
  if (event->type() == QEvent::LanguageChange) _retranslate();
  QDialog::changeEvent(event);
}

// Returns at once; the answer arrives later through the button connections. An editing call whose
// tag_id lies outside the list is treated as a new tag.
void TagProperties::show_dialog(const QRect& popup_rect, int tag_id, bool is_editing,
                                const QList<int>& selected_frames) {
  auto project = Global::instance().current_project_shared();
  if (!project) return;
  _project = project;
  const Tags tags = project->animation_tags();
  const int frames = int(project->frames.size());
  // Limits go before values: a spin box clamps setValue to its current range, so a maximum left
  // from a shorter project would cut the numbers. qMax keeps the range valid when there are no
  // frames.
  from_spin_box->setMaximum(qMax(1, frames));
  to_spin_box->setMaximum(qMax(1, frames));
  current_tag_id = tag_id;
  _tag = nullptr;
  if (is_editing && tag_id >= 0 && tag_id < tags.size()) {
    _tag = tags[tag_id];
    name_line_edit->setText(_tag->name);
    color_picker_button->set_color(_tag->color);
    from_spin_box->setValue(_tag->from);
    to_spin_box->setValue(_tag->to);
    user_data_text_edit->setPlainText(_tag->user_data);
    delete_button->show();
  } else {
    // The index the new tag gets if it is appended to the list as it stands now.
    current_tag_id = int(tags.size());
    const QList<int> selected =
        selected_frames.isEmpty() ? QList<int>{project->current_frame} : selected_frames;
    // Selected frames count from 0 and tags from 1: frames 2, 3 and 4 propose From 3 and To 5.
    // Just the two ends are used, so a gap in the selection is covered as well.
    from_spin_box->setValue(selected.first() + 1);
    to_spin_box->setValue(selected.last() + 1);
    QRandomGenerator* r = QRandomGenerator::global();
    color_picker_button->set_color(
        Color(float(r->generateDouble()), float(r->generateDouble()), float(r->generateDouble()), 1.0f));
    user_data_text_edit->clear();
    delete_button->hide();
  }
  if (popup_rect.isEmpty()) {
    TimelineDialogs::popup_centered(this);
  } else {
    setGeometry(popup_rect);
    show();
  }
  name_line_edit->setFocus();
}

// Both lists are captured by value but share their tag objects, so undo brings back the old values
// only if the caller left the objects in old_tags untouched. The steps keep a raw project pointer
// and must not outlive the project.
void TagProperties::_commit(const QString& name, const Tags& new_tags, const Tags& old_tags) {
  auto project = _project.lock();
  if (!project) return;
  Project* p = project.get();
  // A tag edit is a change of the file: the history's version moves, so the project is marked.
  PropertyEdit edit(*p, name, Project::TAG_PROPERTIES);
  edit.add_step([p, new_tags] { p->set_animation_tags(new_tags); },
                [p, old_tags] { p->set_animation_tags(old_tags); });
  edit.commit();
}

void TagProperties::_on_confirmed() {
  auto project = _project.lock();
  if (!project) return;
  const Tags old_tags = project->animation_tags();
  // Counted again, since the number of frames may have changed while the dialog was open.
  const int frames = int(project->frames.size());
  // 1-based and inclusive: a 0 would make a tag that holds no frame.
  const int to = qBound(1, to_spin_box->value(), qMax(1, frames));
  // To is bounded first and then caps From, so the range cannot be reversed: with 10 frames, From
  // 8 and To 5 become 5 and 5.
  const int from = qBound(1, from_spin_box->value(), to);
  Tags new_tags;
  // The tags are duplicated because the edit branch writes into new_tags; with shared objects it
  // would change old_tags too and leave undo nothing to restore.
  for (const auto& t : old_tags) new_tags.append(t->duplicate());
  const QString name = name_line_edit->text();
  const Color color = color_picker_button->color();
  const QString user_data = user_data_text_edit->toPlainText();
  if (!_tag) {
    auto tag = std::make_shared<AnimationTag>(name, color, from, to);
    tag->user_data = user_data;
    new_tags.append(tag);
  } else {
    // The list may have changed since opening (an undo): edit the tag by identity, or leave it.
    const int index = old_tags.indexOf(_tag);
    if (index < 0) return;
    // new_tags was filled in the order of old_tags, so the index found there leads to the copy of
    // the same tag.
    auto& t = new_tags[index];
    t->name = name;
    t->color = color;
    t->from = from;
    t->to = to;
    t->user_data = user_data;
  }
  _commit(QStringLiteral("Modify Frame Tag"), new_tags, old_tags);
}

void TagProperties::_on_custom_action(const QString& action) {
  if (action != QStringLiteral("delete_tag")) return;
  auto project = _project.lock();
  if (project && _tag) {
    const Tags old_tags = project->animation_tags();
    const int index = old_tags.indexOf(_tag);
    if (index >= 0) {
      // Copying the list is enough here: the remaining tags are shared with old_tags, but none of
      // them is modified.
      Tags new_tags = old_tags;
      new_tags.removeAt(index);
      _commit(QStringLiteral("Delete Frame Tag"), new_tags, old_tags);
    }
  }
  // Closes even when the project or the tag is gone; nothing is recorded then.
  hide();
}

// Paired with hideEvent, so that OK, Cancel and Delete, which all end in hide(), report the
// closing in one place.
void TagProperties::showEvent(QShowEvent* event) {
  Global::instance().dialog_open(true);
  QDialog::showEvent(event);
}

void TagProperties::hideEvent(QHideEvent* event) {
  Global::instance().dialog_open(false);
  QDialog::hideEvent(event);
}

bool TagProperties::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::KeyPress || event->type() == QEvent::KeyRelease) {
    auto* key = static_cast<QKeyEvent*>(event);
    // By the focus, not the receiver: an unhandled key release travels up to the dialog.
    QWidget* focus = focusWidget();
    // Enter keeps its usual meaning on OK, where it confirms, and in the user data, where it
    // breaks the line. Elsewhere the press is consumed, so it cannot click the default button, and
    // the release moves the focus.
    const bool keep =
        focus == ok_button || focus == user_data_text_edit || user_data_text_edit->isAncestorOf(focus);
    if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) && !keep) {
      // The first Enter moves to OK, so the next one confirms.
      if (event->type() == QEvent::KeyRelease) ok_button->setFocus();
      return true;
    }
  }
  return QDialog::eventFilter(watched, event);
}
