#pragma once

#include "Tools/SelectionTools/BaseSelectionTool.h"

class ValueSlider;

// The click tools that select by the colour under the pointer, within a per-channel tolerance.
class BaseColorSelectTool : public BaseSelectionTool {
  Q_OBJECT
 public:
  explicit BaseColorSelectTool(QWidget* parent = nullptr);

  float _tolerance = 0.003f;

  QVariantMap get_config() const override;
  void set_config(const QVariantMap& config) override;
  void update_config() override;
  ValueSlider* tolerance_slider() const { return _tolerance_slider; }

 protected:
  // The current cel's pixels as RGBA8888 (null when the cel has no image).
  static QImage _current_image();

 private:
  ValueSlider* _tolerance_slider = nullptr;
};

// "Magic Wand": the 4-connected area of similar colour around the click, and around its mirrored
// pixels.
class MagicWand : public BaseColorSelectTool {
  Q_OBJECT
 public:
  explicit MagicWand(QWidget* parent = nullptr);
  void apply_selection(QPoint pos) override;
};

// "Select By Color": every pixel of the current cel of similar colour.
class ColorSelect : public BaseColorSelectTool {
  Q_OBJECT
 public:
  explicit ColorSelect(QWidget* parent = nullptr);
  void apply_selection(QPoint pos) override;
};
