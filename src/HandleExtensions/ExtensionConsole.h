#pragma once

#include <QObject>
#include <QString>

// What `console` of an extension's scripts writes to: the program's standard output, one line a
// call, flushed at once so that a watcher sees it even when the script never returns.
class ExtensionConsole : public QObject {
  Q_OBJECT

 public:
  explicit ExtensionConsole(const QString& extension_name, QObject* parent = nullptr)
      : QObject(parent), _name(extension_name) {}

  Q_INVOKABLE void print(const QString& text);
  Q_INVOKABLE void print_error(const QString& text);

 private:
  QString _name;
};
