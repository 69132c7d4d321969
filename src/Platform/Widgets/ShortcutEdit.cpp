/*
 * Shows the profiles and bindings of a shortcut manager and turns user edits into calls on it. The
 * manager holds the data: combo box and tree are refilled from it after a change, so rows are
 * disposable and are identified by their item data. Buttons and double-clicks go through the same
 * public methods as outside callers. Capturing a binding spans two methods: capture_binding()
 * opens a dialog, and eventFilter() finishes the job by calling add_binding().
 */
#include "Platform/Widgets/ShortcutEdit.h"

#include <QComboBox>
#include <QDialog>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QInputDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {
// Action rows and binding rows both carry kActionRole, but only binding rows carry kBindingRole,
// which is how the two are told apart. Group rows carry neither.
constexpr int kActionRole = Qt::UserRole + 1;
constexpr int kBindingRole = Qt::UserRole + 2;

bool is_modifier_key(int key) {
  return key == Qt::Key_Shift || key == Qt::Key_Control || key == Qt::Key_Alt || key == Qt::Key_Meta ||
         key == Qt::Key_AltGr;
}
}  // namespace

ShortcutEdit::ShortcutEdit(ShortcutManager* manager, QWidget* parent) : QWidget(parent), _manager(manager) {
  setObjectName(QStringLiteral("ShortcutEdit"));
  auto* column = new QVBoxLayout(this);
  auto* profiles = new QHBoxLayout;
  profiles->addWidget(new QLabel(tr("Profile:"), this));
  profile_option_button = new QComboBox(this);
  profile_option_button->setObjectName(QStringLiteral("ProfileOptionButton"));
  profiles->addWidget(profile_option_button, 1);
  _add_profile = new QPushButton(tr("New"), this);
  _add_profile->setObjectName(QStringLiteral("NewProfile"));
  _rename_profile = new QPushButton(tr("Rename"), this);
  _rename_profile->setObjectName(QStringLiteral("RenameProfile"));
  _delete_profile = new QPushButton(tr("Delete"), this);
  _delete_profile->setObjectName(QStringLiteral("DeleteProfile"));
  for (QPushButton* b : {_add_profile, _rename_profile, _delete_profile}) profiles->addWidget(b);
  column->addLayout(profiles);

  tree = new QTreeWidget(this);
  tree->setObjectName(QStringLiteral("ShortcutTree"));
  tree->setColumnCount(2);
  tree->setHeaderLabels({tr("Action"), tr("Binding")});
  tree->header()->setSectionResizeMode(0, QHeaderView::Stretch);
  column->addWidget(tree, 1);

  auto* edits = new QHBoxLayout;
  _add_binding = new QPushButton(tr("Add binding..."), this);
  _add_binding->setObjectName(QStringLiteral("AddBinding"));
  _remove_binding = new QPushButton(tr("Remove binding"), this);
  _remove_binding->setObjectName(QStringLiteral("RemoveBinding"));
  _reset_action = new QPushButton(tr("Reset to default"), this);
  _reset_action->setObjectName(QStringLiteral("ResetAction"));
  for (QPushButton* b : {_add_binding, _remove_binding, _reset_action}) edits->addWidget(b);
  edits->addStretch(1);
  column->addLayout(edits);

  confirm_conflict = [this](const QString& action, const QStringList& conflicts) {
    QStringList names;
    // If the manager is gone, the raw action names stand in for the display names.
    for (const QString& c : conflicts) names.append(_manager ? _manager->get_action_display_name(c) : c);
    QMessageBox box(QMessageBox::Question, tr("Shortcut conflict"),
                    tr("This binding is already used by: %1. Assign it to \"%2\" instead?")
                        .arg(names.join(QStringLiteral(", ")),
                             _manager ? _manager->get_action_display_name(action) : action),
                    QMessageBox::Ok | QMessageBox::Cancel, this);
    box.setObjectName(QStringLiteral("ConflictConfirmation"));
    return box.exec() == QMessageBox::Ok;
  };
  ask_profile_name = [this](const QString& title, const QString& current) {
    bool ok = false;
    const QString name = QInputDialog::getText(this, title, tr("Profile name:"), QLineEdit::Normal, current, &ok);
    // Cancelling and entering only blanks both give an empty string, so the callers need a single
    // test.
    return ok ? name.trimmed() : QString();
  };

  connect(profile_option_button, &QComboBox::currentIndexChanged, this, [this](int index) {
    // The index is -1 when nothing is selected, and there is no profile to switch to then.
    if (index >= 0) select_profile(profile_option_button->itemText(index));
  });
  connect(_add_profile, &QPushButton::clicked, this, [this] {
    const QString name = ask_profile_name(tr("New profile"), tr("New profile"));
    // confirmed() is emitted here and not in add_profile(), so a direct call to that method
    // reports edited() without it. Renaming and deleting work the same way.
    if (!name.isEmpty() && add_profile(name)) emit confirmed();
  });
  connect(_rename_profile, &QPushButton::clicked, this, [this] {
    const QString name = ask_profile_name(tr("Rename profile"), _manager ? _manager->get_selected_profile() : QString());
    if (!name.isEmpty() && rename_selected_profile(name)) emit confirmed();
  });
  connect(_delete_profile, &QPushButton::clicked, this, [this] {
    if (delete_selected_profile()) emit confirmed();
  });
  connect(_add_binding, &QPushButton::clicked, this, [this] {
    const QString action = _selected_action();
    if (!action.isEmpty()) capture_binding(action);
  });
  connect(_remove_binding, &QPushButton::clicked, this, [this] {
    QTreeWidgetItem* item = tree->currentItem();
    if (!item || !item->data(0, kBindingRole).isValid()) return;
    // The tree holds a binding as text, so it is parsed back here; text that does not parse
    // removes nothing.
    const auto binding = ShortcutManager::Binding::from_string(item->data(0, kBindingRole).toString());
    if (binding) remove_binding(_selected_action(), *binding);
  });
  connect(_reset_action, &QPushButton::clicked, this, [this] { reset_action(_selected_action()); });
  connect(tree, &QTreeWidget::currentItemChanged, this, [this] { _update_buttons(); });
  // A binding row carries its action too, so double-clicking one captures a further binding for
  // that action and leaves the clicked one in place.
  connect(tree, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem* item) {
    const QString action = item ? item->data(0, kActionRole).toString() : QString();
    if (!action.isEmpty() && _editable()) capture_binding(action);
  });
  // These connections redraw the editor when the manager reports a change that did not start here.
  if (_manager) {
    connect(_manager, &ShortcutManager::translations_changed, this, &ShortcutEdit::rebuild_tree);
    connect(_manager, &ShortcutManager::profile_changed, this, [this] {
      rebuild_profiles();
      rebuild_tree();
    });
  }
  rebuild_profiles();
  rebuild_tree();
}

// _manager is a QPointer and turns null when the manager is destroyed, which also ends editing.
// Methods that pass this test first may use _manager without a check of their own.
bool ShortcutEdit::_editable() const {
  return _manager && _manager->get_selected_profile() != ShortcutManager::DEFAULT_PROFILE;
}

QString ShortcutEdit::_selected_action() const {
  const QTreeWidgetItem* item = tree->currentItem();
  return item ? item->data(0, kActionRole).toString() : QString();
}

void ShortcutEdit::_update_buttons() {
  const bool editable = _editable();
  _rename_profile->setEnabled(editable);
  _delete_profile->setEnabled(editable);
  const QTreeWidgetItem* item = tree->currentItem();
  // Adding and resetting work from an action row or from one of its binding rows, as both name the
  // action. Removing needs the binding row itself.
  const bool on_action = item && !item->data(0, kActionRole).toString().isEmpty();
  _add_binding->setEnabled(editable && on_action);
  _reset_action->setEnabled(editable && on_action);
  _remove_binding->setEnabled(editable && item && item->data(0, kBindingRole).isValid());
}

void ShortcutEdit::rebuild_profiles() {
  if (!_manager) return;
  // Refilling the combo box changes its current index. Without the blocker that would reach
  // select_profile() with the first item and switch the manager's profile.
  const QSignalBlocker block(profile_option_button);
  profile_option_button->clear();
  const QStringList profiles = _manager->get_profiles();
  profile_option_button->addItems(profiles);
  profile_option_button->setCurrentIndex(int(profiles.indexOf(_manager->get_selected_profile())));
  _update_buttons();
}

void ShortcutEdit::rebuild_tree() {
  if (!_manager) return;
  // clear() deletes the current item, so the action name is kept to find its new row further down.
  // If a binding row was current, the row of its action becomes current instead.
  const QString current = _selected_action();
  tree->clear();
  QHash<QString, QTreeWidgetItem*> groups;
  const QStringList group_names = _manager->get_groups();
  // Parents before children, whatever the order of registration.
  std::function<QTreeWidgetItem*(const QString&, int)> group_item = [&](const QString& name, int depth) -> QTreeWidgetItem* {
    // An empty name means no parent group. The depth limit ends the recursion if parent links form
    // a cycle: the call at depth 17 returns null, and the row one step before it goes to the top
    // level.
    if (name.isEmpty() || depth > 16) return nullptr;
    if (QTreeWidgetItem* found = groups.value(name)) return found;
    const ShortcutManager::Group* g = _manager->get_group_entry(name);
    QTreeWidgetItem* parent = g ? group_item(g->parent, depth + 1) : nullptr;
    auto* item = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(tree);
    item->setText(0, _manager->get_group_display_name(name));
    // Expansion is stored by the view, so it can only be set once the item is in the tree. A name
    // without a group entry stays folded.
    item->setExpanded(g && !g->folded);
    groups.insert(name, item);
    return item;
  };
  for (const QString& name : group_names) group_item(name, 0);
  for (const QString& action : _manager->get_actions()) {
    if (_manager->is_action_ignored(action)) continue;
    const ShortcutManager::Action* entry = _manager->get_action_entry(action);
    // An action without an entry or a group gets a top-level row.
    QTreeWidgetItem* parent = entry ? group_item(entry->group, 0) : nullptr;
    auto* item = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(tree);
    item->setText(0, _manager->get_action_display_name(action));
    item->setData(0, kActionRole, action);
    const QList<ShortcutManager::Binding> bindings = _manager->get_bindings(action);
    QStringList texts;
    for (const ShortcutManager::Binding& b : bindings) {
      texts.append(b.to_display_text());
      auto* child = new QTreeWidgetItem(item);
      child->setText(1, b.to_display_text());
      child->setData(0, kActionRole, action);
      child->setData(0, kBindingRole, b.to_string());
    }
    // The action row repeats all its bindings in one text, so they can be read while the row is
    // folded.
    item->setText(1, texts.join(QStringLiteral(", ")));
    if (action == current) tree->setCurrentItem(item);
  }
  _update_buttons();
}

// Walks the whole tree and passes over binding rows, which hold the same action name. An action
// without a row, such as an ignored one, gives null.
QTreeWidgetItem* ShortcutEdit::action_item(const QString& action) const {
  for (QTreeWidgetItemIterator it(tree); *it; ++it) {
    if ((*it)->data(0, kActionRole).toString() == action && !(*it)->data(0, kBindingRole).isValid()) return *it;
  }
  return nullptr;
}

// Rebuilds nothing itself: the redraw comes from the manager's profile_changed signal, connected
// in the constructor. Choosing the profile that is already selected returns false and emits
// nothing.
bool ShortcutEdit::select_profile(const QString& name) {
  if (!_manager || name == _manager->get_selected_profile()) return false;
  if (!_manager->select_profile(name)) return false;
  emit profile_changed();
  emit edited();
  return true;
}

bool ShortcutEdit::add_profile(const QString& name) {
  if (!_manager || !_manager->add_profile(name)) return false;
  // The new profile becomes the selected one right away. Both views are rebuilt before the signals
  // go out, so a listener finds them up to date.
  _manager->select_profile(name);
  rebuild_profiles();
  rebuild_tree();
  emit profile_changed();
  emit edited();
  return true;
}

bool ShortcutEdit::rename_selected_profile(const QString& new_name) {
  if (!_editable()) return false;
  if (!_manager->rename_profile(_manager->get_selected_profile(), new_name)) return false;
  // The tree shows no profile names, so refilling the list is enough after a rename.
  rebuild_profiles();
  emit edited();
  return true;
}

bool ShortcutEdit::delete_selected_profile() {
  if (!_editable()) return false;
  if (!_manager->remove_profile(_manager->get_selected_profile())) return false;
  rebuild_profiles();
  rebuild_tree();
  emit profile_changed();
  emit edited();
  return true;
}

// Works on copies of the binding lists and writes them back through set_bindings(). Everything
// that can refuse the change comes before the first write, so a refusal leaves all lists as they
// were.
bool ShortcutEdit::add_binding(const QString& action, const ShortcutManager::Binding& binding) {
  if (!_editable() || !_manager->has_action(action)) return false;
  QList<ShortcutManager::Binding> bindings = _manager->get_bindings(action);
  // A binding the action already has is turned down before the conflict search, so the user is not
  // asked about it.
  if (bindings.contains(binding)) return false;
  const QStringList conflicts = _manager->find_conflicts(action, binding);
  if (!conflicts.isEmpty()) {
    // If confirm_conflict has been set to an empty function, a clash counts as declined.
    if (!confirm_conflict || !confirm_conflict(action, conflicts)) return false;
    // The binding is taken from its other holders before it is given to this action. If B and C
    // are reported for a binding wanted by A, both lose it first, and A gets it last.
    for (const QString& other : conflicts) {
      QList<ShortcutManager::Binding> theirs = _manager->get_bindings(other);
      theirs.removeAll(binding);
      _manager->set_bindings(other, theirs);
    }
  }
  bindings.append(binding);
  _manager->set_bindings(action, bindings);
  rebuild_tree();
  emit edited();
  // Without a clash nobody was asked, so only edited() is emitted.
  if (!conflicts.isEmpty()) emit confirmed();
  return true;
}

bool ShortcutEdit::remove_binding(const QString& action, const ShortcutManager::Binding& binding) {
  if (!_editable() || !_manager->has_action(action)) return false;
  QList<ShortcutManager::Binding> bindings = _manager->get_bindings(action);
  // removeAll() returns how many it took out; zero means the action never had this binding, and
  // nothing is written or emitted.
  if (!bindings.removeAll(binding)) return false;
  _manager->set_bindings(action, bindings);
  rebuild_tree();
  emit edited();
  return true;
}

bool ShortcutEdit::reset_action(const QString& action) {
  if (!_editable() || !_manager->reset_bindings(action)) return false;
  rebuild_tree();
  emit edited();
  return true;
}

// Returns as soon as the dialog is open. The action name waits in _capture_action until
// eventFilter() has a binding for it.
void ShortcutEdit::capture_binding(const QString& action) {
  if (!_editable()) return;
  _capture_action = action;
  auto* dialog = new QDialog(this);
  dialog->setObjectName(QStringLiteral("CaptureDialog"));
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  dialog->setWindowTitle(tr("Set the shortcut"));
  auto* layout = new QVBoxLayout(dialog);
  auto* label = new QLabel(tr("Press a key combination or a mouse button.\nEscape cancels."), dialog);
  label->setAlignment(Qt::AlignCenter);
  label->setMinimumSize(300, 80);
  layout->addWidget(label);
  // Both widgets are watched because a click on the text is delivered to the label, not directly
  // to the dialog.
  dialog->installEventFilter(this);
  label->installEventFilter(this);
  _capture = dialog;
  dialog->open();
  dialog->setFocus();
}

// Makes a binding from the first key press or mouse press that reaches the capture dialog or a
// direct child of it. Other events take the default path.
bool ShortcutEdit::eventFilter(QObject* watched, QEvent* event) {
  if (!_capture || (watched != _capture && watched->parent() != _capture)) return QWidget::eventFilter(watched, event);
  std::optional<ShortcutManager::Binding> binding;
  if (event->type() == QEvent::KeyPress) {
    const auto* key = static_cast<QKeyEvent*>(event);
    // Only Escape on its own cancels. Ctrl+Escape has a modifier and goes on to be captured.
    if (key->key() == Qt::Key_Escape && key->modifiers() == Qt::NoModifier) {
      _capture->close();
      return true;
    }
    // A modifier pressed alone is swallowed and the wait goes on. For Ctrl+S, the press of Ctrl
    // ends here, and the press of S then brings both in its key combination.
    if (is_modifier_key(key->key())) return true;
    binding = ShortcutManager::Binding::from_key(QKeySequence(key->keyCombination()));
  } else if (event->type() == QEvent::MouseButtonPress) {
    const auto* mouse = static_cast<QMouseEvent*>(event);
    binding = ShortcutManager::Binding::from_mouse(mouse->button(), mouse->modifiers());
  }
  if (!binding) return QWidget::eventFilter(watched, event);
  QWidget* dialog = _capture;
  // Cleared first, because close() and the message box that add_binding() may open cause further
  // events, and these must not be taken for a second capture.
  _capture = nullptr;
  dialog->close();
  add_binding(_capture_action, *binding);
  return true;
}
