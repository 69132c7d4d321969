/*
 * Gives tools a common life cycle: a panel set up on entering a slot, and a stroke that runs from
 * draw_start through draw_move to draw_end or cancel_tool. setup() needs the object name and the
 * slot in place first, because the config key, strip colour and title come from them. During a
 * stroke is_moving is true and the document's can_undo is false, so an override has to call the
 * base version to keep both in step. Geometry, snapping and mirroring are passed on with the
 * tool's stroke fields or the global settings as arguments.
 */
#include "Tools/BaseTool.h"

#include "Classes/Cels/TileMapCelInterface.h"

#include <QFrame>
#include <QLabel>
#include <QPainter>
#include <QSet>
#include <QVBoxLayout>
#include <cmath>

#include "Classes/Cels/BaseCel.h"
#include "Classes/Cels/PixelCel.h"
#include "Classes/Frame.h"
#include "Classes/ImageExtended.h"
#include "Classes/Layers/BaseLayer.h"
#include "Classes/Project.h"
#include "Classes/SelectionInterface.h"
#include "Classes/SelectionMap.h"
#include "Platform/ShortcutManager.h"
#include "Services/Global.h"
#include "Tools/Engine/SelectedCels.h"
#include "Tools/Engine/Snapping.h"
#include "Tools/Engine/ToolGeometry.h"
#include "UI/Canvas/Canvas.h"
#include "UI/Canvas/CanvasCamera.h"
#include "UI/Nodes/ValueSlider.h"

// The strip and title go into the column first, so whatever a derived tool adds through column()
// lands below them. Every widget is parented to the panel, which is why the destructor has nothing
// to delete.
BaseTool::BaseTool(QWidget* parent) : QWidget(parent) {
  _column = new QVBoxLayout(this);
  _column->setContentsMargins(4, 4, 4, 4);
  color_rect = new QFrame(this);
  color_rect->setObjectName(QStringLiteral("ColorRect"));
  color_rect->setFixedHeight(4);
  // Without auto fill the strip would not paint the Window colour that setup() puts in its
  // palette.
  color_rect->setAutoFillBackground(true);
  title_label = new QLabel(this);
  title_label->setObjectName(QStringLiteral("Label"));
  title_label->setAlignment(Qt::AlignHCenter);
  _column->addWidget(color_rect);
  _column->addWidget(title_label);
}

BaseTool::~BaseTool() = default;

void BaseTool::setup() {
  // This is the key for the saved options, so it has to be set before load_config() runs below. An
  // object name "Rect Select" becomes "rect_select".
  kname = objectName().replace(' ', '_').toLower();
  const Global& g = Global::instance();
  // The slot is told apart by its name; a tool without a slot falls through to the right tool's
  // colour.
  const bool left = tool_slot && tool_slot->name == QLatin1String("Left tool");
  QPalette palette = color_rect->palette();
  palette.setColor(QPalette::Window, (left ? g.left_tool_color : g.right_tool_color).to_qcolor());
  color_rect->setPalette(palette);
  if (Tools::Tool* row = Tools::instance().find_tool(objectName())) {
    title_label->setText(tr(row->display_name.toUtf8().constData()));
  }
  // Repeated here because button() answers NO_BUTTON until the slot is assigned, so a size field
  // registered in a constructor could not yet know its side.
  _follow_size_shortcut_rule();
  load_config();
}

void BaseTool::leave_panel() {
  Tools& tools = Tools::instance();
  if (is_moving) {
    QPoint pixel;
    if (Canvas* canvas = tools.canvas()) {
      // Flooring keeps positions left of or above the canvas in the right pixel: -0.5 becomes -1,
      // where a plain cast would give 0.
      pixel = QPoint(int(std::floor(canvas->current_pixel.x())), int(std::floor(canvas->current_pixel.y())));
    }
    // The call is virtual, so a derived tool finishes its own stroke as on a normal release.
    // Without a canvas the stroke ends at (0, 0).
    draw_end(pixel);
  }
  if (Canvas* canvas = tools.canvas()) {
    canvas->previews_sprite = QImage();
    canvas->queue_redraw();
  }
}

void BaseTool::save_config() {
  if (!tool_slot) return;
  const QVariantMap config = get_config();
  Global::instance().config_cache.set_value(tool_slot->kname, kname, config);
  // Other listeners hear about the change only when is_syncing is off, so options applied under
  // that flag are stored without being announced again.
  if (!is_syncing) emit Tools::instance().config_changed(tool_slot->button, config);
}

void BaseTool::load_config() {
  if (!tool_slot) return;
  const QVariant stored = Global::instance().config_cache.get_value(tool_slot->kname, kname, QVariantMap());
  // A missing or wrongly typed entry turns into an empty map. set_config() then finds no keys and
  // the tool keeps the values it has, and update_config() shows them.
  set_config(stored.typeId() == QMetaType::QVariantMap ? stored.toMap() : QVariantMap());
  update_config();
}

namespace {

// The record's document when it came with one (the manager's dispatch, a script's call).
Project* document_of(const BaseTool& tool, const ToolInput& input) {
  return input.context.project ? input.context.project : tool.context().project;
}

}  // namespace

void BaseTool::draw_start(QPoint pos, const ToolInput& input) {
  // Stabilizing starts from the pressed pixel; a centre left over from the last stroke would drag
  // the first positions towards it.
  _stabilizer_center = pos;
  _draw_cache.clear();
  is_moving = true;
  // Undo stays blocked until draw_end() or cancel_tool() sets the flag back, so history cannot
  // move under a half-drawn stroke.
  if (Project* p = document_of(*this, input)) p->can_undo = false;
  _spacing_offset = _get_spacing_offset(pos);
}

void BaseTool::draw_move(QPoint pos, const ToolInput& input) {
  // A move that arrives without a press opens the stroke itself. The call is virtual, so a derived
  // tool's whole start has run by the time its own move code continues.
  if (!is_moving) draw_start(pos, input);
}

void BaseTool::draw_end(QPoint pos, const ToolInput& input) {
  Q_UNUSED(pos);
  is_moving = false;
  _draw_cache.clear();
  if (Project* p = document_of(*this, input)) p->can_undo = true;
}

// There is no event record here, so undo is released on the current context's document. Nothing is
// committed; derived tools revert their own pixels.
void BaseTool::cancel_tool() {
  is_moving = false;
  _draw_cache.clear();
  if (Project* p = context().project) p->can_undo = true;
}

void BaseTool::cursor_move(QPoint pos, const ToolInput& input) {
  Q_UNUSED(input);
  // The cursor jumps between spacing positions only during a stroke; while hovering it follows the
  // pointer exactly.
  _cursor = is_moving && _spacing_mode ? get_spacing_position(pos) : pos;
}

void BaseTool::draw_indicator(QPainter& painter, double line_width, bool left) {
  const Global& g = Global::instance();
  painter.save();
  QPen pen((left ? g.left_tool_color : g.right_tool_color).to_qcolor());
  pen.setWidthF(line_width);
  painter.setPen(pen);
  painter.setBrush(Qt::NoBrush);
  painter.drawRect(QRectF(_cursor, QSizeF(1, 1)));
  painter.restore();
}

void BaseTool::draw_preview(QPainter& painter, double line_width) {
  Q_UNUSED(painter);
  Q_UNUSED(line_width);
}

QPoint BaseTool::get_cell_position(QPoint pos) const {
  // Tilemap cells come with tilemap layers; every other cel answers (0, 0).
  Q_UNUSED(pos);
  return QPoint(0, 0);
}

// The field is held by a guarded pointer, so the rule below simply does nothing once the field is
// destroyed. Passing null clears the field and connects nothing.
void BaseTool::use_size_shortcuts(ValueSlider* field) {
  _size_field = field;
  if (!field) return;
  field->set_global_increment_action(QStringLiteral("brush_size_increment"));
  field->set_global_decrement_action(QStringLiteral("brush_size_decrement"));
  connect(&Global::instance(), &Global::share_options_between_tools_changed, this,
          [this](bool) { _follow_size_shortcut_rule(); });
  _follow_size_shortcut_rule();
}

void BaseTool::_follow_size_shortcut_rule() {
  if (_size_field)
    _size_field->set_allow_global_input_events(button() != Tools::RIGHT ||
                                               !Global::instance().share_options_between_tools);
}

void BaseTool::confirm_selection_transform() {
  Global& g = Global::instance();
  if (g.selection && g.selection->is_transforming()) g.selection->transform_content_confirm();
}

QPoint BaseTool::get_spacing_position(QPoint pos) const {
  return ToolGeometry::get_spacing_position(pos, _stroke_dimensions, _spacing, _spacing_offset);
}

QPoint BaseTool::_get_spacing_offset(QPoint pos) const {
  return ToolGeometry::get_spacing_offset(pos, _stroke_dimensions, _spacing);
}

QPointF BaseTool::snap_position(QPointF pos) const {
  const Global& g = Global::instance();
  Project* project = context().project;
  Snapping::Settings s;
  s.snapping_distance = g.snapping_distance;
  // Without a camera the zoom keeps the default of Snapping::Settings.
  if (CanvasCamera* camera = g.camera) s.camera_zoom = camera->zoom().x();
  s.to_grid_boundary = g.snap_to_rectangular_grid_boundary;
  s.to_grid_center = g.snap_to_rectangular_grid_center;
  s.to_guides = g.snap_to_guides;
  s.to_perspective_guides = g.snap_to_perspective_guides;
  // Only the first grid takes part in snapping; further grids are ignored.
  if (!g.grids.isEmpty()) {
    s.grid_size = g.grids[0]->grid_size();
    s.grid_offset = g.grids[0]->grid_offset();
  }
  if (project) {
    s.project_size = project->size();
    s.vanishing_points = project->vanishing_points;
    // Symmetry axes can also be in the project's guide list. They are left out here so that
    // positions do not snap to them as to ordinary guides.
    const QList<QObject*> axes{project->x_symmetry_axis, project->y_symmetry_axis,
                               project->diagonal_xy_symmetry_axis, project->diagonal_x_minus_y_symmetry_axis};
    for (const QPointer<QObject>& guide : project->guides) {
      if (!guide || axes.contains(guide.data())) continue;
      // Guides keep their two end points in a "points" property.
      const QVariantList points = guide->property("points").toList();
      // A guide with fewer than two points does not describe a line and is skipped.
      if (points.size() >= 2) s.guides.append({points[0].toPointF(), points[1].toPointF()});
    }
  }
  return Snapping::snap_position(pos, s);
}

QList<QList<QPoint>> BaseTool::mirror_array(const QList<QPoint>& points,
                                            const std::function<void(QList<QPoint>&)>& operation) const {
  Project* project = context().project;
  // Without a project the result is empty, so not even the unmirrored points come back.
  if (!project) return {};
  return Tools::instance().Mirroring::mirror_array(points, *project, operation);
}

// Each call moves the stored centre, so the result depends on the calls before it. Calling it
// twice for one event would advance the smoothing twice.
QPointF BaseTool::_get_stabilized_position(QPointF pos) {
  const Tools& tools = Tools::instance();
  if (!tools.stabilizer_enabled) return pos;
  _stabilizer_center = ToolGeometry::stabilized_position(_stabilizer_center, pos, tools.stabilizer_value);
  return _stabilizer_center;
}

// With a selection this is the rectangle its map uses, not its exact shape, so a pixel inside it
// may still be unselected. Without a project it is an empty rectangle.
QRect BaseTool::_get_draw_rect() const {
  Project* project = context().project;
  if (!project) return {};
  if (project->has_selection && project->selection_map) return project->selection_map->get_used_rect();
  return QRect(QPoint(0, 0), project->size());
}

std::shared_ptr<ImageExtended> BaseTool::_get_draw_image() const {
  const ToolContext c = context();
  return c.cel ? c.cel->get_image() : nullptr;
}

QList<std::shared_ptr<BaseCel>> BaseTool::_get_selected_draw_cels() const {
  Project* project = context().project;
  if (!project) return {};
  return SelectedCels::cels(SelectedCels::pixel_cels(*project));
}

// Layers that fail can_layer_be_modified are filtered out. Taking distinct images matters for
// effects that are not idempotent: inverting an image shared by two cels twice would restore it.
QList<std::shared_ptr<ImageExtended>> BaseTool::_get_selected_draw_images() const {
  QList<std::shared_ptr<ImageExtended>> out;
  Project* project = context().project;
  if (!project) return out;
  for (const SelectedCels::Entry& entry :
       SelectedCels::distinct_images(*project, &BaseLayer::can_layer_be_modified))
    out.append(entry.cel->get_image());
  return out;
}

bool BaseTool::_hold_tool_mode(QEvent* event, int& mode, int& saved, int held_mode) {
  const ShortcutManager* m = Global::instance().shortcuts;
  if (!m) return false;
  // A negative `saved` means not held, so a repeated press while the key is down cannot overwrite
  // the stored mode with the held one.
  if (saved < 0 && m->is_action_pressed(QStringLiteral("change_tool_mode"), event)) {
    saved = mode;
    mode = held_mode;
    return true;
  }
  // The release counts only after a press seen here, so a stray one leaves `mode` alone. Starting
  // from mode 2 with held mode 0, the pair goes (2, -1), (0, 2), (2, -1).
  if (saved >= 0 && m->is_action_released(QStringLiteral("change_tool_mode"), event)) {
    mode = saved;
    saved = -1;
    return true;
  }
  return false;
}

bool BaseTool::_color_at(QPoint pos, bool top_color, Color* color, int* index) {
  Tools& tools = Tools::instance();
  Project* project = context().project;
  if (!project || project->frames.isEmpty() || project->layers.isEmpty()) return false;
  // The position is mapped through the project's tiles first, so the range checks below apply to
  // the mapped pixel.
  pos = project->tiles.get_canon_position(pos);
  if (pos.x() < 0 || pos.y() < 0) return false;
  if (tools.is_placing_tiles()) {
    const auto* tiles = dynamic_cast<const TileMapCelInterface*>(project->get_current_cel().get());
    // While placing tiles the pick yields a tile index, sent by signal, with 0 for a cel that is
    // no tile map. Returning false keeps the caller from assigning a colour as well.
    emit tools.selected_tile_index_changed(tiles ? tiles->tile_index_at(pos) : 0);
    return false;
  }
  const auto current = project->get_current_cel();
  const auto current_image = current ? current->get_image() : nullptr;
  const QSize bounds = current_image ? current_image->image.size() : project->size();
  if (pos.x() >= bounds.width() || pos.y() >= bounds.height()) return false;
  // Both outputs are reset before reading, so a missing cel or a pixel outside its image counts as
  // transparent with no index.
  const auto read = [&](const std::shared_ptr<BaseCel>& cel, Color* c, int* i) {
    *c = Color::transparent();
    *i = -1;
    const auto image = cel ? cel->get_image() : nullptr;
    if (!image || !image->image.rect().contains(pos)) return;
    *c = Color::from_qcolor(image->image.pixelColor(pos));
    // The red channel stores the palette index plus one: 5 means index 4, and 0 gives -1, no
    // index.
    if (image->is_indexed && image->indices_image.rect().contains(pos))
      *i = int(qRed(image->indices_image.pixel(pos))) - 1;
  };
  *color = Color::transparent();
  *index = -1;
  if (!top_color) {
    read(current, color, index);
    return true;
  }
  const auto& cels = project->frames[project->current_frame]->cels;
  // Layers are searched from the last one, the topmost, down to 0. A layer without a cel in this
  // frame is skipped, since indexing past the cel list would be invalid.
  for (int l = int(project->layers.size()) - 1; l >= 0; --l) {
    if (!project->layers[l]->is_visible_in_hierarchy() || l >= cels.size()) continue;
    read(cels[l], color, index);
    // An index ends the search even when its colour is fully transparent, because a palette entry
    // can itself be transparent. If nothing matches, the result stays transparent with -1 and
    // still counts as a successful read.
    if (color->a8() != 0 || *index >= 0) break;
  }
  return true;
}

// A false answer from _color_at() leaves the assigned colour untouched. For pixels without a
// palette index, -1 is passed along.
void BaseTool::_pick_color(QPoint pos) {
  Color color;
  int index = -1;
  if (!_color_at(pos, true, &color, &index)) return;
  Tools::instance().assign_color(color, button(), false, index);
}

QRect BaseTool::_flip_rect(const QRect& rect, QSize size, bool horizontal, bool vertical) {
  return ToolGeometry::flip_rect(rect, size, horizontal, vertical);
}

QList<QList<QPoint>> BaseTool::_create_polylines(const QImage& bitmap) {
  return ToolGeometry::create_polylines(bitmap);
}

// Unlike its static neighbours this is virtual, so a tool can replace how a set of points becomes
// a bitmap.
QImage BaseTool::_fill_bitmap_with_points(const QList<QPoint>& points, QSize size) const {
  return ToolGeometry::fill_bitmap_with_points(points, size);
}

void BaseTool::_add_polylines_segment(QList<QList<QPoint>>& lines, QPoint start, QPoint end) {
  ToolGeometry::add_polylines_segment(lines, start, end);
}
