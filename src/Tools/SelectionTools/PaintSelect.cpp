/*
 * Collects the pixels a brush covers while dragging and turns them into a selection at release.
 * The brush and size settings pass through update_brush, which rebuilds the button icon, the
 * footprint bitmap and the outline drawn at the cursor. During a stroke draw_start and draw_move
 * call stamp_to, which asks draw_tool for the new pixels and stores them through _append;
 * _draw_points keeps their order and _collected answers whether a pixel is held already.
 * apply_selection hands the points to paint_selection, which writes them into the project's mask.
 * Release and cancel end in _reset_stroke, so no pixel reaches the next stroke.
 */
#include "Tools/SelectionTools/PaintSelect.h"

#include <QHBoxLayout>
#include <QIcon>
#include <QPainter>
#include <QPixmap>
#include <QRandomGenerator>
#include <QToolButton>

#include "Classes/Cels/TileMapCelInterface.h"
#include "Classes/Project.h"
#include "Classes/SelectionMap.h"
#include "Platform/Geometry.h"
#include "Services/Global.h"
#include "Services/Model/DrawingAlgos.h"
#include "Tools/BaseDrawTool.h"
#include "Tools/BrushesPopup.h"
#include "Tools/Engine/BrushRegistry.h"
#include "Tools/ShapeToolSupport.h"
#include "UI/Canvas/Canvas.h"
#include "UI/Nodes/ValueSlider.h"

// update_brush comes last because it writes to both the slider and the button. The slider's range
// ends at 100 but allows greater values, and _on_BrushSize_value_changed holds those to
// kMaxBrushSize.
PaintSelect::PaintSelect(QWidget* parent) : BaseSelectionTool(parent) {
  setObjectName(QStringLiteral("PaintSelect"));
  _brush = BrushRegistry::get_default_brush();
  _size_slider = new ValueSlider(this);
  _size_slider->setObjectName(QStringLiteral("BrushSize"));
  _size_slider->set_min_value(1);
  _size_slider->set_max_value(100);
  _size_slider->set_allow_greater(true);
  _size_slider->set_step(1);
  _size_slider->set_prefix(tr("Size:"));
  _size_slider->set_value_no_signal_update_display(_brush_size);
  _brush_button = new QToolButton(this);
  _brush_button->setObjectName(QStringLiteral("BrushType"));
  _brush_button->setToolTip(tr("Select a brush"));
  _brush_button->setIconSize(QSize(24, 24));
  connect(_brush_button, &QToolButton::clicked, this, &PaintSelect::_on_BrushType_pressed);
  auto* brush_row = new QWidget(this);
  auto* row_layout = new QHBoxLayout(brush_row);
  row_layout->setContentsMargins(0, 0, 0, 0);
  row_layout->addWidget(_brush_button);
  row_layout->addWidget(_size_slider, 1);
  _add_option_widget(brush_row);
  connect(_size_slider, &ValueSlider::value_changed, this, &PaintSelect::_on_BrushSize_value_changed);
  update_brush();
}

QVariantMap PaintSelect::get_config() const {
  QVariantMap config = BaseSelectionTool::get_config();
  config.insert(QStringLiteral("brush_type"), _brush ? _brush->type : 0);
  config.insert(QStringLiteral("brush_index"), _brush ? _brush->index : 0);
  config.insert(QStringLiteral("brush_size"), _brush_size);
  return config;
}

// Only the fields change here; the slider, icon and footprint follow in update_config. A size that
// isn't a number keeps the present one, and others are clamped, so 0 becomes 1 and 5000 becomes
// 1000. Brushes are looked up in the popup's registry, so without a popup, or with an unknown type
// and index, the default brush is taken.
void PaintSelect::set_config(const QVariantMap& config) {
  BaseSelectionTool::set_config(config);
  bool ok_type = false, ok_index = false, ok_size = false;
  const int type = config.value(QStringLiteral("brush_type"), _brush ? _brush->type : 0).toInt(&ok_type);
  const int index = config.value(QStringLiteral("brush_index"), _brush ? _brush->index : 0).toInt(&ok_index);
  const qlonglong size = config.value(QStringLiteral("brush_size"), _brush_size).toLongLong(&ok_size);
  if (ok_size) _brush_size = int(std::clamp<qlonglong>(size, 1, kMaxBrushSize));
  std::shared_ptr<Brush> brush;
  if (ok_type && ok_index && BaseDrawTool::brushes_popup)
    brush = BaseDrawTool::brushes_popup->registry().get_brush(type, index);
  _brush = brush ? brush : BrushRegistry::get_default_brush();
}

void PaintSelect::update_config() {
  BaseSelectionTool::update_config();
  _size_slider->set_value_no_signal_update_display(_brush_size);
  update_brush();
}

// A null brush is replaced by the default one. The footprint is rebuilt before saving, so the
// cursor outline follows the choice at once.
void PaintSelect::set_brush(std::shared_ptr<Brush> brush) {
  _brush = brush ? std::move(brush) : BrushRegistry::get_default_brush();
  update_brush();
  save_config();
}

void PaintSelect::_on_BrushType_pressed() {
  BrushesPopup* popup = BaseDrawTool::brushes_popup;
  if (!popup) return;
  popup->hand_next_choice(&popup->registry(), &BrushRegistry::brush_selected, this,
                          std::function<void(std::shared_ptr<Brush>)>(
                              [this](std::shared_ptr<Brush> brush) { _on_Brush_selected(brush); }));
  popup->popup_below(_brush_button, this);
}

void PaintSelect::_on_Brush_selected(const std::shared_ptr<Brush>& brush) { set_brush(brush); }

void PaintSelect::_on_BrushSize_value_changed(double value) {
  // Fractions are cut off, so 2.9 gives 2. When the whole size stays the same the method stops
  // before rebuilding the footprint and saving the settings.
  const int size = int(std::clamp<double>(std::floor(value), 1, kMaxBrushSize));
  if (size == _brush_size) return;
  _brush_size = size;
  update_config();
  save_config();
}

// Must run after each change of brush or size, since draw_tool reads _brush_image and _indicator
// as they were left here.
void PaintSelect::update_brush() {
  const int type = _brush ? _brush->type : Brush::PIXEL;
  const bool image_brush = Brush::is_image_brush(type);
  _size_slider->set_suffix(image_brush ? QStringLiteral("00 %") : QStringLiteral("px"));
  _brush_image = QImage();
  if (image_brush && _brush) {
    // With several variants one is drawn at random per update, not per stamp, so a stroke keeps
    // one picture that matches its outline.
    QImage source = _brush->image;
    if (_brush->random.size() > 1)
      source = _brush->random[QRandomGenerator::global()->bounded(int(_brush->random.size()))];
    if (!source.isNull()) {
      // For image brushes the size is a scale factor: a 16 pixel wide image at size 3 becomes 48
      // wide, shown as "300 %". The product is taken in 64 bits and capped, so 100 pixels at size
      // 1000 give 16384 instead of 100000.
      const qint64 w = std::min<qint64>(qint64(source.width()) * _brush_size, kMaxBrushImageSide);
      const qint64 h = std::min<qint64>(qint64(source.height()) * _brush_size, kMaxBrushImageSide);
      _brush_image = source.convertToFormat(QImage::Format_ARGB32)
                         .scaled(int(w), int(h), Qt::IgnoreAspectRatio, Qt::FastTransformation);
    }
  }
  _brush_texture = image_brush ? _brush_image : BrushesPopup::shape_icon(type);
  if (!_brush_texture.isNull())
    _brush_button->setIcon(QIcon(QPixmap::fromImage(
        _brush_texture.scaled(_brush_button->iconSize(), Qt::KeepAspectRatio, Qt::FastTransformation))));
  else
    _brush_button->setIcon(QIcon());
  // The footprint and its outline.
  QList<QPoint> points;
  QSize size;
  if (image_brush) {
    size = _brush_image.size();
    for (int y = 0; y < _brush_image.height(); ++y)
      for (int x = 0; x < _brush_image.width(); ++x)
        if (qAlpha(_brush_image.pixel(x, y)) > 0) points.append(QPoint(x, y));
  } else if (type == Brush::CIRCLE || type == Brush::FILLED_CIRCLE) {
    // The table holds offsets around the centre, from -size to size. Size 4 therefore needs a 9 x
    // 9 bitmap, and adding (4, 4) moves the offsets into it.
    _prepare_circle_tool(type == Brush::FILLED_CIRCLE);
    size = QSize(2 * _brush_size + 1, 2 * _brush_size + 1);
    for (const QPoint& o : _circle_tool_shortcut) points.append(o + QPoint(_brush_size, _brush_size));
  } else {
    size = QSize(_brush_size, _brush_size);
    for (int y = 0; y < _brush_size; ++y)
      for (int x = 0; x < _brush_size; ++x) points.append(QPoint(x, y));
  }
  _indicator = _fill_bitmap_with_points(points, size);
  _polylines = _create_polylines(_indicator);
}

void PaintSelect::_prepare_circle_tool(bool fill) {
  // Built once per size and shape, not at every stamp.
  if (_circle_table_size == _brush_size && _circle_table_fill == fill) return;
  _circle_table_size = _brush_size;
  _circle_table_fill = fill;
  _circle_tool_shortcut.clear();
  const int s = _brush_size;
  // Places the ellipse so that subtracting s centres it like the square brush. For s = 4 the
  // corner is (2, 2), the columns are 2 to 5, and the stored offsets run from -2 to 1.
  const QPoint at = QPoint(s, s) - QPoint(s / 2, s / 2);
  const QList<QPoint> pts = fill ? DrawingAlgos::get_ellipse_points_filled(at, QSize(s, s))
                                 : DrawingAlgos::get_ellipse_points(at, QSize(s, s));
  // The set drops points the ellipse lists twice and makes the ordered pass below a simple lookup.
  QSet<QPoint> seen;
  for (const QPoint& p : pts) {
    if (p.x() < 0 || p.y() < 0 || p.x() > 2 * s || p.y() > 2 * s || seen.contains(p)) continue;
    seen.insert(p);
  }
  // Row by row, as the footprint bit map is read.
  for (int n = 0; n <= 2 * s; ++n)
    for (int m = 0; m <= 2 * s; ++m)
      if (seen.contains(QPoint(m, n))) _circle_tool_shortcut.append(QPoint(m - s, n - s));
}

// Returns just the pixels the stroke doesn't hold yet and changes neither _collected nor
// _draw_points; _append does that. The three branches mirror those of update_brush, so the stamp
// and the cursor outline have the same shape.
QList<QPoint> PaintSelect::draw_tool(QPoint pos) {
  QList<QPoint> out;
  const int type = _brush ? _brush->type : Brush::PIXEL;
  auto take = [&](QPoint p) {
    if (!_collected.contains(p)) out.append(p);
  };
  if (Brush::is_image_brush(type)) {
    const QPoint corner = pos - QPoint(_indicator.width() / 2, _indicator.height() / 2);
    for (int y = 0; y < _brush_image.height(); ++y)
      for (int x = 0; x < _brush_image.width(); ++x)
        if (qAlpha(_brush_image.pixel(x, y)) > 0) take(corner + QPoint(x, y));
  } else if (type == Brush::CIRCLE || type == Brush::FILLED_CIRCLE) {
    _prepare_circle_tool(type == Brush::FILLED_CIRCLE);
    for (const QPoint& o : _circle_tool_shortcut) take(pos + o);
  } else {
    // An odd size is centred on pos, an even one leans up and left: size 5 covers -2 to 2, size 4
    // covers -2 to 1.
    const QPoint corner = pos - QPoint(_brush_size >> 1, _brush_size >> 1);
    for (int y = 0; y < _brush_size; ++y)
      for (int x = 0; x < _brush_size; ++x) take(corner + QPoint(x, y));
  }
  return out;
}

// List and set must grow together, or draw_tool would hide pixels that are missing from the list
// or offer them again.
void PaintSelect::_append(const QList<QPoint>& points) {
  for (const QPoint& p : points) {
    if (_collected.contains(p)) continue;
    _collected.insert(p);
    _draw_points.append(p);
  }
}

void PaintSelect::stamp_to(QPoint pos) {
  // An infinite last position means there is no earlier stamp, so no line is drawn to pos.
  // Otherwise each point of the line gets a full stamp, which leaves no gaps when the pointer
  // moves fast.
  if (std::isfinite(_last_position.x())) {
    for (const QPoint& p : Geometry::get_line_points(_last_position.toPoint(), pos)) _append(draw_tool(p));
  }
  _last_position = pos;
  _append(draw_tool(pos));
}

void PaintSelect::draw_start(QPoint pos, const ToolInput& input) {
  pos = snap_position(pos).toPoint();
  BaseSelectionTool::draw_start(pos, input);
  SelectionInterface* s = selection();
  // When the press moves the selection or is refused, no pixels are collected, which keeps
  // _draw_points empty.
  if ((s && s->arrow_key_move()) || _move || _refused) return;
  // A stroke begins with a lone stamp, never a line from an earlier one.
  _last_position = QPointF(qInf(), qInf());
  stamp_to(pos);
  _show_preview();
}

void PaintSelect::draw_move(QPoint pos, const ToolInput& input) {
  SelectionInterface* s = selection();
  if (s && s->arrow_key_move()) return;
  BaseSelectionTool::draw_move(pos, input);
  if (_move || _refused || !is_moving) return;
  pos = snap_position(_get_stabilized_position(pos)).toPoint();
  stamp_to(pos);
  _offset = pos;
  _show_preview();
}

void PaintSelect::draw_end(QPoint pos, const ToolInput& input) {
  SelectionInterface* s = selection();
  if (s && s->arrow_key_move()) return;
  // The base handles the release while the stroke's points are still present; clearing them first
  // would leave nothing to commit.
  BaseSelectionTool::draw_end(pos, input);
  _reset_stroke();
}

void PaintSelect::cancel_tool() {
  BaseSelectionTool::cancel_tool();
  _reset_stroke();
}

void PaintSelect::_reset_stroke() {
  _draw_points.clear();
  _collected.clear();
  _last_position = QPointF(qInf(), qInf());
  _show_canvas_preview(QImage());
}

void PaintSelect::_show_preview() {
  if (!Tools::instance().canvas() || !Tools::instance().project() || _draw_points.isEmpty()) return;
  const QImage image = _points_preview(_draw_points);
  if (!image.isNull()) _show_canvas_preview(image);
}

// Writes canvas points into the mask under the combination rule, with `previous` as the selection
// to intersect with. The writer holds the mask's image until it goes out of scope at the end, so
// the map reads empty in between.
void PaintSelect::paint_selection(Project& project, const SelectionMap& previous,
                                  const QList<QPoint>& points) {
  const QPoint offset = project.selection_offset();
  selection_ops::MaskWriter writer(*project.selection_map, _combine(false), previous);
  // While tiles are placed, each cell under the stroke is written as well, once.
  if (const QList<TileMapCelInterface*> tiles = _placing_tiles_cels(); !tiles.isEmpty()) {
    // Many pixels fall into one cell, so the set limits the work to one write per cell. The first
    // cel's grid decides the cell for all points.
    QSet<QPoint> cells;
    for (const QPoint& p : points) {
      const QPoint cell = _cell_position_at(*tiles.first(), p);
      if (!cells.contains(cell)) {
        cells.insert(cell);
        select_tilemap_cell(*tiles.first(), cell, writer, offset);
      }
    }
  }
  // A negative offset shifts the write: with offset (-5, 3), canvas pixel (0, 0) is mask pixel (5,
  // 0).
  for (const QPoint& p : points) writer.set_pixel(selection_ops::to_mask(p, offset));
}

void PaintSelect::apply_selection(QPoint pos) {
  BaseSelectionTool::apply_selection(pos);
  _commit_stroke(_draw_points, 1,
                 [this](const QList<QPoint>& points, Project& project, const SelectionMap& previous) {
                   paint_selection(project, previous, points);
                 });
}

void PaintSelect::draw_indicator(QPainter& painter, double line_width, bool left) {
  // Without an outline, for example when an image brush has no image, the base indicator is shown.
  // Otherwise half the bitmap's size is subtracted, the same corner draw_tool stamps from.
  if (_polylines.isEmpty()) return BaseSelectionTool::draw_indicator(painter, line_width, left);
  shape_tool::paint_outline(painter, _polylines,
                            _cursor - QPoint(_indicator.width() / 2, _indicator.height() / 2), left,
                            line_width);
}
