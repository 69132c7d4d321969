#pragma once

#include <QJSValue>
#include <QObject>
#include <QString>

class QJSEngine;

// The `api` object of one extension's script engine: the frame operations of ExtensionsApi with
// the caller set to the extension's name. It lives as long as the engine; once the extension is
// disabled its leftover calls do nothing and say so once.
class ExtensionApiHandle : public QObject {
  Q_OBJECT
  Q_PROPERTY(QString extension_name READ extension_name CONSTANT)

 public:
  ExtensionApiHandle(const QString& extension_name, QJSEngine* engine, QObject* parent = nullptr);

  QString extension_name() const { return _name; }
  QJSEngine* engine() const { return _engine; }

  // Turned off when the extension is disabled; later calls are dropped with one console line.
  void set_alive(bool alive) { _alive = alive; }
  bool is_alive() const { return _alive; }
  // False, after printing the line once, when the extension is no longer running.
  bool check_alive(const char* what);

  // The sub-interfaces registered with ExtensionsApi, as fields of `api_value`.
  void add_sub_interfaces(QJSValue& api_value);

  Q_INVOKABLE void add_action(const QString& section, const QString& key);
  Q_INVOKABLE void remove_action(const QString& section, const QString& key);
  Q_INVOKABLE void check_sanity(const QString& extension_name);
  Q_INVOKABLE void clear_history(const QString& extension_name);
  Q_INVOKABLE int get_api_version() const;
  Q_INVOKABLE QJSValue get_main_nodes(const QString& extension_name);
  // The descendant of `root` named `name` (a scene's widgets by their names in its layout).
  Q_INVOKABLE QObject* find_node(QObject* root, const QString& name) const;
  // A promise resolved two frames later.
  Q_INVOKABLE QJSValue wait_frame();

 private:
  QString _name;
  QJSEngine* _engine;
  bool _alive = true;
  bool _told = false;
};
