/*
 * Lets an extension's scripts add and remove export formats and import options in the program's
 * own services. An add call checks its arguments, wraps the script's part (an exporter object in
 * an adapter, a scene path in a factory), hands it to the service and returns the service's id,
 * which the matching remove call takes. A successful add puts a record in the extension's action
 * history and a removal takes one out, so both must use the same section and key.
 */
#include "Services/ExtensionsApi/ExportImportAPI.h"

#include <QJSEngine>
#include <QMetaEnum>

#include "HandleExtensions/ExtensionResources.h"
#include "HandleExtensions/ExtensionRuntime.h"
#include "Services/Export.h"
#include "Services/ExtensionsApi/ExtensionApiHandle.h"
#include "Services/ExtensionsApi/ScriptExporter.h"
#include "Services/ExtensionsApi/ScriptImportScene.h"
#include "Services/ExtensionsApi/ScriptProgramObjects.h"
#include "Services/ExtensionsApi/ScriptTool.h"
#include "Services/ExtensionsApi/ScriptValues.h"
#include "Services/OpenSave.h"
#include "UI/Dialogs/ImportPreviewDialog.h"

namespace {
const QString kExportSection = QStringLiteral("ExportAPI");
const QString kExportKey = QStringLiteral("add_exporter");
const QString kImportSection = QStringLiteral("ImportAPI");
const QString kImportKey = QStringLiteral("add_import_option");
}  // namespace

// A new facade at each read; having no parent, it belongs to the engine and is garbage-collected.
QJSValue ExportAPI::service() const { return _api->engine()->newQObject(new ScriptExport()); }

// The numbers come from the C++ enum, so a script can pass them as the `tab` of add_export_option.
QJSValue ExportAPI::export_tab() const {
  QJSValue out = _api->engine()->newObject();
  out.setProperty(QStringLiteral("IMAGE"), int(Export::IMAGE));
  out.setProperty(QStringLiteral("SPRITESHEET"), int(Export::SPRITESHEET));
  return out;
}

// Trims, upper-cases and turns spaces into underscores: "my format" gives MY_FORMAT. Enum keys and
// custom names both count as taken, so with MY_FORMAT and MY_FORMAT_1 present the loop stops at n
// = 2 with MY_FORMAT_2.
QString ExportAPI::format_name(const QString& description) {
  const QString base = description.trimmed().toUpper().replace(QLatin1Char(' '), QLatin1Char('_'));
  QStringList taken;
  const QMetaEnum formats = QMetaEnum::fromType<Export::FileFormat>();
  for (int i = 0; i < formats.keyCount(); ++i) taken.append(QLatin1String(formats.key(i)));
  taken += Export::instance().custom_file_formats.keys();
  QString name = base;
  for (int n = 1; taken.contains(name); ++n) name = QStringLiteral("%1_%2").arg(base).arg(n);
  return name;
}

int ExportAPI::add_export_option(const QJSValue& format_info, const QJSValue& exporter_generator, int tab,
                                 bool is_animated) {
  if (!_api->check_alive("call")) return -1;
  if (!exporter_generator.isObject()) {
    ScriptValues::error(QStringLiteral("add_export_option: the exporter is not an object"));
    return -1;
  }
  // A missing field is undefined, whose toString() would give the word "undefined"; the isString
  // tests below turn it into an empty text instead.
  const QJSValue extension = format_info.property(QStringLiteral("extension"));
  const QJSValue description = format_info.property(QStringLiteral("description"));
  const QString name = format_name(description.isString() ? description.toString() : QString());
  ScriptExporter* adapter = ScriptExporter::make(_api, exporter_generator, this);
  const int id = Export::instance().add_custom_file_format(
      name, extension.isString() ? extension.toString() : QString(), adapter, tab, is_animated);
  _api->add_action(kExportSection, kExportKey);
  return id;
}

void ExportAPI::remove_export_option(int id) {
  if (!_api->check_alive("call")) return;
  Export& exporter = Export::instance();
  if (!exporter.custom_exporter_generators.contains(id)) return;
  // Fetched while the id is still in the table.
  QObject* adapter = exporter.custom_exporter_generators.value(id).first;
  exporter.remove_custom_file_format(id);
  // Only an adapter that is a child of this object is deleted here, and not before control is back
  // in the event loop.
  if (adapter && adapter->parent() == this) adapter->deleteLater();
  _api->remove_action(kExportSection, kExportKey);
}

QJSValue ImportAPI::open_save_service() const { return _api->engine()->newQObject(new ScriptOpenSave()); }

QJSValue ImportAPI::import_service() const { return _api->engine()->newQObject(new ScriptImport()); }

int ImportAPI::add_import_option(const QString& import_name, const QString& import_scene_preload) {
  if (!_api->check_alive("call")) return -1;
  auto* runtime = qobject_cast<ExtensionRuntime*>(_api->parent());
  const QString path = ScriptTool::resolve_scene_path(_api->extension_name(), import_scene_preload);
  // The null test comes first because the last test reads the runtime's resources.
  if (!runtime || path.isEmpty() || !runtime->resources().contains(path)) {
    ScriptValues::error(QStringLiteral("add_import_option: the scene %1 is not a file of the extension %2")
                            .arg(import_scene_preload, _api->extension_name()));
    return -1;
  }
  // The option can outlast the runtime, so the factory holds it weakly and returns null once it is
  // gone or no longer alive.
  QPointer<ExtensionRuntime> guard(runtime);
  const ImportSceneFactory factory = [guard, path]() -> QWidget* {
    if (!guard || !guard->is_alive()) return nullptr;
    return new ScriptImportScene(guard.data(), path);
  };
  const int id = OpenSave::instance().add_import_option(import_name, QVariant::fromValue(factory));
  _api->add_action(kImportSection, kImportKey);
  return id;
}

void ImportAPI::remove_import_option(int id) {
  if (!_api->check_alive("call")) return;
  OpenSave& open_save = OpenSave::instance();
  // An unknown id ends here, so that no history record is taken out for it.
  if (!open_save.custom_importer_scenes.contains(id)) return;
  open_save.remove_import_option(id);
  _api->remove_action(kImportSection, kImportKey);
}
