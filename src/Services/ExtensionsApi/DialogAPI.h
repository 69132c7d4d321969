/*
 * Declares three calls that scripts can invoke for dialogs; the handle is a plain pointer that
 * this object does not own.
 */
#pragma once

#include <QJSValue>
#include <QObject>

class ExtensionApiHandle;

// The program's dialogs for scripts.
class DialogAPI : public QObject {
  Q_OBJECT

 public:
  explicit DialogAPI(ExtensionApiHandle* api) : _api(api) {}
  Q_INVOKABLE void show_error(const QString& text);
  Q_INVOKABLE QJSValue get_dialogs_parent_node();
  Q_INVOKABLE void dialog_open(bool open);

 private:
  ExtensionApiHandle* _api;
};
