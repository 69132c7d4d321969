#pragma once

#include <QJSValue>
#include <QObject>
#include <QStringList>

class ExtensionApiHandle;

// Tools of an extension: rows of the tool table whose node is a ScriptTool, shown in the tools
// panel. The built-in tools are not an extension's to replace or remove.
class ToolAPI : public QObject {
  Q_OBJECT
  Q_PROPERTY(QJSValue service READ service)
  Q_PROPERTY(QJSValue LayerTypes READ layer_types CONSTANT)

 public:
  explicit ToolAPI(ExtensionApiHandle* api) : _api(api) {}

  QJSValue service() const;
  QJSValue layer_types() const;

  // True when the tool was added.
  Q_INVOKABLE bool add_tool(const QString& tool_name, const QString& display_name, const QString& scene,
                            const QJSValue& layer_types = QJSValue(), const QString& extra_hint = QString(),
                            const QString& shortcut = QString(), const QJSValue& extra_shortcuts = QJSValue(),
                            int insert_point = -1);
  Q_INVOKABLE void remove_tool(const QString& tool_name);

  static bool is_built_in(const QString& tool_name);

 private:
  ExtensionApiHandle* _api;
};
