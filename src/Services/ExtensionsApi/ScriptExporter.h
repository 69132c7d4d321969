#pragma once

#include <QJSValue>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QVariantMap>

class ExtensionApiHandle;

// What the export engine holds for an extension's export format: the script's exporter object.
// This class offers no `override_export`, so the engine writes GIF or PNG data itself.
class ScriptExporter : public QObject {
  Q_OBJECT

 public:
  ScriptExporter(ExtensionApiHandle* api, QJSValue exporter, QObject* parent);
  // With `override_export` when the script object has that function.
  static ScriptExporter* make(ExtensionApiHandle* api, const QJSValue& exporter, QObject* parent);

 protected:
  QPointer<ExtensionApiHandle> _api;
  QJSValue _exporter;
};

// The adapter of an exporter that writes its own files. The engine calls it on the main thread;
// a call from another thread is refused (waiting for the main thread there could deadlock).
class ScriptOverridingExporter : public ScriptExporter {
  Q_OBJECT

 public:
  using ScriptExporter::ScriptExporter;
  Q_INVOKABLE bool override_export(const QVariantMap& details);
};

// `write_file(path, bytes)` of the export details: only the paths the export chose, each written
// atomically.
class ExportFileWriter : public QObject {
  Q_OBJECT

 public:
  explicit ExportFileWriter(QStringList paths) : _paths(std::move(paths)) {}
  Q_INVOKABLE bool write_file(const QString& path, const QJSValue& bytes);

 private:
  QStringList _paths;
};
