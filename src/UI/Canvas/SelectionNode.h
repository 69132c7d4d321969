#pragma once

#include <QObject>
#include <QTransform>
#include <memory>

class SelectionMap;

// The selection on the canvas. For now only the part the document model calls: confirming or
// cancelling a live transform of the selected content, which every project switch, cel change
// and undo goes through. It installs itself into Global's hooks while it exists.
class SelectionNode : public QObject {
  Q_OBJECT
 public:
  explicit SelectionNode(QObject* parent = nullptr);
  ~SelectionNode() override;

  bool is_transforming() const { return _transforming; }
  // Does nothing without a live transform.
  void transform_content_confirm(bool should_emit_signal = true);
  void transform_content_cancel();
  // The selection as the live transform will leave it, and the transform handles' preview
  // transform. Until the live transform exists: the current project's mask and no transform.
  virtual std::shared_ptr<SelectionMap> preview_selection_map() const;
  virtual QTransform preview_transform() const { return QTransform(); }

 signals:
  void transformation_confirmed();

 protected:
  bool _transforming = false;
};
