#pragma once

#include <QMenu>
#include <QObject>
#include <QPointer>

class QMenuBar;
class ProjectProperties;
class ResizeCanvas;
class ScaleImage;

// Stands in for the menu bar's Project menu until the menus come: right after Select, it lists
// every registered command of the shortcut manager's "Image menu" group in the group's order and
// follows the registry. It owns the "resize_canvas", "scale_image" and "project_properties"
// commands and their dialogs, each made on first use under the main window.
class ProjectMenu : public QObject {
  Q_OBJECT

 public:
  // after: the menu this one follows in the bar (the Select menu).
  ProjectMenu(QMenuBar* bar, QMenu* after, QWidget* main_window);
  ~ProjectMenu() override;

  static constexpr const char* RESIZE_CANVAS = "resize_canvas";
  static constexpr const char* SCALE_IMAGE = "scale_image";
  static constexpr const char* PROJECT_PROPERTIES = "project_properties";

  QMenu* menu() const { return _menu; }
  ResizeCanvas* resize_canvas_dialog();
  ScaleImage* scale_image_dialog();
  // Until the menu bar holds it as project_properties_dialog.
  ProjectProperties* project_properties_dialog();
  void refill();

 private:
  QWidget* _main_window;
  QPointer<QMenu> _menu;
  // The menu bar builds the menu; this object only owns the commands and dialogs.
  bool _bar_fills = false;
  QPointer<ResizeCanvas> _resize_canvas;
  QPointer<ScaleImage> _scale_image;
  QPointer<ProjectProperties> _project_properties;
};
