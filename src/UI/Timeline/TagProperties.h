#pragma once

#include <QDialog>
#include <memory>

class AnimationTag;
class Project;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QSpinBox;
namespace widgets {
class ColorPickerButton;
}

// Makes a tag over frames, or edits or deletes one. Each change replaces the project's whole
// tag list in one action ("Modify Frame Tag", "Delete Frame Tag").
class TagProperties : public QDialog {
  Q_OBJECT
 public:
  explicit TagProperties(QWidget* parent = nullptr);

  int current_tag_id = 0;
  // `selected_frames` ascending, 0-based; empty proposes the current frame for a new tag.
  void show_dialog(const QRect& popup_rect, int tag_id, bool is_editing,
                   const QList<int>& selected_frames = {});
  void _on_confirmed();
  void _on_custom_action(const QString& action);

  QLineEdit* name_line_edit = nullptr;
  widgets::ColorPickerButton* color_picker_button = nullptr;
  QSpinBox* from_spin_box = nullptr;
  QSpinBox* to_spin_box = nullptr;
  QPlainTextEdit* user_data_text_edit = nullptr;
  QPushButton* ok_button = nullptr;
  QPushButton* delete_button = nullptr;

 protected:
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  void _retranslate();
  void _commit(const QString& name, const QList<std::shared_ptr<AnimationTag>>& new_tags,
               const QList<std::shared_ptr<AnimationTag>>& old_tags);
  std::weak_ptr<Project> _project;
  // The tag being edited, resolved when the dialog opened; null for a new tag.
  std::shared_ptr<AnimationTag> _tag;
};
