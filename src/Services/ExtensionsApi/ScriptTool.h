#pragma once

#include <QJSValue>
#include <QPointer>

#include "Tools/BaseTool.h"

class ExtensionRuntime;

// A tool whose behaviour is a script of an extension: the tool's scene script runs in the
// extension's engine with `tool` (this node), `api` and `console`, and its `_ready`, `draw_start`,
// `draw_move`, `draw_end` and `cursor_move` get the pointer's image pixel as {x, y}. Once the
// extension is gone the tool does nothing.
class ScriptTool : public BaseTool {
  Q_OBJECT

 public:
  ScriptTool(ExtensionRuntime* runtime, const QString& scene_path);

  void draw_start(QPoint pos, const ToolInput& input = {}) override;
  void draw_move(QPoint pos, const ToolInput& input = {}) override;
  void draw_end(QPoint pos, const ToolInput& input = {}) override;
  void cursor_move(QPoint pos, const ToolInput& input = {}) override;

  // The scene path when it lies inside the extension's own folder; empty otherwise.
  static QString resolve_scene_path(const QString& extension_name, const QString& path);

 private:
  void _call(const char* hook, QPoint pos, const ToolInput& input);

  QPointer<ExtensionRuntime> _runtime;
  QJSValue _hooks;
};
