/*
 * Registers three image-effect commands whose handlers fetch a dialog through its accessor and
 * show it with open(), which returns at once. Each command has a current project as its condition.
 * The destructor takes the handlers out of the registry again, because they capture this.
 */
#include "Main/TransformCommands.h"

#include "Services/Commands.h"
#include "Services/Global.h"
#include "UI/Dialogs/ImageEffects/FlipImageDialog.h"
#include "UI/Dialogs/ImageEffects/OffsetScaleImage.h"
#include "UI/Dialogs/ImageEffects/RotateImage.h"

namespace {

bool has_project() { return Global::instance().current_project() != nullptr; }

void open_dialog(QDialog* dialog) {
  Global::instance().dialog_open(true);
  dialog->open();
}

}  // namespace

TransformCommands::TransformCommands(QWidget* main_window) : QObject(main_window), _main_window(main_window) {
  Commands& commands = Commands::instance();
  commands.register_command(
      MIRROR_IMAGE, [this] { open_dialog(flip_dialog()); }, has_project);
  commands.register_command(
      OFFSET_IMAGE, [this] { open_dialog(offset_dialog()); }, has_project);
  commands.register_command(
      ROTATE_IMAGE, [this] { open_dialog(rotate_dialog()); }, has_project);
}

TransformCommands::~TransformCommands() {
  for (const char* name : {MIRROR_IMAGE, OFFSET_IMAGE, ROTATE_IMAGE})
    Commands::instance().unregister_command(name);
}

FlipImageDialog* TransformCommands::flip_dialog() {
  // The QPointer turns null when the dialog is destroyed elsewhere, so the next call makes a new
  // one instead of using a dead pointer.
  if (!_flip) _flip = new FlipImageDialog(_main_window);
  return _flip;
}

OffsetScaleImage* TransformCommands::offset_dialog() {
  if (!_offset) _offset = new OffsetScaleImage(_main_window);
  return _offset;
}

RotateImage* TransformCommands::rotate_dialog() {
  if (!_rotate) _rotate = new RotateImage(_main_window);
  return _rotate;
}
