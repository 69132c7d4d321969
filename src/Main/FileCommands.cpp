/*
 * Registers the New, Export and Export as commands with Commands and puts matching actions into
 * the File menu. An action made here triggers its command by name, and the command calls back into
 * this object, which opens a dialog or starts the export. Signals from Global, Export and OpenSave
 * keep the text of the Export entry current and tell Commands that enabled states may have
 * changed. The commands capture this object, so the constructor registers them and the destructor
 * takes them out again.
 */
#include "Main/FileCommands.h"

#include <QAction>
#include <QMenu>

#include "Classes/Project.h"
#include "Platform/ShortcutManager.h"
#include "Services/Commands.h"
#include "Services/Export.h"
#include "Services/Global.h"
#include "Services/OpenSave.h"
#include "UI/Dialogs/CreateNewImage.h"
#include "UI/Dialogs/ExportDialog.h"

namespace {

bool can_export() {
  const Global& g = Global::instance();
  return g.current_project() && g.file_menu_export_enabled();
}

}  // namespace

FileCommands::FileCommands(QWidget* main_window, QMenu* file_menu)
    : QObject(main_window), _main_window(main_window) {
  Commands& commands = Commands::instance();
  commands.register_command(NEW, [this] { show_new_image_dialog(); });
  commands.register_command(
      EXPORT, [this] { export_file(); }, can_export);
  commands.register_command(
      EXPORT_AS, [this] { show_export_dialog(); }, can_export);
  if (file_menu) {
    // New heads the menu; the export entries follow the save entries.
    const QList<QAction*> existing = file_menu->actions();
    QAction* first = existing.value(0);
    QAction* separator = nullptr;
    // The loop keeps the last separator it meets. [Open, Save, separator, Quit] becomes [New,
    // Open, Save, Export, Export as, separator, Quit]; with no separator the pointer stays null
    // and both export entries go to the end of the menu.
    for (QAction* a : existing)
      if (a->isSeparator()) separator = a;
    file_menu->insertAction(first, _action(NEW, tr("New...")));
    _export_action = _action(EXPORT, tr("Export"));
    file_menu->insertAction(separator, _export_action);
    file_menu->insertAction(separator, _action(EXPORT_AS, tr("Export as...")));
  }
  Global& g = Global::instance();
  connect(&g, &Global::project_switched, this, &FileCommands::_refresh_export_text);
  connect(&g, &Global::file_menu_export_items_enabled, this,
          [] { Commands::instance().enabled_states_may_have_changed(); });
  connect(&Export::instance(), &Export::export_menu_text_changed, this, [this](const QString& text) {
    if (_export_action) _export_action->setText(text);
  });
  connect(&OpenSave::instance(), &OpenSave::file_menu_texts_changed, this,
          [this](const QString&, const QString& export_text) {
            if (_export_action) _export_action->setText(export_text);
          });
}

FileCommands::~FileCommands() {
  for (const char* name : {NEW, EXPORT, EXPORT_AS}) Commands::instance().unregister_command(name);
}

QAction* FileCommands::_action(const char* name, const QString& text) {
  ShortcutManager* shortcuts = Global::instance().shortcuts;
  // An action the shortcut manager already has is reused and gets the new text, but not a new
  // parent. Otherwise a local action is made as a child of this object and goes away with it.
  if (QAction* shared = shortcuts ? shortcuts->get_qaction(name) : nullptr) {
    shared->setText(text);
    return shared;
  }
  auto* action = new QAction(text, this);
  const QString command = QString::fromLatin1(name);
  connect(action, &QAction::triggered, this, [command] { Commands::instance().trigger(command); });
  return action;
}

void FileCommands::_refresh_export_text() {
  if (!_export_action) return;
  const Project* project = Global::instance().current_project();
  if (project && project->was_exported) {
    _export_action->setText((project->export_overwrite ? tr("Overwrite") : tr("Export")) + ' ' +
                            project->file_name + Export::instance().file_format_string(project->file_format));
  } else {
    _export_action->setText(tr("Export"));
  }
  Commands::instance().enabled_states_may_have_changed();
}

CreateNewImage* FileCommands::new_image_dialog() {
  // The QPointer turns null when the dialog is destroyed, for example along with its parent, so
  // the next call makes a new one instead of using a dead pointer.
  if (!_new_image) _new_image = new CreateNewImage(_main_window);
  return _new_image;
}

ExportDialog* FileCommands::export_dialog() {
  if (!_export) {
    _export = new ExportDialog(_main_window);
    Global::instance().export_dialog = _export.data();
  }
  return _export;
}

void FileCommands::show_new_image_dialog() {
  CreateNewImage* dialog = new_image_dialog();
  // The size has to be settled before the move, which uses it for centring: a 300 by 200 dialog
  // over a 1280 by 720 window at (0, 0) lands at (639, 359) - (149, 99) = (490, 260).
  dialog->adjustSize();
  if (_main_window) dialog->move(_main_window->geometry().center() - dialog->rect().center());
  dialog->show();
  dialog->raise();
  Global::instance().dialog_open(true);
}

void FileCommands::show_export_dialog() {
  if (Global::instance().current_project()) export_dialog()->popup();
}

void FileCommands::export_file() {
  Project* project = Global::instance().current_project();
  if (!project) return;
  if (!project->was_exported) {
    show_export_dialog();
    return;
  }
  // The dialog hosts the alerts and the progress popup even when it stays closed.
  export_dialog();
  Export::instance().external_export(project);
}
