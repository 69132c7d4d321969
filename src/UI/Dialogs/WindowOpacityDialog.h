#pragma once

#include <QDialog>
#include <QPointer>

class DockableContainer;
class QLabel;
class ValueSlider;

// Makes the panels over the main canvas see-through, so that what lies behind the program's window
// shows through the canvas area. Needs a main window made translucent before it was first shown.
class WindowOpacityDialog : public QDialog {
  Q_OBJECT

 public:
  WindowOpacityDialog(DockableContainer* main_ui, QWidget* parent);

  QPointer<QWidget> main_canvas;
  ValueSlider* slider = nullptr;
  QLabel* fullscreen_warning = nullptr;

  // An opacity in per cent; forced to 100 while the window is fullscreen.
  void set_window_opacity(double value);
  bool is_fullscreen() const;

  void _on_WindowOpacityDialog_about_to_show();
  void _on_visibility_changed(bool visible);
  void _recalculate_opacity();

 protected:
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;

 private:
  // The main canvas panel, or the content of the floating window holding it.
  QWidget* _canvas_area() const;
  QPointer<DockableContainer> _main_ui;
};
