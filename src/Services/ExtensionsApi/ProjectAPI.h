#pragma once

#include <QHash>
#include <QJSValue>
#include <QObject>
#include <memory>

class BaseCel;

class ExtensionApiHandle;
class Project;

// The document service of the scripts: projects, cels, frames and layers of the session. Every
// change goes through the editor's own commands and edits, one undo step each.
class ProjectAPI : public QObject {
  Q_OBJECT
  Q_PROPERTY(QJSValue current_project READ current_project WRITE set_current_project)

 public:
  explicit ProjectAPI(ExtensionApiHandle* api);

  QJSValue current_project() const;
  void set_current_project(const QJSValue& project);

  Q_INVOKABLE QJSValue new_project(const QJSValue& frames = QJSValue(), const QJSValue& name = QJSValue(),
                                   const QJSValue& size = QJSValue(), const QJSValue& fill_color = QJSValue(),
                                   bool is_resource = false);
  Q_INVOKABLE QJSValue new_image_extended(int width, int height, bool mipmaps = false, int format = 17,
                                          bool is_indexed = false, const QJSValue& from_data = QJSValue());
  Q_INVOKABLE QJSValue new_empty_project(const QJSValue& name = QJSValue(), bool is_resource = false);
  Q_INVOKABLE QJSValue get_project_info(const QJSValue& project);
  Q_INVOKABLE void select_cels(const QJSValue& selected_array = QJSValue());
  Q_INVOKABLE QJSValue get_current_cel();
  Q_INVOKABLE QJSValue get_cel_at(const QJSValue& project, int frame, int layer);
  Q_INVOKABLE void set_pixelcel_image(const QJSValue& image, int frame, int layer);
  Q_INVOKABLE void add_new_frame(int after_frame);
  Q_INVOKABLE void add_new_layer(int above_layer, const QString& name = QString(), int type = 0);

 private:
  // One facade per cel for this engine: scripts that ask for the same cel again and again (a
  // loop over get_cel_at) do not make a new object each time.
  QJSValue _cel_value(const std::shared_ptr<BaseCel>& cel);

  ExtensionApiHandle* _api;
  QHash<const BaseCel*, QJSValue> _cels;
};
