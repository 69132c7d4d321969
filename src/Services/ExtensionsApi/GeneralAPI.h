#pragma once

#include <QJSValue>
#include <QObject>

class ExtensionApiHandle;

// The program's objects for scripts. What each one offers is its own invokables and properties:
// Global (get_global), the canvas (get_canvas), the extension manager's node and the sliders.
class GeneralAPI : public QObject {
  Q_OBJECT

 public:
  explicit GeneralAPI(ExtensionApiHandle* api) : _api(api) {}

  Q_INVOKABLE QString get_kavlen_version() const;
  Q_INVOKABLE QJSValue get_global();
  Q_INVOKABLE QJSValue get_canvas();
  Q_INVOKABLE QJSValue get_extensions_node();
  Q_INVOKABLE QJSValue create_value_slider();
  Q_INVOKABLE QJSValue create_value_slider_v2();
  Q_INVOKABLE QJSValue create_value_slider_v3();

 private:
  ExtensionApiHandle* _api;
};
