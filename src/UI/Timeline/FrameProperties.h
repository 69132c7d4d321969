#pragma once

#include <QDialog>
#include <memory>

class Frame;
class Project;
class QDoubleSpinBox;
class QLabel;
class QPlainTextEdit;

// Duration and user data of several frames, applied together on OK as one undo action.
class FrameProperties : public QDialog {
  Q_OBJECT
 public:
  explicit FrameProperties(QWidget* parent = nullptr);

  // Ascending frame indices, kept until the next opening.
  QList<int> frame_indices;

  void _on_FrameProperties_about_to_show();
  void _on_FrameProperties_confirmed();

  QLabel* frame_num = nullptr;
  QDoubleSpinBox* frame_time = nullptr;
  QPlainTextEdit* user_data_text_edit = nullptr;

 protected:
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  void _retranslate();
  std::weak_ptr<Project> _project;
  QList<std::weak_ptr<Frame>> _frames;
};
