/*
 * Draws by shading or replacing the colours already on the canvas. The settings live in this
 * tool's fields and are copied into a LightenDarkenOp that it shares with the stroke engine's
 * drawer, so a change to the op reaches the next pixel drawn. User input follows one path: a
 * widget's signal sets a field, then update_config refreshes the widgets and the op, and
 * save_config stores the result. For colour replacement the op also needs a list of palette
 * colours, which _refresh_colors_array rebuilds when the palette, the chosen swatch or the
 * settings change.
 */
#include "Tools/Shading.h"

#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QSpinBox>
#include <QVBoxLayout>
#include <cmath>

#include "Classes/Palette.h"
#include "Classes/Palettes.h"
#include "Classes/Project.h"
#include "Platform/ShortcutManager.h"
#include "Services/Global.h"
#include "Tools/Engine/LightenDarkenOp.h"
#include "UI/Nodes/ValueSlider.h"

namespace {

constexpr int MAX_AMOUNT = 100;
constexpr int MAX_HUE_AMOUNT = 360;
// Counted without the start swatch, so the longest list holds 256 colours.
constexpr int MAX_COLORS_RIGHT = 255;
constexpr int SWATCH_SIZE = 20;

ValueSlider* make_slider(QWidget* parent, const char* name, int high, const QString& prefix,
                         const QString& suffix) {
  auto* s = new ValueSlider(parent);
  s->setObjectName(QLatin1String(name));
  s->set_min_value(0);
  s->set_max_value(high);
  s->set_step(1);
  s->set_prefix(prefix);
  s->set_suffix(suffix);
  return s;
}

// A colour square over a transparency checker.
QPixmap swatch_pixmap(const Color& c) {
  QPixmap pm(SWATCH_SIZE, SWATCH_SIZE);
  pm.fill(Qt::white);
  QPainter p(&pm);
  // Two grey squares of 10 pixels on a white ground form the checker. The colour is painted over
  // it with its alpha, so an opaque one hides it completely.
  const int h = SWATCH_SIZE / 2;
  p.fillRect(0, 0, h, h, Qt::lightGray);
  p.fillRect(h, h, h, h, Qt::lightGray);
  p.fillRect(pm.rect(), QColor::fromRgbF(c.r, c.g, c.b, c.a));
  return pm;
}

}  // namespace

// Connects the handlers only after the widgets are filled, because adding the first entry to a
// combo box already emits currentIndexChanged and would save the settings during construction.
Shading::Shading(QWidget* parent) : BaseDrawTool(parent), _op(std::make_shared<LightenDarkenOp>()) {
  // Drawer and tool hold the same object, so it must be changed in place; replacing _op alone
  // would leave the drawer with the old one.
  engine().drawer().color_op = _op;
  _interpolation_hidden = true;
  _interpolate_row->hide();
  auto* form = new QFormLayout();
  _shading_mode_box = new QComboBox(this);
  _shading_mode_box->setObjectName(QStringLiteral("ShadingMode"));
  _shading_mode_box->addItems({tr("Simple Shading"), tr("Hue Shifting"), tr("Color Replace")});
  form->addRow(tr("Shading mode:"), _shading_mode_box);
  _lighten_darken_box = new QComboBox(this);
  _lighten_darken_box->setObjectName(QStringLiteral("LightenDarken"));
  _lighten_darken_box->addItems({tr("Lighten"), tr("Darken")});
  form->addRow(tr("Mode:"), _lighten_darken_box);
  column()->addLayout(form);

  _simple_group = new QWidget(this);
  auto* simple = new QVBoxLayout(_simple_group);
  simple->setContentsMargins(0, 0, 0, 0);
  _amount_slider = make_slider(_simple_group, "Amount", MAX_AMOUNT, tr("Amount:"), QStringLiteral("%"));
  simple->addWidget(_amount_slider);
  column()->addWidget(_simple_group);

  _hue_group = new QWidget(this);
  auto* hue = new QVBoxLayout(_hue_group);
  hue->setContentsMargins(0, 0, 0, 0);
  _hue_slider = make_slider(_hue_group, "HueAmount", MAX_HUE_AMOUNT, tr("Hue:"), QStringLiteral("\u00b0"));
  _sat_slider = make_slider(_hue_group, "SatAmount", MAX_AMOUNT, tr("Saturation:"), QStringLiteral("%"));
  _value_slider = make_slider(_hue_group, "ValueAmount", MAX_AMOUNT, tr("Value:"), QStringLiteral("%"));
  for (ValueSlider* s : {_hue_slider, _sat_slider, _value_slider}) hue->addWidget(s);
  column()->addWidget(_hue_group);

  _replace_group = new QWidget(this);
  auto* replace = new QVBoxLayout(_replace_group);
  replace->setContentsMargins(0, 0, 0, 0);
  _replace_settings = new QWidget(_replace_group);
  auto* settings = new QFormLayout(_replace_settings);
  settings->setContentsMargins(0, 0, 0, 0);
  _colors_right_box = new QSpinBox(_replace_settings);
  _colors_right_box->setObjectName(QStringLiteral("ColorsRight"));
  _colors_right_box->setRange(0, MAX_COLORS_RIGHT);
  settings->addRow(tr("Colors right:"), _colors_right_box);
  _preview_row = new QHBoxLayout();
  _preview_row->setSpacing(1);
  settings->addRow(_preview_row);
  replace->addWidget(_replace_settings);
  _no_swatch_label = new QLabel(tr("Select a swatch of the palette for this tool's button."), _replace_group);
  _no_swatch_label->setObjectName(QStringLiteral("NoSwatchLabel"));
  _no_swatch_label->setWordWrap(true);
  replace->addWidget(_no_swatch_label);
  column()->addWidget(_replace_group);
  column()->addStretch();

  // Shared tail of the handlers below. Each sets its field first, since update_config writes the
  // fields back into the widgets and would otherwise undo the user's change.
  const auto changed = [this] {
    update_config();
    save_config();
  };
  connect(_shading_mode_box, &QComboBox::currentIndexChanged, this, [this, changed](int i) {
    // An index of -1 means the box has no current entry and is not a mode.
    if (i < 0) return;
    _shading_mode = i;
    _op->shading_mode = i;
    changed();
  });
  connect(_lighten_darken_box, &QComboBox::currentIndexChanged, this, [this, changed](int i) {
    if (i < 0) return;
    _mode = i;
    _op->lighten_or_darken = i;
    changed();
  });
  // The member pointer lets one handler serve four sliders; the value is rounded to the nearest
  // whole number, so 12.6 is stored as 13.
  const auto bind = [&](ValueSlider* s, int Shading::*field) {
    connect(s, &ValueSlider::value_changed, this, [this, field, changed](double v) {
      this->*field = int(std::lround(v));
      changed();
    });
  };
  bind(_amount_slider, &Shading::_amount);
  bind(_hue_slider, &Shading::_hue_amount);
  bind(_sat_slider, &Shading::_sat_amount);
  bind(_value_slider, &Shading::_value_amount);
  connect(_colors_right_box, &QSpinBox::valueChanged, this, [this, changed](int v) {
    _colors_right = v;
    changed();
  });

  Palettes& palettes = Palettes::instance();
  connect(&palettes, &Palettes::palette_selected, this, [this] { palette_changed(); });
  // Only this tool's own slot's colour picks a new start swatch.
  connect(&Tools::instance(), &Tools::color_changed, this, [this](const QVariantMap&, int b) {
    if (b == button()) _refresh_colors_array();
  });
  // Nothing has announced the current palette to this tool yet, so its connection and colours are
  // set up by hand.
  palette_changed();
  _apply_to_op();
}

Shading::~Shading() {
  // Ends the link to the palette, which can outlive the tool.
  if (_palette_connection) disconnect(_palette_connection);
}

// The one place that copies all numeric settings to the op. Only the amount is scaled, to a
// strength from 0 to 1 (10 % gives 0.1); hue, saturation and value go over in the sliders' own
// units.
void Shading::_apply_to_op() {
  engine().set_strength(_amount / 100.0);
  _op->shading_mode = _shading_mode;
  _op->lighten_or_darken = _mode;
  _op->hue_amount = _hue_amount;
  _op->sat_amount = _sat_amount;
  _op->value_amount = _value_amount;
}

QVariantMap Shading::get_config() const {
  QVariantMap config = BaseDrawTool::get_config();
  config[QStringLiteral("shading_mode")] = _shading_mode;
  config[QStringLiteral("mode")] = _mode;
  config[QStringLiteral("amount")] = _amount;
  config[QStringLiteral("hue_amount")] = _hue_amount;
  config[QStringLiteral("sat_amount")] = _sat_amount;
  config[QStringLiteral("value_amount")] = _value_amount;
  config[QStringLiteral("colors_right")] = _colors_right;
  return config;
}

// Each value is taken only if int_in returns one for the given bounds; otherwise the field keeps
// what it had, so a partial config is fine. The widgets are not touched until update_config.
void Shading::set_config(const QVariantMap& config) {
  BaseDrawTool::set_config(config);
  if (auto v = int_in(config, "shading_mode", SIMPLE, COLOR_REPLACE)) _shading_mode = *v;
  if (auto v = int_in(config, "mode", LIGHTEN, DARKEN)) _mode = *v;
  if (auto v = int_in(config, "amount", 0, MAX_AMOUNT)) _amount = *v;
  if (auto v = int_in(config, "hue_amount", 0, MAX_HUE_AMOUNT)) _hue_amount = *v;
  if (auto v = int_in(config, "sat_amount", 0, MAX_AMOUNT)) _sat_amount = *v;
  if (auto v = int_in(config, "value_amount", 0, MAX_AMOUNT)) _value_amount = *v;
  if (auto v = int_in(config, "colors_right", 0, MAX_COLORS_RIGHT)) _colors_right = *v;
  _apply_to_op();
}

void Shading::update_config() {
  BaseDrawTool::update_config();
  {
    // The handlers of these widgets call update_config and save_config themselves, so setting
    // values with signals on would re-enter this method and save needlessly. The sliders avoid it
    // through their silent setter.
    const QSignalBlocker b1(_shading_mode_box), b2(_lighten_darken_box), b7(_colors_right_box);
    _shading_mode_box->setCurrentIndex(_shading_mode);
    _lighten_darken_box->setCurrentIndex(_mode);
    _amount_slider->set_value_no_signal_update_display(_amount);
    _hue_slider->set_value_no_signal_update_display(_hue_amount);
    _sat_slider->set_value_no_signal_update_display(_sat_amount);
    _value_slider->set_value_no_signal_update_display(_value_amount);
    _colors_right_box->setValue(_colors_right);
  }
  _simple_group->setVisible(_shading_mode == SIMPLE);
  _hue_group->setVisible(_shading_mode == HUE_SHIFTING);
  _replace_group->setVisible(_shading_mode == COLOR_REPLACE);
  _apply_to_op();
  // Comes after the mode is set, because the list is rebuilt in replace mode alone; switching to
  // that mode therefore refreshes a list that went stale in another.
  _refresh_colors_array();
}

void Shading::_refresh_colors_array() {
  // Runs at once rather than a frame later: the palette's state is already final when its
  // signals arrive here.
  if (_shading_mode != COLOR_REPLACE) return;
  Palettes& palettes = Palettes::instance();
  const std::shared_ptr<Palette> palette = palettes.current_palette;
  // -1 stands for no palette as well as no selected swatch. Both cases show the hint label and
  // leave the list empty.
  const int index = palette ? palettes.current_palette_get_selected_color_index(button()) : -1;
  const bool has_swatch = index >= 0;
  _replace_settings->setVisible(has_swatch);
  _no_swatch_label->setVisible(!has_swatch);
  _op->color_array.clear();
  if (has_swatch) {
    // The start swatch is included: index 5 with 3 colours to the right reads 5, 6, 7 and 8. The
    // run stops at the palette's capacity, and slots without a colour are skipped, so the list can
    // be shorter than asked.
    for (int i = index; i <= index + _colors_right && i < palette->colors_max; ++i) {
      if (const auto c = palette->get_color(i)) _op->color_array.append(c->to_html());
    }
  }
  construct_preview();
}

// Matches the row of labels to the op's list: surplus labels go first, then the remaining ones are
// reused and new ones added as needed.
void Shading::construct_preview() {
  const QStringList& colors = _op->color_array;
  while (_preview_row->count() > colors.size()) {
    // takeAt passes ownership of the layout item but not its widget, so both are deleted. Removing
    // from the end keeps the earlier indices valid.
    QLayoutItem* item = _preview_row->takeAt(_preview_row->count() - 1);
    delete item->widget();
    delete item;
  }
  for (int i = 0; i < colors.size(); ++i) {
    QLabel* swatch = nullptr;
    if (i < _preview_row->count()) {
      swatch = qobject_cast<QLabel*>(_preview_row->itemAt(i)->widget());
    } else {
      swatch = new QLabel(_replace_settings);
      swatch->setFixedSize(SWATCH_SIZE, SWATCH_SIZE);
      _preview_row->addWidget(swatch);
    }
    // Text that can't be read as a colour is shown as a default Color.
    if (swatch) swatch->setPixmap(swatch_pixmap(Color::from_html(colors[i]).value_or(Color())));
  }
}

void Shading::palette_changed() {
  // The former palette's link is cut first; otherwise edits to a palette no longer in use would
  // keep triggering refreshes, and repeated calls would stack up connections.
  if (_palette_connection) disconnect(_palette_connection);
  const std::shared_ptr<Palette> palette = Palettes::instance().current_palette;
  if (palette) {
    _palette_connection =
        connect(palette.get(), &Palette::data_changed, this, [this] { _refresh_colors_array(); });
  }
  _old_palette = palette;
  _refresh_colors_array();
}

void Shading::input(QEvent* event) {
  BaseDrawTool::input(event);
  // Lighten and darken swap while change_tool_mode is held; the choice shows it without saving.
  if (const std::optional<int> mode = _tool_mode_swap(event, _lighten_darken_box->currentIndex())) {
    // Blocked because the box's handler would save the temporary mode. As the handler doesn't run,
    // the field and the op are set here by hand.
    const QSignalBlocker block(_lighten_darken_box);
    _mode = *mode;
    _lighten_darken_box->setCurrentIndex(_mode);
    _op->lighten_or_darken = _mode;
  }
}

void Shading::draw_start(QPoint pos, const ToolInput& input) {
  // False means the press isn't for drawing, and nothing of the stroke's state may be touched
  // then.
  if (!_press_or_pick(pos, input)) return;
  // Both flags are reset before the first stamp, so that they describe this stroke only.
  _changed = false;
  _op->changed = false;
  // The mask is always kept, so a pixel is shaded once per stroke.
  _begin_stroke(false);
  _start_line_or_stamp(pos);
}

void Shading::draw_move(QPoint pos, const ToolInput& input) {
  if (!_move_or_pick(pos, input)) return;
  // While a straight line is being dragged just its end moves; stamping as well would shade pixels
  // along the pointer's path.
  if (_move_line_end(pos)) return;
  _stamp_to(pos);
}

void Shading::draw_end(QPoint pos, const ToolInput& input) {
  if (!_release_or_pick(pos, input)) return;
  // A pending line has to be drawn while the stroke is still open, so it comes before _end_stroke.
  _finish_line();
  _end_stroke(pos);
}

// Uses the brush image as a stencil: its colours are ignored, and each pixel with alpha above 0
// passes its position to the engine, where the op decides the new colour.
void Shading::_draw_brush_image(const QImage& image, const QRect& src_rect, QPoint dst) {
  StrokeEngine& e = engine();
  // This format stores four bytes per pixel with alpha last, which the index below relies on:
  // column 3 has its alpha at byte 15.
  const QImage brush = image.convertToFormat(QImage::Format_RGBA8888);
  // The mirror copies are stamped by the caller: no mirroring here.
  for (int y = 0; y < src_rect.height(); ++y)
    for (int x = 0; x < src_rect.width(); ++x) {
      // Source and target move together: with src_rect starting at (2, 0), x = 1 reads column 3
      // and writes to dst + (1, 0). Parts of src_rect outside the image are skipped.
      const QPoint s = src_rect.topLeft() + QPoint(x, y);
      if (brush.rect().contains(s) && brush.constScanLine(s.y())[s.x() * 4 + 3] > 0)
        e.set_pixel(dst + QPoint(x, y), true);
    }
}
