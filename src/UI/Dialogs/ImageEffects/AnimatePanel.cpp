/*
 * Builds the editor for animated effect parameters and works out each parameter's value at a given
 * frame. A dialog registers its sliders through add_float_property, whose call order sets the
 * property index, and then asks get_animated_value for that index while it prepares a frame. The
 * editor shows one property at a time: select_property loads it and the change handlers write
 * edits back to it. The end value is not stored here but read from the dialog's own slider. While
 * _loading is set, the handlers ignore changes, so values the panel sets itself are not taken for
 * user edits.
 */
#include "UI/Dialogs/ImageEffects/AnimatePanel.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDebug>
#include <QLabel>
#include <QListWidget>
#include <QVBoxLayout>

#include "UI/Dialogs/ImageEffects/ImageEffect.h"
#include "UI/Nodes/ValueSlider.h"

namespace {
// Entry n belongs to label n of the transition box filled in the constructor, so both must change
// together: item 7, "Sine", gives SINE.
constexpr Easing::TransitionType kTransitions[] = {
    Easing::TransitionType::LINEAR, Easing::TransitionType::QUAD,  Easing::TransitionType::CUBIC,
    Easing::TransitionType::QUART,  Easing::TransitionType::QUINT, Easing::TransitionType::EXPO,
    Easing::TransitionType::CIRC,   Easing::TransitionType::SINE,  Easing::TransitionType::ELASTIC,
    Easing::TransitionType::BOUNCE, Easing::TransitionType::BACK,  Easing::TransitionType::SPRING};
}  // namespace

Easing::TransitionType AnimatePanel::transition_of_item(int index) {
  // Covers the -1 that a combo box reports when nothing is selected.
  if (index < 0 || index >= Easing::kTransitionCount) return Easing::TransitionType::LINEAR;
  return kTransitions[index];
}

AnimatePanel::AnimatePanel(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("AnimatePanel"));
  auto* layout = new QVBoxLayout(this);
  _property_list = new QListWidget(this);
  _property_list->setObjectName(QStringLiteral("PropertyList"));
  layout->addWidget(_property_list);

  _options = new QWidget(this);
  _options->setObjectName(QStringLiteral("Options"));
  auto* options = new QVBoxLayout(_options);
  options->setContentsMargins(0, 0, 0, 0);
  _name = new QLabel(_options);
  _name->setObjectName(QStringLiteral("Name"));
  _can_animate = new QCheckBox(tr("Animate"), _options);
  _can_animate->setObjectName(QStringLiteral("CanAnimate"));
  _initial = new ValueSlider(_options);
  _initial->setObjectName(QStringLiteral("Initial"));
  _initial->set_prefix(tr("Initial:"));
  _final = new ValueSlider(_options);
  _final->setObjectName(QStringLiteral("Final"));
  _final->set_prefix(tr("Final:"));
  _transition_type = new QComboBox(_options);
  _transition_type->setObjectName(QStringLiteral("TransitionType"));
  _transition_type->addItems({tr("Linear"), tr("Quadratic (power of 2)"), tr("Cubic (power of 3)"),
                              tr("Quartic (power of 4)"), tr("Quintic (power of 5)"),
                              tr("Exponential (power of x)"), tr("Square root"), tr("Sine"),
                              tr("Wiggling around the edges"), tr("Bouncing at the end"),
                              tr("Backing out at ends"), tr("Spring towards the end")});
  _ease_type = new QComboBox(_options);
  _ease_type->setObjectName(QStringLiteral("EaseType"));
  // The item index is cast straight to Easing::EaseType and back, so this order has to follow the
  // enum's values.
  _ease_type->addItems({tr("Starts slowly and speeds up towards the end"),
                        tr("Starts quickly and slows down towards the end"),
                        tr("Slowest at both ends, fast at middle"), tr("Fast at both ends, slow at middle")});
  for (QWidget* w :
       std::initializer_list<QWidget*>{_name, _can_animate, _initial, _final, _transition_type, _ease_type}) {
    options->addWidget(w);
  }
  layout->addWidget(_options);
  _options->hide();

  _preview_slider = new ValueSlider(this);
  _preview_slider->setObjectName(QStringLiteral("PreviewSlider"));
  _preview_slider->set_prefix(tr("Preview frame:"));
  _preview_slider->set_step(1);
  _preview_slider->set_min_value(1);
  _preview_slider->set_max_value(1);
  layout->addWidget(_preview_slider);
  _set_editors_enabled(false);

  // Connected only after the boxes are filled and the limits set, since adding the first item to a
  // combo box already emits currentIndexChanged.
  connect(_property_list, &QListWidget::currentRowChanged, this, &AnimatePanel::select_property);
  connect(_can_animate, &QCheckBox::toggled, this, &AnimatePanel::_on_can_animate_toggled);
  connect(_initial, &ValueSlider::value_changed, this, &AnimatePanel::_on_initial_changed);
  connect(_final, &ValueSlider::value_changed, this, &AnimatePanel::_on_final_changed);
  connect(_transition_type, &QComboBox::currentIndexChanged, this, &AnimatePanel::_on_transition_selected);
  connect(_ease_type, &QComboBox::currentIndexChanged, this, &AnimatePanel::_on_ease_selected);
  connect(_preview_slider, &ValueSlider::value_changed, this, &AnimatePanel::_on_preview_slider_changed);
}

// Appends to properties, resetter_values and the visible list together, so one index addresses all
// three. The slider's value at this moment becomes both the initial value and the reset value, so
// it should hold its default by now.
void AnimatePanel::add_float_property(const QString& prop_name, ValueSlider* property_node) {
  Property property;
  property.range_node = property_node;
  property.initial_value = property_node->value();
  property.name = prop_name;
  properties.append(property);
  resetter_values.append(property_node->value());
  _property_list->addItem(prop_name);
  const int idx = int(properties.size()) - 1;
  // Mirrors the dialog's slider in the Final slider while this property is being edited. _loading
  // keeps _on_final_changed from sending the value back; the old flag is restored because this can
  // run inside another load.
  connect(property_node, &ValueSlider::value_changed, this, [this, idx](double value) {
    if (idx == _current_id && _options->isVisible()) {
      const bool was = _loading;
      _loading = true;
      _final->set_value(value);
      _loading = was;
    }
  });
}

double AnimatePanel::get_animated_value(int frame_idx, int property_idx) const {
  if (property_idx < 0 || property_idx >= properties.size()) {
    qWarning().noquote()
        << "(AnimatePanel) Property index is exceeding the bounds of the number of properties";
    return 0.0;
  }
  const Property& p = properties[property_idx];
  // Progress is counted by position in frames, not by frame number, so gaps between the chosen
  // frames do not distort the curve.
  const int position = int(frames.indexOf(frame_idx));
  // A frame outside the animated set gets the value the slider had at registration, not its
  // present one.
  if (position < 0) return resetter_values.value(property_idx);
  const double current = p.range_node ? p.range_node->value() : resetter_values.value(property_idx);
  // With a single frame the duration below would be 0, so the slider's value is used as it is.
  if (!p.can_animate || frames.size() == 1) return current;
  const double duration = double(frames.size() - 1);
  // The fourth argument is the start and the fifth the change, not the end. With frames {2, 3, 4,
  // 5, 6}, frame 4, initial 20 and slider 100, this passes position 2, start 20, change 80 and
  // duration 4.
  return Easing::interpolate(p.transition_type, p.ease_type, double(position), p.initial_value,
                             current - p.initial_value, duration);
}

void AnimatePanel::re_calibrate_preview_slider() {
  if (frames.isEmpty()) return;
  const bool was = _loading;
  _loading = true;
  // Frames count from 0 but are shown from 1: frames 3 to 7 give a range of 4 to 8. The first and
  // last entries serve as limits, so frames is expected in ascending order.
  _preview_slider->set_min_value(frames.first() + 1);
  _preview_slider->set_max_value(std::max(frames.last() + 1, frames.first() + 1));
  if (image_effect_node) _preview_slider->set_value(image_effect_node->commit_idx + 1);
  _loading = was;
}

void AnimatePanel::select_property(int idx) {
  if (idx < 0 || idx >= properties.size()) return;
  _current_id = idx;
  // Moving the row emits currentRowChanged, which enters this method again with the same index;
  // the row then matches, so it goes no deeper.
  if (_property_list->currentRow() != idx) _property_list->setCurrentRow(idx);
  const Property& p = properties[idx];
  _loading = true;
  _options->show();
  // Both sliders take on the range, step and suffix of the dialog's control before their values
  // are set below, so that those values meet the right limits and not the previous property's.
  for (ValueSlider* s : {_initial, _final}) {
    if (p.range_node) {
      s->set_suffix(p.range_node->suffix());
      s->set_snap_step(p.range_node->snap_step());
      s->set_min_value(p.range_node->min_value());
      s->set_max_value(p.range_node->max_value());
      s->set_step(p.range_node->step());
      s->set_allow_greater(p.range_node->allow_greater());
      s->set_allow_lesser(p.range_node->allow_lesser());
    }
  }
  _can_animate->setChecked(p.can_animate);
  _initial->set_value(p.initial_value);
  if (p.range_node) _final->set_value(p.range_node->value());
  _name->setText(p.name);
  // Searches the table for the item index, the reverse of transition_of_item, because the list's
  // order need not be the enum's.
  _transition_type->setCurrentIndex(
      int(std::find(std::begin(kTransitions), std::end(kTransitions), p.transition_type) -
          std::begin(kTransitions)));
  _ease_type->setCurrentIndex(int(p.ease_type));
  // Needed here because _on_can_animate_toggled, which normally does this, returns early while
  // _loading is set.
  _set_editors_enabled(p.can_animate);
  _loading = false;
}

void AnimatePanel::_set_editors_enabled(bool on) {
  for (QWidget* w : std::initializer_list<QWidget*>{_initial, _final, _transition_type, _ease_type})
    w->setEnabled(on);
}

void AnimatePanel::_on_can_animate_toggled(bool on) {
  if (_loading || properties.isEmpty()) return;
  properties[_current_id].can_animate = on;
  _set_editors_enabled(on);
  _refresh_preview();
}

void AnimatePanel::_on_initial_changed(double value) {
  if (_loading || properties.isEmpty()) return;
  properties[_current_id].initial_value = value;
  _refresh_preview();
}

// Writes to the dialog's slider instead of to the property, as that slider holds the end value
// that get_animated_value reads.
void AnimatePanel::_on_final_changed(double value) {
  if (_loading || properties.isEmpty()) return;
  // The control's own handler refreshes the preview.
  if (properties[_current_id].range_node) properties[_current_id].range_node->set_value(value);
}

void AnimatePanel::_on_transition_selected(int index) {
  if (_loading || properties.isEmpty()) return;
  properties[_current_id].transition_type = transition_of_item(index);
  _refresh_preview();
}

void AnimatePanel::_on_ease_selected(int index) {
  // A negative index would become an invalid EaseType, so it is dropped and the property keeps its
  // mode.
  if (_loading || properties.isEmpty() || index < 0) return;
  properties[_current_id].ease_type = Easing::EaseType(index);
  _refresh_preview();
}

void AnimatePanel::_on_preview_slider_changed(double value) {
  if (_loading || !image_effect_node) return;
  // Back from the shown number to the frame index: 5 on the slider previews frame 4.
  image_effect_node->set_and_update_preview_image(int(value) - 1);
}

void AnimatePanel::_refresh_preview() {
  if (image_effect_node) image_effect_node->update_preview();
}
