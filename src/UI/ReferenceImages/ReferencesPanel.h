#pragma once

#include <QList>
#include <QPointer>
#include <QWidget>

class QButtonGroup;
class QLabel;
class QToolButton;
class ReferenceEdit;
class ReferenceImageButton;
class ReferenceImages;

// The dock panel of the current project's reference pictures: one button per picture (and
// "none") to choose the picture to edit, reordering by buttons or drag and drop, the canvas
// transform mode, and the edit section of the current picture.
class ReferencesPanel : public QWidget {
  Q_OBJECT
 public:
  explicit ReferencesPanel(ReferenceImages* layer, QWidget* parent = nullptr);
  ~ReferencesPanel() override;

  ReferenceImages* reference_layer() const { return _layer; }
  ReferenceEdit* reference_edit() const { return _edit; }
  QList<ReferenceImageButton*> list_buttons() const { return _buttons; }
  QList<QToolButton*> transform_buttons() const { return _transform_buttons; }
  QToolButton* move_left_button() const { return _left; }
  QToolButton* move_right_button() const { return _right; }
  QWidget* drag_highlight() const { return _highlight; }

  // One silent action: the move, the list rebuilt and the index set to `to` (or kept).
  void reorder_reference_image(int from, int to, bool update_reference_index = true);
  void show_drag_highlight(QWidget* button, int x);
  void hide_drag_highlight();

  void _on_references_changed();
  void _update_ui();

 private:
  void _on_reference_image_changed(int index);
  void _on_project_switched();
  ReferenceImages* _layer;
  QWidget* _list = nullptr;
  QButtonGroup* _list_group = nullptr;
  QList<ReferenceImageButton*> _buttons;
  QWidget* _highlight = nullptr;
  QWidget* _tools = nullptr;
  QButtonGroup* _transform_group = nullptr;
  QList<QToolButton*> _transform_buttons;
  QToolButton* _left = nullptr;
  QToolButton* _right = nullptr;
  QLabel* _tip = nullptr;
  QLabel* _import_tip = nullptr;
  ReferenceEdit* _edit = nullptr;
};
