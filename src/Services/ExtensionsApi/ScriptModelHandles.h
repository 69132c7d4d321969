#pragma once

#include <QJSValue>
#include <QObject>
#include <QString>
#include <memory>

class BaseCel;
class BaseLayer;
class Frame;
class Project;
class QJSEngine;

// Model objects go out to scripts as these facades, owned by the engine. Each holds its object
// weakly: once the document drops it the facade answers null, and a script never keeps a
// document alive nor reaches its internals.
class ProjectHandle : public QObject {
  Q_OBJECT
  Q_PROPERTY(QString name READ name)
  Q_PROPERTY(bool alive READ alive)

 public:
  explicit ProjectHandle(std::weak_ptr<Project> project) : _project(std::move(project)) {}
  std::shared_ptr<Project> project() const { return _project.lock(); }

  QString name() const;
  bool alive() const { return !_project.expired(); }
  Q_INVOKABLE QJSValue get_size() const;
  Q_INVOKABLE int get_frame_count() const;
  Q_INVOKABLE int get_layer_count() const;
  Q_INVOKABLE int get_current_frame() const;
  Q_INVOKABLE int get_current_layer() const;
  Q_INVOKABLE QJSValue get_frame(int index) const;
  Q_INVOKABLE QJSValue get_layer(int index) const;
  // [[frame, layer], ...]
  Q_INVOKABLE QJSValue get_selected_cels() const;
  Q_INVOKABLE bool has_changed() const;

 private:
  std::weak_ptr<Project> _project;
};

class FrameHandle : public QObject {
  Q_OBJECT
  Q_PROPERTY(bool alive READ alive)

 public:
  explicit FrameHandle(std::weak_ptr<Frame> frame) : _frame(std::move(frame)) {}
  std::shared_ptr<Frame> frame() const { return _frame.lock(); }
  bool alive() const { return !_frame.expired(); }
  Q_INVOKABLE int get_cel_count() const;
  Q_INVOKABLE QJSValue get_cel(int index) const;
  Q_INVOKABLE double get_duration() const;

 private:
  std::weak_ptr<Frame> _frame;
};

class LayerHandle : public QObject {
  Q_OBJECT
  Q_PROPERTY(QString name READ name)
  Q_PROPERTY(bool alive READ alive)

 public:
  explicit LayerHandle(std::weak_ptr<BaseLayer> layer) : _layer(std::move(layer)) {}
  std::shared_ptr<BaseLayer> layer() const { return _layer.lock(); }
  QString name() const;
  bool alive() const { return !_layer.expired(); }
  Q_INVOKABLE QString get_class_name() const;
  Q_INVOKABLE QJSValue get_parent() const;

 private:
  std::weak_ptr<BaseLayer> _layer;
};

class CelHandle : public QObject {
  Q_OBJECT
  Q_PROPERTY(bool alive READ alive)

 public:
  explicit CelHandle(std::weak_ptr<BaseCel> cel) : _cel(std::move(cel)) {}
  std::shared_ptr<BaseCel> cel() const { return _cel.lock(); }
  bool alive() const { return !_cel.expired(); }
  Q_INVOKABLE QString get_class_name() const;
  // A copy of the cel's pixels (null for a cel without an image).
  Q_INVOKABLE QJSValue get_image() const;
  // Whether both handles name the same cel.
  Q_INVOKABLE bool is_same(const QJSValue& other) const;

 private:
  std::weak_ptr<BaseCel> _cel;
};

namespace ScriptValues {
QJSValue project(QJSEngine& engine, const std::shared_ptr<Project>& project);
QJSValue frame(QJSEngine& engine, const std::shared_ptr<Frame>& frame);
QJSValue layer(QJSEngine& engine, const std::shared_ptr<BaseLayer>& layer);
QJSValue cel(QJSEngine& engine, const std::shared_ptr<BaseCel>& cel);
// The open project behind a Project* of a signal (null when it is no longer open).
std::shared_ptr<Project> shared_project(Project* project);
}  // namespace ScriptValues
