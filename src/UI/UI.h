#pragma once

#include <QPointer>
#include <QStringList>
#include <QWidget>

class AnimationTimeline;
class QBoxLayout;
class DockableContainer;
class Canvas;
class ViewportContainer;

// The interface panel: hosts the dockable container with every docking panel. Panels whose
// subsystem has not come yet are labelled placeholders under their final names.
class UI : public QWidget {
  Q_OBJECT

 public:
  // With a canvas, the two canvas panels show its views and "Canvas Preview" its preview.
  explicit UI(QWidget* parent = nullptr, Canvas* canvas = nullptr);

  // Every panel name, in the order the panels are added.
  static const QStringList& panel_names();

  DockableContainer* dockable_container = nullptr;
  QPointer<QWidget> main_canvas_container;
  // The "Animation Timeline" panel.
  AnimationTimeline* animation_timeline = nullptr;
  QPointer<QWidget> right_tool_options;
  QPointer<QWidget> tiles;
  ViewportContainer* main_viewport = nullptr;
  ViewportContainer* second_viewport = nullptr;
  bool shader_disabled = false;

  // Replaces a placeholder with the real panel of that name; the old one is deleted.
  bool replace_panel(const QString& name, QWidget* panel);

  // Made-ready: subscribes to the hub's signals.
  void ready();
  void _on_cel_switched();
  void _on_single_tool_mode_changed(bool mode);
  void _on_kavlen_opened();

 private:
  QWidget* _make_placeholder(const QString& name);
  void _add_rulers(QWidget* panel, QBoxLayout* box, QWidget* viewport);
};
