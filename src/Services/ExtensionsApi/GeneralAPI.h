#pragma once

#include <QJSValue>
#include <QObject>

class ExtensionApiHandle;

// The program's objects for scripts, each through its facade of ScriptProgramObjects.h, which
// lists what it offers.
class GeneralAPI : public QObject {
  Q_OBJECT

 public:
  explicit GeneralAPI(ExtensionApiHandle* api) : _api(api) {}

  Q_INVOKABLE QString get_kavlen_version() const;
  Q_INVOKABLE QJSValue get_config_file();
  Q_INVOKABLE QJSValue get_global();
  Q_INVOKABLE QJSValue get_drawing_algos();
  Q_INVOKABLE QJSValue get_new_shader_image_effect();
  Q_INVOKABLE QJSValue get_canvas();
  Q_INVOKABLE QJSValue get_extensions_node();
  Q_INVOKABLE QJSValue create_value_slider();
  Q_INVOKABLE QJSValue create_value_slider_v2();
  Q_INVOKABLE QJSValue create_value_slider_v3();

 private:
  ExtensionApiHandle* _api;
};
