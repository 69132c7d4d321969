/*
 * Forwards dialog calls to Global, the two void ones only if check_alive agrees, and hands the
 * dialogs' parent object to the script engine.
 */
#include "Services/ExtensionsApi/DialogAPI.h"

#include <QWidget>

#include "Services/ExtensionsApi/ExtensionApiHandle.h"
#include "Services/ExtensionsApi/ScriptValues.h"
#include "Services/Global.h"

void DialogAPI::show_error(const QString& text) {
  if (_api->check_alive("call")) Global::instance().popup_error(text);
}

QJSValue DialogAPI::get_dialogs_parent_node() {
  QObject* window = Global::instance().control.object();
  // Searches at any depth; without a window, null is passed on.
  QObject* dialogs = window ? window->findChild<QObject*>(QStringLiteral("Dialogs")) : nullptr;
  return ScriptValues::program_object(*_api->engine(), dialogs);
}

void DialogAPI::dialog_open(bool open) {
  if (_api->check_alive("call")) Global::instance().dialog_open(open);
}
