#pragma once

#include <QPointF>

#include "UI/Dialogs/ImageEffects/ImageEffect.h"

class QComboBox;
class QPushButton;
class ValueSliderV2;

// Turns the content of cels by an angle about a pivot with one of the seven rotation algorithms.
// Every algorithm is a CPU kernel: the preview turns the preview copy, paced by the base's live
// or delayed preview. The pivot is set with its slider, by dragging the marker over the preview
// or by the centre button.
class RotateImage : public ImageEffect {
  Q_OBJECT

 public:
  enum { ROTXEL_SMEAR, CLEANEDGE, OMNISCALE, NNS, NN, ROTXEL, URD };
  enum Animate { ANGLE, INIT_ANGLE };

  explicit RotateImage(QWidget* parent = nullptr);

  // Both components infinite: not computed yet.
  QPointF pivot;
  bool drag_pivot = false;

  bool commit_action(ImageExtended& image, Project* project = nullptr) override;

  QComboBox* type_option_button() const { return _type; }
  ValueSlider* angle_slider() const { return _angle; }
  ValueSlider* initial_angle_slider() const { return _initial_angle; }
  ValueSlider* tolerance_slider() const { return _tolerance; }
  ValueSliderV2* pivot_slider() const { return _pivot; }
  QWidget* indicator() const { return _indicator; }
  QWidget* smear_options() const { return _smear_options; }
  int selected_algorithm() const;
  // The quick-angle buttons' rule: angle + step wrapped once into [0, 360); a step of 0 gives 0.
  static double quick_angle(double angle, double step);
  // The rectangle where the letterboxing preview label draws an image of `image_size`.
  static QRect letterboxed_rect(const QRect& area, QSize image_size);

  void _calculate_pivot();
  void _on_quick_angle(double step);

 protected:
  void _about_to_popup() override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void _on_type_selected(int index);
  void _on_pivot_value_changed(const QVector2D& value);
  void _place_indicator();
  void _draw_indicator();
  void _move_pivot_to(const QPointF& position);
  QSize _preview_size() const;

  QComboBox* _type = nullptr;
  ValueSlider* _angle = nullptr;
  ValueSlider* _initial_angle = nullptr;
  ValueSlider* _tolerance = nullptr;
  ValueSliderV2* _pivot = nullptr;
  QWidget* _smear_options = nullptr;
  QWidget* _indicator = nullptr;
};
