/*
 * Keeps brush and pattern records in lists, hands them out as shared pointers and reports changes
 * through signals. A brush's type picks its list, and its index is its place there. The project
 * list is built from the project's images in two ways: from scratch when a project is shown, or by
 * matching images after a deletion, its undo or its redo, which lets surviving records keep their
 * identity.
 */
#include "Tools/Engine/BrushRegistry.h"

#include "Classes/Edits/PropertyEdit.h"
#include "Classes/Project.h"
#include "Classes/SessionContext.h"

BrushRegistry::BrushRegistry() {
  const char* hints[] = {QT_TRANSLATE_NOOP("Brushes", "Pixel brush"),
                         QT_TRANSLATE_NOOP("Brushes", "Circle brush"),
                         QT_TRANSLATE_NOOP("Brushes", "Filled circle brush")};
  // The numbers 0 to 2 serve as type, index and position in hints at once, so hints must stay in
  // the order of the enum.
  for (int type = Brush::PIXEL; type <= Brush::FILLED_CIRCLE; ++type) {
    auto brush = std::make_shared<Brush>();
    brush->type = type;
    brush->index = type;
    brush->hint = tr(hints[type]);
    _default.append(brush);
  }
}

// Makes a new pixel brush on each call instead of returning the one in _default, so comparing the
// two by pointer fails.
std::shared_ptr<Brush> BrushRegistry::get_default_brush() { return std::make_shared<Brush>(); }

QList<std::shared_ptr<Brush>>& BrushRegistry::_category(int type) {
  switch (type) {
    case Brush::CUSTOM:
      return _project;
    case Brush::FILE:
      return _file;
    case Brush::RANDOM_FILE:
      return _random_file;
    // The three built-in shapes share this list, and an unknown type ends up here too.
    default:
      return _default;
  }
}

const QList<std::shared_ptr<Brush>>& BrushRegistry::category(int type) const {
  return const_cast<BrushRegistry*>(this)->_category(type);
}

std::shared_ptr<Brush> BrushRegistry::get_brush(int type, int index) const {
  const auto& list = category(type);
  if (index < 0 || index >= list.size()) return get_default_brush();
  return list[index];
}

std::shared_ptr<Brush> BrushRegistry::add_file_brush(const QList<QImage>& images, const QString& hint) {
  if (images.isEmpty()) return nullptr;
  auto brush = std::make_shared<Brush>();
  brush->type = images.size() == 1 ? Brush::FILE : Brush::RANDOM_FILE;
  brush->image = images.first();
  brush->random = images;
  brush->hint = hint;
  auto& list = _category(brush->type);
  brush->index = int(list.size());
  list.append(brush);
  emit brush_added(brush);
  return brush;
}

std::shared_ptr<Brush> BrushRegistry::add_project_brush(const QImage& image, const QString& hint) {
  auto brush = std::make_shared<Brush>();
  brush->type = Brush::CUSTOM;
  brush->image = image;
  brush->hint = hint;
  brush->index = int(_project.size());
  _project.append(brush);
  emit brush_added(brush);
  emit project_brushes_changed();
  return brush;
}

void BrushRegistry::clear_project_brush() {
  // The copy keeps the records alive and the loop steady, since _project is already empty when
  // listeners hear of each removal.
  const QList<std::shared_ptr<Brush>> old = _project;
  _project.clear();
  for (const auto& brush : old) emit brush_removed(brush);
  emit project_brushes_changed();
}

void BrushRegistry::show_project_brushes(const Project& project) {
  clear_project_brush();
  _shown_project = &project;
  // Each call emits project_brushes_changed as well, after the one from the clearing above: three
  // images give four such signals.
  for (const QImage& image : project.brushes) add_project_brush(image);
}

void BrushRegistry::_sync_project_brushes(const Project& project) {
  // Records whose image is still there keep their identity, so tools holding them stay put.
  QList<std::shared_ptr<Brush>> old = _project;
  QList<std::shared_ptr<Brush>> now;
  for (const QImage& image : project.brushes) {
    std::shared_ptr<Brush> brush;
    for (int i = 0; i < old.size() && !brush; ++i) {
      // Taking the match out of old lets a record serve one image only, so a repeated image gets a
      // record of its own. What is left in old after the loop has lost its image and is announced
      // as removed.
      if (old[i]->image.cacheKey() == image.cacheKey()) brush = old.takeAt(i);
    }
    if (!brush) {
      brush = std::make_shared<Brush>();
      brush->type = Brush::CUSTOM;
      brush->image = image;
    }
    // Kept records are renumbered too: deleting the first of three turns the indices 1 and 2 into
    // 0 and 1.
    brush->index = int(now.size());
    now.append(brush);
  }
  _project = now;
  _shown_project = &project;
  for (const auto& brush : old) emit brush_removed(brush);
  emit project_brushes_changed();
}

bool BrushRegistry::remove_brush(Project& project, const std::shared_ptr<Brush>& brush) {
  if (!brush || brush->type != Brush::CUSTOM) return false;
  const QList<QImage> before = project.brushes;
  int at = -1;
  for (int i = 0; i < before.size() && at < 0; ++i)
    if (before[i].cacheKey() == brush->image.cacheKey()) at = i;
  // Compares pixels only when no image shares the brush's cache key, since an equal image that was
  // built separately has a different key.
  for (int i = 0; i < before.size() && at < 0; ++i)
    if (before[i] == brush->image) at = i;
  if (at < 0) return false;
  QList<QImage> after = before;
  after.removeAt(at);
  Project* p = &project;
  // Only the project on show has its brushes in the popup.
  auto apply = [this, p](const QList<QImage>& brushes) {
    p->brushes = brushes;
    if (SessionContext::get().is_current_project(p)) _sync_project_brushes(*p);
  };
  PropertyEdit edit(project, QStringLiteral("Delete Custom Brush"), Project::PROJECT_PROPERTIES);
  // Both directions assign a complete list, so neither relies on a position that could have
  // shifted in between.
  edit.add_step([apply, after] { apply(after); }, [apply, before] { apply(before); });
  return edit.commit();
}

PatternRegistry::PatternRegistry() { add(QImage(), QStringLiteral("Clipboard")); }

std::shared_ptr<Pattern> PatternRegistry::add(const QImage& image, const QString& hint) {
  auto pattern = std::make_shared<Pattern>();
  pattern->image = image;
  pattern->hint = hint;
  pattern->index = int(_patterns.size());
  _patterns.append(pattern);
  // The "Clipboard" entry added by the constructor arrives first and so becomes the default; later
  // patterns leave it in place.
  if (!_default_pattern) _default_pattern = pattern;
  emit pattern_added(pattern);
  return pattern;
}

void PatternRegistry::set_clipboard_image(const QImage& image) {
  if (!_default_pattern) return;
  _default_pattern->image = image;
  emit pattern_changed(_default_pattern);
}

std::shared_ptr<Pattern> PatternRegistry::get_pattern(int index) const {
  if (index < 0 || index >= _patterns.size()) return _default_pattern;
  return _patterns[index];
}
