/*
 * Lets an extension add tools to the program's tool table and take them out again. add_tool checks
 * the name and scene, fills a row with texts, icons and a factory that creates the ScriptTool,
 * then puts the row in the table and makes its button. remove_tool first frees the left and right
 * slots from the tool, then removes the row. Both refuse built-in names and record their work
 * under the same section and key, so an addition can be matched by its removal.
 */
#include "Services/ExtensionsApi/ToolAPI.h"

#include <QJSEngine>
#include <QPixmap>

#include "HandleExtensions/ExtensionResources.h"
#include "HandleExtensions/ExtensionRuntime.h"
#include "Services/ExtensionsApi/ExtensionApiHandle.h"
#include "Services/ExtensionsApi/ScriptProgramObjects.h"
#include "Services/ExtensionsApi/ScriptTool.h"
#include "Services/ExtensionsApi/ScriptValues.h"
#include "Tools/Tools.h"

namespace {

const QString kSection = QStringLiteral("ToolAPI");
const QString kKey = QStringLiteral("add_tool");

// Null when the handle's parent is not a runtime; add_tool tests for this before using it.
ExtensionRuntime* _runtime_of(ExtensionApiHandle* api) {
  return qobject_cast<ExtensionRuntime*>(api->parent());
}

}  // namespace

QJSValue ToolAPI::service() const { return _api->engine()->newQObject(new ScriptTools(_api)); }

QJSValue ToolAPI::layer_types() const {
  QJSValue out = _api->engine()->newObject();
  // The position in this array is the number scripts receive, PIXEL 0 up to AUDIO 4, and add_tool
  // stores such numbers in the row. Reordering the names changes what existing scripts ask for.
  const char* names[] = {"PIXEL", "GROUP", "THREE_D", "TILEMAP", "AUDIO"};
  for (int i = 0; i < 5; ++i) out.setProperty(QLatin1String(names[i]), i);
  return out;
}

bool ToolAPI::is_built_in(const QString& tool_name) {
  // The names are gathered once, at the first call, and kept for the rest of the run.
  static const QStringList names = [] {
    QStringList out;
    for (const Tools::Tool& row : Tools::built_in_tools()) out.append(row.name);
    return out;
  }();
  return names.contains(tool_name);
}

bool ToolAPI::add_tool(const QString& tool_name, const QString& display_name, const QString& scene,
                       const QJSValue& layer_types, const QString& extra_hint, const QString& shortcut,
                       const QJSValue& extra_shortcuts, int insert_point) {
  if (!_api->check_alive("call")) return false;
  if (tool_name.isEmpty() || is_built_in(tool_name)) {
    ScriptValues::error(QStringLiteral("add_tool: \"%1\" is a built-in tool's name").arg(tool_name));
    return false;
  }
  ExtensionRuntime* runtime = _runtime_of(_api);
  const QString path = ScriptTool::resolve_scene_path(_api->extension_name(), scene);
  // The order matters: the runtime must be known to exist before its resources are asked for the
  // file.
  if (!runtime || path.isEmpty() || !runtime->resources().contains(path)) {
    ScriptValues::error(QStringLiteral("add_tool: the scene %1 is not a file of the extension %2")
                            .arg(scene, _api->extension_name()));
    return false;
  }
  Tools::Tool row;
  row.name = tool_name;
  row.display_name = display_name;
  row.shortcut = shortcut;
  row.scene_path = path;
  row.extra_hint = extra_hint;
  for (const QVariant& type : ScriptValues::from_script(layer_types).toList())
    row.layer_types.append(type.toInt());
  row.extra_shortcuts = ScriptValues::from_script(extra_shortcuts).toStringList();
  // Icon and cursor: the package's files named after the tool.
  const ExtensionResources& resources = runtime->resources();
  // File names are in lower case: a tool called "MyBrush" looks for mybrush.svg, then mybrush.png,
  // and for its cursor in cursors/mybrush.png.
  const QString stem = ExtensionResources::TOOL_ICONS + tool_name.toLower();
  for (const char* extension : {".svg", ".png"}) {
    if (const std::optional<QByteArray> bytes = resources.file(stem + QLatin1String(extension))) {
      QPixmap pixmap;
      if (pixmap.loadFromData(*bytes)) row.icon = QIcon(pixmap);
      // The first file found ends the search, so an SVG takes precedence over a PNG.
      break;
    }
  }
  if (const std::optional<QByteArray> bytes = resources.file(
          ExtensionResources::TOOL_ICONS + QStringLiteral("cursors/") + tool_name.toLower() + ".png"))
    row.cursor_icon = QImage::fromData(*bytes);
  // The row keeps the factory and may outlive the runtime, hence a guarded pointer and a path
  // captured by value. Once the runtime is gone or no longer alive, the factory returns a plain
  // BaseTool, so its caller still gets an object.
  QPointer<ExtensionRuntime> guard(runtime);
  row.factory = [guard, path]() -> BaseTool* {
    if (!guard || !guard->is_alive()) return new BaseTool();
    return new ScriptTool(guard.data(), path);
  };

  Tools& tools = Tools::instance();
  Tools::Tool* existing = tools.find_tool(tool_name);
  // Adding a name again overwrites the row in place, keeping its position in the table. The old
  // button has to be scheduled for deletion first, because the assignment replaces the pointer to
  // it.
  if (existing) {
    if (existing->button_node) existing->button_node->deleteLater();
    *existing = row;
  } else {
    tools.tools.append(row);
    // Taken after the append, which may move the rows in memory.
    existing = &tools.tools.last();
  }
  tools.add_tool_button(*existing, insert_point);
  _api->add_action(kSection, kKey);
  return true;
}

void ToolAPI::remove_tool(const QString& tool_name) {
  if (!_api->check_alive("call")) return;
  if (is_built_in(tool_name)) {
    ScriptValues::error(QStringLiteral("remove_tool: \"%1\" is a built-in tool and stays").arg(tool_name));
    return;
  }
  Tools& tools = Tools::instance();
  // An unknown name does nothing and records no removal.
  if (!tools.find_tool(tool_name)) return;
  // Only a slot that held the removed tool falls back, to the tools that always exist.
  const auto holds = [&tools, &tool_name](int button) {
    BaseTool* node = tools.tool_node(button);
    return node && node->objectName() == tool_name;
  };
  // Both slots are reassigned while the row still exists, so neither is left holding the tool when
  // it is removed.
  if (holds(Tools::LEFT)) tools.assign_tool(QStringLiteral("Pencil"), Tools::LEFT);
  if (holds(Tools::RIGHT)) tools.assign_tool(QStringLiteral("Eraser"), Tools::RIGHT);
  tools.remove_tool(tool_name);
  _api->remove_action(kSection, kKey);
}
