#pragma once

#include <QWidget>

// The own window of a floating panel; closing it asks for the panel to be docked back.
class DockableFloatingWindow : public QWidget {
  Q_OBJECT

 public:
  explicit DockableFloatingWindow(QWidget* panel, QWidget* owner);

  QWidget* panel() const { return _panel; }
  // Gives the panel back (unparented from this window) and forgets it.
  QWidget* take_panel();

 signals:
  void dock_requested(QWidget* panel);
  void geometry_changed();

 protected:
  void closeEvent(QCloseEvent* event) override;
  void moveEvent(QMoveEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  QWidget* _panel;
};
