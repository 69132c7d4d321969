#pragma once

#include <QHash>
#include <QPoint>

#include "UI/Dialogs/ImageEffects/ImageEffect.h"

class QCheckBox;
class SelectionMap;

// Mirrors cels horizontally and/or vertically on the CPU, whole or only their selected content.
// With a selection the mask is mirrored too, so the step records the mask and the selection offset.
class FlipImageDialog : public ImageEffect {
  Q_OBJECT

 public:
  explicit FlipImageDialog(QWidget* parent = nullptr);

  bool commit_action(ImageExtended& image, Project* project = nullptr) override;

  // The flip itself: the whole image, or with `mask` (canvas-aligned, the image's size) the
  // selected content mirrored inside `rect` (canvas coordinates, may reach past the image) and
  // blended back over the rest.
  static void flip_image(QImage& image, bool horizontal, bool vertical, const QImage* mask = nullptr,
                         const QRect& rect = QRect());
  // Mirrors the selected region of the mask inside its own used rectangle.
  static void flip_selection(SelectionMap& map, bool horizontal, bool vertical);

  QCheckBox* flip_horizontal() const { return _horizontal; }
  QCheckBox* flip_vertical() const { return _vertical; }

 protected:
  UndoSnapshot _get_undo_data(Project* project) override;
  void _commit_undo(const QString& action, const UndoSnapshot& undo_data, Project* project) override;

 private:
  bool _uses_selection(const Project* project) const;
  QCheckBox* _horizontal = nullptr;
  QCheckBox* _vertical = nullptr;
  // "outline_offset" of the last snapshot per project.
  QHash<const Project*, QPoint> _outline_offsets;
};
