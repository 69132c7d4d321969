#pragma once

#include <QDialog>
#include <QImage>
#include <QPointer>
#include <QString>
#include <memory>

#include "Classes/ImageExtended.h"
#include "Classes/UndoSnapshot.h"

class AnimatePanel;
class BaseCel;
class Project;
class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;
class QTimer;
class ValueSlider;

// Base of every destructive effect dialog: the preview of the current frame, the scope of the
// change, live or delayed preview, per-frame values from the animation panel, the loop that
// applies the effect to every eligible cel and one undo step per project. A concrete dialog
// supplies commit_action and builds its layout with build_layout().
class ImageEffect : public QDialog {
  Q_OBJECT

 public:
  enum { SELECTED_CELS, FRAME, ALL_FRAMES, ALL_PROJECTS };

  explicit ImageEffect(QWidget* parent = nullptr);
  ~ImageEffect() override;

  int affect = SELECTED_CELS;
  QImage selected_cels;
  QImage current_frame;
  ImageExtended preview_image;
  QPointer<QWidget> aspect_ratio_container;
  QPointer<QLabel> preview;
  QPointer<QCheckBox> live_checkbox;
  QPointer<ValueSlider> wait_time_slider;
  QPointer<QTimer> wait_apply_timer;
  QPointer<QCheckBox> selection_checkbox;
  QPointer<QComboBox> affect_option_button;
  QPointer<AnimatePanel> animate_panel;
  QPointer<QPushButton> show_animate;
  int commit_idx = -1;
  bool has_been_confirmed = false;
  bool live_preview = true;

  // The dialog confirmed last (the re-apply target of the Effects menu).
  static QPointer<ImageEffect> last_applied_effect;
  // "Re-apply Invert Colors" for the object name "InvertColorsDialog".
  static QString reapply_text(const QString& dialog_name);

  // Applies the effect to one image for frame commit_idx of project. False when it could not
  // (the image is then as it was); last_effect_error() says why.
  virtual bool commit_action(ImageExtended& image, Project* project = nullptr);
  virtual void set_nodes();
  void prepare_animator(Project* project);
  void set_and_update_preview_image(int frame_idx);
  void update_preview(bool using_timer = false);
  void display_animate_dialog();
  // Re-applies with the current parameters and scope without showing the dialog.
  void reapply();

  // The "selection" texture every effect dialog binds: the project's selection mask aligned to
  // the canvas and cut to its size (return_cropped_copy at its selection_offset), so a selection
  // that reaches past the canvas still limits the effect to the selected pixels. Null when the
  // project has no selection.
  static QImage canvas_selection_mask(const Project& project);
  // canvas_selection_mask when the selection switch is on (or the dialog has none and
  // `without_switch` says so); null otherwise.
  QImage selection_texture(Project* project, bool without_switch = false) const;

  int preview_idx() const { return _preview_idx; }
  QString last_effect_error() const { return _effect_error; }
  // The message shown under the preview when the last render failed; empty when it worked.
  QString preview_error() const;
  // The popup that holds the animation panel.
  QWidget* animate_popup() const { return _animate_popup; }

 signals:
  // After a confirmation: the Effects menu's first entry gets `menu_text` and is enabled.
  void effect_confirmed(const QString& menu_text);

 protected:
  // Builds the shared controls around `options` (the dialog's own parameters): the preview,
  // the selection switch, the scope selector, the live-preview switch and delay and, with
  // with_animate_panel, the animation panel; then set_nodes() and the connections.
  void build_layout(QWidget* options, bool with_animate_panel = true);
  void set_effect_error(const QString& message) { _effect_error = message; }

  virtual void _about_to_popup();
  virtual void _confirmed();
  virtual void _commit_undo(const QString& action, const UndoSnapshot& undo_data, Project* project);
  virtual UndoSnapshot _get_undo_data(Project* project);
  virtual QList<std::shared_ptr<BaseCel>> _get_selected_draw_cels(Project* project);
  void _on_SelectionCheckBox_toggled(bool on);
  void _on_AffectOptionButton_item_selected(int index);
  void _visibility_changed(bool visible);
  void _on_live_checkbox_toggled(bool on);
  void _on_wait_apply_timeout();
  void _on_wait_time_value_changed(double value);

  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;
  void done(int result) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  // Whether this cel's image may be changed by an effect.
  void _show_preview();
  static bool _is_eligible(Project* project, int layer_index, const std::shared_ptr<BaseCel>& cel);
  // commit_action on each eligible cel once per distinct image; failures are counted.
  void _commit_cels(Project* project, const QList<std::pair<int, std::shared_ptr<BaseCel>>>& cels);

  int _preview_idx = 0;
  QString _effect_error;
  int _failures = 0;
  QLabel* _preview_error = nullptr;
  QWidget* _animate_popup = nullptr;
};
