#pragma once

#include <QObject>
#include <QPointer>

class CreateNewImage;
class ExportDialog;
class QAction;
class QMenu;
class QWidget;

// File > New, Export and Export as...: their commands in Commands, their entries in the File
// menu, and the dialogs they open, each made on first use under the main window. Export opens the
// dialog until the project was exported once, then exports again at once with the same settings.
class FileCommands : public QObject {
  Q_OBJECT

 public:
  FileCommands(QWidget* main_window, QMenu* file_menu);
  ~FileCommands() override;

  static constexpr const char* NEW = "new_file";
  static constexpr const char* EXPORT = "export_file";
  static constexpr const char* EXPORT_AS = "export_file_as";

  CreateNewImage* new_image_dialog();
  ExportDialog* export_dialog();
  QAction* export_action() const { return _export_action; }

  void show_new_image_dialog();
  void show_export_dialog();
  void export_file();

 private:
  QAction* _action(const char* name, const QString& text);
  void _refresh_export_text();
  QWidget* _main_window;
  QPointer<CreateNewImage> _new_image;
  QPointer<ExportDialog> _export;
  QAction* _export_action = nullptr;
};
