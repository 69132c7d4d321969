/*
 * Fills an area, all similar colours or the whole selection with a colour or a pattern, at the
 * press and again at each move. The tool holds the options, mirrors them in its widgets and saves
 * them; the pixel work is done by _fill. A press copies the options into _fill through _sync(),
 * then prepares and fills; moves fill further positions, and the end commits or cancel_tool()
 * reverts. If the colour picker key is held at the press, the whole stroke picks colours instead.
 */
#include "Tools/Bucket.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLayout>
#include <QSlider>
#include <QSpinBox>
#include <QToolButton>
#include <QVBoxLayout>
#include <cmath>

#include "Classes/Layers/BaseLayer.h"
#include "Classes/Project.h"
#include "Classes/SelectionInterface.h"
#include "Platform/ShortcutManager.h"
#include "Services/Global.h"
#include "Tools/BaseDrawTool.h"
#include "Tools/Engine/BrushRegistry.h"
#include "Tools/PatternsPopup.h"
#include "UI/Canvas/Canvas.h"

PatternRegistry& Bucket::patterns() {
  if (PatternsPopup* popup = PatternsPopup::instance()) return popup->registry();
  // Without a popup all buckets share this one registry, so a default pattern can still be looked
  // up.
  static PatternRegistry fallback;
  return fallback;
}

Bucket::Bucket(QWidget* parent) : BaseTool(parent) {
  _area_box = new QComboBox(this);
  _area_box->setObjectName(QStringLiteral("FillAreaOptions"));
  // The item order has to match the BucketFill values, because the box index is stored directly as
  // the fill area. The same holds for the fill-with box below.
  _area_box->addItems({tr("Similar area"), tr("Similar colors"), tr("Whole selection")});
  _with_box = new QComboBox(this);
  _with_box->setObjectName(QStringLiteral("FillWithOptions"));
  _with_box->addItems({tr("Selected color"), tr("Pattern")});

  _tolerance_row = new QWidget(this);
  _tolerance_row->setObjectName(QStringLiteral("ToleranceSlider"));
  auto* tol_layout = new QHBoxLayout(_tolerance_row);
  tol_layout->setContentsMargins(0, 0, 0, 0);
  tol_layout->addWidget(new QLabel(tr("Tolerance:"), _tolerance_row));
  _tolerance_slider = new QSlider(Qt::Horizontal, _tolerance_row);
  _tolerance_slider->setRange(0, 255);
  tol_layout->addWidget(_tolerance_slider);

  _merged_box = new QCheckBox(tr("Merged area"), this);
  _merged_box->setObjectName(QStringLiteral("FillMergedArea"));

  _pattern_group = new QWidget(this);
  _pattern_group->setObjectName(QStringLiteral("FillPattern"));
  auto* pattern_layout = new QFormLayout(_pattern_group);
  pattern_layout->setContentsMargins(0, 0, 0, 0);
  _pattern_button = new QToolButton(_pattern_group);
  _pattern_button->setObjectName(QStringLiteral("PatternType"));
  _pattern_button->setToolTip(tr("Select a pattern"));
  _pattern_button->setIconSize(QSize(24, 24));
  _offset_x_box = new QSpinBox(_pattern_group);
  _offset_x_box->setObjectName(QStringLiteral("XOffset"));
  _offset_y_box = new QSpinBox(_pattern_group);
  _offset_y_box->setObjectName(QStringLiteral("YOffset"));
  pattern_layout->addRow(tr("Pattern:"), _pattern_button);
  pattern_layout->addRow(tr("Offset X:"), _offset_x_box);
  pattern_layout->addRow(tr("Offset Y:"), _offset_y_box);

  column()->addWidget(_area_box);
  column()->addWidget(_with_box);
  column()->addWidget(_tolerance_row);
  column()->addWidget(_merged_box);
  column()->addWidget(_pattern_group);
  column()->addStretch();

  // `activated` fires only for a user's choice, not for setCurrentIndex(), so this handler needs
  // no _refreshing test. update_config() runs because the choice decides which rows are visible.
  connect(_area_box, &QComboBox::activated, this, [this](int i) {
    _fill_area = i;
    update_config();
    save_config();
  });
  connect(_with_box, &QComboBox::activated, this, [this](int i) {
    _fill_with = i;
    update_config();
    save_config();
  });
  connect(_tolerance_slider, &QSlider::valueChanged, this, [this](int v) {
    // `valueChanged` also fires when update_config() sets the slider; without this test,
    // refreshing the panel would save the options midway.
    if (_refreshing) return;
    _tolerance = float(v) / 255.0f;
    save_config();
  });
  connect(_merged_box, &QCheckBox::toggled, this, [this](bool on) {
    if (_refreshing) return;
    _fill_merged_area = on;
    save_config();
  });
  connect(_pattern_button, &QToolButton::clicked, this, &Bucket::_on_PatternType_pressed);
  // Pattern 0 follows the clipboard; the button shows its new image.
  if (PatternsPopup* popup = PatternsPopup::instance()) {
    // The connection is made only if the popup exists when the tool is built. Changes to patterns
    // other than the chosen one are ignored.
    connect(&popup->registry(), &PatternRegistry::pattern_changed, this, [this](std::shared_ptr<Pattern> p) {
      if (p == _pattern) _update_pattern_button();
    });
  }
  connect(_offset_x_box, &QSpinBox::valueChanged, this, [this](int v) {
    if (_refreshing) return;
    _offset_x = v;
    save_config();
  });
  connect(_offset_y_box, &QSpinBox::valueChanged, this, [this](int v) {
    if (_refreshing) return;
    _offset_y = v;
    save_config();
  });
}

Bucket::~Bucket() = default;

void Bucket::setup() {
  // The pattern has to exist before the base setup loads the options: set_config() reads the
  // pattern index only when there is a pattern, and without one it would limit both offsets to 0.
  if (!_pattern) _pattern = patterns().default_pattern();
  BaseTool::setup();
}

void Bucket::_on_PatternType_pressed() {
  PatternsPopup* popup = PatternsPopup::instance();
  if (!popup) return;
  // The popup is shared, so the choice is directed to the bucket that opened it. A null pattern
  // leaves the current one in place.
  popup->hand_next_choice(
      &popup->registry(), &PatternRegistry::pattern_selected, this,
      std::function<void(std::shared_ptr<Pattern>)>([this](std::shared_ptr<Pattern> pattern) {
        if (pattern) set_pattern(pattern);
      }));
  popup->popup_at(_pattern_button->mapToGlobal(QPoint(0, 0)), QSize(226, 72), 5);
}

void Bucket::_update_pattern_button() {
  const QImage image = _pattern ? _pattern->image : QImage();
  _pattern_button->setIcon(image.isNull()
                               ? QIcon()
                               : QIcon(QPixmap::fromImage(image.scaled(QSize(24, 24), Qt::KeepAspectRatio,
                                                                       Qt::FastTransformation))));
  // The hint stands in as text only when the pattern has no image to show.
  _pattern_button->setText(image.isNull() && _pattern ? _pattern->hint : QString());
}

void Bucket::set_pattern(const std::shared_ptr<Pattern>& pattern) {
  _pattern = pattern;
  // Refreshing comes before saving because it fits the offsets to the new pattern. An X offset of
  // 12 becomes 7 when the new pattern is 8 pixels wide, and 7 is what gets stored.
  update_config();
  save_config();
}

QVariantMap Bucket::get_config() const {
  QVariantMap config{{QStringLiteral("fill_area"), _fill_area},
                     {QStringLiteral("fill_merged_area"), _fill_merged_area},
                     {QStringLiteral("fill_with"), _fill_with},
                     {QStringLiteral("tolerance"), double(_tolerance)}};
  // Without a pattern these keys are left out, since an index and offsets would refer to nothing.
  if (_pattern) {
    config[QStringLiteral("pattern_index")] = _pattern->index;
    config[QStringLiteral("offset_x")] = _offset_x;
    config[QStringLiteral("offset_y")] = _offset_y;
  }
  return config;
}

// Keys that are missing or out of range leave the present value alone. The pattern is read before
// the offsets because its size sets their limits.
void Bucket::set_config(const QVariantMap& config) {
  if (auto v = BaseDrawTool::int_in(config, "fill_area", BucketFill::AREA, BucketFill::SELECTION))
    _fill_area = *v;
  if (auto v = BaseDrawTool::int_in(config, "fill_with", BucketFill::COLOR, BucketFill::PATTERN))
    _fill_with = *v;
  if (auto v = BaseDrawTool::bool_in(config, "fill_merged_area")) _fill_merged_area = *v;
  const QVariant tol = config.value(QStringLiteral("tolerance"));
  // The type is tested as well because a string such as "0.5" would also convert to a double; only
  // numeric types are accepted.
  if (tol.canConvert<double>() && (tol.typeId() == QMetaType::Double || tol.typeId() == QMetaType::Float ||
                                   tol.typeId() == QMetaType::Int || tol.typeId() == QMetaType::LongLong)) {
    const double t = tol.toDouble();
    // The stored value is a fraction, so a tolerance of 2.0 or NaN is dropped rather than clamped.
    if (std::isfinite(t) && t >= 0.0 && t <= 1.0) _tolerance = float(t);
  }
  if (_pattern) {
    if (auto v = BaseDrawTool::int_in(config, "pattern_index", 0, INT_MAX))
      _pattern = patterns().get_pattern(*v);
  }
  // Offsets stay inside the pattern they shift.
  const int max_x = _pattern ? std::max(0, _pattern->image.width() - 1) : 0;
  const int max_y = _pattern ? std::max(0, _pattern->image.height() - 1) : 0;
  if (auto v = BaseDrawTool::int_in(config, "offset_x", 0, max_x)) _offset_x = *v;
  if (auto v = BaseDrawTool::int_in(config, "offset_y", 0, max_y)) _offset_y = *v;
  // Needed even when the offset keys are absent: a newly loaded pattern may be smaller than the
  // one the old offsets belonged to.
  _offset_x = std::clamp(_offset_x, 0, max_x);
  _offset_y = std::clamp(_offset_y, 0, max_y);
}

void Bucket::update_config() {
  // Setting the widgets below emits their change signals; the flag keeps those handlers from
  // writing back and saving.
  _refreshing = true;
  _area_box->setCurrentIndex(_fill_area);
  _with_box->setCurrentIndex(_fill_with);
  // Rounding brings the slider back to the step it came from: 51 is stored as 0.2 and returns as
  // 51. Truncation could land one step lower.
  _tolerance_slider->setValue(int(std::lround(_tolerance * 255.0f)));
  _merged_box->setChecked(_fill_merged_area);
  // Whole-selection filling compares no colours, so tolerance is hidden there; merging only
  // applies to the similar-area mode.
  _tolerance_row->setVisible(_fill_area != BucketFill::SELECTION);
  _merged_box->setVisible(_fill_area == BucketFill::AREA);
  _pattern_group->setVisible(_fill_with == BucketFill::PATTERN);
  _update_pattern_button();
  const int max_x = _pattern ? std::max(0, _pattern->image.width() - 1) : 0;
  const int max_y = _pattern ? std::max(0, _pattern->image.height() - 1) : 0;
  // The range is set before the value, since a spin box cuts a value to its current range.
  _offset_x_box->setRange(0, max_x);
  _offset_y_box->setRange(0, max_y);
  _offset_x = std::clamp(_offset_x, 0, max_x);
  _offset_y = std::clamp(_offset_y, 0, max_y);
  _offset_x_box->setValue(_offset_x);
  _offset_y_box->setValue(_offset_y);
  _refreshing = false;
}

// Called at the press only, so colour and options stay fixed for the stroke even if the panel
// changes meanwhile.
void Bucket::_sync() {
  Tools& tools = Tools::instance();
  _fill.project = tools.project();
  _fill.tools = &tools;
  _fill.color = tools.get_assigned_color(button());
  _fill.fill_area = _fill_area;
  _fill.fill_with = _fill_with;
  _fill.tolerance = _tolerance;
  _fill.fill_merged_area = _fill_merged_area;
  _fill.pattern = _pattern;
  _fill.offset = QPoint(_offset_x, _offset_y);
}

// Reads the project from _fill, so _sync() has to have run. The layer index is checked before use,
// and both the layer and the pixel must allow drawing.
bool Bucket::_can_fill_at(QPoint pos) const {
  const Project* p = _fill.project;
  if (!p || p->current_layer < 0 || p->current_layer >= p->layers.size()) return false;
  return p->layers[p->current_layer]->can_layer_get_drawn() && p->can_pixel_get_drawn(pos);
}

void Bucket::_update_canvas() {
  const QRect dirty = _fill.take_dirty_rect();
  // A fill that changed nothing reports an empty rectangle and causes no redraw.
  if (dirty.isEmpty()) return;
  if (Canvas* canvas = Tools::instance().canvas()) {
    canvas->sprite_changed_this_frame = true;
    canvas->queue_redraw_rect(dirty);
  }
}

void Bucket::_fill_at(QPoint pos) {
  if (!_can_fill_at(pos)) return;
  _fill.fill(pos);
  _update_canvas();
}

void Bucket::draw_start(QPoint pos, const ToolInput& input) {
  BaseTool::draw_start(pos, input);
  _sync();
  // Decided once per stroke, so pressing or releasing the key midway cannot turn picking into
  // filling or the reverse.
  _picking_color = BaseDrawTool::is_held("draw_color_picker", true);
  if (_picking_color) {
    _pick_color(pos);
    return;
  }
  // An open transform has to be applied before prepare(), so that the fill works on the confirmed
  // pixels.
  confirm_selection_transform();
  _fill.prepare(pos);
  _fill_at(pos);
}

void Bucket::draw_move(QPoint pos, const ToolInput& input) {
  BaseTool::draw_move(pos, input);
  if (_picking_color) {
    // Releasing the key pauses picking, but the stroke still does not fill.
    if (BaseDrawTool::is_held("draw_color_picker")) _pick_color(pos);
    return;
  }
  _fill_at(pos);
}

void Bucket::draw_end(QPoint pos, const ToolInput& input) {
  BaseTool::draw_end(pos, input);
  if (_picking_color) {
    // A picking stroke never reached prepare(), so it returns without a commit.
    _picking_color = false;
    return;
  }
  _fill.commit();
}

void Bucket::cancel_tool() {
  BaseTool::cancel_tool();
  _fill.cancel();
  // Cancelling may change pixels back, so the area that _fill reports is redrawn.
  _update_canvas();
}

void Bucket::input(QEvent* event) {
  // Holding the key swaps similar area and similar colours; from whole selection it goes to
  // similar area. On release the helper restores the saved mode and ignores this value. The panel
  // is refreshed but nothing is saved here, as the swap is temporary.
  const int other = _fill_area == BucketFill::AREA ? BucketFill::COLORS : BucketFill::AREA;
  if (_hold_tool_mode(event, _fill_area, _prev_mode, other)) update_config();
}
