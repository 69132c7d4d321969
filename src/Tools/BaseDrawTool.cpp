#include "Tools/BaseDrawTool.h"

#include <QFormLayout>
#include <QSpinBox>
#include <QVBoxLayout>

#include "Classes/Project.h"
#include "Platform/ShortcutManager.h"
#include "Services/Global.h"
#include "Tools/Engine/BrushRegistry.h"
#include "UI/Canvas/Canvas.h"

BrushRegistry* BaseDrawTool::brushes_popup = nullptr;

class BaseDrawTool::Engine : public StrokeEngine {
 public:
  explicit Engine(BaseDrawTool& tool) : _tool(tool) {}

 protected:
  void _draw_brush_image(const QImage& image, const QRect& src_rect, QPoint dst) override {
    _tool._draw_brush_image(image, src_rect, dst);
  }
  QPoint get_spacing_position(QPoint pos) const override { return _tool.get_spacing_position(pos); }

 private:
  BaseDrawTool& _tool;
};

BaseDrawTool::BaseDrawTool(QWidget* parent) : BaseTool(parent), _engine(std::make_unique<Engine>(*this)) {
  auto* form = new QFormLayout();
  _size_box = new QSpinBox(this);
  _size_box->setObjectName(QStringLiteral("BrushSize"));
  _size_box->setRange(1, MAX_BRUSH_SIZE);
  form->addRow(tr("Size:"), _size_box);
  column()->addLayout(form);
  connect(_size_box, &QSpinBox::valueChanged, this, [this](int v) {
    if (v == _engine->_brush_size) return;
    _engine->set_brush_size(v);
    save_config();
  });
}

BaseDrawTool::~BaseDrawTool() = default;

std::optional<int> BaseDrawTool::int_in(const QVariantMap& config, const char* key, int low, int high) {
  const QVariant v = config.value(QLatin1String(key));
  if (v.typeId() != QMetaType::Int && v.typeId() != QMetaType::LongLong) return std::nullopt;
  const qlonglong n = v.toLongLong();
  if (n < low || n > high) return std::nullopt;
  return int(n);
}

std::optional<bool> BaseDrawTool::bool_in(const QVariantMap& config, const char* key) {
  const QVariant v = config.value(QLatin1String(key));
  if (v.typeId() != QMetaType::Bool) return std::nullopt;
  return v.toBool();
}

QVariantMap BaseDrawTool::get_config() const {
  const StrokeEngine& e = *_engine;
  return {{QStringLiteral("brush_type"), e._brush ? e._brush->type : 0},
          {QStringLiteral("brush_index"), e._brush ? e._brush->index : 0},
          {QStringLiteral("brush_size"), e._brush_size},
          {QStringLiteral("brush_density"), e._brush_density},
          {QStringLiteral("brush_interpolate"), e._brush_interpolate}};
}

void BaseDrawTool::set_config(const QVariantMap& config) {
  StrokeEngine& e = *_engine;
  const auto type = int_in(config, "brush_type", Brush::PIXEL, Brush::CUSTOM);
  const auto index = int_in(config, "brush_index", 0, INT_MAX);
  if (type && index) {
    e.set_brush(brushes_popup ? brushes_popup->get_brush(*type, *index) : BrushRegistry::get_default_brush());
  }
  if (auto v = int_in(config, "brush_size", 1, MAX_BRUSH_SIZE)) e.set_brush_size(*v);
  if (auto v = int_in(config, "brush_density", 0, 100)) e.set_density(*v);
  if (auto v = int_in(config, "brush_interpolate", 0, 100)) e.set_interpolate(*v);
}

void BaseDrawTool::update_config() {
  const QSignalBlocker block(_size_box);
  _size_box->setValue(_engine->_brush_size);
  _engine->update_brush();
}

bool BaseDrawTool::is_held(const char* action) {
  ShortcutManager* m = Global::instance().shortcuts;
  return m && m->is_action_held(QLatin1String(action));
}

void BaseDrawTool::sync_engine() {
  Tools& tools = Tools::instance();
  StrokeEngine& e = *_engine;
  e.tools = &tools;
  e.project = tools.project();
  e.color = tools.get_assigned_color(button());
  e.mirror_view = Global::instance().mirror_view;
  e._spacing_mode = _spacing_mode;
}

void BaseDrawTool::update_canvas() {
  const QRect dirty = _engine->take_dirty_rect();
  if (dirty.isEmpty()) return;
  if (Canvas* canvas = Tools::instance().canvas()) canvas->queue_redraw_rect(dirty);
}

void BaseDrawTool::draw_end(QPoint pos) {
  BaseTool::draw_end(pos);
  _engine->draw_end();
}

QPoint BaseDrawTool::_in_view(QPoint pos) const {
  const Project* p = _engine->project;
  if (Global::instance().mirror_view && p) pos.setX(p->size().width() - 1 - pos.x());
  return pos;
}

void BaseDrawTool::_start_line_or_stamp(QPoint pos) {
  StrokeEngine& e = engine();
  if (_draw_line) {
    _line_start = _line_end = _in_view(pos);
    e._line_indicator = StrokeEngine::_create_line_indicator(e._indicator, _line_start, _line_end);
  } else {
    e.draw_tool(pos);
    _last_position = pos;
    update_canvas();
  }
  cursor_text.clear();
}

bool BaseDrawTool::_move_line_end(QPoint pos) {
  if (!_draw_line) return false;
  StrokeEngine& e = engine();
  const auto constrained = e._line_angle_constraint(_line_start, _in_view(pos), is_held("draw_snap_angle"));
  _line_end = constrained.position;
  cursor_text = constrained.text;
  e._line_indicator = StrokeEngine::_create_line_indicator(e._indicator, _line_start, _line_end);
  return true;
}

void BaseDrawTool::_stamp_to(QPoint pos) {
  engine().draw_fill_gap(_last_position, pos);
  _last_position = pos;
  cursor_text.clear();
  update_canvas();
}

bool BaseDrawTool::_finish_line() {
  if (!_draw_line) return false;
  StrokeEngine& e = engine();
  _line_start = _in_view(_line_start);
  _line_end = _in_view(_line_end);
  e.draw_tool(_line_start);
  e.draw_fill_gap(_line_start, _line_end);
  _draw_line = false;
  e._line_indicator = QImage();
  return true;
}

void BaseDrawTool::cancel_tool() {
  BaseTool::cancel_tool();
  _engine->cancel_stroke();
  _engine->draw_end();
  _draw_line = false;
  update_canvas();
}
