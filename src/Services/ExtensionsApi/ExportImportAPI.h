#pragma once

#include <QJSValue>
#include <QObject>

class ExtensionApiHandle;

// Export formats of an extension, in the export engine's own table.
class ExportAPI : public QObject {
  Q_OBJECT
  Q_PROPERTY(QJSValue service READ service)
  Q_PROPERTY(QJSValue ExportTab READ export_tab CONSTANT)

 public:
  explicit ExportAPI(ExtensionApiHandle* api) : _api(api) {}
  QJSValue service() const;
  QJSValue export_tab() const;

  // The new format's id, -1 when refused.
  Q_INVOKABLE int add_export_option(const QJSValue& format_info, const QJSValue& exporter_generator,
                                    int tab = 0, bool is_animated = true);
  Q_INVOKABLE void remove_export_option(int id);
  // NAME, NAME_1, NAME_2...: the first not taken by a built-in or a registered format.
  static QString format_name(const QString& description);

 private:
  ExtensionApiHandle* _api;
};

// Import options of an extension: a scene made anew for each import dialog.
class ImportAPI : public QObject {
  Q_OBJECT
  Q_PROPERTY(QJSValue open_save_service READ open_save_service)
  Q_PROPERTY(QJSValue import_service READ import_service)

 public:
  explicit ImportAPI(ExtensionApiHandle* api) : _api(api) {}
  QJSValue open_save_service() const;
  // The Import service through its facade (ScriptProgramObjects.h).
  QJSValue import_service() const;

  // The option's id, -1 when the scene is not a file of the extension.
  Q_INVOKABLE int add_import_option(const QString& import_name, const QString& import_scene_preload);
  Q_INVOKABLE void remove_import_option(int id);

 private:
  ExtensionApiHandle* _api;
};
