#pragma once

#include <QMenu>
#include <QObject>
#include <QPointer>

class QMenuBar;
class ResizeCanvas;
class ScaleImage;

// Stands in for the menu bar's Project menu until the menus come: right after Select, it lists
// every registered command of the shortcut manager's "Image menu" group in the group's order and
// follows the registry. It owns the "resize_canvas" and "scale_image" commands and their
// dialogs, each made on first use under the main window.
class ProjectMenu : public QObject {
  Q_OBJECT

 public:
  // after: the menu this one follows in the bar (the Select menu).
  ProjectMenu(QMenuBar* bar, QMenu* after, QWidget* main_window);
  ~ProjectMenu() override;

  static constexpr const char* RESIZE_CANVAS = "resize_canvas";
  static constexpr const char* SCALE_IMAGE = "scale_image";

  QMenu* menu() const { return _menu; }
  ResizeCanvas* resize_canvas_dialog();
  ScaleImage* scale_image_dialog();
  void refill();

 private:
  QWidget* _main_window;
  QPointer<QMenu> _menu;
  QPointer<ResizeCanvas> _resize_canvas;
  QPointer<ScaleImage> _scale_image;
};
