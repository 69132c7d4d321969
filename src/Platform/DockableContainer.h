#pragma once

#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QPointer>
#include <QSet>
#include <QStringList>
#include <QWidget>

#include "Platform/DockableLayout.h"

class DockableDropIndicator;
class DockableFloatingWindow;
class DockableSplit;
class QMimeData;
class QTabBar;
class QTabWidget;
class QVBoxLayout;

// Panels (widgets named by their objectName) in a tree of two-way splits and tab stacks. Panels are
// dragged by their tabs to another stack or to an edge of one, float in their own window and dock back,
// and can be hidden. The arrangement is a JSON layout (see DockableLayout) that the container exports
// and applies; with a current DockableLayout every change is written into it.
class DockableContainer : public QWidget {
  Q_OBJECT

 public:
  enum class DropArea { Center, Left, Right, Top, Bottom };
  static inline const QString MIME_TYPE = QStringLiteral("application/x-dockable-panel");
  static inline const QString MIME_OWNER = QStringLiteral("application/x-dockable-container");

  explicit DockableContainer(QWidget* parent = nullptr);
  ~DockableContainer() override;

  // Adds a panel as the last tab of the first stack; false for an unnamed or already used name.
  // `order` places it among the panel names (-1: last).
  bool add_panel(QWidget* panel, int order = -1);
  // Removes a panel and gives it to the caller (without parent).
  QWidget* take_panel(const QString& name);
  QWidget* get_panel(const QString& name) const;
  // In the order added.
  QStringList get_panel_names() const;

  // Tab stacks depth first, the first child of a split before the second.
  QList<QTabWidget*> get_tab_stacks() const;
  // The stack holding a docked panel; nullptr for floating or unknown ones.
  QTabWidget* get_stack_of(const QString& name) const;
  QWidget* root_node() const { return _root; }

  // Moves a panel into `target` at `index` (-1: last); a stack left empty is removed.
  bool move_panel(const QString& name, QTabWidget* target, int index = -1);
  // Splits `target` and puts the panel into a new stack at that edge (Center: same as move_panel).
  bool move_panel_to_edge(const QString& name, QTabWidget* target, DropArea area);

  void set_panel_hidden(const QString& name, bool hidden);
  bool is_panel_hidden(const QString& name) const;

  // Puts a panel into its own window; an empty geometry keeps the panel's size near the pointer.
  bool float_panel(const QString& name, const QRect& geometry = {});
  // Back into the stack it left, or the first stack when that one is gone.
  bool dock_panel(const QString& name);
  bool is_panel_floating(const QString& name) const;
  DockableFloatingWindow* get_floating_window(const QString& name) const;

  bool tabs_visible() const { return _tabs_visible; }
  void set_tabs_visible(bool visible);
  // Hides the tab bar of a stack showing a single panel.
  bool hide_single_tab() const { return _hide_single_tab; }
  void set_hide_single_tab(bool hide);

  QJsonObject get_layout() const;
  // Applies an arrangement; unknown panel names are ignored with a console message and panels the
  // layout does not name are added hidden.
  void set_layout(const QJsonObject& layout);
  // Applies the layout and writes every later change into it (and its file, when it saves on change).
  void set_layout(DockableLayout* layout);
  DockableLayout* current_layout() const { return _layout; }

  // Where a panel dropped at `pos` (container coordinates) would land; false over no stack.
  bool drop_target_at(QPoint pos, QTabWidget** stack, DropArea* area, int* index, QRect* indicator) const;
  DockableDropIndicator* drop_indicator() const { return _indicator; }
  // What a drag of the panel carries; drops are taken only from this container's own drags.
  QMimeData* make_drag_data(const QString& name) const;

 signals:
  // The arrangement changed (a move, hide, show, float, dock, tab switch or handle move).
  void layout_changed();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dragMoveEvent(QDragMoveEvent* event) override;
  void dragLeaveEvent(QDragLeaveEvent* event) override;
  void dropEvent(QDropEvent* event) override;

 private:
  QTabWidget* _make_stack();
  DockableSplit* _make_split(Qt::Orientation orientation, double ratio);
  QWidget* _build(const QJsonObject& node, int depth, QSet<QString>& placed);
  QJsonObject _node_json(QWidget* node) const;
  void _collect_stacks(QWidget* node, QList<QTabWidget*>& out) const;
  void _set_root(QWidget* node);
  void _replace_node(QWidget* old_node, QWidget* new_node);
  void _dispose(QWidget* node);
  // Takes a panel out of its stack or window, removing a stack left empty; remembers where it was.
  void _detach(QWidget* panel);
  void _insert(QTabWidget* stack, QWidget* panel, int index);
  void _remove_stack_if_empty(QTabWidget* stack);
  bool _update_visibility(QWidget* node);
  void _refresh();
  void _changed();
  QString _label(QWidget* panel) const;
  QString _dragged_name(const QDropEvent* event) const;
  void _start_drag(QTabBar* bar, int index);

  QVBoxLayout* _box;
  QWidget* _root = nullptr;
  DockableDropIndicator* _indicator;
  QList<QPointer<QWidget>> _panels;
  QHash<QString, QPointer<QWidget>> _by_name;
  QSet<QString> _hidden;
  QHash<QString, QPointer<DockableFloatingWindow>> _floating;
  // The stack and tab index a floating panel came from.
  QHash<QString, QPair<QPointer<QTabWidget>, int>> _origin;
  bool _tabs_visible = true;
  bool _hide_single_tab = false;
  QPointer<DockableLayout> _layout;
  bool _applying = false;
  bool _syncing = false;
  QByteArray _owner_id;
  QPointer<QTabBar> _press_bar;
  QPoint _press_pos;
  int _press_index = -1;
};
