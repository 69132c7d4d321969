#pragma once

#include <memory>

#include "UI/Dialogs/ImageEffects/ImageEffect.h"

class QCheckBox;
class ShaderImageEffect;
class ValueSliderV2;

// Shifts and scales the content of cels, wrapping around the edges or not, through the
// OffsetPixels program. The preview runs the program over every shown layer of the preview frame
// and composites the results, so it shows what the per-cel result will look like.
class OffsetScaleImage : public ImageEffect {
  Q_OBJECT

 public:
  enum Animate { OFFSET_X, OFFSET_Y, ZOOM };

  explicit OffsetScaleImage(QWidget* parent = nullptr);
  ~OffsetScaleImage() override;

  QString shader;
  bool wrap_around = false;

  bool commit_action(ImageExtended& image, Project* project = nullptr) override;
  // The preview frame composited with the program applied to each included layer first.
  void recalculate_preview(const QVariantMap& params);
  // The program's parameters for frame commit_idx of project.
  QVariantMap shader_params(Project* project);

  ValueSliderV2* offset_sliders() const { return _offset; }
  ValueSlider* scale_slider() const { return _scale; }
  QCheckBox* wrap_checkbox() const { return _wrap; }

 protected:
  void _about_to_popup() override;

 private:
  void _on_scale_changed(double value);
  bool _render(QImage& image, const QVariantMap& params, QSize size);
  ValueSliderV2* _offset = nullptr;
  ValueSlider* _scale = nullptr;
  QCheckBox* _wrap = nullptr;
  std::unique_ptr<ShaderImageEffect> _renderer;
};
