#pragma once

#include <QFrame>
#include <QImage>
#include <QList>
#include <memory>

#include "Tools/Engine/Brush.h"
#include "Tools/Engine/BrushRegistry.h"

class QGridLayout;
class QLabel;
class QToolButton;

// The brush picker: one grid of buttons per category (the built-in shapes, file brushes,
// random-file brushes, the current project's brushes) over the run's one BrushRegistry. While it
// lives it is `Global::brushes_popup` and `BaseDrawTool::brushes_popup`.
//
// Importers add through the registry and the grids follow its `brush_added` signal:
//   BrushesPopup::instance()->registry().add_file_brush(images, hint);   // FILE or RANDOM_FILE
//   BrushesPopup::instance()->registry().add_project_brush(image, hint); // CUSTOM; the caller
//                                                                        // appends the image to
//                                                                        // Project::brushes
// `instance()` is null before the main window makes the popup (and in tests that make none).
class BrushesPopup : public QFrame {
  Q_OBJECT
 public:
  explicit BrushesPopup(QWidget* parent = nullptr);
  ~BrushesPopup() override;

  static BrushesPopup* instance();
  BrushRegistry& registry() { return _registry; }

  // The preview of a built-in shape brush (a pixel, a 9 x 9 circle outline or filled circle), dark
  // on transparent.
  static QImage shape_icon(int type);

  // Opens as a popup at a global position with the given size, every grid `columns` wide.
  void popup_at(QPoint top_left, QSize size, int columns);
  // Opens below a tool's brush button, as wide as the tool options container (two levels above
  // the tool) and down to its bottom, one column per 36 pixels less one.
  void popup_below(QWidget* button, QWidget* tool);
  // Announces the choice (`brush_selected` of the registry) and closes.
  void select_brush(const std::shared_ptr<Brush>& brush);
  // Deletes a project brush from the current project as one undo step; false for other brushes.
  bool remove_brush(const std::shared_ptr<Brush>& brush);

  // The button showing a record, null when none does (the grids are rebuilt on every change).
  QToolButton* button_of(const std::shared_ptr<Brush>& brush) const;
  int columns() const { return _columns; }
  bool project_category_shown() const;

 private:
  class Button;
  struct Category {
    QLabel* heading = nullptr;
    QWidget* grid_widget = nullptr;
    QGridLayout* grid = nullptr;
    QList<Button*> buttons;
  };
  void _rebuild();
  void _fill(Category& category, int type);
  QImage _preview(const std::shared_ptr<Brush>& brush) const;

  BrushRegistry _registry;
  Category _categories[4];
  int _columns = 5;
  bool _flip_x = false, _flip_y = false, _transposed = false;
};
