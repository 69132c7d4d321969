/*
 * Arranges named panels in a tree whose inner nodes are two-way splits and whose leaves are tab
 * stacks, and lets panels leave the tree for floating windows. Public operations and drops change
 * the tree, then call _refresh to settle visibility and split sizes, then _changed to announce the
 * result and store it in the bound layout. _applying silences signals raised by the container's
 * own edits, and _syncing stops a stored layout and the container from answering each other. Code
 * that asks for the first stack relies on the tree holding at least one, so an empty root stack is
 * kept.
 */
#include "Platform/Widgets/DockableContainer.h"

#include <QApplication>
#include <QCursor>
#include <QDebug>
#include <QDrag>
#include <QDragEnterEvent>
#include <QJsonArray>
#include <QMimeData>
#include <QMouseEvent>
#include <QTabBar>
#include <QTabWidget>
#include <QUuid>
#include <QVBoxLayout>
#include <cmath>

#include "Platform/DockableLayout.h"
#include "Platform/Widgets/DockableDropIndicator.h"
#include "Platform/Widgets/DockableFloatingWindow.h"
#include "Platform/Widgets/DockableSplit.h"

namespace {

// Layout files come from outside; a deeper tree than this is not a real arrangement.
constexpr int kMaxDepth = 64;
// Share of a stack's side that counts as its edge when dropping.
constexpr double kEdgeBand = 0.25;
// Upper bound for the width and height of a floating window, applied both to sizes read from a
// layout and to sizes passed to float_panel. A stored width of 50000 becomes 16384.
constexpr int kMaxWindowSide = 16384;

}  // namespace

// The random id made here travels with each drag from this container, so that two containers with
// equally named panels do not take each other's drags. The tree starts as one empty stack, which
// add_panel needs as its target.
DockableContainer::DockableContainer(QWidget* parent)
    : QWidget(parent), _owner_id(QUuid::createUuid().toByteArray()) {
  _box = new QVBoxLayout(this);
  _box->setContentsMargins(0, 0, 0, 0);
  _indicator = new DockableDropIndicator(this);
  setAcceptDrops(true);
  _set_root(_make_stack());
}

// Docked panels are children of the tree and are deleted with it. An owner that wants to keep a
// panel must call take_panel before the container goes.
DockableContainer::~DockableContainer() {
  // Tear down while the members still exist: deleting pages and windows sends signals back here.
  _applying = true;
  _layout = nullptr;
  // The destroyed handler edits _panels and the maps, so it is cut off before the deletions below
  // set it off.
  for (const auto& p : std::as_const(_panels)) {
    if (p) disconnect(p, &QObject::destroyed, this, nullptr);
  }
  // The loop runs over a copy, with _floating already empty, so nothing that happens while a
  // window is deleted can change the list being walked.
  const auto windows = _floating;
  _floating.clear();
  for (const auto& w : windows) delete w.data();
  delete _root;
  _root = nullptr;
}

// --- Nodes -------------------------------------------------------------------------------------

QTabWidget* DockableContainer::_make_stack() {
  auto* stack = new QTabWidget(this);
  stack->setObjectName(QStringLiteral("DockableTabStack"));
  stack->setDocumentMode(true);
  // The container watches the tab bar itself to start its own drags; see eventFilter.
  stack->tabBar()->installEventFilter(this);
  connect(stack, &QTabWidget::currentChanged, this, [this, stack] {
    if (_applying) return;
    // A tab change moves no dock: the splits keep the sizes they have, which only a drag of
    // theirs or a new window size changes. A page deleted by its owner may leave a stack with
    // nothing to show, and only then are the splits laid out again.
    QWidget* shown = stack->currentWidget();
    if (!shown || _hidden.contains(shown->objectName())) _refresh();
    _changed();
  });
  return stack;
}

// Returns a split without children. The caller adds exactly two, which _remove_stack_if_empty and
// _node_json count on.
DockableSplit* DockableContainer::_make_split(Qt::Orientation orientation, double ratio) {
  auto* split = new DockableSplit(orientation, ratio, this);
  split->setObjectName(QStringLiteral("DockableSplit"));
  connect(split, &DockableSplit::ratio_changed, this, [this] { _changed(); });
  return split;
}

// Puts a node at the top of the tree without deleting the previous root; the caller disposes of
// that or places it elsewhere.
void DockableContainer::_set_root(QWidget* node) {
  if (_root) _box->removeWidget(_root);
  _root = node;
  _box->addWidget(node);
  node->show();
}

// Swaps a node for another in the same place, whether it is the root or a child of a split. The
// old node is only taken out, not deleted, so it can be put into the new split or handed to
// _dispose.
void DockableContainer::_replace_node(QWidget* old_node, QWidget* new_node) {
  if (old_node == _root) {
    _box->removeWidget(old_node);
    old_node->setParent(nullptr);
    _root = nullptr;
    _set_root(new_node);
    return;
  }
  auto* parent_split = qobject_cast<QSplitter*>(old_node->parentWidget());
  if (!parent_split) return;
  parent_split->replaceWidget(parent_split->indexOf(old_node), new_node);
  // A widget that gets a new parent becomes hidden, so it has to be shown again here. _refresh
  // hides it later if it has nothing to show.
  new_node->show();
}

void DockableContainer::_dispose(QWidget* node) {
  // Deferred: the node may hold the tab bar whose drag is still running.
  node->hide();
  // The container becomes the parent, so the node is still deleted with it if the event loop never
  // gets to the deferred deletion. It is also out of the tree, so get_tab_stacks no longer finds
  // it.
  node->setParent(this);
  node->deleteLater();
}

// Walks depth first, child 0 before child 1, so the first stack in the list is the leftmost or
// topmost one. That stack is the fallback for panels without a place of their own.
void DockableContainer::_collect_stacks(QWidget* node, QList<QTabWidget*>& out) const {
  if (auto* stack = qobject_cast<QTabWidget*>(node)) {
    out.append(stack);
  } else if (auto* split = qobject_cast<QSplitter*>(node)) {
    for (int i = 0; i < split->count(); ++i) _collect_stacks(split->widget(i), out);
  }
}

QList<QTabWidget*> DockableContainer::get_tab_stacks() const {
  QList<QTabWidget*> out;
  _collect_stacks(_root, out);
  return out;
}

QString DockableContainer::_label(QWidget* panel) const {
  return panel->windowTitle().isEmpty() ? panel->objectName() : panel->windowTitle();
}

// --- Panels ------------------------------------------------------------------------------------

bool DockableContainer::add_panel(QWidget* panel, int order) {
  // The object name is the key for lookups, drags and saved layouts, so it must be set and unique
  // before the call and must not change afterwards.
  if (!panel) return false;
  const QString name = panel->objectName();
  if (name.isEmpty() || _by_name.value(name)) {
    qWarning().noquote() << "A dockable panel needs a name of its own:" << name;
    return false;
  }
  // The order places the panel only in the list behind get_panel_names. Its tab goes to the end of
  // the first stack whatever the order is.
  if (order < 0 || order > _panels.size()) {
    _panels.append(panel);
  } else {
    _panels.insert(order, panel);
  }
  panel->installEventFilter(this);
  _by_name.insert(name, panel);
  // The name is captured because the panel can no longer be asked for it once this signal arrives.
  // Guarded pointers to it are already null by then, which is how removeIf finds its entry.
  connect(panel, &QObject::destroyed, this, [this, name] {
    _by_name.remove(name);
    _hidden.remove(name);
    _origin.remove(name);
    _panels.removeIf([](const QPointer<QWidget>& p) { return p.isNull(); });
    if (auto w = _floating.take(name)) w->deleteLater();
  });
  QList<QTabWidget*> stacks = get_tab_stacks();
  _insert(stacks.first(), panel, -1);
  _refresh();
  _changed();
  return true;
}

// Hands the panel to the caller, hidden and without a parent, so the caller owns it from then on.
// Returns null for an unknown name.
QWidget* DockableContainer::take_panel(const QString& name) {
  QWidget* panel = get_panel(name);
  if (!panel) return nullptr;
  disconnect(panel, &QObject::destroyed, this, nullptr);
  panel->removeEventFilter(this);
  // This must come before the clean-up of _origin below, since _detach writes a new origin for a
  // docked panel and would leave an entry for a name that is gone.
  _detach(panel);
  _panels.removeAll(panel);
  _by_name.remove(name);
  _hidden.remove(name);
  _origin.remove(name);
  panel->hide();
  panel->setParent(nullptr);
  _refresh();
  _changed();
  return panel;
}

QWidget* DockableContainer::get_panel(const QString& name) const { return _by_name.value(name); }

QStringList DockableContainer::get_panel_names() const {
  QStringList out;
  for (const auto& p : _panels) {
    if (p) out.append(p->objectName());
  }
  return out;
}

// Returns null for a floating or unknown panel. A hidden panel still has its stack, because hiding
// only makes its tab invisible.
QTabWidget* DockableContainer::get_stack_of(const QString& name) const {
  QWidget* panel = get_panel(name);
  if (!panel || _floating.contains(name)) return nullptr;
  for (QTabWidget* s : get_tab_stacks()) {
    if (s->indexOf(panel) >= 0) return s;
  }
  return nullptr;
}

void DockableContainer::_insert(QTabWidget* stack, QWidget* panel, int index) {
  if (index < 0 || index > stack->count()) index = stack->count();
  // Inserting into an empty stack changes its current tab and would report a layout change halfway
  // through an operation. The old value is put back rather than false, so an outer operation that
  // is already silent stays so.
  const bool applying = _applying;
  _applying = true;
  stack->insertTab(index, panel, _label(panel));
  _applying = applying;
}

// Takes a panel out of its floating window or its stack. Only leaving a stack records an origin,
// so a panel that leaves a window keeps the origin it had.
void DockableContainer::_detach(QWidget* panel) {
  const QString name = panel->objectName();
  if (auto window = _floating.take(name)) {
    window->take_panel();
    window->hide();
    window->deleteLater();
    return;
  }
  for (QTabWidget* s : get_tab_stacks()) {
    const int i = s->indexOf(panel);
    if (i < 0) continue;
    const bool applying = _applying;
    _applying = true;
    s->removeTab(i);
    _applying = applying;
    // removeTab leaves the page as a child of the stack's inner widget. Without a new parent the
    // panel would be deleted along with the stack if that is disposed of below.
    panel->setParent(this);
    panel->hide();
    // The index is the one before removal and counts hidden tabs too. For the tabs A, B, C, taking
    // out B stores 1, and docking puts it back between A and C.
    _origin.insert(name, {s, i});
    _remove_stack_if_empty(s);
    return;
  }
}

// Collapses a split that has lost one side: the sibling takes the split's place, and the empty
// stack is deleted later as a child of the split. The root stack stays even when empty, so the
// tree never runs out of stacks.
void DockableContainer::_remove_stack_if_empty(QTabWidget* stack) {
  if (stack->count() > 0 || stack == _root) return;
  auto* split = qobject_cast<QSplitter*>(stack->parentWidget());
  if (!split || split->count() != 2) return;
  QWidget* sibling = split->widget(0) == stack ? split->widget(1) : split->widget(0);
  _replace_node(split, sibling);
  _dispose(split);
}

bool DockableContainer::move_panel(const QString& name, QTabWidget* target, int index) {
  QWidget* panel = get_panel(name);
  if (!panel || !target || !get_tab_stacks().contains(target)) return false;
  if (get_stack_of(name) == target) {
    const int from = target->indexOf(panel);
    // Within one stack the last valid position is count - 1, so with three tabs an index of 7 or
    // -1 both mean 2. Across stacks _insert allows count itself, which appends.
    if (index < 0 || index >= target->count()) index = target->count() - 1;
    if (from != index) target->tabBar()->moveTab(from, index);
  } else {
    // Detaching can rebuild the tree around the target, so the pointer is checked again before
    // use.
    QPointer<QTabWidget> keep(target);
    _detach(panel);
    if (!keep) return false;
    _insert(target, panel, index);
  }
  target->setCurrentWidget(panel);
  _refresh();
  _changed();
  return true;
}

// Splits the target in two and puts the panel in a new stack on the chosen side; Center is an
// ordinary move. A stack's only panel cannot be split off from its own stack, as nothing would
// remain on the other side.
bool DockableContainer::move_panel_to_edge(const QString& name, QTabWidget* target, DropArea area) {
  if (area == DropArea::Center) return move_panel(name, target);
  QWidget* panel = get_panel(name);
  if (!panel || !target || !get_tab_stacks().contains(target)) return false;
  QTabWidget* source = get_stack_of(name);
  if (source == target && target->count() == 1) return false;

  const bool applying = _applying;
  _applying = true;
  // Take the panel out by hand: the source stack is removed only after the split exists.
  if (source) {
    source->removeTab(source->indexOf(panel));
  } else if (auto window = _floating.take(name)) {
    window->take_panel();
    window->hide();
    window->deleteLater();
  }
  QTabWidget* fresh = _make_stack();
  // This also gives the panel a new parent, so it no longer belongs to the source stack when that
  // one is removed further down.
  _insert(fresh, panel, 0);
  const Qt::Orientation orientation =
      area == DropArea::Left || area == DropArea::Right ? Qt::Horizontal : Qt::Vertical;
  DockableSplit* split = _make_split(orientation, 0.5);
  // The new split takes the target's place first, and only then is the target added to it as a
  // child. Child 0 is the left or top side, so the order of the two addWidget calls decides where
  // the panel lands.
  _replace_node(target, split);
  const bool fresh_first = area == DropArea::Left || area == DropArea::Top;
  split->addWidget(fresh_first ? static_cast<QWidget*>(fresh) : target);
  split->addWidget(fresh_first ? static_cast<QWidget*>(target) : fresh);
  target->show();
  fresh->show();
  if (source) _remove_stack_if_empty(source);
  _applying = applying;
  _refresh();
  _changed();
  return true;
}

void DockableContainer::set_panel_hidden(const QString& name, bool hidden) {
  QWidget* panel = get_panel(name);
  if (!panel || _hidden.contains(name) == hidden) return;
  if (hidden) {
    _hidden.insert(name);
  } else {
    _hidden.remove(name);
  }
  if (auto window = _floating.value(name)) window->setVisible(!hidden);
  // The tab has to be visible again before it is made the current one below.
  _refresh();
  if (!hidden) {
    if (QTabWidget* s = get_stack_of(name)) s->setCurrentWidget(panel);
  }
  _changed();
}

bool DockableContainer::is_panel_hidden(const QString& name) const { return _hidden.contains(name); }

// An empty geometry means the pointer position with the panel's present size. A panel that already
// floats is only moved, and nothing happens to it if the geometry is empty.
bool DockableContainer::float_panel(const QString& name, const QRect& geometry) {
  QWidget* panel = get_panel(name);
  if (!panel) return false;
  if (auto window = _floating.value(name)) {
    if (!geometry.isEmpty()) window->setGeometry(geometry);
    return true;
  }
  // Read before _detach, while the panel still has its docked size. A panel that was never laid
  // out may have an empty size and gets 300 by 200.
  const QSize size = panel->size().isEmpty() ? QSize(300, 200) : panel->size();
  _detach(panel);
  auto* window = new DockableFloatingWindow(panel, this);
  _floating.insert(name, window);
  QRect g = geometry;
  if (g.isEmpty()) g = QRect(QCursor::pos(), size);
  g.setSize(g.size().boundedTo(QSize(kMaxWindowSide, kMaxWindowSide)));
  window->setGeometry(g);
  connect(window, &DockableFloatingWindow::dock_requested, this,
          [this, name](QWidget*) { dock_panel(name); });
  connect(window, &DockableFloatingWindow::geometry_changed, this, [this] { _changed(); });
  window->setVisible(!_hidden.contains(name));
  _refresh();
  _changed();
  return true;
}

// Returns the panel to the stack and index it left. If that stack is no longer in the tree, the
// panel is appended to the first stack, because an index from another stack means nothing there.
bool DockableContainer::dock_panel(const QString& name) {
  QWidget* panel = get_panel(name);
  auto window = _floating.take(name);
  if (!panel || !window) return false;
  window->take_panel();
  window->hide();
  window->deleteLater();
  const auto origin = _origin.value(name);
  const QList<QTabWidget*> stacks = get_tab_stacks();
  QTabWidget* target = origin.first && stacks.contains(origin.first) ? origin.first.data() : stacks.first();
  _insert(target, panel, origin.first == target ? origin.second : -1);
  _refresh();
  target->setCurrentWidget(panel);
  _changed();
  return true;
}

bool DockableContainer::is_panel_floating(const QString& name) const { return _floating.contains(name); }

DockableFloatingWindow* DockableContainer::get_floating_window(const QString& name) const {
  return _floating.value(name);
}

void DockableContainer::set_tabs_visible(bool visible) {
  if (_tabs_visible == visible) return;
  _tabs_visible = visible;
  _refresh();
  _changed();
}

// Unlike set_tabs_visible this is not part of the saved layout, so no change is announced.
void DockableContainer::set_hide_single_tab(bool hide) {
  _hide_single_tab = hide;
  _refresh();
}

// --- Visibility --------------------------------------------------------------------------------

bool DockableContainer::_update_visibility(QWidget* node) {
  bool shown = false;
  if (auto* stack = qobject_cast<QTabWidget*>(node)) {
    int visible = 0;
    for (int i = 0; i < stack->count(); ++i) {
      const bool on = !_hidden.contains(stack->widget(i)->objectName());
      stack->setTabVisible(i, on);
      visible += on;
    }
    // Only tabs that are not hidden count. A stack of three panels with two hidden has visible ==
    // 1 and loses its bar when single tabs are to be hidden.
    stack->tabBar()->setVisible(_tabs_visible && !(_hide_single_tab && visible == 1) && visible > 0);
    shown = visible > 0;
  } else if (auto* split = qobject_cast<QSplitter*>(node)) {
    // The recursive call stands before the || on purpose: the other way round, a visible first
    // child would keep the second from being updated at all.
    for (int i = 0; i < split->count(); ++i) shown = _update_visibility(split->widget(i)) || shown;
  }
  // The root stays so that panels can be dropped on an empty container.
  node->setVisible(shown || node == _root);
  return shown;
}

void DockableContainer::_refresh() {
  const bool applying = _applying;
  _applying = true;
  _update_visibility(_root);
  QList<DockableSplit*> splits = findChildren<DockableSplit*>();
  // Sizes come after visibility, since a split with a hidden side shares out its room differently.
  for (DockableSplit* s : splits) s->apply_ratio();
  _applying = applying;
}

// Announces a finished change and writes it to the bound layout. _syncing is set around the write
// so that a changed signal caused by it does not load the same arrangement again.
void DockableContainer::_changed() {
  if (_applying) return;
  emit layout_changed();
  if (_layout && !_syncing) {
    _syncing = true;
    _layout->set_data(get_layout());
    _syncing = false;
  }
}

// --- Layouts -----------------------------------------------------------------------------------

QJsonObject DockableContainer::_node_json(QWidget* node) const {
  if (auto* split = qobject_cast<DockableSplit*>(node)) {
    QJsonObject o{{"type", "split"},
                  {"orientation", split->orientation() == Qt::Horizontal ? "horizontal" : "vertical"},
                  {"ratio", split->ratio()}};
    if (split->count() == 2) {
      o.insert("first", _node_json(split->widget(0)));
      o.insert("second", _node_json(split->widget(1)));
    }
    return o;
  }
  QStringList names;
  QString current;
  if (auto* stack = qobject_cast<QTabWidget*>(node)) {
    for (int i = 0; i < stack->count(); ++i) names.append(stack->widget(i)->objectName());
    if (QWidget* w = stack->currentWidget(); w && !_hidden.contains(w->objectName())) {
      current = w->objectName();
    }
    // Floating panels keep their place in the stack they left, where they dock back.
    for (const QString& name : get_panel_names()) {
      const auto origin = _origin.value(name);
      if (_floating.contains(name) && origin.first == stack) {
        // The stored index is held to the names gathered so far: an origin of 2 in a stack that
        // now has one panel is written at position 1.
        names.insert(std::clamp<qsizetype>(origin.second, 0, names.size()), name);
      }
    }
  }
  QJsonObject o{{"type", "tabs"}, {"panels", QJsonArray::fromStringList(names)}};
  if (!current.isEmpty()) o.insert("current", current);
  return o;
}

QJsonObject DockableContainer::get_layout() const {
  QJsonArray hidden;
  QJsonArray floating;
  for (const QString& name : get_panel_names()) {
    if (_hidden.contains(name)) hidden.append(name);
    if (auto window = _floating.value(name)) {
      const QRect g = window->geometry();
      floating.append(QJsonObject{
          {"name", name}, {"x", g.x()}, {"y", g.y()}, {"width", g.width()}, {"height", g.height()}});
    }
  }
  return QJsonObject{{"root", _node_json(_root)},
                     {"hidden", hidden},
                     {"floating", floating},
                     {"tabs_visible", _tabs_visible}};
}

// Builds the subtree for one JSON node, or returns null if no usable panel is in it. Depths 0 to
// 64 are built and a node at depth 65 is dropped.
QWidget* DockableContainer::_build(const QJsonObject& node, int depth, QSet<QString>& placed) {
  if (depth > kMaxDepth) {
    qWarning().noquote() << "Layout nested too deeply; the rest is ignored.";
    return nullptr;
  }
  const QString type = node.value("type").toString();
  if (type == QLatin1String("split")) {
    QWidget* first = _build(node.value("first").toObject(), depth + 1, placed);
    QWidget* second = _build(node.value("second").toObject(), depth + 1, placed);
    // A split with one usable side is replaced by that side, so no split with fewer than two
    // children gets into the tree.
    if (!first || !second) return first ? first : second;
    const Qt::Orientation o =
        node.value("orientation").toString() == QLatin1String("vertical") ? Qt::Vertical : Qt::Horizontal;
    DockableSplit* split = _make_split(o, node.value("ratio").toDouble(0.5));
    split->addWidget(first);
    split->addWidget(second);
    return split;
  }
  if (type != QLatin1String("tabs")) {
    if (!type.isEmpty()) qWarning().noquote() << "Unknown layout node ignored:" << type;
    return nullptr;
  }
  QTabWidget* stack = nullptr;
  for (const QJsonValue& v : node.value("panels").toArray()) {
    const QString name = v.toString();
    QWidget* panel = get_panel(name);
    if (!panel) {
      qWarning().noquote() << "Layout names no such panel, ignored:" << name;
      continue;
    }
    // A page can sit in one stack only. The first mention in depth-first order wins, with the
    // first side of a split read before the second.
    if (placed.contains(name)) {
      qWarning().noquote() << "Layout names a panel twice, ignored:" << name;
      continue;
    }
    placed.insert(name);
    // The stack is created with its first usable panel, so a node that names none leaves no empty
    // stack behind.
    if (!stack) stack = _make_stack();
    _insert(stack, panel, -1);
  }
  if (stack) {
    if (QWidget* current = get_panel(node.value("current").toString());
        current && stack->indexOf(current) >= 0) {
      stack->setCurrentWidget(current);
    }
  }
  return stack;
}

// Replaces the whole arrangement. Signals stay silent until the end, so listeners hear of one
// finished change and not of the steps in between.
void DockableContainer::set_layout(const QJsonObject& layout) {
  _applying = true;
  _indicator->hide();
  // Park every panel, then drop the old tree and windows.
  for (const auto& p : _panels) {
    if (!p) continue;
    if (auto window = _floating.take(p->objectName())) {
      window->take_panel();
      window->hide();
      window->deleteLater();
    }
    for (QTabWidget* s : get_tab_stacks()) {
      if (const int i = s->indexOf(p); i >= 0) s->removeTab(i);
    }
    // The panels must be children of the container before the old tree is disposed of, or they
    // would be deleted with it.
    p->setParent(this);
    p->hide();
  }
  QWidget* old_root = _root;
  _box->removeWidget(old_root);
  // Until _set_root runs there is no stack to find, so nothing in between may ask for the first
  // one.
  _root = nullptr;
  _dispose(old_root);
  _origin.clear();
  _hidden.clear();

  QSet<QString> placed;
  QWidget* root = _build(layout.value("root").toObject(), 0, placed);
  _set_root(root ? root : _make_stack());
  QTabWidget* first = get_tab_stacks().first();

  QSet<QString> floating_names;
  for (const QJsonValue& v : layout.value("floating").toArray()) {
    const QString name = v.toObject().value("name").toString();
    if (!get_panel(name)) {
      qWarning().noquote() << "Layout floats no such panel, ignored:" << name;
    } else {
      floating_names.insert(name);
    }
  }
  for (const QJsonValue& v : layout.value("hidden").toArray()) {
    const QString name = v.toString();
    if (!get_panel(name)) {
      qWarning().noquote() << "Layout hides no such panel, ignored:" << name;
    } else {
      _hidden.insert(name);
    }
  }
  // Panels the tree does not name go to the first stack, so none is lost. They are hidden there
  // unless the layout floats them.
  for (const QString& name : get_panel_names()) {
    if (placed.contains(name)) continue;
    _insert(first, get_panel(name), -1);
    if (!floating_names.contains(name)) _hidden.insert(name);
  }
  // Floating comes last: by now each registered panel sits in a stack, so _detach can record the
  // place in the tree it will dock back to. The hidden set is filled as well, so a hidden floating
  // panel gets a window that stays invisible.
  for (const QJsonValue& v : layout.value("floating").toArray()) {
    const QJsonObject f = v.toObject();
    const QString name = f.value("name").toString();
    if (!get_panel(name) || _floating.contains(name)) continue;
    // A missing size falls back to 300 by 200, while a stored 0 or negative size becomes 1. The
    // rectangle is therefore never empty, and float_panel uses the stored position instead of the
    // pointer's.
    const QRect g(f.value("x").toInt(), f.value("y").toInt(),
                  std::clamp(f.value("width").toInt(300), 1, kMaxWindowSide),
                  std::clamp(f.value("height").toInt(200), 1, kMaxWindowSide));
    float_panel(name, g);
  }
  _tabs_visible = layout.value("tabs_visible").toBool(true);
  _refresh();
  _applying = false;
  _changed();
}

// Binds a stored layout, which is then updated with each announced change. Null ends the binding
// and leaves the panels as they are.
void DockableContainer::set_layout(DockableLayout* layout) {
  if (_layout) disconnect(_layout, nullptr, this, nullptr);
  _layout = layout;
  if (!layout) return;
  connect(layout, &DockableLayout::changed, this, [this] {
    // A reset or another outside change: take the new arrangement.
    if (!_syncing && _layout) {
      _syncing = true;
      set_layout(_layout->data());
      _syncing = false;
      // With _syncing off again, this writes back the arrangement as it was really built, which
      // can differ from the data, for instance where unknown panels were left out.
      _changed();
    }
  });
  if (DockableLayout::is_valid(layout->data())) {
    set_layout(layout->data());
  } else {
    qWarning().noquote() << "Layout" << layout->name() << "holds no arrangement; it takes the current one.";
    _changed();
  }
}

// --- Dragging ----------------------------------------------------------------------------------

bool DockableContainer::drop_target_at(QPoint pos, QTabWidget** stack_out, DropArea* area_out, int* index_out,
                                       QRect* indicator_out) const {
  for (QTabWidget* stack : get_tab_stacks()) {
    if (!stack->isVisibleTo(this)) continue;
    const QRect r(stack->mapTo(this, QPoint(0, 0)), stack->size());
    if (!r.contains(pos)) continue;
    DropArea area = DropArea::Center;
    int index = -1;
    QRect shown = r;
    QTabBar* bar = stack->tabBar();
    const QPoint in_bar = bar->mapFrom(this, pos);
    // The tab bar is tested before the edges, since it would otherwise fall into the edge band.
    // Empty space beside the tabs gives index -1, which means the last position.
    if (bar->isVisibleTo(this) && bar->rect().contains(in_bar)) {
      index = bar->tabAt(in_bar);
    } else {
      const double fx = double(pos.x() - r.left()) / std::max(1, r.width());
      const double fy = double(pos.y() - r.top()) / std::max(1, r.height());
      // The smallest relative distance to a side decides. In a stack of 400 by 200, the point (60,
      // 100) gives fx 0.15 and fy 0.5, so the area is Left and the indicator covers the left 200
      // pixels. On a tie the order is left, right, top, bottom.
      const double nearest = std::min({fx, 1 - fx, fy, 1 - fy});
      if (nearest < kEdgeBand) {
        if (nearest == fx) {
          area = DropArea::Left;
          shown.setWidth(r.width() / 2);
        } else if (nearest == 1 - fx) {
          area = DropArea::Right;
          shown.setLeft(r.left() + r.width() / 2);
        } else if (nearest == fy) {
          area = DropArea::Top;
          shown.setHeight(r.height() / 2);
        } else {
          area = DropArea::Bottom;
          shown.setTop(r.top() + r.height() / 2);
        }
      }
    }
    if (stack_out) *stack_out = stack;
    if (area_out) *area_out = area;
    if (index_out) *index_out = index;
    if (indicator_out) *indicator_out = shown;
    return true;
  }
  return false;
}

QString DockableContainer::_dragged_name(const QDropEvent* event) const {
  const QMimeData* mime = event->mimeData();
  // Only panels of this container, whatever else is being dragged around.
  if (!mime || !mime->hasFormat(MIME_TYPE) || mime->data(MIME_OWNER) != _owner_id) return {};
  const QString name = QString::fromUtf8(mime->data(MIME_TYPE));
  // The name is looked up again because the panel may have been removed while the drag was
  // running.
  return get_panel(name) ? name : QString();
}

void DockableContainer::dragEnterEvent(QDragEnterEvent* event) {
  if (_dragged_name(event).isEmpty()) {
    event->ignore();
    return;
  }
  // Without this acceptance Qt sends no move or drop events for the drag.
  event->acceptProposedAction();
}

void DockableContainer::dragMoveEvent(QDragMoveEvent* event) {
  QRect shown;
  if (_dragged_name(event).isEmpty() ||
      !drop_target_at(event->position().toPoint(), nullptr, nullptr, nullptr, &shown)) {
    _indicator->hide();
    event->ignore();
    return;
  }
  _indicator->show_at(shown);
  event->acceptProposedAction();
}

void DockableContainer::dragLeaveEvent(QDragLeaveEvent*) { _indicator->hide(); }

void DockableContainer::dropEvent(QDropEvent* event) {
  _indicator->hide();
  const QString name = _dragged_name(event);
  QTabWidget* stack = nullptr;
  DropArea area = DropArea::Center;
  int index = -1;
  if (name.isEmpty() || !drop_target_at(event->position().toPoint(), &stack, &area, &index, nullptr)) {
    event->ignore();
    return;
  }
  event->acceptProposedAction();
  if (area == DropArea::Center) {
    move_panel(name, stack, index);
  } else {
    move_panel_to_edge(name, stack, area);
  }
}

// The caller owns the returned object until it passes it on, as _start_drag does to the drag.
QMimeData* DockableContainer::make_drag_data(const QString& name) const {
  auto* mime = new QMimeData;
  mime->setData(MIME_TYPE, name.toUtf8());
  mime->setData(MIME_OWNER, _owner_id);
  return mime;
}

// Runs the whole drag and returns when it ends. exec handles events meanwhile, so panels can move
// or go away; for that reason the panel is looked up by name again afterwards.
void DockableContainer::_start_drag(QTabBar* bar, int index) {
  auto* stack = qobject_cast<QTabWidget*>(bar->parentWidget());
  QWidget* panel = stack ? stack->widget(index) : nullptr;
  if (!panel) return;
  const QString name = panel->objectName();
  QMimeData* mime = make_drag_data(name);
  auto* drag = new QDrag(bar);
  drag->setMimeData(mime);
  const QPixmap preview = panel->grab();
  if (!preview.isNull()) drag->setPixmap(preview.scaledToWidth(std::min(preview.width(), 200)));
  // Let go outside the window: the panel floats where the pointer is. Inside it (a cancelled drag, or a
  // place that takes no panel) nothing changes.
  if (drag->exec(Qt::MoveAction) != Qt::IgnoreAction) return;
  const QPoint at = QCursor::pos();
  QWidget* still_there = get_panel(name);
  if (still_there && !is_panel_floating(name) && !window()->frameGeometry().contains(at)) {
    float_panel(name, QRect(at, still_there->size()));
  }
}

// Serves two kinds of watched objects: panels, whose title changes are passed on to their tab or
// window, and tab bars, where a press followed by enough movement starts a drag.
bool DockableContainer::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::WindowTitleChange) {
    // A renamed or retranslated panel: its tab and window follow.
    auto* panel = qobject_cast<QWidget*>(watched);
    if (panel && get_panel(panel->objectName()) == panel) {
      if (QTabWidget* s = get_stack_of(panel->objectName())) s->setTabText(s->indexOf(panel), _label(panel));
      if (auto w = _floating.value(panel->objectName())) w->setWindowTitle(_label(panel));
    }
    return QWidget::eventFilter(watched, event);
  }
  auto* bar = qobject_cast<QTabBar*>(watched);
  if (!bar) return QWidget::eventFilter(watched, event);
  switch (event->type()) {
    case QEvent::MouseButtonPress: {
      auto* e = static_cast<QMouseEvent*>(event);
      if (e->button() == Qt::LeftButton) {
        _press_bar = bar;
        _press_pos = e->position().toPoint();
        // A press beside the tabs gives -1 and never starts a drag. The event is passed on, so a
        // plain click still selects the tab.
        _press_index = bar->tabAt(_press_pos);
      }
      break;
    }
    case QEvent::MouseMove: {
      auto* e = static_cast<QMouseEvent*>(event);
      if (_press_bar == bar && _press_index >= 0 && (e->buttons() & Qt::LeftButton) &&
          (e->position().toPoint() - _press_pos).manhattanLength() >= QApplication::startDragDistance()) {
        const int index = _press_index;
        // Cleared before the drag starts, because the release that ends it may not reach this bar
        // and a later move would start another drag from the old press.
        _press_bar = nullptr;
        _press_index = -1;
        _start_drag(bar, index);
        return true;
      }
      break;
    }
    case QEvent::MouseButtonRelease:
      _press_bar = nullptr;
      _press_index = -1;
      break;
    default:
      break;
  }
  return QWidget::eventFilter(watched, event);
}
