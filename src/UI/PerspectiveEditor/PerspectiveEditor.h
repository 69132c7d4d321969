#pragma once

#include <QList>
#include <QPointer>
#include <QWidget>

#include "Classes/Project.h"

class QToolButton;
class VanishingPoint;

// The dock panel of vanishing points: one row per record of the current project's
// vanishing_points, in order. Adding and deleting a point are undoable; each action keeps its
// own record and index in its own project.
class PerspectiveEditor : public QWidget {
  Q_OBJECT
 public:
  explicit PerspectiveEditor(QWidget* parent = nullptr);
  ~PerspectiveEditor() override;

  bool tracker_disabled = false;
  QWidget* vanishing_point_container = nullptr;
  QToolButton* tracker_lines_button() const { return _tracker; }
  QToolButton* add_point_button() const { return _add; }
  // The project the rows show.
  Project* project() const { return _project.data(); }
  QList<VanishingPoint*> rows() const;

  void delete_point(int idx);
  void _on_AddPoint_pressed();
  void _on_TrackerLines_toggled(bool button_pressed);
  // Frees the rows (out of the box at once) and makes one per record.
  void rebuild();
  VanishingPoint* add_row(const QVariantMap& data, int idx);

 private:
  QPointer<Project> _project;
  QToolButton* _tracker = nullptr;
  QToolButton* _add = nullptr;
};
