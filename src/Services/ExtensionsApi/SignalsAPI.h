/*
 * Declares the signal calls for scripts and the bookkeeping behind them. The signal_ methods share
 * one shape: called with a function they connect it, and called again with the same function and
 * `is_disconnecting` true they take that connection away. The private part keeps the links by
 * signal name, and apart from them the single connection that follows the current cel.
 */
#pragma once

#include <QHash>
#include <QJSValue>
#include <QList>
#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <functional>

#include "Classes/Cels/BaseCel.h"

class ExtensionApiHandle;

// The program's signals for one extension's scripts. A callable is connected once per signal
// (callables compared strictly) and each connection is one "SignalsAPI" record of the extension.
class SignalsAPI : public QObject {
  Q_OBJECT

 public:
  explicit SignalsAPI(ExtensionApiHandle* api);
  ~SignalsAPI() override;

  Q_INVOKABLE void signal_kavlen_opened(const QJSValue& callable, bool is_disconnecting = false);
  Q_INVOKABLE void signal_kavlen_about_to_close(const QJSValue& callable, bool is_disconnecting = false);
  Q_INVOKABLE void signal_project_created(const QJSValue& callable, bool is_disconnecting = false);
  Q_INVOKABLE void signal_project_saved(const QJSValue& callable, bool is_disconnecting = false);
  Q_INVOKABLE void signal_project_switched(const QJSValue& callable, bool is_disconnecting = false);
  Q_INVOKABLE void signal_cel_switched(const QJSValue& callable, bool is_disconnecting = false);
  Q_INVOKABLE void signal_project_data_changed(const QJSValue& callable, bool is_disconnecting = false);
  Q_INVOKABLE void signal_tool_color_changed(const QJSValue& callable, bool is_disconnecting = false);
  Q_INVOKABLE void signal_timeline_animation_started(const QJSValue& callable, bool is_disconnecting = false);
  Q_INVOKABLE void signal_timeline_animation_finished(const QJSValue& callable,
                                                      bool is_disconnecting = false);
  Q_INVOKABLE void signal_current_cel_texture_changed(const QJSValue& callable,
                                                      bool is_disconnecting = false);
  Q_INVOKABLE void signal_export_about_to_preview(const QJSValue& callable, bool is_disconnecting = false);

  // The cel whose texture signal is relayed.
  BaseCel* _last_cel() const { return _relayed_cel.data(); }

 signals:
  // Emitted when the texture of the current cel changes, whichever cel that is at the time;
  // signal_current_cel_texture_changed connects scripts to it.
  void texture_changed();

 private:
  using Relay = std::function<void(const QJSValueList&)>;
  // Makes the Qt connection that hands a signal's arguments to `relay`.
  using Connector = std::function<QMetaObject::Connection(QObject* context, Relay relay)>;
  // Pairs the script function, needed to find the link again, with the Qt connection to cut when
  // it is removed.
  struct Link {
    QJSValue callable;
    QMetaObject::Connection connection;
  };

  void _link(const QString& signal, const QJSValue& callable, bool is_disconnecting,
             const Connector& connector);
  void _relay_current_cel();

  // Not owned; tells whether the extension is alive, supplies its engine and keeps its action
  // records.
  ExtensionApiHandle* _api;
  // Keyed by the name handed to _link; a list holds no function twice.
  QHash<QString, QList<Link>> _links;
  QPointer<BaseCel> _relayed_cel;
  // Kept so that the relay can be cut from the old cel without touching the links of scripts.
  QMetaObject::Connection _texture_connection;
};
