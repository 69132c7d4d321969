#pragma once

#include <QMainWindow>

// The main window. It quits the program when it is closed.
class Main : public QMainWindow {
  Q_OBJECT

 public:
  explicit Main(QWidget* parent = nullptr);
};
