/*
 * Turns pointer input into brush strokes on the sprite and keeps the brush controls, the stroke
 * engine and the canvas indicator in step. The engine holds the brush settings: control handlers
 * write to it, update_config copies them back into the controls, and update_brush rebuilds the
 * stamp and whatever depends on its shape. A stroke runs through the helpers in order:
 * _press_or_pick, _begin_stroke, _start_line_or_stamp, then _move_or_pick with _move_line_end or
 * _stamp_to, and at last _release_or_pick, _finish_line and _end_stroke. A press can instead pick
 * a colour or hold a straight line, which reaches the sprite only on release.
 */
#include "Tools/BaseDrawTool.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QSpinBox>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <cmath>

#include "Classes/Project.h"
#include "Classes/SelectionInterface.h"
#include "Classes/Cels/TileMapCelInterface.h"
#include "Classes/SelectionMap.h"
#include "Platform/MouseMovementAction.h"
#include "Platform/ShortcutManager.h"
#include "Services/Global.h"
#include "Tools/BrushesPopup.h"
#include "Tools/Engine/BrushRegistry.h"
#include "Tools/Engine/ToolGeometry.h"
#include "UI/Canvas/Canvas.h"
#include "UI/Nodes/ValueSlider.h"

// Shared by all the tools and possibly null: the brush button then does nothing and set_config
// falls back to the default brush.
BrushesPopup* BaseDrawTool::brushes_popup = nullptr;

namespace {

// Floors instead of truncating, so that positions left of or above the origin keep their own
// pixel: -0.5 gives -1, where a plain cast would give 0.
QPoint to_pixel(QPointF p) { return QPoint(int(std::floor(p.x())), int(std::floor(p.y()))); }

// What the brush button shows: the shape icons drawn here, an image brush's own picture.
QPixmap brush_icon(const StrokeEngine& e) {
  const int type = e.brush() ? e.brush()->type : Brush::PIXEL;
  // An image brush without a picture falls through to the shape icon. The fast transformation
  // keeps pixel edges hard, and the aspect ratio is kept: a 64x16 picture becomes 32x8.
  if (Brush::is_image_brush(type) && !e.brush_image().isNull())
    return QPixmap::fromImage(
        e.brush_image().scaled(QSize(32, 32), Qt::KeepAspectRatio, Qt::FastTransformation));
  return QPixmap::fromImage(BrushesPopup::shape_icon(type));
}

}  // namespace

// Hands the engine's virtual hooks on to the tool, so that a tool can change stamping or spacing
// by overriding its own methods. The tool owns the engine, so the reference stays valid for the
// engine's whole life.
class BaseDrawTool::Engine : public StrokeEngine {
 public:
  explicit Engine(BaseDrawTool& tool) : _tool(tool) {}

 protected:
  void _draw_brush_image(const QImage& image, const QRect& src_rect, QPoint dst) override {
    _tool._draw_brush_image(image, src_rect, dst);
  }
  QPoint get_spacing_position(QPoint pos) const override {
    // The stamp may have been rebuilt at a dynamic size since the last brush update.
    _tool._stroke_dimensions = QPoint(_stroke_dimensions.width(), _stroke_dimensions.height());
    return _tool.get_spacing_position(pos);
  }

 private:
  BaseDrawTool& _tool;
};

// The engine receives a reference to a tool still under construction and only stores it here. The
// controls are built before the signals are connected, because the handlers call update_brush,
// which uses those controls.
BaseDrawTool::BaseDrawTool(QWidget* parent) : BaseTool(parent), _engine(std::make_unique<Engine>(*this)) {
  _build_brush_controls();
  Global& g = Global::instance();
  connect(&g, &Global::cel_switched, this, [this] { update_brush(); });
  // The brush shows the picked tile, flipped and turned as it will be placed.
  connect(&TileMapCelInterface::notifier(), &TilePlacementNotifier::placement_changed, this,
          [this] { update_brush(); });
  connect(&g, &Global::dynamics_changed, this, [this] { _engine->reset_dynamics(); });
  // The engine works from its own copy of the colour, so sync_engine has to run before the brush
  // is rebuilt.
  connect(&Tools::instance(), &Tools::color_changed, this, [this] {
    sync_engine();
    update_brush();
  });
  if (ShortcutManager* m = g.shortcuts) {
    connect(m, &ShortcutManager::bindings_changed, this,
            [this](const QString& name) { _update_mm_action(name); });
    // A new profile may bind the drag differently without naming an action, so the name is
    // supplied here to pass the filter in _update_mm_action.
    connect(m, &ShortcutManager::profile_changed, this,
            [this] { _update_mm_action(QStringLiteral("mm_change_brush_size")); });
  }
  // The popup must be set before a tool is constructed for that tool to hear of removed brushes,
  // since the connection is made only here.
  if (brushes_popup) {
    connect(&brushes_popup->registry(), &BrushRegistry::brush_removed, this,
            [this](std::shared_ptr<Brush> brush) { _on_Brush_removed(brush); });
  }
}

void BaseDrawTool::_build_brush_controls() {
  auto* brush_row = new QHBoxLayout();
  _brush_button = new QToolButton(this);
  _brush_button->setObjectName(QStringLiteral("BrushType"));
  _brush_button->setToolTip(tr("Select a brush"));
  _brush_button->setIconSize(QSize(24, 24));
  _size_box = new ValueSlider(this);
  _size_box->setObjectName(QStringLiteral("BrushSize"));
  _size_box->set_min_value(1);
  _size_box->set_max_value(MAX_BRUSH_SIZE);
  _size_box->set_step(1);
  _size_box->set_suffix(QStringLiteral("px"));
  _size_box->set_value_no_signal_update_display(_engine->brush_size());
  use_size_shortcuts(_size_box);
  brush_row->addWidget(_brush_button);
  brush_row->addWidget(_size_box, 1);
  column()->addLayout(brush_row);
  connect(_brush_button, &QToolButton::clicked, this, &BaseDrawTool::_on_BrushType_pressed);
  connect(_size_box, &ValueSlider::value_changed, this, [this](double value) {
    // The slider reports doubles. A value that rounds to the current size, such as 4.4 at size 4,
    // ends here without rebuilding the brush or saving.
    const int v = int(std::lround(value));
    if (v == _engine->brush_size()) return;
    // The engine is set first because update_config reads the size back from it.
    _engine->set_brush_size(v);
    update_config();
    save_config();
  });

  // Percent rows: a caption and a box, the row hidden or shown with the brush type.
  auto percent_row = [this](const QString& caption, const char* name, QSpinBox*& box) {
    // The box is handed back through the reference to the member pointer, while the returned row
    // is what update_brush shows or hides. The row is a child of the tool and owns the box.
    auto* row = new QWidget(this);
    auto* layout = new QFormLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    box = new QSpinBox(row);
    box->setObjectName(QLatin1String(name));
    box->setRange(0, 100);
    box->setSuffix(QStringLiteral("%"));
    layout->addRow(caption, box);
    column()->addWidget(row);
    return row;
  };
  _density_row = percent_row(tr("Density:"), "DensitySlider", _density_box);
  _interpolate_row = percent_row(tr("Color interpolation:"), "InterpolateFactor", _interpolate_box);
  // Connected after setRange, so that setting up the box does not reach the engine.
  connect(_density_box, &QSpinBox::valueChanged, this, [this](int v) {
    _engine->set_density(v);
    update_config();
    save_config();
  });
  connect(_interpolate_box, &QSpinBox::valueChanged, this, [this](int v) {
    _engine->set_interpolate(v);
    update_config();
    save_config();
  });

  _transform_row = new QWidget(this);
  _transform_row->setObjectName(QStringLiteral("BrushTransform"));
  auto* buttons = new QHBoxLayout(_transform_row);
  buttons->setContentsMargins(0, 0, 0, 0);
  auto add_button = [this, buttons](const char* name, const QString& tip, const QString& text) {
    auto* b = new QToolButton(_transform_row);
    b->setObjectName(QLatin1String(name));
    b->setToolTip(tip);
    b->setText(text);
    buttons->addWidget(b);
    return b;
  };
  connect(add_button("FlipHorizontal", tr("Flip horizontally"), QStringLiteral("\u2194")),
          &QToolButton::clicked, this, &BaseDrawTool::_on_flip_horizontal_button_pressed);
  connect(add_button("FlipVertical", tr("Flip vertically"), QStringLiteral("\u2195")), &QToolButton::clicked,
          this, &BaseDrawTool::_on_flip_vertical_button_pressed);
  connect(add_button("RotateClockwise", tr("Rotate clockwise"), QStringLiteral("\u21bb")),
          &QToolButton::clicked, this, [this] { _on_rotate_pressed(true); });
  connect(add_button("RotateCounterClockwise", tr("Rotate counter-clockwise"), QStringLiteral("\u21ba")),
          &QToolButton::clicked, this, [this] { _on_rotate_pressed(false); });
  buttons->addStretch();
  column()->addWidget(_transform_row);
  // Has to come last: update_brush touches the size box, the button and all three rows.
  update_brush();
}

// Drops the right tool's private copy of the drag action when its binding changes.
void BaseDrawTool::_update_mm_action(const QString& action_name) {
  if (action_name != QLatin1String("mm_change_brush_size")) return;
  // Made again on the next drag from the shared action's direction and sensitivity.
  _mm_action.reset();
}

// Changes the brush size from mouse movement. The undo and redo actions take precedence: while
// either is held, moves leave the size alone.
void BaseDrawTool::input(QEvent* event) {
  ShortcutManager* m = Global::instance().shortcuts;
  if (!m || event->type() != QEvent::MouseMove) return;
  if (m->is_action_held(QStringLiteral("undo")) || m->is_action_held(QStringLiteral("redo"))) return;
  const QString name = QStringLiteral("mm_change_brush_size");
  const auto& move = *static_cast<QMouseEvent*>(event);
  int d = 0;
  // The right tool measures movement with its own copy of the action, apart from the shared one
  // that the left tool reads. When options are shared between the tools it leaves the resizing to
  // the left one.
  if (button() == Tools::RIGHT) {
    if (Global::instance().share_options_between_tools) return;
    if (!_mm_action) {
      const MouseMovementAction* shared = m->get_mouse_movement_action(name);
      if (!shared) return;
      _mm_action = std::make_unique<MouseMovementAction>(name, shared->mouse_dir, shared->sensitivity);
    }
    d = _mm_action->get_action_distance_int(move, m->is_action_held(name));
  } else {
    d = int(m->get_action_distance(name, move));
  }
  // From the size in effect, which the box may not show yet after options were loaded.
  if (d == 0) return;
  // The sum is clamped, not rejected, so a fast drag stops at the limit: size 3 with a distance of
  // -5 gives -2 and becomes 1.
  _engine->set_brush_size(std::clamp(_engine->brush_size() + d, 1, MAX_BRUSH_SIZE));
  update_config();
  save_config();
}

// Rebuilds the engine's brush first, because the dimensions, icon and row visibility below are
// read from the result. Call it after any change to the brush, its size, orientation or colour.
void BaseDrawTool::update_brush() {
  StrokeEngine& e = *_engine;
  e.update_brush();
  // The spacing lattice steps by the stamp's size.
  _stroke_dimensions = QPoint(e.stroke_dimensions().width(), e.stroke_dimensions().height());
  const bool image = e.is_image_brush();
  {
    const QSignalBlocker block(_size_box);
    // For image brushes the size counts in hundreds of percent: the suffix follows the number
    // directly, so size 3 reads as "300 %". Signals are blocked so that the new suffix cannot pass
    // for a change of size.
    _size_box->set_suffix(image ? QStringLiteral("00 %") : QStringLiteral("px"));
  }
  _brush_button->setIcon(QIcon(brush_icon(e)));
  _density_row->setVisible(!image);
  // Interpolation needs an image brush and a tool that has not hidden the row.
  _interpolate_row->setVisible(image && !_interpolation_hidden);
  _transform_row->setVisible(image);
  if (Canvas* canvas = Tools::instance().canvas()) canvas->queue_redraw();
}

// The popup is shared, so the next choice is claimed for this tool before the popup opens. The
// signal at the end announces this tool's current brush orientation.
void BaseDrawTool::_on_BrushType_pressed() {
  if (!brushes_popup) return;
  brushes_popup->hand_next_choice(&brushes_popup->registry(), &BrushRegistry::brush_selected, this,
                                  std::function<void(std::shared_ptr<Brush>)>(
                                      [this](std::shared_ptr<Brush> brush) { _on_Brush_selected(brush); }));
  brushes_popup->popup_below(_brush_button, this);
  emit Tools::instance().flip_rotated(_engine->brush_flip_x(), _engine->brush_flip_y(),
                                      _engine->brush_transposed());
}

void BaseDrawTool::_on_Brush_selected(const std::shared_ptr<Brush>& brush) {
  // Brings the colour and project up to date before the new brush is built from them.
  sync_engine();
  _engine->set_brush(brush);
  update_brush();
  save_config();
}

void BaseDrawTool::_on_Brush_removed(const std::shared_ptr<Brush>& brush) {
  // Each tool connected to the registry gets this signal, and only one that holds the removed
  // brush switches to the default.
  if (!brush || brush != _engine->brush()) return;
  _engine->set_brush(BrushRegistry::get_default_brush());
  update_brush();
  save_config();
}

void BaseDrawTool::_on_flip_horizontal_button_pressed() {
  // Only one flag is toggled; the other flip and the transposition are passed through unchanged,
  // since set_orientation takes all three together.
  _engine->set_orientation(!_engine->brush_flip_x(), _engine->brush_flip_y(), _engine->brush_transposed());
  update_brush();
  save_config();
}

void BaseDrawTool::_on_flip_vertical_button_pressed() {
  _engine->set_orientation(_engine->brush_flip_x(), !_engine->brush_flip_y(), _engine->brush_transposed());
  update_brush();
  save_config();
}

void BaseDrawTool::_on_rotate_pressed(bool clockwise) {
  _engine->rotate(clockwise);
  update_brush();
  save_config();
}

// Looks the timer up by its object name, so renaming it in the timeline would make this always
// report false. No timeline or no timer counts as not playing.
bool BaseDrawTool::animation_playing() {
  QObject* timeline = Global::instance().animation_timeline.object();
  if (!timeline) return false;
  auto* timer = timeline->findChild<QTimer*>(QStringLiteral("AnimationTimer"));
  return timer && timer->isActive();
}

// Traces the bitmap only when its cache key differs from the stored one, as QImage changes that
// key with its content. The caller supplies the key and the list, which lets the brush and the
// line preview keep separate caches. The returned reference is to that list and changes with the
// next trace.
const QList<QList<QPoint>>& BaseDrawTool::_outline(const QImage& bitmap, qint64& key,
                                                   QList<QList<QPoint>>& lines) const {
  if (bitmap.cacheKey() != key) {
    key = bitmap.cacheKey();
    lines = bitmap.isNull() ? QList<QList<QPoint>>() : ToolGeometry::create_polylines(bitmap);
  }
  return lines;
}

// Draws the indicator in the tool's colour, then a green copy where the stroke lands when the
// cursor lies in another repetition of the selection or of the tiled sprite.
void BaseDrawTool::draw_indicator(QPainter& painter, double line_width, bool left) {
  const Global& g = Global::instance();
  const QColor color = (left ? g.left_tool_color : g.right_tool_color).to_qcolor();
  const QPoint pos = indicator_position();
  draw_indicator_at(painter, pos, QPoint(0, 0), color, line_width);
  // Before the first sync_engine the engine may have no project, so the current one stands in.
  const Project* p = _engine->project ? _engine->project : Tools::instance().project();
  if (!p) return;
  // During a line the repetition is chosen by the line's start, so the green copy does not jump
  // when the far end crosses into another tile.
  const QPoint probe = _draw_line ? _line_start : pos;
  if (p->has_selection && p->tiles.mode == Tiles::NONE && p->selection_map) {
    const QPoint offset = p->selection_map->get_nearest_position(probe, _engine->wrap_strokes, p->size());
    // A zero offset would put the copy exactly over the first indicator and hide its colour.
    if (offset != QPoint(0, 0)) draw_indicator_at(painter, pos, offset, Qt::green, line_width);
    return;
  }
  if (p->tiles.mode != Tiles::NONE && p->tiles.has_point(pos)) {
    const QPoint offset = p->tiles.get_nearest_tile(probe).topLeft();
    if (offset != QPoint(0, 0)) draw_indicator_at(painter, pos, offset, Qt::green, line_width);
  }
}

// Draws one indicator moved back by the offset. An image brush shows its picture, except while a
// line is held, when outlines are used.
void BaseDrawTool::draw_indicator_at(QPainter& painter, QPoint pos, QPoint offset, const QColor& color,
                                     double line_width) {
  const StrokeEngine& e = *_engine;
  const bool image = e.is_image_brush() && !e.brush_image().isNull();
  painter.save();
  if (image && !_draw_line) {
    // Integer halves centre the picture on the cursor: with a width of 5 and the cursor at x 10,
    // the left edge is 10 - 2 = 8 and the picture covers 8 to 12.
    const QPoint corner = pos - QPoint(e.brush_image().width() / 2, e.brush_image().height() / 2) - offset;
    painter.drawImage(corner, e.brush_image());
    painter.restore();
    return;
  }
  // Until a line bitmap exists, the brush outline is drawn in its place.
  const QImage& bitmap = _draw_line && !e.line_indicator().isNull() ? e.line_indicator() : e.indicator();
  const auto& lines = _draw_line && !e.line_indicator().isNull()
                          ? _outline(bitmap, _line_polylines_key, _line_polylines)
                          : _outline(bitmap, _polylines_key, _polylines);
  // The line may run in any direction, so its bitmap is placed by the smallest coordinates of both
  // ends: (10, 4) to (3, 9) gives (3, 4).
  if (_draw_line)
    pos = QPoint(std::min(_line_start.x(), _line_end.x()), std::min(_line_start.y(), _line_end.y()));
  // Half of the brush indicator is subtracted even for a line, not half of the line bitmap, since
  // the line extends past its ends by the brush. With a 3x3 brush, (3, 4) becomes (2, 3).
  const QPoint corner = pos - QPoint(e.indicator().width() / 2, e.indicator().height() / 2) - offset;
  QPen pen(color);
  pen.setWidthF(line_width);
  painter.setPen(pen);
  painter.setBrush(Qt::NoBrush);
  painter.translate(corner);
  for (const QList<QPoint>& line : lines) painter.drawPolyline(line.constData(), int(line.size()));
  painter.restore();
}

QPoint BaseDrawTool::indicator_position() const { return to_pixel(snap_position(QPointF(_cursor))); }

// Repeats the placement arithmetic of draw_indicator_at and the offset rules of draw_indicator. A
// change there must be made here too, or the rectangle no longer covers what is drawn.
QRect BaseDrawTool::brush_indicator_bounds() const {
  const StrokeEngine& e = *_engine;
  const QPoint cursor = indicator_position();
  const bool image = e.is_image_brush() && !e.brush_image().isNull();
  auto at = [&](QPoint offset) {
    if (image && !_draw_line) {
      const QPoint corner =
          cursor - QPoint(e.brush_image().width() / 2, e.brush_image().height() / 2) - offset;
      return QRect(corner, e.brush_image().size());
    }
    const QImage& bitmap = _draw_line && !e.line_indicator().isNull() ? e.line_indicator() : e.indicator();
    QPoint pos = cursor;
    if (_draw_line)
      pos = QPoint(std::min(_line_start.x(), _line_end.x()), std::min(_line_start.y(), _line_end.y()));
    const QPoint corner = pos - QPoint(e.indicator().width() / 2, e.indicator().height() / 2) - offset;
    // Outlines run along pixel edges, up to the far side of the bitmap.
    return QRect(corner, bitmap.size() + QSize(1, 1));
  };
  QRect out = at(QPoint(0, 0));
  // The green copy may go to any repetition: every candidate is covered.
  const Project* p = _engine->project ? _engine->project : Tools::instance().project();
  if (p) {
    const QPoint probe = _draw_line ? _line_start : cursor;
    if (p->has_selection && p->tiles.mode == Tiles::NONE && p->selection_map) {
      // A zero offset needs no check here, since uniting the rectangle with itself changes
      // nothing.
      out |= at(p->selection_map->get_nearest_position(probe, _engine->wrap_strokes, p->size()));
    } else if (p->tiles.mode != Tiles::NONE && p->tiles.has_point(cursor)) {
      out |= at(p->tiles.get_nearest_tile(probe).topLeft());
    }
  }
  // The pen is centred on the outline, so part of its width falls outside the rectangle; the extra
  // pixel on each side makes room for it.
  return out.adjusted(-1, -1, 1, 1);
}

// Defined in this file, where Engine is a complete type.
BaseDrawTool::~BaseDrawTool() = default;

// Gives nothing when the key is absent, the value is not an integer or it lies outside the range.
// Values are not clamped: a density of 150 is ignored and the current one stays.
std::optional<int> BaseDrawTool::int_in(const QVariantMap& config, const char* key, int low, int high) {
  const QVariant v = config.value(QLatin1String(key));
  if (v.typeId() != QMetaType::Int && v.typeId() != QMetaType::LongLong) return std::nullopt;
  // The range is checked in 64 bits, before narrowing, so a huge number cannot wrap into the valid
  // range.
  const qlonglong n = v.toLongLong();
  if (n < low || n > high) return std::nullopt;
  return int(n);
}

// Only a real boolean counts; numbers and strings such as 1 or "true" give nothing.
std::optional<bool> BaseDrawTool::bool_in(const QVariantMap& config, const char* key) {
  const QVariant v = config.value(QLatin1String(key));
  if (v.typeId() != QMetaType::Bool) return std::nullopt;
  return v.toBool();
}

QVariantMap BaseDrawTool::get_config() const {
  const StrokeEngine& e = *_engine;
  return {{QStringLiteral("brush_type"), e.brush() ? e.brush()->type : 0},
          {QStringLiteral("brush_index"), e.brush() ? e.brush()->index : 0},
          {QStringLiteral("brush_size"), e.brush_size()},
          {QStringLiteral("brush_density"), e.brush_density()},
          {QStringLiteral("brush_interpolate"), e.brush_interpolate()}};
}

// Applies each valid entry on its own and leaves the engine's value where one is missing or
// invalid. The controls are not touched, so update_config has to follow for them to show the
// result.
void BaseDrawTool::set_config(const QVariantMap& config) {
  StrokeEngine& e = *_engine;
  const auto type = int_in(config, "brush_type", Brush::PIXEL, Brush::CUSTOM);
  const auto index = int_in(config, "brush_index", 0, INT_MAX);
  // Type and index identify a brush only together; with one of them missing the current brush
  // stays.
  if (type && index) {
    e.set_brush(brushes_popup ? brushes_popup->registry().get_brush(*type, *index)
                              : BrushRegistry::get_default_brush());
  }
  if (auto v = int_in(config, "brush_size", 1, MAX_BRUSH_SIZE)) e.set_brush_size(*v);
  if (auto v = int_in(config, "brush_density", 0, 100)) e.set_density(*v);
  if (auto v = int_in(config, "brush_interpolate", 0, 100)) e.set_interpolate(*v);
}

// Signals are blocked because the handlers of these boxes save the options and call this method
// again.
void BaseDrawTool::update_config() {
  const QSignalBlocker b1(_size_box), b2(_density_box), b3(_interpolate_box);
  _size_box->set_value_no_signal_update_display(_engine->brush_size());
  _density_box->setValue(_engine->brush_density());
  _interpolate_box->setValue(_engine->brush_interpolate());
  update_brush();
}

bool BaseDrawTool::is_held(const char* action, bool exact) {
  ShortcutManager* m = Global::instance().shortcuts;
  return m && m->is_action_held(QLatin1String(action), exact);
}

// Copies the surroundings a stroke depends on into the engine. It runs on press, move and release,
// so a change in the middle of a stroke, such as playback starting, is seen at the next event.
void BaseDrawTool::sync_engine() {
  Tools& tools = Tools::instance();
  StrokeEngine& e = *_engine;
  e.tools = &tools;
  e.project = context().project;
  e.color = tools.get_assigned_color(button());
  e.mirror_view = context().view.mirror;
  e.animation_playing = animation_playing();
  e.set_spacing_mode(_spacing_mode);
}

// Asks the canvas to redraw only what the engine has changed since the last call. With an empty
// rectangle the canvas is left alone, so calling it without new pixels costs nothing.
void BaseDrawTool::update_canvas() {
  const QRect dirty = _engine->take_dirty_rect();
  if (dirty.isEmpty()) return;
  if (Canvas* canvas = Tools::instance().canvas()) {
    canvas->sprite_changed_this_frame = true;
    canvas->queue_redraw_rect(dirty);
  }
}

void BaseDrawTool::draw_end(QPoint pos, const ToolInput& input) {
  BaseTool::draw_end(pos, input);
  _engine->draw_end();
}

// Line ends are kept in view coordinates for the preview. Without a project in the engine the
// position passes unchanged.
QPoint BaseDrawTool::_in_view(QPoint pos) const {
  return _engine->project ? context().view.mirrored(pos) : pos;
}

// With a line only the preview is made and the sprite stays untouched. Otherwise the first stamp
// is drawn and its position remembered, as _stamp_to continues from there.
void BaseDrawTool::_start_line_or_stamp(QPoint pos) {
  StrokeEngine& e = engine();
  if (_draw_line) {
    _line_start = _line_end = _in_view(pos);
    e.set_line_indicator(_line_start, _line_end);
  } else {
    e.draw_tool(pos);
    _last_position = pos;
    update_canvas();
  }
  cursor_text.clear();
}

// Returns true when a stroke should begin and false when the press picked a colour. The position
// is replaced by the snapped pixel for the caller to go on with.
bool BaseDrawTool::_press_or_pick(QPoint& pos, const ToolInput& input) {
  pos = to_pixel(snap_position(pos));
  BaseTool::draw_start(pos, input);
  sync_engine();
  StrokeEngine& e = engine();
  // Decided once at the press, with an exact match of the shortcut; the moves and the release
  // follow this flag.
  e.set_picking_color(is_held("draw_color_picker", true));
  if (e.picking_color()) _pick_color(pos);
  return !e.picking_color();
}

bool BaseDrawTool::_move_or_pick(QPoint& pos, const ToolInput& input) {
  // Stabilizes before snapping; the other way round, smoothing would pull the point off its
  // snapped place.
  pos = to_pixel(snap_position(_get_stabilized_position(pos)));
  BaseTool::draw_move(pos, input);
  if (engine().picking_color()) {
    // Letting go of the key stops the picking, but the rest of the drag still draws nothing,
    // because no stroke was begun.
    if (is_held("draw_color_picker")) _pick_color(pos);
    return false;
  }
  sync_engine();
  return true;
}

bool BaseDrawTool::_release_or_pick(QPoint& pos, const ToolInput& input) {
  pos = to_pixel(snap_position(pos));
  // After picking there is no stroke to finish, so only the base tool is told. For a real stroke
  // that call is left to _end_stroke.
  if (engine().picking_color()) {
    BaseTool::draw_end(pos, input);
    return false;
  }
  sync_engine();
  return true;
}

// Order matters: the selection transform is confirmed before the undo state is prepared, so that
// state starts from the confirmed pixels. Whether this is a line is settled here and does not
// change if the key is released later.
void BaseDrawTool::_begin_stroke(bool can_skip_mask) {
  StrokeEngine& e = engine();
  confirm_selection_transform();
  e.prepare_undo();
  e.update_mask(can_skip_mask);
  e.reset_drawer();
  _draw_line = is_held("draw_create_line");
}

void BaseDrawTool::_end_stroke(QPoint pos) {
  update_canvas();
  // The qualified call bypasses overrides, so a tool whose draw_end calls this helper does not
  // recurse. The undo step is committed only after the engine has ended the stroke.
  BaseDrawTool::draw_end(pos);
  engine().commit_undo();
  cursor_text.clear();
  engine().update_random_image();
}

// Returns the mode to switch to, or nothing when the shortcut is not involved. While the key is
// held the other mode is given for every event, and on release the original one.
std::optional<int> BaseDrawTool::_tool_mode_swap(QEvent* event, int current) {
  const ShortcutManager* m = Global::instance().shortcuts;
  if (!m) return std::nullopt;
  if (m->is_action_pressed(QStringLiteral("change_tool_mode"), event)) {
    // A repeated press must not overwrite the saved mode, since the current one is already swapped
    // by then: starting at 0, a repeat with 1 still keeps 0, and release restores it.
    if (!_tool_mode_held) _mode_before_swap = current;
    _tool_mode_held = true;
  } else if (_tool_mode_held && m->is_action_released(QStringLiteral("change_tool_mode"), event)) {
    _tool_mode_held = false;
    return _mode_before_swap;
  }
  // Swaps between modes 0 and 1 only: 0 ^ 1 is 1 and 1 ^ 1 is 0.
  if (_tool_mode_held) return _mode_before_swap ^ 1;
  return std::nullopt;
}

// Returns false when no line is held, so the caller can stamp instead. The angle constraint may
// move the end away from the pointer, and the preview uses that adjusted end.
bool BaseDrawTool::_move_line_end(QPoint pos) {
  if (!_draw_line) return false;
  StrokeEngine& e = engine();
  const auto constrained = e.line_angle_constraint(_line_start, _in_view(pos), is_held("draw_snap_angle"));
  _line_end = constrained.position;
  cursor_text = constrained.text;
  e.set_line_indicator(_line_start, _line_end);
  return true;
}

void BaseDrawTool::_stamp_to(QPoint pos) {
  // Pointer events can be many pixels apart, so the gap from the last position is filled and not
  // just the new point stamped.
  engine().draw_fill_gap(_last_position, pos);
  _last_position = pos;
  cursor_text.clear();
  update_canvas();
}

bool BaseDrawTool::_finish_line() {
  if (!_draw_line) return false;
  StrokeEngine& e = engine();
  // The ends were mirrored for the preview; mirroring them again turns them back into sprite
  // positions before anything is drawn.
  _line_start = _in_view(_line_start);
  _line_end = _in_view(_line_end);
  e.draw_tool(_line_start);
  e.draw_fill_gap(_line_start, _line_end);
  _draw_line = false;
  e.clear_line_indicator();
  return true;
}

// Undoes the stroke before ending it and commits no undo step. A held line is dropped as well, so
// a later release does not draw it.
void BaseDrawTool::cancel_tool() {
  BaseTool::cancel_tool();
  _engine->cancel_stroke();
  _engine->draw_end();
  _draw_line = false;
  // The snapshot's pixels are back: the canvas redraws what the stroke had changed.
  if (Canvas* canvas = Tools::instance().canvas()) canvas->sprite_changed_this_frame = true;
  // Returns early when the engine reports no changed area, which is why the canvas flag is set
  // separately above.
  update_canvas();
}
