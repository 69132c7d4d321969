/*
 * Hands program objects to scripts as values of the calling extension's engine. Most calls wrap a
 * new, parentless object with newQObject, which makes the engine its owner, so two calls give two
 * separate objects. The canvas and the extension manager's node already exist in the program: the
 * first is reached through a new facade, the second through ScriptValues::program_object.
 */
#include "Services/ExtensionsApi/GeneralAPI.h"

#include <QJSEngine>

#include "Services/ExtensionsApi/ExtensionApiHandle.h"
#include "Services/ExtensionsApi/ExtensionsApi.h"
#include "Services/ExtensionsApi/ScriptProgramObjects.h"
#include "Services/ExtensionsApi/ScriptValues.h"
#include "Services/Global.h"
#include "UI/Canvas/Canvas.h"
#include "UI/Nodes/ValueSlider.h"
#include "UI/Nodes/ValueSliderV2.h"
#include "UI/Nodes/ValueSliderV3.h"

QString GeneralAPI::get_kavlen_version() const { return Global::instance().current_version; }

// Facades made per call and owned by the engine (ScriptProgramObjects.h).
QJSValue GeneralAPI::get_config_file() { return _api->engine()->newQObject(new ScriptConfigFile(_api)); }
// The facade gets the handle, so it can tell which extension it works for.
QJSValue GeneralAPI::get_global() { return _api->engine()->newQObject(new ScriptGlobal(_api)); }
QJSValue GeneralAPI::get_drawing_algos() { return _api->engine()->newQObject(new ScriptDrawingAlgos(_api)); }
// Takes no handle, unlike the facades above; each call gives a separate effect.
QJSValue GeneralAPI::get_new_shader_image_effect() {
  return _api->engine()->newQObject(new ScriptShaderImageEffect());
}

QJSValue GeneralAPI::get_canvas() {
  Canvas* canvas = Global::instance().canvas.data();
  // Scripts get null, not undefined, while there is no canvas, and should test for it.
  if (!canvas) return QJSValue(QJSValue::NullValue);
  return _api->engine()->newQObject(new ScriptCanvas(canvas));
}

QJSValue GeneralAPI::get_extensions_node() {
  // Not newQObject here: the node has its owner in the program and may also be null.
  return ScriptValues::program_object(*_api->engine(), ExtensionsApi::instance().extensions_node.data());
}

// New widgets without a parent: the engine owns them until a script puts them in a scene.
QJSValue GeneralAPI::create_value_slider() { return _api->engine()->newQObject(new ValueSlider()); }
QJSValue GeneralAPI::create_value_slider_v2() { return _api->engine()->newQObject(new ValueSliderV2()); }
QJSValue GeneralAPI::create_value_slider_v3() { return _api->engine()->newQObject(new ValueSliderV3()); }
