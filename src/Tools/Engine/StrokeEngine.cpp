/*
 * Turns pointer positions into pixels on the drawable images of the selected cels. draw_tool and
 * draw_fill_gap share a path: _prepare_tool loads the settings and the per-stroke project and
 * images, _stamp_spans writes whole row spans where the settings allow it, and otherwise point
 * lists go through _set_pixel_no_cache. Image brushes take a separate route through
 * draw_tool_brush and the _draw_brush_image hook. A stroke starts with prepare_undo and finishes
 * with draw_end and commit_undo, or with cancel_stroke; changed areas collect in _dirty_rect and
 * _stroke_rect on the way.
 */
#include "Tools/Engine/StrokeEngine.h"

#include <QLineF>
#include <QVector2D>
#include <algorithm>
#include <climits>
#include <cmath>

#include "Classes/Cels/PixelCel.h"
#include "Classes/Cels/TileMapCelInterface.h"
#include "Classes/Edits/PixelEdit.h"
#include "Classes/Frame.h"
#include "Classes/ImageExtended.h"
#include "Classes/Layers/BaseLayer.h"
#include "Classes/Palette.h"
#include "Classes/Palettes.h"
#include "Classes/Project.h"
#include "Classes/SelectionMap.h"
#include "Classes/SessionContext.h"
#include "Platform/Geometry.h"
#include "Platform/UndoRedo.h"
#include "Services/Model/DrawingAlgos.h"
#include "Tools/Engine/SelectedCels.h"
#include "Tools/Engine/ToolsState.h"

namespace {

// Stands in wherever `tools` is null, so the drawing code can read its settings without a branch
// per field.
const ToolsState& default_tools() {
  static const ToolsState state;
  return state;
}

}  // namespace

StrokeEngine::StrokeEngine() : _brush(std::make_shared<Brush>()) {}

StrokeEngine::~StrokeEngine() = default;

// ---------------------------------------------------------------- options

void StrokeEngine::set_brush_size(int size) {
  _brush_size = std::clamp(size, 1, MAX_BRUSH_SIDE);
  _brush_size_dynamics = _brush_size;
  // Room for three full square footprints: size 5 gives 75 pixels. _set_pixel empties its cache
  // once it holds more than this.
  _cache_limit = _brush_size * _brush_size * 3;
  update_brush();
}

void StrokeEngine::_reset_dynamics() {
  _brush_size_dynamics = _brush_size;
  _cache_limit = _brush_size * _brush_size * 3;
}

void StrokeEngine::set_brush(const std::shared_ptr<Brush>& brush) {
  _brush = brush ? brush : std::make_shared<Brush>();
  _brush_flip_x = _brush_flip_y = _brush_transposed = false;
  // update_brush picks a source image only while this one is null, so without the reset the
  // previous brush's picture would stay.
  _orignal_brush_image = QImage();
  update_brush();
}

void StrokeEngine::flip_horizontal() {
  _brush_flip_x = !_brush_flip_x;
  update_brush();
}

void StrokeEngine::flip_vertical() {
  _brush_flip_y = !_brush_flip_y;
  update_brush();
}

// The orientations form rings of four, and a turn stays in its ring. Clockwise steps back: from
// index 4 the offset is ((3 % 4) + 4) % 4 = 3, giving 7; the other way, 7 goes to 4 + 8 % 4 = 4.
// The added 4 keeps the remainder from going negative at index 0.
void StrokeEngine::rotate(bool clockwise) {
  const Orientation now{_brush_flip_x, _brush_flip_y, _brush_transposed};
  int i = 0;
  for (; i < int(ROTATION_MATRIX.size()); ++i)
    if (ROTATION_MATRIX[size_t(i)] == now) break;
  const int ring = (i / 4) * 4;
  const int next = clockwise ? ring + (((i - 1) % 4) + 4) % 4 : ring + (i + 1) % 4;
  const Orientation& o = ROTATION_MATRIX[size_t(next)];
  _brush_flip_x = o.flip_x;
  _brush_flip_y = o.flip_y;
  _brush_transposed = o.transposed;
  update_brush();
}

// ---------------------------------------------------------------- brush images

QImage StrokeEngine::_source_image() const {
  if (!_orignal_brush_image.isNull()) return _orignal_brush_image;
  return _brush ? _brush->image : QImage();
}

// Rebuilds everything derived from the brush. The cached circle offsets go first, because
// _create_brush_indicator would otherwise draw the old circle from them. A random image once
// picked is kept here, so flipping or resizing the brush does not change the picture;
// update_random_image makes a new pick.
void StrokeEngine::update_brush() {
  _circle_tool_shortcut.clear();
  _footprint_size = -1;
  if (_brush && Brush::is_image_brush(_brush->type)) {
    if (_orignal_brush_image.isNull()) {
      if (_brush->random.size() <= 1)
        _orignal_brush_image = _brush->image;
      else
        _orignal_brush_image = _brush->random[int(_rng() % quint32(_brush->random.size()))];
    }
    // An empty key forces the rebuild below to run rather than return early.
    _image_key = {};
    _rebuild_image_brush();
  } else {
    _orignal_brush_image = QImage();
    _brush_image = QImage();
    _stroke_dimensions = QSize(_brush_size, _brush_size);
  }
  _indicator = _create_brush_indicator();
  _footprint_size = _brush_size_dynamics;
  _footprint_type = _brush ? _brush->type : 0;
}

void StrokeEngine::update_random_image() {
  if (!_brush || _brush->type != Brush::RANDOM_FILE || _brush->random.isEmpty()) return;
  _orignal_brush_image = _brush->random[int(_rng() % quint32(_brush->random.size()))];
  _image_key = {};
  _rebuild_image_brush();
  _indicator = _create_brush_indicator();
}

// Runs on each _prepare_tool for image brushes, so the key of all inputs is what keeps repeated
// stamps cheap. Any new input to the brush picture has to join the key, or changes to it would go
// unnoticed. Blending and scaling come first, then orientation, then the mirror copies taken from
// the oriented image; the size is read last because a transpose swaps width and height.
void StrokeEngine::_rebuild_image_brush() {
  const QImage source = _source_image();
  const _ImageKey key{source.cacheKey(),
                      _brush_size_dynamics,
                      _brush_interpolate,
                      _brush_flip_x,
                      _brush_flip_y,
                      _brush_transposed,
                      color};
  if (key == _image_key && !_brush_image.isNull()) return;
  _image_key = key;
  _brush_image = _create_blended_brush_image(source);
  update_brush_image_flip_and_rotate();
  update_mirror_brush();
  _stroke_dimensions = _brush_image.size();
}

// Moves the colour of the visible pixels towards `color` by factor and keeps their own alpha, so
// the brush's outline and soft edges survive. At factor 0 or less the result is just the RGBA8888
// conversion.
QImage StrokeEngine::_blend_image(const QImage& image, const Color& color, double factor) {
  QImage out = image.convertToFormat(QImage::Format_RGBA8888);
  if (factor <= 0.0) return out;
  for (int y = 0; y < out.height(); ++y) {
    uchar* p = out.scanLine(y);
    for (int x = 0; x < out.width(); ++x, p += 4) {
      if (p[3] == 0) continue;
      const Color c = Color::from_rgba8(p[0], p[1], p[2], p[3]);
      Color blended = c.lerp(color, float(factor));
      blended.a = c.a;
      p[0] = blended.r8();
      p[1] = blended.g8();
      p[2] = blended.b8();
    }
  }
  return out;
}

QImage StrokeEngine::_create_blended_brush_image(const QImage& image) const {
  if (image.isNull()) return QImage();
  QImage out = _blend_image(image, color, _brush_interpolate / 100.0);
  // The scaled side is bounded: a large size times a large brush would ask for gigabytes.
  const int factor = std::max(1, _brush_size_dynamics);
  // The product is formed in 64 bits so that it can't overflow before the limit applies. Each side
  // is limited on its own, so a long brush that reaches the limit on one side loses its
  // proportions.
  const qint64 w = std::min<qint64>(qint64(out.width()) * factor, MAX_BRUSH_SIDE);
  const qint64 h = std::min<qint64>(qint64(out.height()) * factor, MAX_BRUSH_SIDE);
  if (w != out.width() || h != out.height())
    out = out.scaled(int(w), int(h), Qt::IgnoreAspectRatio, Qt::FastTransformation);
  return out;
}

// The transpose comes before the flips, and the order matters. In a 3x2 image the pixel (2,0) goes
// to (0,2) of a 2x3 image, and flip_x then moves it to (1,2): together a quarter turn clockwise.
QImage StrokeEngine::orient_image(const QImage& image, bool flip_x, bool flip_y, bool transposed) {
  QImage out = image;
  if (transposed && !image.isNull()) {
    // A true transpose, (x, y) -> (y, x), as the tile orientations use it.
    const QImage src = image.convertToFormat(QImage::Format_RGBA8888);
    out = QImage(src.height(), src.width(), QImage::Format_RGBA8888);
    for (int y = 0; y < src.height(); ++y) {
      const quint32* row = reinterpret_cast<const quint32*>(src.constScanLine(y));
      for (int x = 0; x < src.width(); ++x) reinterpret_cast<quint32*>(out.scanLine(x))[y] = row[x];
    }
  }
  if (flip_x || flip_y) out = out.mirrored(flip_x, flip_y);
  return out;
}

void StrokeEngine::update_brush_image_flip_and_rotate() {
  _brush_image = orient_image(_brush_image, _brush_flip_x, _brush_flip_y, _brush_transposed);
}

// Has to follow each change of _brush_image, since draw_tool_brush stamps these copies without
// checking that they match it.
void StrokeEngine::update_mirror_brush() {
  _mirror_brush_x = _brush_image.mirrored(true, false);
  _mirror_brush_y = _brush_image.mirrored(false, true);
  _mirror_brush_xy = _mirror_brush_x.mirrored(false, true);
}

// Has to run before _prepare_tool, which reads once whether the mask is empty. With can_skip and
// no alpha dynamics the mask is dropped, which lets _stamp_spans write whole spans; otherwise it
// covers the project's size and pixels are checked one by one.
void StrokeEngine::update_mask(bool can_skip) {
  const ToolsState& t = tools ? *tools : default_tools();
  if ((can_skip && t.dynamics_alpha == ToolsState::NONE) || !project)
    _mask.clear();
  else
    _mask.reset(project->size());
}

// ---------------------------------------------------------------- undo

QList<std::shared_ptr<ImageExtended>> StrokeEngine::_get_selected_draw_images() const {
  QList<std::shared_ptr<ImageExtended>> images;
  if (!project) return images;
  for (const SelectedCels::Entry& entry :
       SelectedCels::distinct_images(*project, &BaseLayer::can_layer_get_drawn))
    images.append(entry.cel->get_image());
  return images;
}

QList<std::shared_ptr<BaseCel>> StrokeEngine::_get_undo_cels() const {
  if (!project) return {};
  return SelectedCels::undo_cels(*project, animation_playing);
}

// Takes the snapshot that commit_undo and cancel_stroke work from, so it belongs before the first
// pixel of a stroke. Both rectangles restart empty, which keeps the area of an earlier stroke out
// of this undo step.
void StrokeEngine::prepare_undo() {
  _undo_data = UndoSnapshot();
  _undo_cels = _get_undo_cels();
  _stroke_rect = QRect();
  _dirty_rect = QRect();
  _has_undo_data = project != nullptr;
  if (project) project->serialize_cel_undo_data(_undo_cels, _undo_data);
}

bool StrokeEngine::commit_undo(const QString& action) {
  if (!_has_undo_data || !project) return false;
  // Fetches what the drawer has changed since the last collection; _stroke_rect would otherwise
  // miss the final pixels when it is handed to the edit below.
  _collect_changes();
  PixelEdit edit(*project, action, _undo_cels, _undo_data);
  if (TileMapCelInterface::placing_tiles) edit.set_tile_editing_mode(TileMapCelInterface::STACK);
  edit.add_changed_rect(_stroke_rect);
  manage_undo_redo_palettes(edit);
  const bool ok = edit.commit();
  _undo_data = UndoSnapshot();
  _undo_cels.clear();
  _has_undo_data = false;
  return ok;
}

// Adds the stroke's colour to the current palette when needed. Erasers and a missing palette
// change nothing. A project palette, or the project copy made below, changes through steps of the
// same edit, so undoing the stroke takes the palette change back too.
void StrokeEngine::manage_undo_redo_palettes(PixelEdit& edit) {
  Palettes& palettes = Palettes::instance();
  std::shared_ptr<Palette> palette = palettes.current_palette;
  if (_is_eraser || !palette) return;
  const bool has = palette->has_theme_color(color);
  if (!palette->is_project_palette && SessionContext::get().global_palettes_readonly() &&
      (has || palettes.auto_add_colors)) {
    // A read-only global palette: a project copy of it takes the colour, as part of this step.
    std::shared_ptr<Palette> copy = palette->duplicate();
    copy->set_is_project_palette(true);
    const QString previous = palette->name;
    Palettes* registry = &palettes;
    edit.add_step([registry, copy] { registry->add_palette_as_project_palette(copy); },
                  [registry, copy, previous] {
                    registry->palette_delete_and_reselect(true, copy);
                    registry->select_palette(previous);
                  });
    // From here on the copy is the target. It counts as a project palette, so the branch for
    // writable global palettes is passed over and the colour is added by a step that runs after
    // the one registering the copy.
    palette = copy;
  }
  if (!palettes.auto_add_colors || has) return;
  if (!palette->is_project_palette) {
    // A writable global palette changes at once, outside the history, and is saved so the
    // colour survives a restart.
    palette->add_color(color, 0);
    palettes.save_palette(palette);
    return;
  }
  // The slot the colour will take: a full palette grows by one row first.
  const int limit = palette->is_full() ? palette->width * (palette->height + 1) : palette->colors_max;
  // The undo step needs the slot number, so it is worked out before the colour is added. A full
  // palette 8 wide and 4 high searches 40 slots and, with 0 to 31 taken, finds 32. If none is free
  // the slot stays -1 and undo removes nothing.
  int slot = -1;
  for (int i = 0; i < limit; ++i) {
    if (palette->colors.find(i) == palette->colors.end()) {
      slot = i;
      break;
    }
  }
  // The step holds its own copy, as `color` may have changed by the time of a redo.
  const Color c = color;
  edit.add_step([palette, c] { palette->add_color(c, 0); },
                [palette, slot] {
                  if (slot >= 0) palette->remove_color(slot);
                });
}

// Puts the snapshot back in place of committing it. The restored area is noted as dirty, so the
// next take_dirty_rect reports it although nothing was drawn there.
void StrokeEngine::cancel_stroke() {
  if (!_has_undo_data) return;
  const QRect changed = _undo_data.restore_cels();
  _note_dirty(changed);
  _undo_data = UndoSnapshot();
  _undo_cels.clear();
  _has_undo_data = false;
}

// ---------------------------------------------------------------- stroke

void StrokeEngine::_lock_selection(bool locked) {
  if (project && project->has_selection && project->selection_map)
    project->selection_map->lock_selection_rect(project->selection_offset(), locked);
}

// Has to succeed before anything is drawn: it fills _stroke_project and _stroke_images, without
// which _set_pixel_no_cache and _stamp_spans write nothing. The refusals come first, so a false
// result leaves the drawer as it was. The dynamic size is set ahead of the brush rebuild and the
// footprint test, since both depend on it.
bool StrokeEngine::_prepare_tool() {
  if (!project) return false;
  const int layer = project->current_layer;
  if (layer < 0 || layer >= project->layers.size() || !project->layers[layer]->can_layer_get_drawn())
    return false;
  const ToolsState& t = tools ? *tools : default_tools();
  _brush_size_dynamics = t.get_size_dynamic(_brush_size);
  // Elbow removal makes sense for one-pixel lines, so the base size is tested and not the dynamic
  // one.
  _drawer.set_pixel_perfect(t.pixel_perfect && _brush_size == 1);
  _drawer.color_op->strength = t.get_alpha_dynamic(_strength);
  _drawer.tools = tools;
  _drawer.project = project;
  const int type = _brush ? _brush->type : Brush::PIXEL;
  if (Brush::is_image_brush(type)) _rebuild_image_brush();
  // The footprint follows the dynamic size; rebuilt only when that size changed.
  if (_footprint_size != _brush_size_dynamics || _footprint_type != type) {
    if (t.dynamics_size != ToolsState::NONE) _circle_tool_shortcut.clear();
    _indicator = _create_brush_indicator();
    _footprint_size = _brush_size_dynamics;
    _footprint_type = type;
  }
  // Kept for the whole stroke so that the pixel loop does not gather the selected cels again for
  // each point; draw_end lets go of them.
  _stroke_project = project;
  _stroke_images = _get_selected_draw_images();
  _is_mask_size_zero = _mask.is_empty();
  return true;
}

// Gives the points still to be written. An empty list is no failure: an image brush has already
// been stamped by draw_tool_brush at that point. While tiles are placed, the brush shape is
// ignored and a single position comes back.
QList<QPoint> StrokeEngine::_draw_tool(QPoint pos) {
  if (!project) return {};
  const int layer = project->current_layer;
  if (layer < 0 || layer >= project->layers.size() || !project->layers[layer]->can_layer_get_drawn())
    return {};
  if (is_placing_tiles()) return _compute_draw_tool_pixel(pos);
  switch (_brush ? _brush->type : Brush::PIXEL) {
    case Brush::PIXEL:
      return _compute_draw_tool_pixel(pos);
    case Brush::CIRCLE:
      return _compute_draw_tool_circle(pos, false);
    case Brush::FILLED_CIRCLE:
      return _compute_draw_tool_circle(pos, true);
    default:
      draw_tool_brush(pos);
      return {};
  }
}

void StrokeEngine::draw_tool(QPoint pos) {
  _lock_selection(true);
  // An even footprint is lopsided: 4 wide, it covers x - 2 to x + 1. Moved by one it covers x - 1
  // to x + 2, the same pixels seen in a mirrored view.
  if (mirror_view && _stroke_dimensions.width() % 2 == 0) pos += QPoint(1, 0);
  if (_prepare_tool() && !_stamp_spans({pos})) {
    for (const QPoint& p : _draw_tool(pos)) _set_pixel_no_cache(p);
  }
  _collect_changes();
  _lock_selection(false);
}

// Joins two pointer positions. The start is left out, both in the span route (first = 1) and in
// the point route (removeFirst), because it belongs to the previous stamp and would be painted
// twice. Both ways out release the selection lock.
void StrokeEngine::draw_fill_gap(QPoint start, QPoint end) {
  _lock_selection(true);
  if (mirror_view && _stroke_dimensions.width() % 2 == 0) {
    start += QPoint(1, 0);
    end += QPoint(1, 0);
  }
  if (_prepare_tool()) {
    QList<QPoint> line = Geometry::get_line_points(start, end);
    if (_spacing_mode)
      for (QPoint& p : line) p = get_spacing_position(p);
    if (_stamp_spans(line, 1)) {
      _collect_changes();
      _lock_selection(false);
      return;
    }
    if (!line.isEmpty()) line.removeFirst();
    // Each pixel once, in the order the stamps reach it: pixel-perfect reads that order.
    QList<QPoint> ordered;
    // Neighbouring stamps overlap heavily: a 4-wide square moved by one column shares 12 of its 16
    // pixels. Without this set those would be blended, or tested against the brush density,
    // several times in one gap.
    QSet<QPoint> seen;
    for (const QPoint& p : line) {
      for (const QPoint& q : _draw_tool(p)) {
        if (seen.contains(q)) continue;
        seen.insert(q);
        ordered.append(q);
      }
    }
    for (const QPoint& q : ordered) _set_pixel_no_cache(q);
  }
  _collect_changes();
  _lock_selection(false);
}

// Ends the stroke but does not commit it. The size returns to the base size, and the circle
// offsets are cleared before the indicator is redrawn, or it would keep the shape of the last
// dynamic size.
void StrokeEngine::draw_end() {
  _drawer.forget_span_colors();
  _stroke_project = nullptr;
  _stroke_images.clear();
  _circle_tool_shortcut.clear();
  _brush_size_dynamics = _brush_size;
  if (_brush && Brush::is_image_brush(_brush->type)) _rebuild_image_brush();
  _indicator = _create_brush_indicator();
  _footprint_size = _brush_size_dynamics;
}

// Feeds two areas with different lifetimes: _dirty_rect lasts until take_dirty_rect hands it over,
// while _stroke_rect grows until the next prepare_undo and tells the undo step which area changed.
void StrokeEngine::_note_dirty(const QRect& rect) {
  if (rect.isEmpty()) return;
  _dirty_rect |= rect;
  _stroke_rect |= rect;
}

void StrokeEngine::_collect_changes() { _note_dirty(_drawer.take_changed_rect()); }

QRect StrokeEngine::take_dirty_rect() {
  _collect_changes();
  const QRect out = _dirty_rect;
  _dirty_rect = QRect();
  return out;
}

// ---------------------------------------------------------------- stamps

QList<QPoint> StrokeEngine::bresenham_line_thickness(QPoint from, QPoint to, int thickness) {
  QList<QPoint> out;
  const int t = std::max(thickness, 0);
  // Thickness 3 covers p - 1 to p + 1 and thickness 4 covers p - 2 to p + 1. Blocks of
  // neighbouring line points overlap and the repeats stay in the list; zero or less gives none.
  const int half = t >> 1;
  for (const QPoint& p : Geometry::get_line_points(from, to)) {
    for (int y = 0; y < t; ++y)
      for (int x = 0; x < t; ++x) out.append(QPoint(p.x() - half + x, p.y() - half + y));
  }
  return out;
}

QList<QPoint> StrokeEngine::_compute_draw_tool_pixel(QPoint pos) const {
  const int size = is_placing_tiles() ? 1 : _brush_size_dynamics;
  const QPoint corner = pos - QPoint(size >> 1, size >> 1);
  QList<QPoint> out;
  out.reserve(size * size);
  for (int y = 0; y < size; ++y)
    for (int x = 0; x < size; ++x) out.append(corner + QPoint(x, y));
  return out;
}

// Moves the cached offsets to pos when there are any, which spares the ellipse computation. The
// offsets carry neither size nor fill, so whoever changes one of those has to clear them first.
QList<QPoint> StrokeEngine::_compute_draw_tool_circle(QPoint pos, bool fill) const {
  if (!_circle_tool_shortcut.isEmpty()) {
    QList<QPoint> out;
    out.reserve(_circle_tool_shortcut.size());
    for (const QPoint& offset : _circle_tool_shortcut) out.append(pos + offset);
    return out;
  }
  const int d = _brush_size_dynamics;
  const QPoint corner = pos - QPoint(d / 2, d / 2);
  return fill ? DrawingAlgos::get_ellipse_points_filled(corner, QSize(d, d))
              : DrawingAlgos::get_ellipse_points(corner, QSize(d, d));
}

// Skips pixels written recently. The cache belongs to one frame and is emptied when the frame
// changes or the limit is passed, so it saves repeated work but does not promise a single write
// per pixel.
void StrokeEngine::_set_pixel(QPoint pos, bool ignore_mirroring) {
  const int frame = _stroke_project ? _stroke_project->current_frame : -1;
  if (_for_frame == frame && _draw_cache.contains(pos)) return;
  if (_draw_cache.size() > _cache_limit || _for_frame != frame) {
    _draw_cache.clear();
    _for_frame = frame;
  }
  _draw_cache.insert(pos);
  _set_pixel_no_cache(pos, ignore_mirroring);
}

// Turns the footprint into row runs relative to the pointer. A size 4 square gives rows -2 to 1,
// each running from -2 to 1. The runs have to be ordered by row, because _stamp_spans takes the
// first and last as the vertical extent; offsets that break the order give false and the caller
// uses point lists.
bool StrokeEngine::_build_footprint_runs() {
  const int type = _brush ? _brush->type : Brush::PIXEL;
  if (_footprint_runs_type == type && _footprint_runs_size == _brush_size_dynamics) return true;
  _footprint_runs.clear();
  if (type == Brush::PIXEL) {
    const int size = _brush_size_dynamics, half = size >> 1;
    for (int y = 0; y < size; ++y) _footprint_runs.push_back({y - half, -half, size - 1 - half});
  } else {
    // The circle offsets come row by row, left to right.
    if (_circle_tool_shortcut.isEmpty()) return false;
    for (const QPoint& o : _circle_tool_shortcut) {
      _Run* last = _footprint_runs.empty() ? nullptr : &_footprint_runs.back();
      // Adjacent offsets extend the run and a gap starts a new one, so an outline row with -2, -1
      // and 1 becomes the runs -2..-1 and 1..1.
      if (last && last->y == o.y() && last->x1 + 1 == o.x())
        last->x1 = o.x();
      else if (last && (o.y() < last->y || (o.y() == last->y && o.x() <= last->x1)))
        return false;
      else
        _footprint_runs.push_back({o.y(), o.x(), o.x()});
    }
  }
  _footprint_runs_type = type;
  _footprint_runs_size = _brush_size_dynamics;
  return true;
}

// True means the positions from `first` on are done, including the case where none are left. False
// is returned before any pixel is written, so callers can fall back to the point route without
// painting twice.
bool StrokeEngine::_stamp_spans(const QList<QPoint>& positions, qsizetype first) {
  if (!_stroke_project || first >= positions.size()) return first >= positions.size() && _stroke_project;
  Project& p = *_stroke_project;
  const int type = _brush ? _brush->type : Brush::PIXEL;
  if (type != Brush::PIXEL && type != Brush::CIRCLE && type != Brush::FILLED_CIRCLE) return false;
  // Density draws a random number per pixel, pixel-perfect and mirror copies depend on the
  // order of the pixels, and tile mode moves them: those keep the pixel list.
  if (_brush_density < 100 || _drawer.pixel_perfect() || (tools && tools->any_mirror()) ||
      p.tiles.mode != Tiles::NONE || (wrap_strokes && p.has_selection && p.selection_map) || is_placing_tiles())
    return false;
  if (!_build_footprint_runs()) return false;

  // Every run of every stamp, bucketed by canvas row, clipped to the canvas.
  const int width = p.size().width(), height = p.size().height();
  int top = INT_MAX, bottom = INT_MIN;
  for (qsizetype i = first; i < positions.size(); ++i) {
    top = std::min(top, positions[i].y());
    bottom = std::max(bottom, positions[i].y());
  }
  // The rows touched by all stamps, cut to the canvas. A position at y = 1 with footprint rows -2
  // to 1 would reach -1 to 2 and is cut to 0 to 2. Entirely outside, top exceeds bottom and no
  // span results.
  top = std::max(top + _footprint_runs.front().y, 0);
  bottom = std::min(bottom + _footprint_runs.back().y, height - 1);
  _runs.clear();
  if (top <= bottom) {
    _row_starts.assign(size_t(bottom - top + 2), 0);
    for (qsizetype i = first; i < positions.size(); ++i) {
      const QPoint at = positions[i];
      for (const _Run& r : _footprint_runs) {
        const int y = at.y() + r.y;
        if (y < top || y > bottom) continue;
        const int x0 = std::max(at.x() + r.x0, 0), x1 = std::min(at.x() + r.x1, width - 1);
        if (x0 > x1) continue;
        _runs.push_back({y, x0, x1});
        ++_row_starts[size_t(y - top + 1)];
      }
    }
    // Running sums turn the counts into start indexes. They were stored one place up, so row i
    // lies between entries i and i + 1: three rows with 2, 0 and 3 runs give 0, 2, 0, 3 and then
    // 0, 2, 2, 5.
    for (size_t i = 1; i < _row_starts.size(); ++i) _row_starts[i] += _row_starts[i - 1];
    _sorted_runs.resize(_runs.size());
    // A separate copy moves forward as the rows fill up, since the starts are needed again below.
    std::vector<int> fill(_row_starts.begin(), _row_starts.end() - 1);
    for (const _Run& r : _runs) _sorted_runs[size_t(fill[size_t(r.y - top)]++)] = r;
  }

  // The union of each row's runs.
  _spans.clear();
  for (int row = 0; row + top <= bottom; ++row) {
    _Run* begin = _sorted_runs.data() + _row_starts[size_t(row)];
    _Run* end = _sorted_runs.data() + _row_starts[size_t(row) + 1];
    // A handful of runs per row: an insertion sort.
    for (_Run* a = begin + 1; a < end; ++a)
      for (_Run* b = a; b > begin && b[-1].x0 > b->x0; --b) std::swap(b[-1], *b);
    for (_Run* a = begin; a < end;) {
      Drawer::Span span{a->y, a->x0, a->x1};
      // Runs that overlap or touch are joined, so 3..6 and 7..9 become 3..9. The maximum covers a
      // run lying inside an earlier one. Each pixel thus ends up in a single span and is blended
      // once, however many stamps cross it.
      for (++a; a < end && a->x0 <= span.x1 + 1; ++a) span.x1 = std::max(span.x1, a->x1);
      _spans.push_back(span);
    }
  }
  // With a mask, the decision to draw differs from pixel to pixel, so the merged spans are handed
  // on one point at a time.
  if (!_is_mask_size_zero) {
    for (const Drawer::Span& s : _spans)
      for (int x = s.x0; x <= s.x1; ++x) _set_pixel_no_cache(QPoint(x, s.y));
    return true;
  }
  std::vector<Drawer::Span>* spans = &_spans;
  if (p.has_selection) {
    // Only the selected parts of each span.
    _selected_spans.clear();
    for (const Drawer::Span& s : _spans) {
      // The inner loops move x: one skips unselected pixels, the other walks the selected ones. A
      // span 2..9 with 4..6 selected gives 4..6; the next round runs to 10, finds x0 == x and adds
      // nothing.
      for (int x = s.x0; x <= s.x1;) {
        while (x <= s.x1 && !p.can_pixel_get_drawn(QPoint(x, s.y))) ++x;
        const int x0 = x;
        while (x <= s.x1 && p.can_pixel_get_drawn(QPoint(x, s.y))) ++x;
        if (x0 < x) _selected_spans.push_back({s.y, x0, x - 1});
      }
    }
    spans = &_selected_spans;
  }
  for (const auto& image : _stroke_images)
    _drawer.set_spans(*image, spans->data(), spans->data() + spans->size(), color);
  return true;
}

bool StrokeEngine::is_placing_tiles() const {
  const Project* p = _stroke_project ? _stroke_project : project;
  return tile_placement && p && tile_placement->is_placing_tiles(*p);
}

// Tiles do not pass through the drawer, so the mirrored positions are gathered here and placed
// together with the original.
void StrokeEngine::draw_tile(QPoint pos) {
  Project* p = _stroke_project ? _stroke_project : project;
  if (!tile_placement || !p) return;
  QList<QPoint> positions{pos};
  if (tools) positions += tools->get_mirrored_positions(pos, *p);
  tile_placement->place_tile(*p, positions, _is_eraser);
}

// The last gate for a single point. The position is first brought to its canonical place by tile
// mode and then by the selection, because the drawable test, the mask and the drawer all need the
// final coordinates. Tile placement branches off before those tests.
void StrokeEngine::_set_pixel_no_cache(QPoint pos, bool ignore_mirroring) {
  if (!_stroke_project) return;
  Project& p = *_stroke_project;
  // Density 30 lets the rolls 0 to 29 through. At 100 no random number is drawn.
  if (_brush_density < 100 && int(_rng() % 100) >= _brush_density) return;
  pos = p.tiles.get_canon_position(pos);
  if (p.has_selection && p.selection_map)
    pos = p.selection_map->get_canon_position(pos, wrap_strokes, p.size());
  if (is_placing_tiles()) {
    draw_tile(pos);
    return;
  }
  if (!p.can_pixel_get_drawn(pos)) return;
  if (_is_mask_size_zero || !_mask.has(pos.x(), pos.y())) {
    for (const auto& image : _stroke_images) _drawer.set_pixel(*image, pos, color, ignore_mirroring);
    return;
  }
  const ToolsState& t = tools ? *tools : default_tools();
  const float a = float(t.get_alpha_dynamic());
  // The mask remembers the alpha this stroke has already applied. After a pass at 0.4, one at 0.7
  // writes again and raises the entry, while a later one at 0.5 is skipped.
  const float m = _mask.value(pos.x(), pos.y());
  if (m >= a) return;  // drawn already in this stroke at this alpha or more
  const float b = _stroke_images.isEmpty() ? 0.0f : Drawer::read_pixel(*_stroke_images.first(), pos).a;
  bool* overwrite = _drawer.color_op->overwrite_field();
  const bool was = overwrite ? *overwrite : false;
  // When the stroke has laid down more alpha than the first image now shows, this one write
  // replaces instead of blending. The operation may have no such flag, hence the null tests, and
  // its old value is put back afterwards for the next pixel.
  if (overwrite && m > b) *overwrite = true;
  _mask.set(pos.x(), pos.y(), a);
  for (const auto& image : _stroke_images) _drawer.set_pixel(*image, pos, color, ignore_mirroring);
  if (overwrite) *overwrite = was;
}

// Gives a bounding rectangle alone; the selection's exact shape is applied later by
// remove_unselected_parts_of_brush.
QRect StrokeEngine::_get_draw_rect() const {
  if (!project) return QRect();
  if (project->has_selection && project->selection_map)
    return project->selection_map->get_selection_rect(project->selection_offset());
  return QRect(QPoint(0, 0), project->size());
}

// Here dst is where the brush's own top-left corner lies on the canvas, not the corner of the
// clipped part. Unselected pixels are zeroed in a copy, so the shared brush image stays whole for
// the next stamp.
QImage StrokeEngine::remove_unselected_parts_of_brush(const QImage& brush, QPoint dst) const {
  if (!project || !project->has_selection) return brush;
  QImage out = brush.convertToFormat(QImage::Format_RGBA8888);
  for (int y = 0; y < out.height(); ++y) {
    uchar* row = out.scanLine(y);
    for (int x = 0; x < out.width(); ++x) {
      if (!project->can_pixel_get_drawn(QPoint(x, y) + dst)) std::fill_n(row + x * 4, 4, uchar(0));
    }
  }
  return out;
}

void StrokeEngine::draw_tool_brush(QPoint brush_position) {
  if (!project || _brush_image.isNull()) return;
  Project& p = *project;
  const QPoint central = p.tiles.get_canon_position(brush_position);
  QList<QPoint> positions;
  // Tile mode takes precedence over the wrapping of a selection; one pointer position can give
  // several stamps in either case.
  if (p.tiles.mode != Tiles::NONE)
    positions = p.tiles.get_point_in_tiles(central);
  else if (p.has_selection && p.selection_map)
    positions = p.selection_map->get_point_in_tile_mode(central, wrap_strokes);
  else
    positions = {central};
  const ToolsState& t = tools ? *tools : default_tools();
  const QSize size = _brush_image.size();
  const QRect draw_rect = _get_draw_rect();
  // Finds the same part of the brush inside its mirrored image: in a brush 8 wide, a part at x = 5
  // with width 3 starts at 8 - 5 - 3 = 0.
  auto flip_rect = [size](const QRect& r, bool h, bool v) {
    QRect out = r;
    if (h) out.moveLeft(size.width() - r.x() - r.width());
    if (v) out.moveTop(size.height() - r.y() - r.height());
    return out;
  };
  auto stamp = [this](const QImage& brush, const QRect& src, QPoint corner) {
    _draw_brush_image(remove_unselected_parts_of_brush(brush, corner - src.topLeft()), src, corner);
    _note_dirty(QRect(corner, src.size()));
  };
  for (const QPoint& pos : positions) {
    const QPoint dst = pos - QPoint(size.width() / 2, size.height() / 2);
    const QRect isect = QRect(dst, size) & draw_rect;
    if (isect.isEmpty()) continue;
    // From canvas to brush coordinates: a brush 8 wide placed at x = -3 keeps canvas columns 0 to
    // 4, which are its own columns 3 to 7.
    const QRect src = isect.translated(-dst);
    stamp(_brush_image, src, isect.topLeft());
    // Column x mirrors to symmetry point - x, so the part's right edge becomes the left one. With
    // symmetry point 63, x = 10 and width 8 the copy starts at 64 - 10 - 8 = 46 and ends at 53.
    // These corners are not clipped again, so _draw_brush_image has to check bounds itself.
    const int mirror_x = int(p.x_symmetry_point + 1) - isect.x() - src.width();
    const int mirror_y = int(p.y_symmetry_point + 1) - isect.y() - src.height();
    if (t.horizontal_mirror) {
      stamp(_mirror_brush_x, flip_rect(src, true, false), QPoint(mirror_x, isect.y()));
      if (t.vertical_mirror) stamp(_mirror_brush_xy, flip_rect(src, true, true), QPoint(mirror_x, mirror_y));
    }
    if (t.vertical_mirror) stamp(_mirror_brush_y, flip_rect(src, false, true), QPoint(isect.x(), mirror_y));
  }
}

// A hook for subclasses that write image brushes; here nothing is drawn, although draw_tool_brush
// still notes the area as dirty.
void StrokeEngine::_draw_brush_image(const QImage& image, const QRect& src_rect, QPoint dst) {
  Q_UNUSED(image);
  Q_UNUSED(src_rect);
  Q_UNUSED(dst);
}

// ---------------------------------------------------------------- footprints

QImage StrokeEngine::_create_pixel_indicator(int size) {
  QImage out(std::max(size, 1), std::max(size, 1), QImage::Format_Grayscale8);
  out.fill(255);
  return out;
}

QImage StrokeEngine::_create_image_indicator(const QImage& image) {
  if (image.isNull()) return QImage();
  const QImage src = image.convertToFormat(QImage::Format_RGBA8888);
  QImage out(src.size(), QImage::Format_Grayscale8);
  for (int y = 0; y < src.height(); ++y) {
    const uchar* s = src.constScanLine(y);
    uchar* d = out.scanLine(y);
    for (int x = 0; x < src.width(); ++x) d[x] = s[x * 4 + 3] > 0 ? 255 : 0;
  }
  return out;
}

// Besides the picture, this fills _circle_tool_shortcut, on which the circle stamps and
// _build_footprint_runs rely. The circle is drawn around (size, size) in a square of side 2 * size
// + 1, so there is room on all sides of the centre.
QImage StrokeEngine::_create_circle_indicator(int size, bool fill) {
  const ToolsState& t = tools ? *tools : default_tools();
  if (t.dynamics_size != ToolsState::NONE) _circle_tool_shortcut.clear();
  const int side = 2 * size + 1;
  QImage out(side, side, QImage::Format_Grayscale8);
  out.fill(0);
  for (const QPoint& q : _compute_draw_tool_circle(QPoint(size, size), fill)) {
    if (q.x() >= 0 && q.y() >= 0 && q.x() < side && q.y() < side) out.scanLine(q.y())[q.x()] = 255;
  }
  if (_circle_tool_shortcut.isEmpty()) {
    const int d = _brush_size_dynamics;
    // Row by row, left to right: _build_footprint_runs rejects offsets in another order.
    // Subtracting d makes them relative to the pointer.
    for (int n = 0; n <= 2 * d && n < side; ++n)
      for (int m = 0; m <= 2 * d && m < side; ++m)
        if (out.constScanLine(n)[m]) _circle_tool_shortcut.append(QPoint(m - d, n - d));
  }
  return out;
}

QImage StrokeEngine::_create_brush_indicator() {
  // The runs come from the footprint being rebuilt here, so they are marked stale; type and size
  // alone might still match.
  _footprint_runs_type = -1;
  switch (_brush ? _brush->type : Brush::PIXEL) {
    case Brush::PIXEL:
      return _create_pixel_indicator(_brush_size_dynamics);
    case Brush::CIRCLE:
      return _create_circle_indicator(_brush_size_dynamics, false);
    case Brush::FILLED_CIRCLE:
      return _create_circle_indicator(_brush_size_dynamics, true);
    default:
      return _create_image_indicator(_brush_image);
  }
}

void StrokeEngine::_blit_indicator(QImage& dst, const QImage& indicator, QPoint pos) {
  for (int y = 0; y < indicator.height(); ++y) {
    const int dy = pos.y() + y;
    // Parts outside the target are dropped, and unset indicator pixels leave it alone, so
    // overlapping stamps add up to a union.
    if (dy < 0 || dy >= dst.height()) continue;
    const uchar* s = indicator.constScanLine(y);
    uchar* d = dst.scanLine(dy);
    for (int x = 0; x < indicator.width(); ++x) {
      const int dx = pos.x() + x;
      if (s[x] && dx >= 0 && dx < dst.width()) d[dx] = 255;
    }
  }
}

QImage StrokeEngine::_create_line_indicator(const QImage& indicator, QPoint start, QPoint end) {
  const QPoint diff = end - start;
  const QSize fsize = indicator.size();
  QImage out(std::abs(diff.x()) + fsize.width(), std::abs(diff.y()) + fsize.height(),
             QImage::Format_Grayscale8);
  out.fill(0);
  // Shifts the line so that no coordinate is negative. From (10,4) to (7,6) the difference is
  // (-3,2), the line runs from (3,0) to (0,2), and a 1x1 indicator needs an image of 4 by 3.
  const QPoint from(diff.x() < 0 ? -diff.x() : 0, diff.y() < 0 ? -diff.y() : 0);
  const QPoint to(diff.x() < 0 ? 0 : diff.x(), diff.y() < 0 ? 0 : diff.y());
  for (const QPoint& q : Geometry::get_line_points(from, to)) _blit_indicator(out, indicator, q);
  return out;
}

ShapeRaster::LineConstraint StrokeEngine::_line_angle_constraint(QPoint start, QPoint end,
                                                                 bool snap_angle) const {
  const ToolsState& t = tools ? *tools : default_tools();
  using Snap = ShapeRaster::AngleSnap;
  // The pixel-perfect option alone picks the kind of snap; the brush size, which _prepare_tool
  // also requires for elbow removal, plays no part.
  return ShapeRaster::line_angle_constraint(
      start, end, !snap_angle ? Snap::NONE : (t.pixel_perfect ? Snap::PIXEL_STEPS : Snap::FIFTEEN_DEGREES));
}
