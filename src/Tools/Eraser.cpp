/*
 * Erases under the brush by giving the stroke engine an erase operation and a strength. Press,
 * move and release pass through the base tool's helpers, and a handler stops early when its helper
 * returns false. The strength lives in the engine from 0 to 1; the slider shows it from 0 to 255,
 * and the config stores the engine's value. Image brushes take their own path, which either goes
 * through the engine pixel by pixel or clears the pixels directly.
 */
#include "Tools/Eraser.h"

#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

#include "Classes/ImageExtended.h"
#include "Classes/Project.h"
#include "Services/Global.h"
#include "Tools/Engine/EraseOp.h"
#include "UI/Nodes/ValueSlider.h"

Eraser::Eraser(QWidget* parent) : BaseDrawTool(parent), _op(std::make_shared<EraseOp>()) {
  // The tool keeps its own pointer to the operation so that draw_start can reset its changed flag
  // for each stroke.
  engine().drawer().color_op = _op;
  engine().set_eraser(true);
  _clear_image = QImage(1, 1, QImage::Format_RGBA8888);
  _clear_image.fill(Qt::transparent);
  _interpolation_hidden = true;
  _interpolate_row->hide();
  _opacity = new ValueSlider(this);
  _opacity->setObjectName(QStringLiteral("Opacity"));
  _opacity->set_min_value(0);
  _opacity->set_max_value(255);
  _opacity->set_step(1);
  _opacity->set_prefix(tr("Opacity:"));
  _opacity->set_value_no_signal_update_display(std::lround(engine().strength() * 255.0));
  column()->addWidget(_opacity);
  column()->addStretch();
  connect(_opacity, &ValueSlider::value_changed, this, [this](double v) {
    // The engine is set first because update_config and save_config both read the strength back
    // from it.
    engine().set_strength(std::clamp(v, 0.0, 255.0) / 255.0);
    update_config();
    save_config();
  });
}

QVariantMap Eraser::get_config() const {
  QVariantMap config = BaseDrawTool::get_config();
  config[QStringLiteral("strength")] = engine().strength();
  return config;
}

void Eraser::set_config(const QVariantMap& config) {
  BaseDrawTool::set_config(config);
  const QVariant v = config.value(QStringLiteral("strength"));
  // A missing key or a string such as "0.5" leaves the strength unchanged, as does a number
  // outside 0 to 1.
  if (v.typeId() == QMetaType::Double || v.typeId() == QMetaType::Float || v.typeId() == QMetaType::Int) {
    const double s = v.toDouble();
    if (std::isfinite(s) && s >= 0.0 && s <= 1.0) engine().set_strength(s);
  }
}

void Eraser::update_config() {
  BaseDrawTool::update_config();
  // The silent setter matters: strength 0.5 shows as 128, and a signal would write 128 / 255,
  // about 0.502, back to the engine and save it.
  _opacity->set_value_no_signal_update_display(std::lround(engine().strength() * 255.0));
}

void Eraser::update_brush() { BaseDrawTool::update_brush(); }

void Eraser::draw_start(QPoint pos, const ToolInput& input) {
  if (!_press_or_pick(pos, input)) return;
  _changed = false;
  _op->changed = false;
  // The slider's top value gives 255 / 255, exactly 1.0, so the equality holds at full strength.
  _begin_stroke(engine().strength() == 1.0);
  _start_line_or_stamp(pos);
}

void Eraser::draw_move(QPoint pos, const ToolInput& input) {
  if (!_move_or_pick(pos, input)) return;
  if (_move_line_end(pos)) return;
  _stamp_to(pos);
}

void Eraser::draw_end(QPoint pos, const ToolInput& input) {
  if (!_release_or_pick(pos, input)) return;
  // The pending line is finished before the stroke is ended.
  _finish_line();
  _end_stroke(pos);
  // Reported for every stroke, also one that erased nothing.
  Tools::instance().set_achievement(QStringLiteral("ACH_ERASE_PIXEL"));
}

void Eraser::_draw_brush_image(const QImage& image, const QRect& src_rect, QPoint dst) {
  StrokeEngine& e = engine();
  const QImage brush = image.convertToFormat(QImage::Format_RGBA8888);
  // Partial strength goes through the engine's set_pixel; full strength skips it and zeroes the
  // bytes below.
  if (e.strength() < 1.0) {
    // The mirror copies are stamped by the caller: no mirroring here.
    for (int y = 0; y < src_rect.height(); ++y)
      for (int x = 0; x < src_rect.width(); ++x) {
        const QPoint s = src_rect.topLeft() + QPoint(x, y);
        if (brush.rect().contains(s) && brush.constScanLine(s.y())[s.x() * 4 + 3] > 0)
          e.set_pixel(dst + QPoint(x, y), true);
      }
    return;
  }
  if (_clear_image.size() != brush.size()) {
    _clear_image = QImage(brush.size(), QImage::Format_RGBA8888);
    _clear_image.fill(Qt::transparent);
  }
  for (const auto& target : e.selected_draw_images()) {
    QImage& pixels = target->image;
    for (int y = 0; y < src_rect.height(); ++y)
      for (int x = 0; x < src_rect.width(); ++x) {
        const QPoint s = src_rect.topLeft() + QPoint(x, y);
        const QPoint d = dst + QPoint(x, y);
        // The brush can hang over the canvas edge, so source and destination are both tested
        // before their rows are read.
        if (!brush.rect().contains(s) || !pixels.rect().contains(d)) continue;
        // Brush alpha acts as a mask here: 1 and 255 clear a pixel alike.
        if (brush.constScanLine(s.y())[s.x() * 4 + 3] == 0) continue;
        // Clears colour and alpha together, which relies on four bytes per pixel in the target.
        std::fill_n(pixels.scanLine(d.y()) + d.x() * 4, 4, uchar(0));
      }
    if (target->is_indexed) target->convert_rgb_to_indexed();
    target->mark_changed(QRect(dst, src_rect.size()));
  }
}
