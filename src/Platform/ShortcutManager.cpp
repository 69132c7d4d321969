/*
 * Keeps a registry of named actions, works out which key and mouse bindings apply to each under
 * the selected profile, and tracks which actions and modifiers are held down. Lookups go through
 * get_bindings, which prefers the selected profile's custom list to the defaults, so event checks,
 * conflict search and QAction shortcuts agree. Changes to bindings or profile are pushed to the
 * QActions by _apply_to_qaction, which must run after the stored data has changed. Held state
 * comes only from handle_event, called directly or through eventFilter, so is_action_held and
 * get_action_distance depend on events having passed there first.
 */
#include "Platform/ShortcutManager.h"

#include <QAction>
#include <QCoreApplication>
#include <QDebug>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QVariantList>

namespace {

// The modifiers that take part in matching. Other flags, such as the keypad flag, are masked off
// so that they cannot make an exact comparison fail.
constexpr Qt::KeyboardModifiers kCompared =
    Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier;

// `portable` is the spelling written into profiles, so changing one makes stored bindings
// unreadable. `shown` is only marked for translation here and is looked up when displayed.
struct ButtonName {
  Qt::MouseButton button;
  const char* portable;
  const char* shown;
};

const ButtonName kButtons[] = {
    {Qt::LeftButton, "Left", QT_TRANSLATE_NOOP("ShortcutManager", "Left Mouse Button")},
    {Qt::RightButton, "Right", QT_TRANSLATE_NOOP("ShortcutManager", "Right Mouse Button")},
    {Qt::MiddleButton, "Middle", QT_TRANSLATE_NOOP("ShortcutManager", "Middle Mouse Button")},
    {Qt::BackButton, "Back", QT_TRANSLATE_NOOP("ShortcutManager", "Back Mouse Button")},
    {Qt::ForwardButton, "Forward", QT_TRANSLATE_NOOP("ShortcutManager", "Forward Mouse Button")},
};

// Gives NoModifier for ordinary keys, so callers can OR the result in or mask with it without a
// special case.
Qt::KeyboardModifier modifier_of_key(int key) {
  switch (key) {
    case Qt::Key_Shift:
      return Qt::ShiftModifier;
    case Qt::Key_Control:
      return Qt::ControlModifier;
    case Qt::Key_Alt:
      return Qt::AltModifier;
    case Qt::Key_Meta:
      return Qt::MetaModifier;
    default:
      return Qt::NoModifier;
  }
}

// A modifier key's own flag is set on press and clear on release; compare without it.
Qt::KeyboardModifiers event_modifiers(int key, Qt::KeyboardModifiers mods) {
  return (mods & kCompared) & ~Qt::KeyboardModifiers(modifier_of_key(key));
}

// With Ctrl+Shift down and Ctrl wanted, the exact test fails and the loose one succeeds. A binding
// without modifiers passes the loose test whatever is held.
bool modifiers_match(Qt::KeyboardModifiers event_mods, Qt::KeyboardModifiers wanted, bool exact) {
  wanted &= kCompared;
  return exact ? event_mods == wanted : (event_mods & wanted) == wanted;
}

QString modifiers_text(Qt::KeyboardModifiers mods, QKeySequence::SequenceFormat format) {
  // Without this exit a plain button would get a prefix; "mouse:Left" must have nothing between
  // the colon and the button name.
  if (!(mods & kCompared)) return {};
  // QKeySequence spells modifiers the platform's way; an empty key leaves "Ctrl+" and so on.
  return QKeySequence(QKeyCombination(mods & kCompared, Qt::Key_unknown))
      .toString(format)
      .section(QLatin1Char('+'), 0, -2, QString::SectionIncludeTrailingSep);
}

QString derived_display_name(const QString& name) {
  QString text = name;
  text.replace(QLatin1Char('_'), QLatin1Char(' '));
  // Only the first letter is raised and the rest keeps its case. The check is needed because an
  // empty string has no character 0 to write to.
  if (!text.isEmpty()) text[0] = text[0].toUpper();
  return text;
}

// The text itself is the lookup key in the "ShortcutManager" context. When no translator knows it,
// translate() hands the same text back, so untranslated names still show.
QString translated(const QString& text) {
  return QCoreApplication::translate("ShortcutManager", text.toUtf8().constData());
}

}  // namespace

// --- Binding -----------------------------------------------------------------------------------

ShortcutManager::Binding ShortcutManager::Binding::from_key(const QKeySequence& key) {
  Binding b;
  b.kind = Kind::Key;
  b.key = key;
  return b;
}

ShortcutManager::Binding ShortcutManager::Binding::from_mouse(Qt::MouseButton button,
                                                              Qt::KeyboardModifiers modifiers) {
  Binding b;
  b.kind = Kind::MouseButton;
  b.button = button;
  // Masking on creation keeps stored modifiers within the four that events are compared by.
  b.modifiers = modifiers & kCompared;
  return b;
}

// The prefix tells from_string which kind to read. A button that is not in kButtons gives an empty
// string, which from_string rejects.
QString ShortcutManager::Binding::to_string() const {
  if (kind == Kind::Key) return QStringLiteral("key:") + key.toString(QKeySequence::PortableText);
  for (const auto& n : kButtons) {
    if (n.button == button) {
      return QStringLiteral("mouse:") + modifiers_text(modifiers, QKeySequence::PortableText) +
             QLatin1String(n.portable);
    }
  }
  return {};
}

std::optional<ShortcutManager::Binding> ShortcutManager::Binding::from_string(const QString& text) {
  if (text.startsWith(QLatin1String("key:"))) {
    const QString body = text.mid(4);
    const QKeySequence seq = QKeySequence::fromString(body, QKeySequence::PortableText);
    // The empty test has to come first, since seq[0] is only meaningful when the sequence has a
    // chord.
    if (seq.isEmpty() || seq[0].key() == Qt::Key_unknown) return std::nullopt;
    for (int i = 0; i < seq.count(); ++i) {
      if (seq[i].key() == Qt::Key_unknown) return std::nullopt;
    }
    return from_key(seq);
  }
  if (text.startsWith(QLatin1String("mouse:"))) {
    // "mouse:Ctrl+Shift+Left" splits into Ctrl, Shift and Left: all parts but the last must be
    // modifiers, and the last must be a button. split() returns at least one part even for an
    // empty body, so last() is valid; an empty part matches no button and ends in nullopt.
    const QStringList parts = text.mid(6).split(QLatin1Char('+'));
    Qt::KeyboardModifiers mods;
    for (int i = 0; i + 1 < parts.size(); ++i) {
      const QString& p = parts[i];
      if (p == QLatin1String("Ctrl")) {
        mods |= Qt::ControlModifier;
      } else if (p == QLatin1String("Shift")) {
        mods |= Qt::ShiftModifier;
      } else if (p == QLatin1String("Alt")) {
        mods |= Qt::AltModifier;
      } else if (p == QLatin1String("Meta")) {
        mods |= Qt::MetaModifier;
      } else {
        return std::nullopt;
      }
    }
    for (const auto& n : kButtons) {
      if (parts.last() == QLatin1String(n.portable)) return from_mouse(n.button, mods);
    }
  }
  return std::nullopt;
}

// The button name is translated on each call rather than stored, so the text follows a change of
// language.
QString ShortcutManager::Binding::to_display_text() const {
  if (kind == Kind::Key) return key.toString(QKeySequence::NativeText);
  for (const auto& n : kButtons) {
    if (n.button == button) {
      return modifiers_text(modifiers, QKeySequence::NativeText) +
             QCoreApplication::translate("ShortcutManager", n.shown);
    }
  }
  return {};
}

// Only the fields that belong to the kind count, so a leftover button in a key binding makes no
// difference. Key sequences compare as a whole: "Ctrl+K" is not equal to "Ctrl+K, Ctrl+C".
bool ShortcutManager::Binding::operator==(const Binding& other) const {
  if (kind != other.kind) return false;
  if (kind == Kind::Key) return key == other.key;
  return button == other.button && (modifiers & kCompared) == (other.modifiers & kCompared);
}

// --- Registration ------------------------------------------------------------------------------

ShortcutManager::ShortcutManager(QObject* parent) : QObject(parent) {}

ShortcutManager::~ShortcutManager() = default;

void ShortcutManager::add_group(const QString& name, const QString& parent, bool folded,
                                const QString& display_name) {
  // The order list gets a name once, so adding a group again updates its data but keeps its place.
  if (!_groups.contains(name)) _group_order.append(name);
  _groups.insert(name, Group{name, parent, display_name, folded});
}

void ShortcutManager::add_action(const QString& name, const QString& group, const QString& display_name,
                                 bool global, const QList<Binding>& defaults) {
  // The QAction and its connection are made only the first time. Repeating them for a known name
  // would report one trigger twice and leave earlier users with a stale QAction.
  auto it = _actions.find(name);
  if (it == _actions.end()) {
    _action_order.append(name);
    it = _actions.insert(name, Entry{});
    QAction* qaction = new QAction(this);
    qaction->setObjectName(name);
    // The name is captured by value because the caller's string may be gone when the action fires.
    connect(qaction, &QAction::triggered, this, [this, name] { emit action_triggered(name); });
    it->qaction = qaction;
  }
  it->action = Action{name, group, display_name, global, defaults};
  // Goes through get_bindings, so custom bindings already loaded for this name take effect as soon
  // as the action is registered.
  _apply_to_qaction(name);
}

void ShortcutManager::add_mouse_movement_action(const QString& name, const QString& group,
                                                const QString& display_name, QPointF mouse_dir,
                                                double sensitivity, bool global,
                                                const QList<Binding>& defaults) {
  add_action(name, group, display_name, global, defaults);
  // add_action must run first: operator[] on an absent name would create an entry with a null
  // QAction. Adding the name again replaces the movement object, so pointers from
  // get_mouse_movement_action have to be fetched anew.
  _actions[name].mouse_movement = std::make_shared<MouseMovementAction>(name, mouse_dir, sensitivity);
}

void ShortcutManager::remove_action(const QString& name) {
  auto it = _actions.find(name);
  if (it == _actions.end()) return;
  // Deleting the QAction also drops its connection, and it must happen before erase() invalidates
  // the iterator. Custom bindings stay in the profiles, so an action added again under this name
  // gets them back.
  delete it->qaction;
  _actions.erase(it);
  _action_order.removeOne(name);
  _held.remove(name);
}

void ShortcutManager::set_ignored_actions(const QStringList& names) {
  // The list replaces the previous one rather than adding to it. set_bindings refuses the names in
  // it.
  _ignored = QSet<QString>(names.begin(), names.end());
}

bool ShortcutManager::is_action_ignored(const QString& name) const { return _ignored.contains(name); }

bool ShortcutManager::has_action(const QString& name) const { return _actions.contains(name); }

QStringList ShortcutManager::get_actions() const { return _action_order; }

QStringList ShortcutManager::get_actions_in_group(const QString& group) const {
  QStringList out;
  for (const QString& n : _action_order) {
    if (_actions[n].action.group == group) out.append(n);
  }
  return out;
}

QStringList ShortcutManager::get_groups() const { return _group_order; }

// The pointer refers into the hash, so use it at once and don't keep it across adding or removing
// actions.
const ShortcutManager::Action* ShortcutManager::get_action_entry(const QString& name) const {
  auto it = _actions.constFind(name);
  return it == _actions.constEnd() ? nullptr : &it->action;
}

const ShortcutManager::Group* ShortcutManager::get_group_entry(const QString& name) const {
  auto it = _groups.constFind(name);
  return it == _groups.constEnd() ? nullptr : &*it;
}

QString ShortcutManager::get_action_display_name(const QString& name) const {
  const Action* a = get_action_entry(name);
  // An unknown name still gives a readable text, derived from the name itself.
  const QString source = a && !a->display_name.isEmpty() ? a->display_name : derived_display_name(name);
  return translated(source);
}

QString ShortcutManager::get_group_display_name(const QString& name) const {
  const Group* g = get_group_entry(name);
  // Unlike actions, a group without a display name is looked up by its raw name, with underscores
  // kept.
  return translated(g && !g->display_name.isEmpty() ? g->display_name : name);
}

// --- Bindings ----------------------------------------------------------------------------------

const QHash<QString, QList<ShortcutManager::Binding>>* ShortcutManager::_custom() const {
  // The default profile is never stored in _profiles, as adding, renaming and loading all refuse
  // its name. Null therefore means that only defaults apply.
  auto it = _profiles.constFind(_selected);
  return it == _profiles.constEnd() ? nullptr : &*it;
}

QList<ShortcutManager::Binding> ShortcutManager::get_bindings(const QString& name) const {
  if (const auto* custom = _custom()) {
    auto it = custom->constFind(name);
    // Being present counts, not being non-empty: a custom empty list means the action has been
    // unbound. With a default of Ctrl+Z and a stored empty list, the result is no binding.
    if (it != custom->constEnd()) return *it;
  }
  const Action* a = get_action_entry(name);
  return a ? a->defaults : QList<Binding>{};
}

bool ShortcutManager::set_bindings(const QString& name, const QList<Binding>& bindings) {
  if (_selected == DEFAULT_PROFILE || !_actions.contains(name) || _ignored.contains(name)) return false;
  // _selected is here a key of _profiles, since it is either the default name, ruled out above, or
  // an existing profile. The operator[] therefore does not create a profile by accident.
  _profiles[_selected].insert(name, bindings);
  _apply_to_qaction(name);
  emit bindings_changed(name);
  return true;
}

bool ShortcutManager::reset_bindings(const QString& name) {
  if (_selected == DEFAULT_PROFILE || !_actions.contains(name)) return false;
  // Removes the entry instead of storing an empty list, because an empty list would unbind the
  // action rather than bring its defaults back.
  _profiles[_selected].remove(name);
  _apply_to_qaction(name);
  emit bindings_changed(name);
  return true;
}

QString ShortcutManager::get_shortcut_text(const QString& name) const {
  const QList<Binding> bindings = get_bindings(name);
  return bindings.isEmpty() ? QString() : bindings.first().to_display_text();
}

QStringList ShortcutManager::find_conflicts(const QString& name, const Binding& binding) const {
  QStringList out;
  const Action* self = get_action_entry(name);
  for (const QString& other : _action_order) {
    if (other == name) continue;
    const Action& o = _actions[other].action;
    // Two local actions clash only when their groups are equal; one global side is enough
    // otherwise. For an unregistered name the scope isn't known, so every action is considered.
    const bool may_clash = !self || self->global || o.global || o.group == self->group;
    if (may_clash && get_bindings(other).contains(binding)) out.append(other);
  }
  return out;
}

QAction* ShortcutManager::get_qaction(const QString& name) const {
  auto it = _actions.constFind(name);
  return it == _actions.constEnd() ? nullptr : it->qaction;
}

MouseMovementAction* ShortcutManager::get_mouse_movement_action(const QString& name) const {
  auto it = _actions.constFind(name);
  return it == _actions.constEnd() ? nullptr : it->mouse_movement.get();
}

void ShortcutManager::_apply_to_qaction(const QString& name) {
  auto it = _actions.find(name);
  if (it == _actions.end()) return;
  QList<QKeySequence> keys;
  for (const Binding& b : get_bindings(name)) {
    // A QAction takes key sequences only; mouse bindings work solely through the event checks. An
    // empty list clears the shortcuts set before.
    if (b.kind == Binding::Kind::Key) keys.append(b.key);
  }
  it->qaction->setShortcuts(keys);
  it->qaction->setText(get_action_display_name(name));
}

void ShortcutManager::_apply_all() {
  for (const QString& n : _action_order) _apply_to_qaction(n);
}

void ShortcutManager::retranslate() {
  _apply_all();
  emit translations_changed();
}

// --- Events ------------------------------------------------------------------------------------

// Qt reports Shift+Tab as Backtab (with Shift held); bindings name it Tab with Shift.
static int normalized_key(const QKeyEvent* e) {
  return e->key() == Qt::Key_Backtab ? int(Qt::Key_Tab) : e->key();
}

bool ShortcutManager::_matches(const Binding& binding, const QEvent* event, bool exact_match) const {
  switch (event->type()) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease: {
      // One event carries one chord, so a sequence such as "Ctrl+K, Ctrl+C" can't be matched here;
      // it works only as a QAction shortcut.
      if (binding.kind != Binding::Kind::Key || binding.key.count() != 1) return false;
      const auto* e = static_cast<const QKeyEvent*>(event);
      const QKeyCombination want = binding.key[0];
      if (normalized_key(e) != want.key()) return false;
      // The raw key is passed so that a modifier key's own flag is removed first. Pressing Shift
      // alone then compares as no modifiers, the same as a binding of the bare Shift key.
      return modifiers_match(event_modifiers(e->key(), e->modifiers()), want.keyboardModifiers(),
                             exact_match);
    }
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseButtonRelease: {
      if (binding.kind != Binding::Kind::MouseButton) return false;
      const auto* e = static_cast<const QMouseEvent*>(event);
      return e->button() == binding.button &&
             modifiers_match(e->modifiers() & kCompared, binding.modifiers, exact_match);
    }
    default:
      return false;
  }
}

bool ShortcutManager::is_action_pressed(const QString& name, const QEvent* event, bool allow_echo,
                                        bool exact_match) const {
  if (!event) return false;
  const QEvent::Type t = event->type();
  if (t == QEvent::KeyPress) {
    if (static_cast<const QKeyEvent*>(event)->isAutoRepeat() && !allow_echo) return false;
  } else if (t != QEvent::MouseButtonPress && t != QEvent::MouseButtonDblClick) {
    return false;
  }
  for (const Binding& b : get_bindings(name)) {
    if (_matches(b, event, exact_match)) return true;
  }
  return false;
}

bool ShortcutManager::is_action_released(const QString& name, const QEvent* event, bool exact_match) const {
  if (!event) return false;
  const QEvent::Type t = event->type();
  if (t == QEvent::KeyRelease) {
    // Auto-repeat on some platforms sends a release before each repeated press; the key is still
    // down then.
    if (static_cast<const QKeyEvent*>(event)->isAutoRepeat()) return false;
  } else if (t != QEvent::MouseButtonRelease) {
    return false;
  }
  for (const Binding& b : get_bindings(name)) {
    if (_matches(b, event, exact_match)) return true;
  }
  return false;
}

bool ShortcutManager::is_action_held(const QString& name) const { return _held.contains(name); }

bool ShortcutManager::is_action_held(const QString& name, bool exact) const {
  if (!_held.contains(name)) return false;
  if (!exact) return true;
  for (const Binding& b : get_bindings(name)) {
    Qt::KeyboardModifiers wanted;
    if (b.kind == Binding::Kind::Key) {
      if (b.key.count() != 1) continue;
      // A bare modifier key counts as its own flag: a binding of the Shift key alone wants Shift,
      // while _modifiers also contains Shift as long as the key is down.
      wanted = b.key[0].keyboardModifiers() | modifier_of_key(b.key[0].key());
    } else {
      wanted = b.modifiers;
    }
    // Any one binding may satisfy this, not necessarily the one that started the hold.
    if ((wanted & kCompared) == _modifiers) return true;
  }
  return false;
}

void ShortcutManager::set_latched_modifiers(Qt::KeyboardModifiers modifiers) {
  // Only flags that leave the latch are cleared. Going from latched Ctrl to latched Shift releases
  // Ctrl and adds Shift, while an Alt reported by the keyboard stays.
  const Qt::KeyboardModifiers released = _latched & ~modifiers;
  _latched = modifiers;
  _modifiers = (_modifiers & ~released) | _latched;
}

// Works in two passes: the first brings _modifiers up to date, the second starts or ends holds in
// _held. The const event is only observed, never accepted or changed.
void ShortcutManager::handle_event(const QEvent* event) {
  if (!event) return;
  switch (event->type()) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease: {
      // A modifier key's own flag is not reliably in its event's modifiers (set on press and
      // clear on release only on some platforms), so it is added or taken away here.
      const auto* e = static_cast<const QKeyEvent*>(event);
      const Qt::KeyboardModifier own = modifier_of_key(e->key());
      // An ordinary key's event describes the full modifier state and replaces the old one. A
      // modifier key's event is merged instead, and its own flag follows from press or release; an
      // auto-repeated release changes nothing.
      if (own == Qt::NoModifier)
        _modifiers = e->modifiers() & kCompared;
      else if (event->type() == QEvent::KeyPress)
        _modifiers |= (e->modifiers() & kCompared) | own;
      else if (!e->isAutoRepeat())
        _modifiers = (_modifiers | (e->modifiers() & kCompared)) & ~Qt::KeyboardModifiers(own);
      break;
    }
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseMove:
      _modifiers = static_cast<const QMouseEvent*>(event)->modifiers() & kCompared;
      break;
    case QEvent::ApplicationDeactivate:
    case QEvent::WindowDeactivate:
      _modifiers = {};
      break;
    default:
      break;
  }
  // The branches above may have overwritten or cleared the latched flags, so they are put back
  // after each event.
  _modifiers |= _latched;
  switch (event->type()) {
    case QEvent::KeyPress:
    case QEvent::MouseButtonPress:
      for (const QString& n : _action_order) {
        // Echo is harmless because inserting into a set twice changes nothing. Matching is loose,
        // so pressing Ctrl+Shift+Z holds both an action bound to Ctrl+Z and one bound to
        // Ctrl+Shift+Z; the exact form of is_action_held separates them.
        if (is_action_pressed(n, event, true, false)) _held.insert(n);
      }
      break;
    case QEvent::KeyRelease: {
      const auto* e = static_cast<const QKeyEvent*>(event);
      if (e->isAutoRepeat()) break;
      // Releasing the key or one of the binding's modifiers ends the hold.
      const Qt::KeyboardModifier released_mod = modifier_of_key(e->key());
      // The loop advances through erase() or next(), since erasing invalidates the current
      // iterator. A Ctrl+Space hold ends when either Space or Ctrl goes up. Mouse bindings are
      // skipped, so a Shift+Left drag goes on after Shift is let go, until the button is released.
      for (auto it = _held.begin(); it != _held.end();) {
        bool ends = false;
        for (const Binding& b : get_bindings(*it)) {
          if (b.kind != Binding::Kind::Key || b.key.count() != 1) continue;
          ends = ends || b.key[0].key() == normalized_key(e) || (b.key[0].keyboardModifiers() & released_mod);
        }
        it = ends ? _held.erase(it) : std::next(it);
      }
      break;
    }
    case QEvent::MouseButtonRelease: {
      const auto* e = static_cast<const QMouseEvent*>(event);
      for (auto it = _held.begin(); it != _held.end();) {
        bool ends = false;
        for (const Binding& b : get_bindings(*it)) {
          // Modifiers are left out on purpose of ending the hold: they may have changed since the
          // press, and the button going up must still end it.
          ends = ends || (b.kind == Binding::Kind::MouseButton && b.button == e->button());
        }
        it = ends ? _held.erase(it) : std::next(it);
      }
      break;
    }
    case QEvent::ApplicationDeactivate:
    case QEvent::WindowDeactivate:
      // Releases that happen while another window has the focus may not arrive here, which would
      // leave actions held for good.
      _held.clear();
      break;
    default:
      break;
  }
}

bool ShortcutManager::eventFilter(QObject* watched, QEvent* event) {
  handle_event(event);
  // The base filter returns false, so watched objects still get their events.
  return QObject::eventFilter(watched, event);
}

double ShortcutManager::get_action_distance(const QString& name, const QMouseEvent& event) {
  MouseMovementAction* m = get_mouse_movement_action(name);
  // The held flag is passed along even when false, so the movement object also sees moves outside
  // a drag. Names without a movement object give 0.
  return m ? m->get_action_distance(event, is_action_held(name)) : 0.0;
}

// --- Profiles ----------------------------------------------------------------------------------

QStringList ShortcutManager::get_profiles() const { return QStringList{DEFAULT_PROFILE} + _profile_order; }

bool ShortcutManager::select_profile(const QString& name) {
  if (name != DEFAULT_PROFILE && !_profiles.contains(name)) return false;
  if (name == _selected) return true;
  // The new name must be in place before _apply_all, which reads bindings through it. Holds are
  // dropped because they were started under the old bindings.
  _selected = name;
  _held.clear();
  _apply_all();
  emit profile_changed();
  return true;
}

bool ShortcutManager::add_profile(const QString& name, bool copy_current) {
  if (name.trimmed().isEmpty() || name == DEFAULT_PROFILE || _profiles.contains(name)) return false;
  const auto* current = _custom();
  // With the default profile selected there is nothing custom to copy, so the new profile starts
  // empty and follows the defaults. The new profile is not selected.
  _profiles.insert(name, copy_current && current ? *current : QHash<QString, QList<Binding>>{});
  _profile_order.append(name);
  return true;
}

bool ShortcutManager::remove_profile(const QString& name) {
  // Also protects the default profile, which is never a key here.
  if (!_profiles.contains(name)) return false;
  _profiles.remove(name);
  _profile_order.removeOne(name);
  if (_selected == name) {
    _selected = DEFAULT_PROFILE;
    _held.clear();
    _apply_all();
    emit profile_changed();
  }
  return true;
}

bool ShortcutManager::rename_profile(const QString& old_name, const QString& new_name) {
  // Renaming a profile to its own name is refused too, since the new name is already taken.
  if (!_profiles.contains(old_name) || new_name.trimmed().isEmpty() || new_name == DEFAULT_PROFILE ||
      _profiles.contains(new_name)) {
    return false;
  }
  _profiles.insert(new_name, _profiles.take(old_name));
  // Written in place to keep the profile's position. indexOf finds it because _profiles and
  // _profile_order hold the same names.
  _profile_order[_profile_order.indexOf(old_name)] = new_name;
  if (_selected == old_name) _selected = new_name;
  return true;
}

QVariantMap ShortcutManager::save_profiles() const {
  QVariantMap profiles;
  // Only custom bindings are written, so later changes to an action's defaults reach users who
  // never rebound it. Unbound actions are kept as empty lists.
  for (const QString& p : _profile_order) {
    QVariantMap actions;
    const auto& custom = _profiles[p];
    for (auto it = custom.constBegin(); it != custom.constEnd(); ++it) {
      QVariantList texts;
      for (const Binding& b : *it) texts.append(b.to_string());
      actions.insert(it.key(), texts);
    }
    profiles.insert(p, actions);
  }
  // Profile order is kept apart: a map is sorted by name.
  QVariantList order;
  for (const QString& p : _profile_order) order.append(p);
  return QVariantMap{{QStringLiteral("selected_profile"), _selected},
                     {QStringLiteral("profile_order"), order},
                     {QStringLiteral("profiles"), profiles}};
}

void ShortcutManager::load_profiles(const QVariantMap& data) {
  _profiles.clear();
  _profile_order.clear();
  const QVariant profiles_value = data.value(QStringLiteral("profiles"));
  if (profiles_value.isValid() && profiles_value.typeId() != QMetaType::QVariantMap) {
    // A missing value passes without a message and simply gives no profiles; only a value of the
    // wrong type is reported.
    qWarning().noquote() << "Shortcut profiles are not a dictionary; using the default bindings.";
  }
  const QVariantMap profiles = profiles_value.toMap();
  QStringList order;
  for (const QVariant& v : data.value(QStringLiteral("profile_order")).toList()) {
    // Names without a profile and repeated names are passed over, so each profile is loaded once.
    if (v.typeId() == QMetaType::QString && profiles.contains(v.toString()) &&
        !order.contains(v.toString())) {
      order.append(v.toString());
    }
  }
  for (auto it = profiles.constBegin(); it != profiles.constEnd(); ++it) {
    // Profiles absent from the saved order go last, sorted by name: order [b] with profiles a, b
    // and c gives b, a, c.
    if (!order.contains(it.key())) order.append(it.key());
  }
  for (const QString& p : order) {
    if (p == DEFAULT_PROFILE || p.trimmed().isEmpty()) {
      qWarning().noquote() << "Shortcut profile name not usable, skipped:" << p;
      continue;
    }
    const QVariant pv = profiles.value(p);
    if (pv.typeId() != QMetaType::QVariantMap) {
      qWarning().noquote() << "Shortcut profile" << p << "is not a dictionary, skipped.";
      continue;
    }
    QHash<QString, QList<Binding>> custom;
    const QVariantMap actions = pv.toMap();
    for (auto a = actions.constBegin(); a != actions.constEnd(); ++a) {
      // Both list types are accepted, since a list of texts may arrive as either; toList()
      // converts both.
      if (a.value().typeId() != QMetaType::QVariantList && a.value().typeId() != QMetaType::QStringList) {
        qWarning().noquote() << "Bindings of" << a.key() << "in profile" << p << "are not a list, skipped.";
        continue;
      }
      QList<Binding> bindings;
      for (const QVariant& t : a.value().toList()) {
        const auto b = t.typeId() == QMetaType::QString ? Binding::from_string(t.toString()) : std::nullopt;
        if (b) {
          bindings.append(*b);
        } else {
          qWarning().noquote() << "Unreadable binding" << t.toString() << "of" << a.key() << "dropped.";
        }
      }
      // Stored under the name whether or not such an action exists. A list that ends up empty is
      // stored as well and leaves the action unbound.
      custom.insert(a.key(), bindings);
    }
    _profiles.insert(p, custom);
    _profile_order.append(p);
  }
  const QString selected = data.value(QStringLiteral("selected_profile")).toString();
  // The selected profile may have been skipped above, so it is checked against what was really
  // loaded; this keeps _selected either the default or an existing key.
  _selected = _profiles.contains(selected) ? selected : DEFAULT_PROFILE;
  _held.clear();
  _apply_all();
  emit profile_changed();
}
