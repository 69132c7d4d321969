#pragma once

#include <QMainWindow>

// What of the main window the panels and tools below it read and set, so that they reach it
// through the hub's `control` without including the window itself.
class MainWindowBase : public QMainWindow {
  Q_OBJECT

 public:
  explicit MainWindowBase(QWidget* parent = nullptr) : QMainWindow(parent) {}

  // True while text is typed into an editor inside the canvas viewport: keys go to the canvas.
  bool is_writing_text = false;
};
