/*
 * Passes an export on to an extension's exporter object. make chooses the adapter, and
 * override_export turns the engine's details map into a script object, calls the script function
 * and reads its result as success or failure. The script writes through an ExportFileWriter made
 * for that one call, which knows the chosen paths.
 */
#include "Services/ExtensionsApi/ScriptExporter.h"

#include <QJSEngine>
#include <QSaveFile>
#include <QThread>

#include "Classes/Project.h"
#include "Services/Export.h"
#include "Services/ExtensionsApi/ExtensionApiHandle.h"
#include "Services/ExtensionsApi/ScriptModelHandles.h"
#include "Services/ExtensionsApi/ScriptValues.h"

ScriptExporter::ScriptExporter(ExtensionApiHandle* api, QJSValue exporter, QObject* parent)
    : QObject(parent), _api(api), _exporter(std::move(exporter)) {}

// The choice is made once, here: an override_export added to the script object later isn't
// noticed.
ScriptExporter* ScriptExporter::make(ExtensionApiHandle* api, const QJSValue& exporter, QObject* parent) {
  if (exporter.property(QStringLiteral("override_export")).isCallable())
    return new ScriptOverridingExporter(api, exporter, parent);
  return new ScriptExporter(api, exporter, parent);
}

bool ScriptOverridingExporter::override_export(const QVariantMap& details) {
  // The script engine must be used from its own thread, so this check comes before anything
  // touches it.
  if (QThread::currentThread() != thread()) {
    ScriptValues::error(QStringLiteral("override_export: called off the main thread; the export is refused"));
    return false;
  }
  if (!_api || !_api->check_alive("exporter")) return false;
  QJSEngine& engine = *_api->engine();
  QJSValue out = engine.newObject();
  const QVariantList images = details.value(QStringLiteral("processed_images")).toList();
  QJSValue list = engine.newArray(quint32(images.size()));
  for (qsizetype i = 0; i < images.size(); ++i) {
    const ProcessedImage p = images[i].value<ProcessedImage>();
    QJSValue item = engine.newObject();
    item.setProperty(QStringLiteral("image"), ScriptValues::image(engine, p.image));
    item.setProperty(QStringLiteral("frame_index"), p.frame_index);
    item.setProperty(QStringLiteral("duration"), p.duration);
    list.setProperty(quint32(i), item);
  }
  out.setProperty(QStringLiteral("processed_images"), list);
  const QStringList paths = details.value(QStringLiteral("export_paths")).toStringList();
  out.setProperty(QStringLiteral("export_paths"), ScriptValues::to_script(engine, paths));
  out.setProperty(
      QStringLiteral("export_dialog"),
      ScriptValues::program_object(engine, details.value(QStringLiteral("export_dialog")).value<QObject*>()));
  auto* project = qobject_cast<Project*>(details.value(QStringLiteral("project")).value<QObject*>());
  out.setProperty(QStringLiteral("project"),
                  ScriptValues::project(engine, ScriptValues::shared_project(project)));
  // The writer has no parent, so newQObject leaves it to the JavaScript engine, which deletes it
  // once no script value refers to it.
  auto* writer = new ExportFileWriter(paths);
  const QJSValue writer_value = engine.newQObject(writer);
  out.setProperty(QStringLiteral("write_file"), writer_value.property(QStringLiteral("write_file")));
  out.setProperty(QStringLiteral("writer"), writer_value);
  const QJSValue function = _exporter.property(QStringLiteral("override_export"));
  // Called with the exporter as `this`, so the function can reach its own properties.
  const QJSValue result = function.callWithInstance(_exporter, {out});
  if (result.isError()) {
    ScriptValues::error(QStringLiteral("override_export: %1").arg(result.toString()));
    return false;
  }
  // A function that returns nothing gives undefined, which reads as false: the script has to
  // return a true value to report success.
  return result.toBool();
}

bool ExportFileWriter::write_file(const QString& path, const QJSValue& bytes) {
  // Paths are compared as plain strings, so another spelling of the same file is refused.
  if (!_paths.contains(path)) {
    ScriptValues::error(QStringLiteral("write_file: %1 is not a path of this export").arg(path));
    return false;
  }
  QByteArray data;
  // A script image becomes PNG data, a byte array is written unchanged, and anything else is
  // written as its text in UTF-8.
  if (auto* image = qobject_cast<ScriptImage*>(bytes.toQObject())) {
    data = image->to_png();
  } else {
    const QVariant variant = bytes.toVariant();
    data = variant.typeId() == QMetaType::QByteArray ? variant.toByteArray() : bytes.toString().toUtf8();
  }
  QSaveFile file(path);
  // commit is reached only after a complete write. On an earlier failure the temporary file is
  // dropped and an existing target keeps its content.
  if (!file.open(QIODevice::WriteOnly) || file.write(data) != data.size() || !file.commit()) {
    ScriptValues::error(
        QStringLiteral("write_file: %1 could not be written: %2").arg(path, file.errorString()));
    return false;
  }
  return true;
}
