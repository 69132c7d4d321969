/*
 * Moves, scales, rotates and skews the selection, with or without its pixels, as one pending
 * affine transform. begin_transform() lifts the selected pixels once into a stash,
 * pre_transformed_image; pointer drags, arrow keys and the transform methods then change
 * _preview_transform through set_preview_transform(). Its signal runs _refresh_preview(), which
 * derives transformed_image from the untouched stash, and paint() draws that. The bake methods
 * apply the same transform to an image or to the selection mask. Slow algorithms render on a
 * private pool, and generation counters decide whether a finished render still fits.
 */
#include "UI/Canvas/TransformationHandles.h"

#include <QApplication>
#include <QCursor>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QThread>
#include <QWidget>
#include <QtConcurrent/QtConcurrentMap>
#include <QtConcurrent/QtConcurrentRun>
#include <cmath>
#include <vector>

#include "Classes/Cels/BaseCel.h"
#include "Classes/Cels/PixelCel.h"
#include "Classes/Frame.h"
#include "Classes/Grid.h"
#include "Classes/ImageExtended.h"
#include "Classes/Layers/BaseLayer.h"
#include "Classes/Project.h"
#include "Platform/ShortcutManager.h"
#include "Services/Global.h"
#include "Services/Model/DrawingAlgos.h"
#include "UI/Canvas/Canvas.h"
#include "UI/Canvas/CanvasCamera.h"
#include "UI/Canvas/SelectionNode.h"
#include "UI/Canvas/ViewportContainer.h"

namespace st = SelectionTransform;

namespace {
constexpr double PI = 3.14159265358979323846;

ShortcutManager* shortcuts() { return CanvasCamera::shortcut_manager(); }
// Without a shortcut manager every action counts as not held.
bool held(const char* action, bool exact = false) {
  ShortcutManager* m = shortcuts();
  return m && m->is_action_held(QString::fromLatin1(action), exact);
}

// The mask as white with its values as alpha, for the colour kernels, and back.
QImage mask_to_rgba(const QImage& mask) {
  // The colour is white even where alpha is 0, so resampling can change coverage without mixing in
  // another colour.
  QImage out(mask.size(), QImage::Format_RGBA8888);
  for (int y = 0; y < mask.height(); ++y) {
    const uchar* s = mask.constScanLine(y);
    uchar* d = out.scanLine(y);
    for (int x = 0; x < mask.width(); ++x) {
      d[4 * x] = d[4 * x + 1] = d[4 * x + 2] = 255;
      d[4 * x + 3] = s[x];
    }
  }
  return out;
}
QImage rgba_to_mask(const QImage& rgba) {
  // Converting first makes byte 3 the alpha, whatever format the image arrives in.
  const QImage src = rgba.convertToFormat(QImage::Format_RGBA8888);
  QImage out(src.size(), QImage::Format_Grayscale8);
  for (int y = 0; y < src.height(); ++y) {
    const uchar* s = src.constScanLine(y);
    uchar* d = out.scanLine(y);
    for (int x = 0; x < src.width(); ++x) d[x] = s[4 * x + 3];
  }
  return out;
}

// The pixels of `image` selected in `mask` within `lift` (canvas pixels), as an image of lift's
// size; what lies outside the image stays transparent. `shift` is the canvas position of the
// mask's top-left.
QImage lift_pixels(const QImage& image, const QImage& mask, const QRect& lift, QPoint shift) {
  QImage out(lift.size(), QImage::Format_RGBA8888);
  out.fill(Qt::transparent);
  const QImage src =
      image.format() == QImage::Format_RGBA8888 ? image : image.convertToFormat(QImage::Format_RGBA8888);
  // The intersection keeps the reads of image and mask and the write to the lift within their
  // rows, so the loops need no further checks.
  const QRect inside = lift & src.rect() & mask.rect().translated(shift);
  for (int y = inside.top(); y <= inside.bottom(); ++y) {
    // The three buffers have different origins: with a shift of -4 and a lift starting at x 1,
    // canvas x 2 reads mask column 6 and writes lift column 1.
    const uchar* m = mask.constScanLine(y - shift.y());
    const quint32* s = reinterpret_cast<const quint32*>(src.constScanLine(y));
    quint32* d = reinterpret_cast<quint32*>(out.scanLine(y - lift.y()));
    for (int x = inside.left(); x <= inside.right(); ++x) {
      // A non-zero mask value takes the whole pixel; partial values do not thin its alpha.
      if (m[x - shift.x()]) d[x - lift.x()] = s[x];
    }
  }
  return out;
}

// lift_pixels of `image`, and the lifted pixels that are not transparent cleared from it.
QImage lift_and_clear(QImage& image, const QImage& mask, const QRect& lift, QPoint shift) {
  if (image.format() != QImage::Format_RGBA8888) {
    // Here the pixels are read through a converted copy, and the original is cleared in a second
    // pass wherever the lifted copy has alpha.
    QImage own = lift_pixels(image, mask, lift, shift);
    const QRect inside = lift & image.rect();
    for (int y = inside.top(); y <= inside.bottom(); ++y) {
      const uchar* o = own.constScanLine(y - lift.y());
      uchar* d = image.scanLine(y);
      for (int x = inside.left(); x <= inside.right(); ++x) {
        if (o[4 * (x - lift.x()) + 3]) std::memset(d + 4 * x, 0, 4);
      }
    }
    return own;
  }
  QImage out(lift.size(), QImage::Format_RGBA8888);
  out.fill(Qt::transparent);
  const QRect inside = lift & image.rect() & mask.rect().translated(shift);
  for (int y = inside.top(); y <= inside.bottom(); ++y) {
    const uchar* m = mask.constScanLine(y - shift.y());
    quint32* s = reinterpret_cast<quint32*>(image.scanLine(y));
    quint32* d = reinterpret_cast<quint32*>(out.scanLine(y - lift.y()));
    for (int x = inside.left(); x <= inside.right(); ++x) {
      if (!m[x - shift.x()]) continue;
      const quint32 v = s[x];
      d[x - lift.x()] = v;
      // Copying to bytes finds alpha at index 3 on either byte order. A pixel with zero alpha
      // keeps its hidden colour in the source.
      uchar bytes[4];
      std::memcpy(bytes, &v, 4);
      if (bytes[3]) s[x] = 0;
    }
  }
  return out;
}

// As lift_pixels, for pixels already in the lift's frame (`local` has lift's size); only the part
// inside the canvas of size `canvas` is taken.
QImage mask_lifted(QImage local, const QImage& mask, const QRect& lift, QPoint shift, QSize canvas) {
  const QRect inside = lift & QRect(QPoint(0, 0), canvas) & mask.rect().translated(shift);
  for (int y = 0; y < local.height(); ++y) {
    quint32* d = reinterpret_cast<quint32*>(local.scanLine(y));
    const int cy = y + lift.y();
    // Clearing these rows whole also keeps the mask row lookup below within the mask.
    if (cy < inside.top() || cy > inside.bottom()) {
      std::fill(d, d + local.width(), 0u);
      continue;
    }
    const uchar* m = mask.constScanLine(cy - shift.y());
    for (int x = 0; x < local.width(); ++x) {
      const int cx = x + lift.x();
      // The range tests must stand before the mask lookup, which would otherwise read outside the
      // row.
      if (cx < inside.left() || cx > inside.right() || !m[cx - shift.x()]) d[x] = 0;
    }
  }
  return local;
}

// Copies `src` into `dst` at `at`, clipped to dst.
void blit_mask(QImage& dst, const QImage& src, QPoint at) {
  // Both images must hold one byte per pixel. With `at` at x -3 the copy starts at source column 3
  // and target column 0.
  const QRect r = QRect(at, src.size()) & dst.rect();
  for (int y = r.top(); y <= r.bottom(); ++y) {
    std::memcpy(dst.scanLine(y) + r.left(), src.constScanLine(y - at.y()) + (r.left() - at.x()),
                size_t(r.width()));
  }
}
}  // namespace

TransformationHandles::TransformationHandles(SelectionNode* node, Canvas* canvas)
    : CanvasOverlay(node), _node(node), _canvas(canvas) {
  setObjectName(QStringLiteral("TransformationHandles"));
  connect(this, &TransformationHandles::preview_transform_changed, this,
          &TransformationHandles::_refresh_preview);
  // One render at a time, off the global pool: the kernels spread their rows over that one.
  _render_pool.setMaxThreadCount(1);
  // One thread fewer than the machine offers leaves room for the interface thread, but at least
  // one remains.
  _render_rows_pool.setMaxThreadCount(std::max(1, QThread::idealThreadCount() - 1));
  connect(&_render, &QFutureWatcher<QImage>::finished, this, &TransformationHandles::_preview_rendered);
  // The filter covers the whole application because the release of an arrow key can reach a
  // different widget than its press did.
  if (qApp) qApp->installEventFilter(this);
}

// The order matters: first no finished signal may reach the half destroyed object, then the render
// must end, since it uses the rows pool through a raw pointer, and only then is the rows pool
// waited for.
TransformationHandles::~TransformationHandles() {
  _render.disconnect(this);
  _render_pool.waitForDone();
  _render_rows_pool.waitForDone();
}

// Ends an arrow key move when one of the move actions is released or the window or application
// loses activation. Without it arrow_key_move could stay set after a release that input() does not
// see. Events are watched, not consumed.
bool TransformationHandles::eventFilter(QObject* watched, QEvent* event) {
  if (!arrow_key_move) return false;
  switch (event->type()) {
    case QEvent::KeyRelease: {
      ShortcutManager* m = shortcuts();
      if (!m) break;
      for (const QString& name : KEY_MOVE_ACTION_NAMES)
        if (m->is_action_released(name, event)) arrow_key_move = false;
      break;
    }
    case QEvent::WindowDeactivate:
    case QEvent::ApplicationDeactivate:
      arrow_key_move = false;
      break;
    default:
      break;
  }
  return QObject::eventFilter(watched, event);
}

QSize TransformationHandles::mask_size() const {
  return transformed_selection_map ? transformed_selection_map->size() : QSize();
}

// The gate for changes to a running transform. The limits of clamp() depend on the size of the
// stash, or of the mask when nothing is lifted, or 1x1 when there is neither. If clamp() gives no
// result the old transform stays and false is returned; otherwise the signal refreshes the preview
// before this returns.
bool TransformationHandles::set_preview_transform(const QTransform& t) {
  QSizeF size = pre_transformed_image.isNull() ? QSizeF(mask_size()) : QSizeF(pre_transformed_image.size());
  if (size.isEmpty()) size = QSizeF(1, 1);
  const std::optional<QTransform> clamped = st::clamp(t, size);
  if (!clamped) return false;
  _preview_transform = *clamped;
  emit preview_transform_changed();
  return true;
}

void TransformationHandles::set_transformation_algorithm(int algorithm) {
  _algorithm = algorithm;
  // The transform is unchanged, but the signal renders the preview again with the new algorithm.
  emit preview_transform_changed();
}

// Drawing is blocked as long as a handle is held; a negative index means none and allows it again.
void TransformationHandles::set_active_handle(int index) {
  _active_handle = index;
  Global::instance().can_draw = index < 0;
}

// Starts over with a new mask, or with none. The stash is dropped, not baked or put back, so a
// transform that should be kept must be confirmed beforehand. It is cleared before the signal,
// which makes _refresh_preview() return early; that is why the redraw is queued here as well.
void TransformationHandles::set_selection(std::shared_ptr<SelectionMap> map, const QRect& rect) {
  currently_transforming = false;
  transformed_selection_map = std::move(map);
  transformed_image = QImage();
  pre_transformed_image = QImage();
  pre_transform_tilemap_cells.clear();
  _preview_transform =
      transformed_selection_map ? QTransform::fromTranslate(rect.x(), rect.y()) : QTransform();
  // reset_transform() returns to this value.
  original_selection_transform = _preview_transform;
  if (transformed_selection_map) {
    _pivot = QPointF(transformed_selection_map->width() / 2, transformed_selection_map->height() / 2);
  } else {
    _pivot = QPointF();
    _update_cursor(-1);
  }
  emit preview_transform_changed();
  queue_redraw();
}

// Called at the start of each move, but the lift happens once: a later call finds the stash and
// returns. It either moves the selection outline alone or lifts the content too;
// force_move_content wins over both the held action and force_move_selection_only.
void TransformationHandles::begin_transform(const QImage& image, Project* project, bool force_move_content,
                                            bool force_move_selection_only) {
  if (!project) return;
  const bool selection_only = held("transform_move_selection_only", true) || force_move_selection_only;
  auto start = [&] {
    // The offset is taken only when no transform is running, so repeated calls keep the one from
    // before the first move.
    if (!currently_transforming) pre_transform_selection_offset = project->selection_offset();
    currently_transforming = true;
  };
  if (selection_only && !force_move_content) {
    if (!only_transforms_selection) {
      // Content that was being moved is confirmed before the mode changes, and the undo data is
      // taken after that, so it starts from the confirmed state.
      _node->transform_content_confirm(false);
      _node->undo_data = _node->get_undo_data(false);
      only_transforms_selection = true;
    }
    start();
    return;
  }
  // The opposite change of mode: the moved outline is confirmed first, because the lift below
  // reads the project's mask and offset.
  if (only_transforms_selection && currently_transforming) _node->transform_content_confirm(false);
  only_transforms_selection = false;
  start();
  if (!pre_transformed_image.isNull()) return;
  // An image given by the caller becomes the stash as it is, and nothing is lifted from the cels.
  if (!image.isNull()) {
    pre_transformed_image = image;
    transformed_image = image;
    _refresh_preview();
    return;
  }
  // The undo data must be taken before the lift, which clears pixels from the cels.
  _node->undo_data = _node->get_undo_data(true);
  if (!project->selection_map) return;
  // The lift has the size of the mask's used region, also where that reaches past the canvas:
  // stash, mask and preview transform then share one local frame.
  const SelectionMap& map = *project->selection_map;
  const QRect used = map.get_used_rect();
  // Only negative offsets count. With an offset of x -4, a used region starting at mask column 6
  // lies at canvas column 2.
  const QPoint shift(std::min(0, project->selection_offset().x()),
                     std::min(0, project->selection_offset().y()));
  const QRect lift = used.translated(shift);
  if (used.isEmpty() || project->current_frame < 0 || project->current_frame >= project->frames.size())
    return;
  if (TileMapCelInterface* tilemap = _node->placing_tiles_cel()) {
    // For other tile shapes nothing is lifted and the stash stays null.
    if (tilemap->get_tile_shape() != TileMapCelInterface::SQUARE) return;
    pre_transform_tilemap_cells = tilemap->get_selected_cells(map, lift);
  }
  // Only the lifted rectangle is composited, straight into the stash's frame (the compositor gives
  // each pixel the same value wherever its target lies); what lies off the canvas stays clear.
  QImage composite(lift.size(), QImage::Format_RGBA8888);
  composite.fill(Qt::transparent);
  // The negated corner moves the canvas into the lift's frame: with the lift at (8, 4), canvas
  // pixel (10, 5) lands on (2, 1).
  DrawingAlgos::blend_layers(composite, project->frames[project->current_frame].get(), -lift.topLeft(),
                             project, true);
  const QImage stash = mask_lifted(composite, map.image(), lift, shift, project->size());
  pre_transformed_image = stash;
  transformed_image = stash;
  // Each cel keeps its own selected pixels; what the stash shows is cleared from the cel. The cels
  // are lifted side by side, each by one pass over its rows.
  QSet<const ImageExtended*> seen;
  // Holds one cel per distinct image. The parallel pass below writes to these images, so the same
  // one in two entries would be changed by two threads at once.
  std::vector<BaseCel*> lifted;
  for (const std::shared_ptr<BaseCel>& cel : _node->get_selected_draw_cels()) {
    auto* pixel = dynamic_cast<PixelCel*>(cel.get());
    if (!pixel || !pixel->image()) continue;
    ImageExtended& img = *pixel->image();
    if (seen.contains(&img)) {
      // A linked cel: one content, lifted once.
      cel->transformed_content = QImage();
      continue;
    }
    seen.insert(&img);
    lifted.push_back(cel.get());
  }
  const QImage& mask = map.image();
  // blockingMap returns when all cels are done, so the lambda may hold references to locals of
  // this method.
  QtConcurrent::blockingMap(lifted, [&](BaseCel* cel) {
    cel->transformed_content = lift_and_clear(cel->get_image()->image, mask, lift, shift);
  });
  // Change marks and textures follow on the calling thread, after the pixels are cleared; earlier
  // textures would still show the lifted content.
  for (BaseCel* cel : lifted) {
    cel->get_image()->mark_changed();
    cel->update_texture();
  }
  if (_canvas) _canvas->update_selected_cels_textures(project);
  _refresh_preview();
  queue_redraw();
}

// Adds the offset in canvas pixels to the translation, whatever the rotation or scale. For tiles
// each call is rounded on its own: with 16 pixel tiles 10 becomes 16 and 7 becomes 0, and the
// remainder is not carried over to the next call.
void TransformationHandles::move_transform(QPointF offset) {
  if (TileMapCelInterface* tilemap = _node->placing_tiles_cel()) {
    const QSize tile = tilemap->get_tile_size();
    if (tile.width() > 0 && tile.height() > 0) {
      offset = QPointF(std::round(offset.x() / tile.width()) * tile.width(),
                       std::round(offset.y() / tile.height()) * tile.height());
    }
  }
  const QTransform& t = _preview_transform;
  set_preview_transform(
      QTransform(t.m11(), t.m12(), t.m21(), t.m22(), t.dx() + offset.x(), t.dy() + offset.y()));
}

// Acts as if the handle at index 5 were dragged by delta from where it lies now, so it shares the
// snapping and limits of a pointer drag. The index depends on the order of the handle table.
void TransformationHandles::resize_transform(QPointF delta) {
  const QSizeF size(mask_size());
  const TransformHandle& h = st::handles()[5];
  const QPointF start = st::handle_position(_preview_transform, size, h, zoom);
  set_preview_transform(_resize(_preview_transform, h, start, delta));
}

// Computes a resized transform from t without storing it. With tiles both the start and the
// distance are snapped, so the dragged point ends on the tile grid: for 16 pixel tiles a start of
// 30 and a delta of 9 become 32 and 16, ending at 48. Tiles that are not square in shape, or have
// no size, leave t as it is.
QTransform TransformationHandles::_resize(const QTransform& t, const TransformHandle& handle,
                                          QPointF drag_start, QPointF delta, bool center,
                                          bool perfect) const {
  if (TileMapCelInterface* tilemap = _node->placing_tiles_cel()) {
    const QSize tile = tilemap->get_tile_size();
    if (tilemap->get_tile_shape() != TileMapCelInterface::SQUARE || tile.width() <= 0 || tile.height() <= 0)
      return t;
    auto snap = [&](QPointF p) {
      return QPointF(std::round(p.x() / tile.width()) * tile.width(),
                     std::round(p.y() / tile.height()) * tile.height());
    };
    drag_start = snap(drag_start);
    delta = snap(delta);
  }
  return st::resize_handle(t, QSizeF(mask_size()), handle, drag_start, delta, center, perfect);
}

// Does nothing while tiles are placed, since tiles are moved as whole cells and not resampled.
// shear_transform() keeps the same rule.
void TransformationHandles::rotate_transform(double angle) {
  if (_node->placing_tiles_cel()) return;
  set_preview_transform(st::rotate_to(_preview_transform, _pivot, angle));
}

void TransformationHandles::shear_transform(double angle) {
  if (_node->placing_tiles_cel()) return;
  set_preview_transform(st::shear_to(_preview_transform, angle));
}

// Drops the transform and goes back to the one stored by set_selection(). The lifted content of
// the selected cels is discarded here, not written back to their images.
void TransformationHandles::reset_transform() {
  currently_transforming = false;
  _preview_transform = original_selection_transform;
  if (transformed_selection_map)
    _pivot = QPointF(transformed_selection_map->width() / 2, transformed_selection_map->height() / 2);
  transformed_image = QImage();
  pre_transformed_image = QImage();
  pre_transform_tilemap_cells.clear();
  for (const std::shared_ptr<BaseCel>& cel : _node->get_selected_draw_cels())
    cel->transformed_content = QImage();
  emit preview_transform_changed();
  queue_redraw();
}

// An empty size stands for the size of the mask.
QPoint TransformationHandles::get_transform_top_left(QSizeF size) const {
  if (size.isEmpty()) size = QSizeF(mask_size());
  return st::transform_top_left(size, _preview_transform);
}

bool TransformationHandles::is_rotated_or_skewed() const {
  return st::rotation(_preview_transform) != 0.0 || st::skew(_preview_transform) != 0.0;
}

// The comparisons are exact on purpose: true lets callers skip resampling altogether, so a shift
// of 3.5 or a scale just off 1 must give false.
bool TransformationHandles::is_translation_only() const {
  const QTransform& t = _preview_transform;
  return t.m11() == 1 && t.m12() == 0 && t.m21() == 0 && t.m22() == 1 && t.dx() == std::floor(t.dx()) &&
         t.dy() == std::floor(t.dy());
}

// Replaces the image with its transformed form, used_rect in size. The position is not part of the
// result; get_transform_top_left() gives it.
void TransformationHandles::bake_transform_to_image(QImage& image, QRect used_rect) const {
  if (image.isNull()) return;
  if (is_translation_only()) {
    // A whole-pixel move renders nothing: the content is the stash itself.
    if (image.size() != used_rect.size()) image = image.copy(QRect(QPoint(0, 0), used_rect.size()));
    return;
  }
  // The renderer gets a viewport of at least 1x1, even when a strong shrink leaves a side of 0.
  used_rect.setWidth(std::max(1, used_rect.width()));
  used_rect.setHeight(std::max(1, used_rect.height()));
  DrawingAlgos::transform_image_with_viewport(image, _preview_transform, _pivot, _algorithm, used_rect);
}

// Writes the transformed mask into map and returns the offset that belongs to it. Confirmed, the
// mask is cut to the canvas and the project's offset is set to zero. As a preview, the mask may
// grow past the canvas and the project is left alone, so the caller has to use the returned
// offset. Without a mask, or with empty bounds, map stays unchanged and the current offset is
// returned.
QPoint TransformationHandles::bake_transform_to_selection(Project& project, SelectionMap& map,
                                                          bool is_confirmed) const {
  if (!transformed_selection_map) return project.selection_offset();
  const QSizeF size(mask_size());
  const QRectF b = st::transformed_bounds(size, _preview_transform);
  if (b.width() <= 0 || b.height() <= 0) return project.selection_offset();
  const QPoint top_left = get_transform_top_left();
  // The small subtraction absorbs rounding noise: 10.0000000001 gives 10 pixels, while 10.2 still
  // gives 11.
  const QSize bsize(std::max(1, int(std::ceil(b.width() - 1e-9))),
                    std::max(1, int(std::ceil(b.height() - 1e-9))));
  QImage copy;
  if (is_translation_only()) {
    copy = transformed_selection_map->image();
  } else {
    copy = mask_to_rgba(transformed_selection_map->image());
    // The mask uses algorithm 0, whichever one is chosen for the pixels.
    DrawingAlgos::transform_image_with_viewport(copy, _preview_transform, _pivot, 0,
                                                QRect(QPoint(0, 0), bsize));
    copy = rgba_to_mask(copy);
  }
  const QSize canvas = project.size();
  if (is_confirmed) {
    QImage out(canvas, QImage::Format_Grayscale8);
    out.fill(0);
    blit_mask(out, copy, top_left);
    map.set_image(out);
    project.set_selection_offset(QPoint(0, 0));
    return QPoint(0, 0);
  }
  // The preview reaches at most one canvas size past each edge: a far drag stays small.
  const QRect reach(-canvas.width(), -canvas.height(), 3 * canvas.width(), 3 * canvas.height());
  const QRect clip = QRect(top_left, bsize) & reach;
  QPoint origin(0, 0);
  QSize grown = canvas;
  if (!clip.isEmpty()) {
    // On a canvas 100 wide, a mask 20 wide at x -10 gives an origin of -10 and a grown width of
    // 110. The origin stays at 0 or below, and the grown mask still covers the whole canvas.
    origin = QPoint(std::min(0, clip.x()), std::min(0, clip.y()));
    grown = QSize(std::max(canvas.width(), clip.right() + 1) - origin.x(),
                  std::max(canvas.height(), clip.bottom() + 1) - origin.y());
  }
  QImage out(grown, QImage::Format_Grayscale8);
  out.fill(0);
  // If the mask lies wholly out of reach, this copies nothing and the map is an empty mask of
  // canvas size.
  blit_mask(out, copy, top_left - origin);
  map.set_image(out);
  return origin;
}

// Rebuilds transformed_image from the stash, not from the last preview, so repeated changes do not
// degrade the pixels. Each call takes a new generation number, even when there is nothing to show.
void TransformationHandles::_refresh_preview() {
  // Whatever is being rendered is now out of date.
  ++_generation;
  // Equal numbers mean that the shown image is final. The branches that finish here keep them
  // equal; only the one with a background render sets them apart.
  _shown_generation = _generation;
  if (pre_transformed_image.isNull()) return;
  const QSizeF size(mask_size().isEmpty() ? pre_transformed_image.size() : mask_size());
  const QRectF b = st::transformed_bounds(size, _preview_transform);
  if (b.width() <= 0 || b.height() <= 0) return;
  const QRect bounds(0, 0, int(std::ceil(b.width() - 1e-9)), int(std::ceil(b.height() - 1e-9)));
  if (TileMapCelInterface* current = _node->placing_tiles_cel(); current && !_node->is_pasting) {
    // Tiles are not resampled: the grid grows or shrinks by whole cells, painted from the tileset.
    QImage preview = pre_transformed_image.copy(bounds);
    const QRect at(get_transform_top_left(), bounds.size());
    for (const std::shared_ptr<BaseCel>& cel : _node->get_selected_draw_cels()) {
      auto* tilemap = dynamic_cast<TileMapCelInterface*>(cel.get());
      if (!tilemap) continue;
      const QSize tile = tilemap->get_tile_size();
      if (tile.width() <= 0 || tile.height() <= 0) continue;
      // Integer division counts whole cells: bounds 48 wide with 16 pixel tiles give 3 columns.
      const auto cells = tilemap->resize_selection(pre_transform_tilemap_cells, bounds.width() / tile.width(),
                                                   bounds.height() / tile.height());
      tilemap->apply_resizing_to_image(preview, cells, at, false);
    }
    transformed_image = preview;
  } else if (is_translation_only()) {
    transformed_image = pre_transformed_image;
  } else if (_algorithm == DrawingAlgos::RotationAlgorithm::CLEANEDGE ||
             _algorithm == DrawingAlgos::RotationAlgorithm::OMNISCALE) {
    // Too slow for the pointer's thread: nearest neighbour shows now, the render follows.
    QImage preview = pre_transformed_image;
    DrawingAlgos::transform_image_with_viewport(preview, _preview_transform, _pivot,
                                                DrawingAlgos::RotationAlgorithm::NN, bounds);
    transformed_image = preview;
    // One behind marks the quick image as provisional, which lets _preview_rendered() replace it.
    _shown_generation = _generation - 1;
    _start_preview_render();
  } else {
    QImage preview = pre_transformed_image;
    bake_transform_to_image(preview, bounds);
    transformed_image = preview;
  }
  queue_redraw();
}

// One render runs at a time. Requests during a render only set _render_due, so a fast drag skips
// the states in between and the next render takes the newest one.
void TransformationHandles::_start_preview_render() {
  if (_render.isRunning()) {
    _render_due = true;
    return;
  }
  _render_due = false;
  const QSizeF size(mask_size().isEmpty() ? pre_transformed_image.size() : mask_size());
  const QRectF b = st::transformed_bounds(size, _preview_transform);
  const QRect bounds(0, 0, int(std::ceil(b.width() - 1e-9)), int(std::ceil(b.height() - 1e-9)));
  // Remembers which state this render belongs to; _generation may move on before it ends.
  _render_generation = _generation;
  // The task works on captured copies, so the members can change meanwhile. The stash is
  // implicitly shared, which makes its copy cheap, and it is detached when the render writes to
  // it.
  _render.setFuture(QtConcurrent::run(
      &_render_pool, [stash = pre_transformed_image, t = _preview_transform, pivot = _pivot,
                      algorithm = _algorithm, bounds, rows = &_render_rows_pool] {
        const DrawingAlgos::KernelPoolScope scope(rows);
        QImage out = stash;
        DrawingAlgos::transform_image_with_viewport(out, t, pivot, algorithm, bounds);
        return out;
      }));
}

void TransformationHandles::_preview_rendered() {
  // The result is shown only if it belongs to the current state and settle_preview() has not
  // already supplied the final image. A render of generation 5 that ends at generation 7 is
  // dropped, and the waiting request below then renders 7.
  if (_render_generation == _generation && _shown_generation != _generation) {
    transformed_image = _render.result();
    _shown_generation = _generation;
    queue_redraw();
  }
  if (_render_due && _shown_generation != _generation) _start_preview_render();
}

// Renders the final image on the calling thread, for a caller that cannot wait for the background
// one. A render still running is not stopped, but its result is ignored because the shown
// generation is now current.
void TransformationHandles::settle_preview() {
  if (is_preview_settled()) return;
  QImage preview = pre_transformed_image;
  const QSizeF size(mask_size().isEmpty() ? pre_transformed_image.size() : mask_size());
  const QRectF b = st::transformed_bounds(size, _preview_transform);
  bake_transform_to_image(preview, QRect(0, 0, int(std::ceil(b.width() - 1e-9)), int(std::ceil(b.height() - 1e-9))));
  transformed_image = preview;
  _shown_generation = _generation;
  _render_due = false;
  queue_redraw();
}

// Returns the index of the first handle in table order within reach, or -1. The reach is constant
// on screen: it is divided by the zoom stored by the last paint of the main view. Rotate and skew
// handles have twice the reach.
int TransformationHandles::_hovered_handle(QPointF pos) const {
  if (!transformed_selection_map) return -1;
  const QSizeF size(mask_size());
  const double r = st::HANDLE_RADIUS * 10.0 / std::max(1e-6, zoom);
  const auto& table = st::handles();
  for (int i = 0; i < int(table.size()); ++i) {
    TransformHandle h = table[i];
    if (h.type == TransformHandle::PIVOT) {
      // The pivot can be grabbed only when paint() shows it.
      if (!is_rotated_or_skewed()) continue;
      // Table positions are fractions of the mask: a pivot at (8, 8) in a 32x16 mask becomes
      // (0.25, 0.5).
      h.pos = QPointF(_pivot.x() / size.width(), _pivot.y() / size.height());
    }
    const double radius = (h.type == TransformHandle::ROTATE || h.type == TransformHandle::SKEW) ? 2 * r : r;
    const QPointF p = st::handle_position(_preview_transform, size, h, zoom);
    if (std::hypot(p.x() - pos.x(), p.y() - pos.y()) <= radius) return i;
  }
  return -1;
}

void TransformationHandles::_update_cursor(int handle) {
  // The cursor is set only when the handle index changes, not on every motion.
  if (handle == _cursor) return;
  _cursor = handle;
  QWidget* view = Global::instance().main_viewport.data();
  if (!view) return;
  if (handle < 0) {
    view->setCursor(Global::instance().cross_cursor ? Qt::CrossCursor : Qt::ArrowCursor);
    return;
  }
  const TransformHandle& h = st::handles()[handle];
  if (h.type == TransformHandle::PIVOT) {
    view->setCursor(Qt::SizeAllCursor);
    return;
  }
  if (h.type == TransformHandle::ROTATE) {
    view->setCursor(Qt::PointingHandCursor);
    return;
  }
  // Translation is left out because a direction is mapped, not a point: under a quarter turn (1,
  // 0) becomes (0, 1), which is 90 degrees.
  const QPointF dir = QTransform(_preview_transform.m11(), _preview_transform.m12(), _preview_transform.m21(),
                                 _preview_transform.m22(), 0, 0)
                          .map(h.direction());
  double deg = std::atan2(dir.y(), dir.x()) * 180.0 / PI;
  // A skew handle is dragged across its own direction, so its cursor is turned by a right angle.
  if (h.type == TransformHandle::SKEW) deg += 90.0;
  switch (st::resize_cursor(deg, Global::instance().mirror_view)) {
    case st::ResizeCursor::HORIZONTAL:
      view->setCursor(Qt::SizeHorCursor);
      break;
    case st::ResizeCursor::VERTICAL:
      view->setCursor(Qt::SizeVerCursor);
      break;
    case st::ResizeCursor::FDIAG:
      view->setCursor(Qt::SizeFDiagCursor);
      break;
    case st::ResizeCursor::BDIAG:
      view->setCursor(Qt::SizeBDiagCursor);
      break;
  }
}

// Moves the selection with the arrow actions. Returns true for their presses and releases, even
// when no step results, so that they are not handled elsewhere too.
bool TransformationHandles::_key_input(QEvent* event) {
  ShortcutManager* m = shortcuts();
  if (!m) return false;
  if (!_node->arrow_keys_move_selection()) return false;
  bool direction_event = false;
  bool newly_pressed = false;
  bool released = false;
  QPointF dir;
  // The order must match KEY_MOVE_ACTION_NAMES; y grows downwards.
  const QPointF vectors[4] = {{0, -1}, {0, 1}, {-1, 0}, {1, 0}};
  for (int i = 0; i < 4; ++i) {
    const QString& name = KEY_MOVE_ACTION_NAMES[i];
    // Ctrl steps by the grid from the first press on.
    if (m->is_action_pressed(name, event, true, false)) {
      direction_event = true;
      dir += vectors[i];
      if (m->is_action_pressed(name, event, false, false)) newly_pressed = true;
    } else if (m->is_action_released(name, event)) {
      released = true;
    }
  }
  // Only a new press begins a transform. A second arrow pressed during a move just adds its own
  // steps.
  if (newly_pressed && !arrow_key_move) {
    arrow_key_move = true;
    _node->begin_transform();
  }
  if (released) arrow_key_move = false;
  if (direction_event && arrow_key_move) {
    QPointF step(1, 1);
    // The cast relies on input(), which passes only key presses and releases to this method.
    const auto* key = static_cast<QKeyEvent*>(event);
    if ((key->modifiers() & Qt::ControlModifier) && !Global::instance().grids.isEmpty()) {
      const QPoint gs = Global::instance().grids.first()->grid_size();
      step = QPointF(gs.x(), gs.y());
    }
    double angle = 0;
    if (CanvasCamera* camera = Global::instance().camera) angle = camera->camera_angle();
    // Rounding to quarter turns keeps the arrows true to the screen: with the camera at 80 degrees
    // the snapped angle is 90, and the right arrow's (1, 0) becomes (0, 1) on the canvas.
    const double snapped = std::round(angle / (PI / 2)) * (PI / 2);
    QPointF v(dir.x() * std::cos(snapped) - dir.y() * std::sin(snapped),
              dir.x() * std::sin(snapped) + dir.y() * std::cos(snapped));
    if (std::abs(v.x()) < 1e-6) v.setX(0);
    if (std::abs(v.y()) < 1e-6) v.setY(0);
    v = QPointF(std::round(v.x() * step.x()), std::round(v.y() * step.y()));
    if (TileMapCelInterface* tilemap = _node->placing_tiles_cel()) {
      const QSize tile = tilemap->get_tile_size();
      // A step counts tiles here. A single pixel would be rounded away by move_transform().
      v = QPointF(v.x() * tile.width(), v.y() * tile.height());
    }
    move_transform(v);
    return true;
  }
  return direction_event || released;
}

// Returns true when the event is used up. Hover motion only updates the cursor and returns false,
// so the tools still get it; during a drag every motion is taken.
bool TransformationHandles::input(QEvent* event, QPointF canvas_position) {
  if (!transformed_selection_map) return false;
  Project* project = Global::instance().current_project();
  if (!project) return false;
  const QEvent::Type type = event->type();
  if (type == QEvent::KeyPress || type == QEvent::KeyRelease) return _key_input(event);
  if (type == QEvent::FocusOut || type == QEvent::Leave) return false;
  if (!_node->current_layer_drawable()) {
    _update_cursor(-1);
    return false;
  }
  QPointF pos = canvas_position;
  // An exact position flips to width - x, without the extra 1 that whole pixels need: 10.5 in a
  // width of 64 becomes 53.5.
  if (Global::instance().mirror_view) pos.setX(project->size().width() - pos.x());
  if (type == QEvent::MouseMove) {
    if (_active_handle < 0) {
      _update_cursor(_hovered_handle(pos));
      return false;
    }
    const TransformHandle& h = st::handles()[_active_handle];
    // The distance is measured from the press and applied to the transform stored then, so
    // rounding and tile snapping do not add up over a drag.
    const QPointF delta = pos - _drag_start;
    const QSizeF size(mask_size());
    switch (h.type) {
      case TransformHandle::SCALE:
        set_preview_transform(
            _resize(_start_transform, h, _drag_start, delta, held("shape_center"), held("shape_perfect")));
        break;
      case TransformHandle::ROTATE:
        if (!_node->placing_tiles_cel()) {
          const double angle =
              st::rotate_drag_angle(_start_transform, _pivot, _drag_start, pos, held("shape_perfect"));
          QTransform m;
          m.rotateRadians(angle);
          set_preview_transform(st::about_pivot(_start_transform, _pivot, m));
        }
        break;
      case TransformHandle::SKEW:
        if (!_node->placing_tiles_cel())
          set_preview_transform(st::skew_handle(_start_transform, size, _pivot, h, delta));
        break;
      case TransformHandle::PIVOT: {
        bool ok = false;
        // The pivot is kept in the mask's local frame, so the pointer is mapped back through the
        // inverse. If the transform has no inverse the pivot stays put.
        const QTransform inv = _start_transform.inverted(&ok);
        if (ok) {
          _pivot = inv.map(pos);
          queue_redraw();
        }
        break;
      }
    }
    return true;
  }
  if (type == QEvent::MouseButtonPress) {
    auto* e = static_cast<QMouseEvent*>(event);
    if (e->button() != Qt::LeftButton) return false;
    const int handle = _hovered_handle(pos);
    if (handle < 0) return false;
    set_active_handle(handle);
    // These two values are the fixed base of the whole drag; every motion starts from them again.
    _drag_start = pos;
    _start_transform = _preview_transform;
    if (_canvas) _canvas->take_pointer(this);
    Global::instance().can_draw = false;
    _node->begin_transform();
    return true;
  }
  if (type == QEvent::MouseButtonRelease) {
    if (_active_handle < 0) return false;
    // Only the drag ends. The transform stays pending until it is confirmed or reset.
    set_active_handle(-1);
    return true;
  }
  return false;
}

void TransformationHandles::pointer_released() {
  // The press ended by any path (release, focus loss, a switch): no handle stays held.
  if (_active_handle >= 0) set_active_handle(-1);
  arrow_key_move = false;
}

void TransformationHandles::paint(QPainter& painter, const View& view) {
  // Only the main view sets the zoom for hit tests, and it does so before the early return, so the
  // value is current when a selection appears.
  if (view.camera_index == 0) zoom = view.scale;
  if (!transformed_selection_map || !view.project) return;
  // Ten screen pixels in canvas units: 2.5 at a scale of 4. Sizes multiplied by it look the same
  // at any zoom.
  const double factor = 10.0 / std::max(1e-6, view.scale);
  const Global& g = Global::instance();
  // Combined with the existing transform, so everything below is drawn in image coordinates.
  if (g.mirror_view) painter.setTransform(QTransform(-1, 0, 0, 1, view.project->size().width(), 0), true);
  if (!transformed_image.isNull()) {
    painter.save();
    painter.setOpacity(g.transformation_preview_alpha);
    const QPoint at = get_transform_top_left();
    // Scale and rotation are already in the image, so only its top-left corner is needed here.
    painter.drawImage(at, transformed_image);
    painter.restore();
  }
  const QSizeF size(mask_size());
  const QColor c1 = g.selection_border_color_1.to_qcolor();
  const QColor c2 = g.selection_border_color_2.to_qcolor();
  painter.setPen(Qt::NoPen);
  for (const TransformHandle& h : st::handles()) {
    // Only scale handles are drawn as squares. Rotate and skew handles have no mark, though
    // _hovered_handle() still finds them.
    if (h.type != TransformHandle::SCALE) continue;
    const QPointF p = st::handle_position(_preview_transform, size, h, view.scale);
    // The inner square is 3 screen pixels smaller, which leaves a border of 1.5 on each side in
    // the second colour.
    const double outer = st::HANDLE_RADIUS * factor, inner = (st::HANDLE_RADIUS - 0.3) * factor;
    painter.fillRect(QRectF(p.x() - outer / 2, p.y() - outer / 2, outer, outer), c2);
    painter.fillRect(QRectF(p.x() - inner / 2, p.y() - inner / 2, inner, inner), c1);
  }
  if (is_rotated_or_skewed()) {
    const QPointF p = _preview_transform.map(_pivot);
    const double r = st::HANDLE_RADIUS * factor;
    painter.setRenderHint(QPainter::Antialiasing, true);
    QPen pen(Qt::white);
    // A cosmetic pen keeps its width in screen pixels, whatever the painter's scale.
    pen.setCosmetic(true);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    painter.drawEllipse(p, r, r);
    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::white);
    painter.drawEllipse(p, r / 4, r / 4);
  }
}
