#pragma once

#include <QList>
#include <QObject>
#include <memory>

#include "Tools/Engine/Brush.h"

class Project;

// The brushes a drawing tool can stamp, in four categories (the three built-in shapes, file
// brushes, random-file brushes, the current project's brushes). The brush popup shows it; tools
// keep the record they chose. An index outside a category gives the default brush.
class BrushRegistry : public QObject {
  Q_OBJECT
 public:
  BrushRegistry();

  static std::shared_ptr<Brush> get_default_brush();

  // The category that `type` chooses.
  const QList<std::shared_ptr<Brush>>& category(int type) const;
  std::shared_ptr<Brush> get_brush(int type, int index) const;

  // One image gives a FILE brush, several a RANDOM_FILE brush; no image, nothing.
  std::shared_ptr<Brush> add_file_brush(const QList<QImage>& images, const QString& hint = QString());
  // Does not touch the project's list of brushes; callers append the image there.
  std::shared_ptr<Brush> add_project_brush(const QImage& image, const QString& hint = QString());
  // Empties the project category, announcing each record in order.
  void clear_project_brush();
  // The project category becomes the project's brushes.
  void show_project_brushes(const Project& project);

  // Deletes a project brush from `project` as one undo step "Delete Custom Brush". The step
  // holds the images and rebuilds the category from the project's brushes, so undo after a
  // project switch touches nothing freed. False when the brush is not one of the project's.
  bool remove_brush(Project& project, const std::shared_ptr<Brush>& brush);

 signals:
  void brush_selected(std::shared_ptr<Brush> brush);
  void brush_removed(std::shared_ptr<Brush> brush);
  // A file, random-file or project brush joined its category.
  void brush_added(std::shared_ptr<Brush> brush);
  // The project category was filled or emptied (its heading shows only while it holds brushes).
  void project_brushes_changed();

 public:
  void select_brush(const std::shared_ptr<Brush>& brush) { emit brush_selected(brush); }

 private:
  QList<std::shared_ptr<Brush>>& _category(int type);
  void _sync_project_brushes(const Project& project);
  QList<std::shared_ptr<Brush>> _default, _file, _random_file, _project;
  // The project whose brushes the category shows.
  const Project* _shown_project = nullptr;
};

// The bucket's patterns; pattern 0 ("Clipboard") is the default and holds the last copied image.
class PatternRegistry : public QObject {
  Q_OBJECT
 public:
  PatternRegistry();

  std::shared_ptr<Pattern> add(const QImage& image, const QString& hint = QString());
  // An index outside the list gives the default pattern.
  std::shared_ptr<Pattern> get_pattern(int index) const;
  std::shared_ptr<Pattern> default_pattern() const { return _default_pattern; }
  const QList<std::shared_ptr<Pattern>>& patterns() const { return _patterns; }
  // Pattern 0 takes the last copied image; tools holding it see the new image.
  void set_clipboard_image(const QImage& image);

 signals:
  void pattern_selected(std::shared_ptr<Pattern> pattern);
  void pattern_added(std::shared_ptr<Pattern> pattern);
  void pattern_changed(std::shared_ptr<Pattern> pattern);

 public:
  void select_pattern(const std::shared_ptr<Pattern>& pattern) { emit pattern_selected(pattern); }

 private:
  QList<std::shared_ptr<Pattern>> _patterns;
  std::shared_ptr<Pattern> _default_pattern;
};
