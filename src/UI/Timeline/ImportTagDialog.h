#pragma once

#include <QDialog>
#include <memory>

class AnimationTag;
class Project;
class QCheckBox;
class QComboBox;
class QListWidget;
class QPushButton;

// Copies the frames of one tag of any open project after a frame of the current one, as one
// undo action. From another project the layers are matched by name and kind, missing ones are
// made, and pixels are cut or padded to the current canvas.
class ImportTagDialog : public QDialog {
  Q_OBJECT
 public:
  explicit ImportTagDialog(QWidget* parent = nullptr);

  std::weak_ptr<Project> from_project;
  bool create_new_tags = false;
  int frame = 0;
  int tag_id = -1;

  void prepare_and_show(int frame_no);
  // Imports the source frames `indices` after frame `destination`; a new tag over them when
  // `from_tag` is given.
  void add_animation(const QList<int>& indices, int destination,
                     const std::shared_ptr<AnimationTag>& from_tag = nullptr);
  void refresh_tag_list();
  void _on_from_project_list_item_selected(int index);
  void _on_tag_list_item_selected(int row);
  void _on_tag_list_empty_clicked();
  void _on_ok_pressed();

  QComboBox* from_project_list = nullptr;
  QCheckBox* create_tags = nullptr;
  QListWidget* animation_tags_list = nullptr;
  QPushButton* ok_button = nullptr;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  void _retranslate();
  static QString _tag_text(const AnimationTag& tag);
  // The title names the frame once the dialog has been prepared for one.
  bool _prepared = false;
};
