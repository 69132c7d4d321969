#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <functional>

class Canvas;
class Project;
class QObject;

// Keeps a project's guide objects and its "guides" records in step. The records are the
// model's (readers fill them, the writer saves them); when a project is first shown its guides
// and four symmetry axes are made here, and every add, move and removal writes the records anew.
class GuideLayer : public QObject {
  Q_OBJECT
 public:
  explicit GuideLayer(Canvas* canvas);

  // Makes the project's guides and axes unless that was done already.
  void show_project(Project* project);

  static bool is_symmetry_guide(const Project& project, const QObject* guide);
  // The records from the project's guides, in list order, without the axes.
  static QVariantList records_of(const Project& project);
  // Writes the records (and runs `also`) as a change without history: the project is marked
  // changed and properties_changed tells the views.
  static void commit_records(Project& project, const std::function<void()>& also = {});

 private:
  QPointer<Canvas> _canvas;
  QList<QPointer<Project>> _made;
};
