#pragma once

#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>

#include "Platform/Easing.h"

class ImageEffect;
class QCheckBox;
class QComboBox;
class QLabel;
class QListWidget;
class ValueSlider;

// Animates an effect's numeric parameters over the frames of the effect's scope: each
// registered parameter may run from an initial value to the dialog control's value along one of
// twelve transitions and four ease modes.
class AnimatePanel : public QWidget {
  Q_OBJECT

 public:
  struct Property {
    QPointer<ValueSlider> range_node;
    bool can_animate = false;
    double initial_value = 0.0;
    Easing::TransitionType transition_type = Easing::TransitionType::LINEAR;
    Easing::EaseType ease_type = Easing::EaseType::IN;
    QString name;
  };

  explicit AnimatePanel(QWidget* parent = nullptr);

  ImageEffect* image_effect_node = nullptr;
  QList<int> frames;
  QList<Property> properties;
  QList<double> resetter_values;

  void add_float_property(const QString& prop_name, ValueSlider* property_node);
  double get_animated_value(int frame_idx, int property_idx = 0) const;
  void re_calibrate_preview_slider();

  // The transition of item `index` of the transition list (the list's own order).
  static Easing::TransitionType transition_of_item(int index);
  int current_id() const { return _current_id; }
  // Shows property `idx` in the editor (as choosing it in the list does).
  void select_property(int idx);

 private:
  void _on_can_animate_toggled(bool on);
  void _on_initial_changed(double value);
  void _on_final_changed(double value);
  void _on_transition_selected(int index);
  void _on_ease_selected(int index);
  void _on_preview_slider_changed(double value);
  void _refresh_preview();
  void _set_editors_enabled(bool on);

  int _current_id = 0;
  bool _loading = false;
  QCheckBox* _can_animate;
  QListWidget* _property_list;
  ValueSlider* _initial;
  ValueSlider* _final;
  ValueSlider* _preview_slider;
  QComboBox* _ease_type;
  QComboBox* _transition_type;
  QLabel* _name;
  QWidget* _options;
};
