#pragma once

#include <QHash>
#include <QObject>
#include <QPointer>

class Main;
class QAction;
class QWidget;

// The View menu's commands that ViewMenu does not hold: Center Canvas, Grayscale View, Mirror View
// and Show Reference Images (commands of the "View menu" shortcut group). Each run starts with
// greyscale and mirror off and the reference images shown; none of them is stored.
class ViewCommands : public QObject {
  Q_OBJECT
 public:
  explicit ViewCommands(Main& window);
  ~ViewCommands() override;

  static QStringList command_names();
  // The four items (the shortcut manager's actions) by command name, for the View menu.
  QHash<QString, QAction*> items() const;

  void center_canvas();
  void _toggle_greyscale_view();
  void _toggle_mirror_view();
  void _toggle_show_reference_images();

 private:
  void _tick(const char* name, bool on);
  Main& _w;
};
