#pragma once

#include <QDialog>
#include <QPoint>
#include <memory>

#include "Platform/Color.h"

class BaseCel;
class Frame;
class Project;
class QLabel;
class QPlainTextEdit;
class ValueSlider;
namespace widgets {
class ColorPickerButton;
}

// Opacity, z-index, user data and timeline colour of several cels at once. Every change
// applies at once to every listed cel; the opacity as an undo step.
class CelProperties : public QDialog {
  Q_OBJECT
 public:
  explicit CelProperties(QWidget* parent = nullptr);

  // [frame, layer] pairs in the opener's order; emptied when the dialog hides.
  QList<QPoint> cel_indices;

  void _on_opacity_slider_value_changed(double value);
  void _on_z_index_slider_value_changed(double value);
  void _on_user_data_text_edit_text_changed();
  void _on_ui_color_picker_button_color_changed(const Color& color);

  QLabel* frame_num = nullptr;
  QLabel* layer_num = nullptr;
  ValueSlider* opacity_slider = nullptr;
  ValueSlider* z_index_slider = nullptr;
  QPlainTextEdit* user_data_text_edit = nullptr;
  widgets::ColorPickerButton* ui_color_picker_button = nullptr;
  QWidget* visual_cels = nullptr;

 protected:
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  void _retranslate();
  struct Target {
    std::weak_ptr<Frame> frame;
    std::shared_ptr<BaseCel> cel;
  };
  // The listed cels that are still in the project.
  QList<std::shared_ptr<BaseCel>> _live_cels() const;
  std::weak_ptr<Project> _project;
  QList<Target> _targets;
  bool _filling = false;
};
