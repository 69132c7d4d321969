/*
 * Keeps a composited picture of the current frame and routes pointer input to the overlays or the
 * tool. Edits mark work as pending and emit a signal; draw() then refreshes the slices, composites
 * the changed rectangle into currently_visible_frame and its premultiplied copy, and clears the
 * marks. Slices, metas and the metadata image share one index, the layer's place in
 * ordered_layers, so a new order rebuilds them all. handle_input() offers an event to the overlays
 * before the tool, and Global's can_draw is false while an overlay owns the pointer.
 */
#include "UI/Canvas/Canvas.h"

#include <QEvent>
#include <QMouseEvent>
#include <QTabletEvent>
#include <algorithm>
#include <cmath>

#include "Classes/Cels/AudioCel.h"
#include "Classes/Cels/BaseCel.h"
#include "Classes/Cels/GroupCel.h"
#include "Classes/Cels/PixelCel.h"
#include "Classes/Frame.h"
#include "Classes/ImageExtended.h"
#include "Classes/LayerEffect.h"
#include "Classes/Layers/BaseLayer.h"
#include "Classes/Layers/GroupLayer.h"
#include "Classes/Project.h"
#include "Platform/FrameScheduler.h"
#include "Platform/ShortcutManager.h"
#include "Services/Global.h"
#include "Services/Model/DrawingAlgos.h"
#include "UI/Canvas/CanvasCamera.h"
#include "UI/Canvas/ColorIndex.h"
#include "UI/Canvas/CropRect.h"
#include "UI/Canvas/Gizmos3D.h"
#include "UI/Canvas/GridOverlay.h"
#include "UI/Canvas/GuideLayer.h"
#include "UI/Canvas/Measurements.h"
#include "UI/Canvas/MouseGuide.h"
#include "UI/Canvas/OnionSkinning.h"
#include "UI/Canvas/PixelGrid.h"
#include "UI/Canvas/ReferenceImages.h"
#include "UI/Canvas/SelectionNode.h"
#include "UI/Canvas/TileIndices.h"
#include "UI/Canvas/TileMode.h"
#include "UI/Canvas/ToolInterface.h"
#include "UI/Canvas/TransparentChecker.h"

namespace {

bool is_selected(const Project& project, int frame, int layer) {
  return project.selected_cels.contains(QPoint(frame, layer));
}

// Null for an index out of range, so a caller can pass on the -1 of layer_index_of() untested.
std::shared_ptr<BaseCel> cel_of(const Project& project, int frame, int layer) {
  if (frame < 0 || frame >= project.frames.size()) return nullptr;
  const auto& cels = project.frames[frame]->cels;
  if (layer < 0 || layer >= cels.size()) return nullptr;
  return cels[layer];
}

int layer_index_of(const Project& project, const BaseLayer* layer) {
  for (int i = 0; i < project.layers.size(); ++i) {
    if (project.layers[i].get() == layer) return i;
  }
  return -1;
}

// Whether the layer shows through shader effects: its own enabled ones or those of its
// pass-through ancestors up to the first blending one.
bool has_display_effects(const BaseLayer& layer) {
  // For a layer in a pass-through group inside a normally blending group, the effects of the layer
  // and of the pass-through group count; those of the outer group belong to its own slice and do
  // not.
  const BaseLayer* l = &layer;
  while (l) {
    if (l->effects_enabled) {
      for (const auto& effect : l->effects) {
        if (effect && effect->enabled) return true;
      }
    }
    const BaseLayer* parent = l->parent.data();
    if (!parent || parent->blend_mode != BaseLayer::PASS_THROUGH) break;
    l = parent;
  }
  return false;
}

}  // namespace

// Returns a reference, hence the static fallback instead of a temporary. _refresh_slice() clears
// both members and then sets at most one: source for a live layer image, owned for a computed
// result.
const QImage& Canvas::Slice::image() const {
  static const QImage empty;
  if (source) return source->image;
  return owned.isNull() ? empty : owned;
}

Canvas::Canvas(QObject* parent) : QObject(parent) {
  setObjectName(QStringLiteral("Canvas"));
  Global& g = Global::instance();
  // The first canvas takes the global slot and a further one leaves it alone; the destructor
  // likewise clears the slot only if it holds this canvas.
  if (!g.canvas) g.canvas = this;
  onion_past = new OnionSkinning(OnionSkinning::PAST, this);
  onion_future = new OnionSkinning(OnionSkinning::FUTURE, this);
  const Global& prefs = Global::instance();
  onion_past->blue_red_color = prefs.onion_skinning_past_color;
  onion_future->blue_red_color = prefs.onion_skinning_future_color;
  color_index = new ColorIndex(this);
  color_index->set_enabled(prefs.show_pixel_indices);
  selection = new SelectionNode(this);
  selection->setObjectName(QStringLiteral("Selection"));
  tile_mode = new TileMode(this, this);
  tile_indices = new TileIndices(this);
  pixel_grid = new PixelGrid(this);
  grid = new GridOverlay(this);
  crop_rect = new CropRect(this);
  measurements = new Measurements(this, this);
  add_overlay(CanvasOverlay::TILE_COPIES, tile_mode);
  add_overlay(CanvasOverlay::TILE_COPIES, tile_indices);
  add_overlay(CanvasOverlay::PIXEL_GRID, pixel_grid);
  add_overlay(CanvasOverlay::GRID, grid);
  add_overlay(CanvasOverlay::CROP, crop_rect);
  add_overlay(CanvasOverlay::MEASUREMENTS, measurements);
  // The order of these calls is the order in which handlers are asked: handle_input() stops at the
  // first one that takes the event.
  add_input_handler(tile_indices);
  add_input_handler(measurements);
  reference_image_container = new ReferenceImages(this, this);
  add_overlay(CanvasOverlay::REFERENCE_IMAGES, reference_image_container);
  add_input_handler(reference_image_container);
  mouse_guide_container = new QObject(this);
  mouse_guide_container->setObjectName(QStringLiteral("MouseGuideContainer"));
  // First among the handlers: a guide that takes the pointer hides them at the next event.
  for (int type : {MouseGuide::VERTICAL, MouseGuide::HORIZONTAL}) {
    auto* line = new MouseGuide(this, type, mouse_guide_container);
    add_overlay(CanvasOverlay::MOUSE_GUIDES, line);
    add_input_handler(line, type);
  }
  gizmos_3d = new Gizmos3D(this, this);
  add_overlay(CanvasOverlay::GIZMOS_3D, gizmos_3d);
  guide_layer = new GuideLayer(this);
  // A press an overlay owns ends with the project it was made on.
  connect(&g, &Global::project_about_to_switch, this, &Canvas::release_pointer);
  // Harmless after the release above: with no owner left, release_pointer() returns before it
  // touches can_draw.
  connect(&g, &Global::project_switched, this, &Canvas::release_pointer);
  for (QObject* child : {static_cast<QObject*>(onion_past), static_cast<QObject*>(onion_future),
                         static_cast<QObject*>(color_index)}) {
    // The children are held as plain QObjects here, so the signal is named by string. A wrong name
    // would show up at run time, not when compiling.
    connect(child, SIGNAL(redraw_requested()), this, SIGNAL(redraw_requested()));
  }
  connect(&g, &Global::project_switched, this, &Canvas::_watch_current_project);
  connect(&g, &Global::project_switched, this, [this] {
    Project* shown = Global::instance().current_project();
    // camera_zoom() lists a project here when the main camera could not be fitted to it; the fit
    // is tried again once that project is shown.
    if (shown && _fit_pending.contains(shown)) camera_zoom();
  });
  // The signals above tell of later switches alone; a project that is already current is picked up
  // here.
  _watch_current_project();
  // The slices hold the cels of one frame, so another current cel means building them anew.
  connect(&g, &Global::cel_switched, this, &Canvas::queue_redraw_all_layers);
  connect(&g, &Global::canvas_redraw_requested, this, &Canvas::queue_redraw);
  connect(&g, &Global::palette_index_overlay_redraw_requested, color_index, &ColorIndex::queue_redraw);
  connect(&g, &Global::pixel_grid_changed, color_index, &ColorIndex::queue_redraw);
  connect(&g, &Global::pixel_indices_visibility_changed, color_index, &ColorIndex::set_enabled);
  connect(&g, &Global::display_layer_effects_changed, this, [this] {
    // Refreshes each slice without a rebuild: layers, order and size are the same, but a slice may
    // change between its live image and a computed one.
    update_all_layers = true;
    queue_redraw();
  });
  connect(&g, &Global::onion_skinning_colors_changed, this, [this] {
    const Global& hub = Global::instance();
    onion_past->blue_red_color = hub.onion_skinning_past_color;
    onion_future->blue_red_color = hub.onion_skinning_future_color;
    refresh_onion();
  });
  // Two drawn frames later the views have their sizes: fit every camera then.
  if (FrameScheduler* scheduler = FrameScheduler::instance()) {
    scheduler->call_after_frame_drawn(
        [this] { FrameScheduler::instance()->call_after_frame_drawn([this] { camera_zoom(); }, this); },
        this);
  }
}

Canvas::~Canvas() {
  Global& g = Global::instance();
  // take_pointer() lowered can_draw for the owner. Without this, drawing would stay blocked after
  // the canvas is gone.
  if (_pointer_owner) g.can_draw = true;
  if (g.canvas == this) g.canvas = nullptr;
}

void Canvas::add_overlay(CanvasOverlay::Layer layer, CanvasOverlay* overlay) {
  if (!overlay || layer < 0 || layer >= CanvasOverlay::LAYER_COUNT) return;
  // Removing first keeps an overlay in one layer and listed once; adding it again moves it to the
  // end of the layer given.
  remove_overlay(overlay);
  _overlays[layer].append(overlay);
  connect(overlay, &CanvasOverlay::redraw_requested, this, &Canvas::redraw_requested, Qt::UniqueConnection);
  emit redraw_requested();
}

void Canvas::remove_overlay(CanvasOverlay* overlay) {
  // Freed overlays leave null pointers in the lists, and a null argument matches and clears those.
  for (auto& list : _overlays) list.removeAll(QPointer<CanvasOverlay>(overlay));
  if (overlay) disconnect(overlay, &CanvasOverlay::redraw_requested, this, &Canvas::redraw_requested);
}

QList<CanvasOverlay*> Canvas::overlays(CanvasOverlay::Layer layer) const {
  QList<CanvasOverlay*> out;
  if (layer < 0 || layer >= CanvasOverlay::LAYER_COUNT) return out;
  for (const auto& o : _overlays[layer]) {
    if (o) out.append(o.data());
  }
  return out;
}

void Canvas::add_input_handler(CanvasOverlay* handler, int index) {
  if (!handler) return;
  _input_handlers.removeAll(QPointer<CanvasOverlay>(handler));
  // Checked after the removal, since that can shorten the list: of three handlers, one added again
  // at index 3 finds two left, so it goes to the end at index 2.
  if (index < 0 || index > _input_handlers.size()) index = int(_input_handlers.size());
  _input_handlers.insert(index, handler);
}

void Canvas::remove_input_handler(CanvasOverlay* handler) {
  _input_handlers.removeAll(QPointer<CanvasOverlay>(handler));
  // A handler that leaves while it owns the pointer would otherwise keep can_draw false.
  if (handler && _pointer_owner == handler) release_pointer();
}

QList<CanvasOverlay*> Canvas::input_handlers() const {
  QList<CanvasOverlay*> out;
  for (const auto& h : _input_handlers) {
    if (h) out.append(h.data());
  }
  return out;
}

void Canvas::take_pointer(CanvasOverlay* owner) {
  // Taking the pointer twice changes nothing; in particular the destroyed signal is not connected
  // a second time.
  if (!owner || _pointer_owner == owner) return;
  // The former owner gets its pointer_released() before the new one is set, so there is one owner
  // at a time.
  if (_pointer_owner) release_pointer();
  _pointer_owner = owner;
  Global::instance().can_draw = false;
  // An owner freed mid-press gives the pointer back.
  _owner_destroyed = connect(owner, &QObject::destroyed, this, [this] {
    // The owner is already in its destructor, so pointer_released() must not be called on it; this
    // does the rest of what release_pointer() does.
    _pointer_owner = nullptr;
    Global::instance().can_draw = true;
    disconnect(_owner_destroyed);
    emit redraw_requested();
  });
}

void Canvas::release_pointer() {
  disconnect(_owner_destroyed);
  // The member is cleared before the owner is told, so a call back into release_pointer() from
  // pointer_released() finds no owner and ends at once.
  CanvasOverlay* owner = _pointer_owner.data();
  _pointer_owner = nullptr;
  if (!owner) return;
  Global::instance().can_draw = true;
  owner->pointer_released();
  emit redraw_requested();
}

// In drawing order, like the slices. The images are shared, not deep copies, until one side writes
// to its own.
QList<QImage> Canvas::layer_texture_array() const {
  QList<QImage> out;
  for (const Slice& s : _slices) out.append(s.image());
  return out;
}

void Canvas::_watch_current_project() {
  // Connections of the former project go first. Otherwise its edits would still mark layers here,
  // and switching back to it would handle each signal twice.
  for (const QMetaObject::Connection& c : _project_connections) disconnect(c);
  _project_connections.clear();
  queue_redraw_all_layers();
  Project* project = Global::instance().current_project();
  if (!project) return;
  // Only the shown project's edits reach the slices; another project is drawn afresh when it
  // becomes current.
  _project_connections << connect(
      project, &Project::cels_changed, this,
      [this, project](const QList<int>& frames, const QList<int>& layers, const QRect& rect) {
        // The slices show the current frame, so edits of other frames leave them alone. The frame
        // is read when the signal arrives, not when the connection is made.
        if (frames.contains(project->current_frame)) {
          for (int l : layers) {
            if (!mandatory_update_layers.contains(l)) mandatory_update_layers.append(l);
          }
          if (rect.isNull()) {
            // Anywhere: composited whole, even when a smaller change joins it before the draw.
            _queued_rect |= QRect(QPoint(0, 0), project->size());
            queue_redraw();
          } else {
            queue_redraw_rect(rect);
          }
        }
        // Outside the frame test on purpose: an edit of a frame that is not current can still show
        // through the onion skin.
        if (Global::instance().onion_skinning) refresh_onion();
        emit document_changed();
      });
  _project_connections << connect(project, &Project::structure_changed, this, [this] {
    queue_redraw_all_layers();
    emit document_changed();
  });
  _project_connections << connect(project, &Project::properties_changed, this, [this](int what) {
    // Reference pictures and perspective lines redraw themselves; the frame is unchanged.
    if (what == Project::REFERENCE_PROPERTIES) return;
    update_all_layers = true;
    queue_redraw();
    if (Global::instance().onion_skinning) refresh_onion();
    emit document_changed();
  });
  _project_connections << connect(project, &Project::resized, this, [this] {
    // The slices have the old size and the cameras the old fit, so both are renewed.
    queue_redraw_all_layers();
    camera_zoom();
  });
}

void Canvas::queue_redraw_all_layers() {
  // draw() passes this flag to draw_layers() as force_recreate, which drops the slices and
  // composites the whole frame.
  project_changed = true;
  queue_redraw();
}

void Canvas::queue_redraw() {
  // Marks a draw as due but names no rectangle. If draw() then finds new pixels in a slice and no
  // rectangle was queued, it composites the whole frame.
  _redraw_pending = true;
  // The views have now been asked to repaint everything, so queue_redraw_rect() and draw() send no
  // area_changed until the next draw is done.
  _announced_all = true;
  emit redraw_requested();
}

void Canvas::queue_redraw_rect(const QRect& changed) {
  // Recorded even when everything is announced: draw() still needs the rectangle to limit the
  // compositing, whatever the views repaint.
  _queued_rect |= changed;
  _redraw_pending = true;
  if (_announced_all) return;
  _announced |= changed;
  emit area_changed(shown_region(changed));
}

void Canvas::queue_overlay_redraw(const QRect& area) {
  // Asks the views to repaint and leaves _redraw_pending alone, since an overlay's change does not
  // alter the composited frame.
  if (!area.isEmpty()) emit area_changed({_as_painted(area)});
}

void Canvas::queue_overlay_strip(const QRectF& area, bool over_tools_copy) {
  if (!area.isNull()) emit overlay_strip_changed(area, over_tools_copy);
}

// Converts from project pixels to the place where the views paint them. The two differ only in a
// mirrored view, where the project's width is needed to flip the rectangle.
QRect Canvas::_as_painted(const QRect& rect) const {
  ViewTransform view;
  view.mirror = Global::instance().mirror_view;
  if (!view.mirror) return rect;
  Project* project = Global::instance().current_project();
  view.width = project ? project->size().width() : 0;
  return view.mirrored(rect);
}

QList<QRect> Canvas::shown_region(const QRect& rect) const {
  QList<QRect> out;
  if (rect.isEmpty()) return out;
  // The canvas itself comes first, then the tile copies. A rectangle at (3, 4) with a copy at (64,
  // 0) gives (3, 4) and (67, 4), each mirrored afterwards if the view is.
  QList<QPoint> at{QPoint(0, 0)};
  if (tile_mode && tile_mode->is_visible()) at += tile_mode->get_tile_positions();
  // Kept apart: a view joins only the copies it shows, and most lie off it.
  out.reserve(at.size());
  for (const QPoint& pos : at) out.append(_as_painted(rect.translated(pos)));
  return out;
}

// Called after the tool has handled an event, with the bounds from before it. Both rectangles are
// sent, so that the old drawing is wiped and the new one painted; equal bounds send nothing. If
// either is unknown, the whole tool drawing counts as changed.
void Canvas::_tool_moved(const std::optional<QRect>& before) {
  const std::optional<QRect> after = _tool ? _tool->indicator_bounds() : std::nullopt;
  if (before && after) {
    if (*before != *after) emit tool_drawing_changed({*before, *after}, false);
  } else {
    emit tool_drawing_changed({}, true);
  }
}

void Canvas::camera_zoom() {
  Project* project = Global::instance().current_project();
  if (!project) return;
  bool fitted = false;
  for (CanvasCamera* camera : CanvasCamera::cameras()) {
    // All cameras are fitted, but the main one alone decides whether the project counts as done.
    if (camera->fit_to_frame(QSizeF(project->size())) && camera->index == CanvasCamera::MAIN) fitted = true;
  }
  // Null entries and the project itself are removed before it may be added, so it is listed at
  // most once.
  _fit_pending.removeAll(nullptr);
  _fit_pending.removeAll(project);
  if (!fitted) _fit_pending.append(project);
  if (TransparentChecker* checker = Global::instance().transparent_checker) {
    checker->update_rect();
  }
}

void Canvas::update_selected_cels_textures(Project* project) {
  if (!project) project = Global::instance().current_project();
  if (!project) return;
  for (const QPoint& fl : project->selected_cels) {
    // The selection may name cels beyond the present frames or layers; those are skipped.
    if (fl.x() < 0 || fl.x() >= project->frames.size() || fl.y() < 0 || fl.y() >= project->layers.size())
      continue;
    update_texture(fl.y(), fl.x(), project, false);
  }
}

void Canvas::update_texture(int layer_i, int frame_i, Project* project, bool undo) {
  if (!project) project = Global::instance().current_project();
  if (!project) return;
  // -1 stands for the project's current frame; another frame out of range is refused below.
  if (frame_i == -1) frame_i = project->current_frame;
  if (frame_i < 0 || frame_i >= project->frames.size() || layer_i < 0 || layer_i >= project->layers.size())
    return;
  const auto cel = cel_of(*project, frame_i, layer_i);
  if (!cel) return;
  cel->update_texture(undo);
  // The cel's own texture is renewed for any frame and project, but the slices belong to the
  // current frame of the current project.
  if (frame_i != project->current_frame || project != Global::instance().current_project()) return;
  // A layer blended by an ancestor is not drawn by itself, so the slice to refresh is the one of
  // the layer that blends it.
  BaseLayer* blender = project->layers[layer_i]->get_blender_ancestor();
  const int blender_i = layer_index_of(*project, blender);
  const int k = int(project->ordered_layers.indexOf(blender_i));
  // Layers may have been added since the last draw_layers(); the slices have no place for them
  // until it rebuilds the list.
  if (k < 0 || k >= _slices.size()) return;
  // A cel not yet resized to the canvas keeps the old slice.
  const auto own = cel_of(*project, frame_i, blender_i);
  if (blender->is_blender()) {
    _refresh_slice(*project, blender_i, k);
  } else if (own && own->get_image() && own->get_image()->size() == _array_size) {
    _refresh_slice(*project, blender_i, k);
  }
}

Canvas::SliceMeta Canvas::_slice_meta(Project& project, int layer_i) const {
  SliceMeta meta;
  const BaseLayer& layer = *project.layers[layer_i];
  const auto cel = cel_of(project, project.current_frame, layer_i);
  meta.blend_mode = layer.blend_mode;
  meta.clipping_mask = layer.clipping_mask;
  meta.blended_by_ancestor = layer.is_blended_by_ancestor();
  const bool include = !meta.blended_by_ancestor;
  // Opacity 0 keeps a slice out of the picture: no cel, a hidden layer, or a layer whose pixels
  // are already part of an ancestor's slice and would otherwise be drawn twice.
  meta.opacity = (cel && include && layer.is_visible_in_hierarchy()) ? cel->get_final_opacity(layer) : 0.0;
  // The move preview shifts the selected cels of the current frame and leaves the others in place.
  if (is_selected(project, project.current_frame, layer_i)) meta.offset = move_preview_location;
  return meta;
}

// Builds slice k from its layer, then compares it with what the last refresh saw to decide how
// much draw() must composite: the queued rectangle (_slice_pixels_changed) or the whole frame
// (_dirty_unknown).
void Canvas::_refresh_slice(Project& project, int layer_i, int k) {
  Slice& slice = _slices[k];
  BaseLayer& layer = *project.layers[layer_i];
  const auto cel = cel_of(project, project.current_frame, layer_i);
  slice.source.reset();
  slice.owned = QImage();
  const bool effects = Global::instance().display_layer_effects;
  bool rect_limited = true;
  if (cel) {
    // Tested before the plain image: the slice of a blending group is the blend of its children,
    // with effects if they are displayed.
    if (auto* group = qobject_cast<GroupLayer*>(&layer); group && group->is_blender()) {
      if (auto blended = DrawingAlgos::instance().blend_children(*group, project.current_frame,
                                                                 move_preview_location, effects)) {
        slice.owned = blended->image;
      }
      // A group without displayed effects stays limited to the rectangle, since an edit of a child
      // changes the blend where the child changed.
      rect_limited = !(effects && has_display_effects(layer));
    } else if (effects && has_display_effects(layer)) {
      // Effects can move pixels anywhere, so their result is recomposited whole.
      if (auto shown = DrawingAlgos::instance().display_effects(layer, cel.get())) slice.owned = shown->image;
      rect_limited = false;
    } else if (auto image = cel->get_image()) {
      // A plain layer is its live image: nothing is copied while it is edited.
      slice.source = image;
    }
  }
  const QImage& img = slice.image();
  const void* src = slice.source ? static_cast<const void*>(slice.source.get()) : nullptr;
  const qint64 key = img.cacheKey();
  const quint64 rev = slice.source ? slice.source->revision() : 0;
  // Three keys tell whether the picture changed. The revision catches edits made inside the same
  // live image, the source pointer a replaced image, and the cache key a result computed anew.
  if (src != slice.key_source || key != slice.key_image || rev != slice.key_revision) {
    // The same image with new pixels: the draw pass recomposites the rectangle the edit names.
    if (src == slice.key_source && rect_limited && (src || !slice.owned.isNull())) {
      _slice_pixels_changed = true;
    } else {
      _dirty_unknown = true;
    }
  }
  slice.key_source = src;
  slice.key_image = key;
  slice.key_revision = rev;
  const SliceMeta meta = _slice_meta(project, layer_i);
  if (k < _metas.size() && !(_metas[k] == meta)) {
    // A moved preview or a property change can touch any pixel of the layer.
    _dirty_unknown = true;
    _metas[k] = meta;
  }
  // Written at every refresh, even with an equal meta, because the metadata image is filled from
  // the layer and the cel themselves.
  _write_metadata(project, layer_i, k, meta);
}

void Canvas::_write_metadata(Project& project, int layer_i, int k, const SliceMeta& meta) {
  // The image has room for as many slices as there were layers when draw_layers() last rebuilt it.
  if (layer_metadata_image.isNull() || k >= layer_metadata_image.width()) return;
  const BaseLayer& layer = *project.layers[layer_i];
  if (const auto cel = cel_of(project, project.current_frame, layer_i)) {
    DrawingAlgos::set_layer_metadata_image(layer, *cel, layer_metadata_image, k, !meta.blended_by_ancestor);
  }
  DrawingAlgos::set_layer_metadata_offset(layer_metadata_image, k, meta.offset, project.size());
}

void Canvas::draw_layers(bool force_recreate) {
  Project* project = Global::instance().current_project();
  if (!project) return;
  const int n = int(project->layers.size());
  if (project->ordered_layers.size() != n) project->order_layers();
  // A new drawing order (a z-index edit) moves every slice: rebuild rather than mix them up.
  const bool recreate = _slices.size() != n || _array_size != project->size() || force_recreate ||
                        _array_order != project->ordered_layers;
  if (recreate) {
    _array_order = project->ordered_layers;
    // Fresh slices also lose their comparison keys, so nothing of the old order can pass for
    // unchanged.
    _slices = QList<Slice>(n);
    _metas = QList<SliceMeta>(n);
    _array_size = project->size();
    layer_metadata_image = DrawingAlgos::new_layer_metadata_image(n, true);
    for (int i = 0; i < n; ++i) {
      const int k = int(project->ordered_layers.indexOf(i));
      if (k < 0) continue;
      _refresh_slice(*project, i, k);
      _metas[k] = _slice_meta(*project, i);
    }
    _needs_full = true;
  } else if (n > 0) {
    const int f = project->current_frame;
    for (int i = 0; i < n; ++i) {
      BaseLayer* layer = project->layers[i].get();
      // Slices that are not taken keep what they have. The selected cels are taken at each pass
      // because the move preview can shift them without any edit.
      bool take = update_all_layers || is_selected(*project, f, i) || mandatory_update_layers.contains(i);
      if (!take) {
        for (BaseLayer* a : layer->get_ancestors()) {
          const int ai = layer_index_of(*project, a);
          // A pass-through group is not blended as a unit, so when it is selected, the slices of
          // the layers inside it are the ones to refresh.
          if (a->blend_mode == BaseLayer::PASS_THROUGH && is_selected(*project, f, ai)) take = true;
        }
      }
      if (!take) continue;
      const int k = int(project->ordered_layers.indexOf(i));
      if (k < 0) continue;
      _refresh_slice(*project, i, k);
      // The blending ancestor's slice contains this layer's pixels, so it is out of date as soon
      // as the layer is.
      BaseLayer* blender = layer->get_blender_ancestor();
      if (blender != layer) {
        const int bi = layer_index_of(*project, blender);
        const int bk = int(project->ordered_layers.indexOf(bi));
        if (bk >= 0) _refresh_slice(*project, bi, bk);
      }
    }
  }
  origin_x_positive = move_preview_location.x() > 0;
  origin_y_positive = move_preview_location.y() > 0;
  // The requests are met. Left standing, they would make later draws refresh these layers again
  // for nothing.
  mandatory_update_layers.clear();
  update_all_layers = false;
}

void Canvas::refresh_onion() {
  onion_past->queue_redraw();
  onion_future->queue_redraw();
}

// Does the work that the queue methods asked for, once however often they asked. The order
// matters: draw_layers() sets the marks that choose the rectangle, _composite() uses them, and
// they are cleared at the end.
void Canvas::draw() {
  if (!_redraw_pending) return;
  _redraw_pending = false;
  Global& g = Global::instance();
  Project* project = g.current_project();
  if (!project) return;
  // Read before compositing: with no drawable cel in the frame, _composite() writes transparent
  // pixels.
  _has_carrier = project->find_first_drawable_cel() != nullptr;
  draw_layers(project_changed);
  project_changed = false;
  if (g.onion_skinning) refresh_onion();
  if (currently_visible_frame.size() != project->size()) _needs_full = true;
  if (_slice_pixels_changed) {
    // New pixels but no rectangle to go with them: nobody said where the change is, so the whole
    // frame is composited.
    if (_queued_rect.isNull()) {
      _dirty_unknown = true;
    } else {
      _dirty |= _queued_rect;
    }
  }
  // Stays empty if no slice changed, even when a redraw was queued, and then _composite() returns
  // at once. On a 64 x 64 project a dirty 10 x 10 rectangle at (60, 60) is cut to 4 x 4, which
  // keeps the row copies inside the image.
  QRect composited;
  if (_needs_full || _dirty_unknown) {
    composited = QRect(QPoint(0, 0), project->size());
  } else if (!_dirty.isEmpty()) {
    composited = _dirty & QRect(QPoint(0, 0), project->size());
  }
  _composite(composited);
  // A slice that changed more than its edit said (a moved preview, effects) is repainted too.
  if (!_announced_all && !composited.isEmpty() && !_announced.contains(composited))
    emit area_changed(shown_region(composited));
  _announced = QRect();
  _announced_all = false;
  _needs_full = false;
  _dirty_unknown = false;
  _dirty = QRect();
  _queued_rect = QRect();
  _slice_pixels_changed = false;
  ++_draw_count;
}

void Canvas::_composite(const QRect& rect) {
  if (rect.isEmpty()) return;
  Project* project = Global::instance().current_project();
  const QSize size = project->size();
  const bool full = rect == QRect(QPoint(0, 0), size);
  if (full) {
    ++_full_composites;
  } else {
    ++_partial_composites;
  }
  // After a change of size draw() asks for the full rectangle, so the new images are filled
  // completely in this same call.
  if (currently_visible_frame.size() != size) {
    currently_visible_frame = QImage(size, QImage::Format_RGBA8888);
    currently_visible_frame.fill(Qt::transparent);
    _display = QImage(size, QImage::Format_ARGB32_Premultiplied);
    _display.fill(Qt::transparent);
  }
  QList<const QImage*> slices;
  // Pointers into _slices, not copies; they hold because the list is not altered before the
  // compositor has run.
  for (const Slice& s : _slices) slices.append(&s.image());
  const QImage part = _has_carrier ? _composite_slices(slices, _metas, rect, size) : QImage();
  for (int y = 0; y < rect.height(); ++y) {
    // Four bytes per pixel: a rectangle that starts at x = 3 starts 12 bytes into the row.
    uchar* dst = currently_visible_frame.scanLine(rect.top() + y) + rect.left() * 4;
    if (part.isNull()) {
      // Clears the rectangle, so that pixels of an earlier picture do not stay visible.
      std::fill(dst, dst + rect.width() * 4, uchar(0));
    } else {
      const uchar* src = part.constScanLine(y);
      std::copy(src, src + rect.width() * 4, dst);
    }
  }
  // The display copy is derived from the rows just written, so it must follow them and covers the
  // same rectangle.
  _to_display(rect);
  emit frame_changed(rect);
}

// Premultiplies each colour by its alpha. Adding 127 before the division rounds to the nearest:
// 200 at alpha 128 gives (25600 + 127) / 255 = 100.
void Canvas::_to_display(const QRect& rect) {
  for (int y = rect.top(); y <= rect.bottom(); ++y) {
    const uchar* src = currently_visible_frame.constScanLine(y);
    auto* dst = reinterpret_cast<quint32*>(_display.scanLine(y));
    for (int x = rect.left(); x <= rect.right(); ++x) {
      const uint a = src[x * 4 + 3];
      const uint r = (src[x * 4] * a + 127) / 255;
      const uint g = (src[x * 4 + 1] * a + 127) / 255;
      const uint b = (src[x * 4 + 2] * a + 127) / 255;
      // The source is read byte by byte as R, G, B, A, but the target is one 32-bit word with
      // alpha on top: grey 200 at alpha 128 becomes 0x80646464.
      dst[x] = (a << 24) | (r << 16) | (g << 8) | b;
    }
  }
}

// Every composite of the canvas goes through the one compositor, so the canvas, its previews,
// export and the command line show the same pixels.
QImage Canvas::_composite_slices(const QList<const QImage*>& slices, const QList<SliceMeta>& metas,
                                 const QRect& rect, QSize size) {
  QImage out(rect.size(), QImage::Format_RGBA8888);
  out.fill(Qt::transparent);
  QList<QImage> images;
  QList<DrawingAlgos::SliceBlend> blends;
  for (int k = 0; k < slices.size() && k < metas.size(); ++k) {
    const SliceMeta& m = metas[k];
    // A missing slice becomes a null image instead of being left out, so images and blends keep
    // the same index.
    images.append(slices[k] ? *slices[k] : QImage());
    DrawingAlgos::SliceBlend b;
    b.blend_mode = m.blend_mode;
    b.opacity = m.opacity;
    b.offset = m.offset;
    b.clipping_mask = m.clipping_mask;
    b.blended_by_ancestor = m.blended_by_ancestor;
    blends.append(b);
  }
  // Only what lands in the target is computed: the changed rectangle alone.
  DrawingAlgos::blend_slices_over(out, -rect.topLeft(), images, blends, size);
  return out;
}

// Composites a frame straight from the project, without the slices, so it works for frames and
// projects that are not shown. A frame out of range or without a drawable cel gives a transparent
// image of the project's size.
QImage Canvas::composite_frame(Project& project, int frame) {
  QImage out(project.size(), QImage::Format_RGBA8888);
  out.fill(Qt::transparent);
  if (frame < 0 || frame >= project.frames.size()) return out;
  if (!project.find_first_drawable_cel(frame)) return out;
  DrawingAlgos::blend_layers(out, project.frames[frame].get(), QPoint(0, 0), &project);
  return out;
}

// Passes one event to the overlays or the tool and returns how far the held direction keys should
// move the pointer. The result is zero when an overlay has the event or the pointer, and after a
// double click.
QPointF Canvas::handle_input(QEvent* event, QPointF canvas_position, bool is_pointer_event) {
  ShortcutManager* manager = CanvasCamera::shortcut_manager();
  QPointF direction;
  if (held_pointer_direction) {
    // A set callback replaces the shortcut actions. Among the actions, opposite ones cancel out:
    // left and right held together add up to 0.
    direction = held_pointer_direction();
  } else if (manager) {
    if (manager->is_action_held(QStringLiteral("move_mouse_left"))) direction.rx() -= 1;
    if (manager->is_action_held(QStringLiteral("move_mouse_right"))) direction.rx() += 1;
    if (manager->is_action_held(QStringLiteral("move_mouse_up"))) direction.ry() -= 1;
    if (manager->is_action_held(QStringLiteral("move_mouse_down"))) direction.ry() += 1;
  }
  const QEvent::Type type = event->type();
  const bool press_ended =
      type == QEvent::MouseButtonRelease || type == QEvent::TabletRelease ||
      (manager && (manager->is_action_released(QStringLiteral("activate_left_tool"), event) ||
                   manager->is_action_released(QStringLiteral("activate_right_tool"), event)));
  // The overlays first, in order: one that takes the pointer does so before the tool hears of
  // the press, and the press's release is still its own.
  const bool owned_before = _pointer_owner;
  bool consumed = false;
  // A copy, because a handler may add or remove handlers while it runs; the pointers in it turn
  // null if one is freed.
  const QList<QPointer<CanvasOverlay>> handlers = _input_handlers;
  for (const QPointer<CanvasOverlay>& handler : handlers) {
    if (handler && handler->is_visible() && handler->input(event, canvas_position)) {
      consumed = true;
      break;
    }
  }
  // Comes after the handlers, so the owner sees the release event first and pointer_released()
  // follows.
  if (owned_before && press_ended) release_pointer();
  // The tool is kept out in three cases: a handler used the event, an overlay owned the pointer
  // before it (this includes the release that ended the ownership), or one has just taken it.
  if (consumed || owned_before || _pointer_owner) return QPointF();
  if (type == QEvent::MouseButtonDblClick) {
    if (_tool && Global::instance().can_draw) {
      _tool->double_click(QPoint(int(std::floor(canvas_position.x())), int(std::floor(canvas_position.y()))),
                          event);
    }
    return QPointF();
  }
  const bool motion = type == QEvent::MouseMove || type == QEvent::TabletMove ||
                      type == QEvent::NativeGesture || type == QEvent::Gesture || type == QEvent::TouchUpdate;
  // The two activate actions are pointer buttons (or keys bound to them by the input map).
  const bool activate =
      is_pointer_event && (type == QEvent::MouseButtonPress || type == QEvent::MouseButtonRelease ||
                           type == QEvent::TabletPress || type == QEvent::TabletRelease);
  const bool activate_action =
      manager && (manager->is_action_pressed(QStringLiteral("activate_left_tool"), event) ||
                  manager->is_action_released(QStringLiteral("activate_left_tool"), event) ||
                  manager->is_action_pressed(QStringLiteral("activate_right_tool"), event) ||
                  manager->is_action_released(QStringLiteral("activate_right_tool"), event));
  // An event of no interest to the tool goes on only if a direction is held, so that the tool
  // follows the pointer moved by keys.
  if (!motion && !activate && !activate_action && direction.isNull()) return QPointF();
  const ToolInput input = decode_input(event, canvas_position);
  if (input.tablet) {
    // Kept between events: a mouse move or press sets full pressure, while other events without a
    // pen leave the last value.
    pen_pressure = input.pressure;
  } else if (type == QEvent::MouseMove || type == QEvent::MouseButtonPress) {
    pen_pressure = 1.0;
  }
  current_pixel = canvas_position;
  // Lowered before the tool runs, so a true value below comes from this event.
  sprite_changed_this_frame = false;
  // The union of the queued rectangles before the tool runs; if it has not grown afterwards, a
  // general redraw is asked for. That also happens when the tool named an area that was queued
  // already.
  const QRect queued_before = _queued_rect;
  if (_tool && Global::instance().can_draw) {
    // The bounds must be read before handle(), which may move the indicator; _tool_moved() needs
    // the old place as well as the new one.
    const std::optional<QRect> before = _tool->indicator_bounds();
    _tool->handle(input);
    _tool_moved(before);
  }
  if (sprite_changed_this_frame) {
    update_selected_cels_textures();
    // A tool that named what it changed has its redraw asked for already.
    if (_queued_rect == queued_before) queue_redraw();
  }
  return direction * CURSOR_SPEED_RATE;
}

namespace {

// A press or release of activate_left_tool / activate_right_tool. Modifiers are not compared:
// shift-click still draws (and makes a line).
bool is_activate(const QString& action, QEvent* event, bool pressed) {
  const QEvent::Type t = event->type();
  if (t == QEvent::TabletPress || t == QEvent::TabletRelease) {
    // For a pen the event type and button decide alone, without the shortcut manager.
    if (pressed != (t == QEvent::TabletPress)) return false;
    const auto* e = static_cast<QTabletEvent*>(event);
    return action == QLatin1String("activate_left_tool") ? e->button() == Qt::LeftButton
                                                         : e->button() == Qt::RightButton;
  }
  if (ShortcutManager* m = Global::instance().shortcuts) {
    return pressed ? m->is_action_pressed(action, event, false, false) : m->is_action_released(action, event);
  }
  // Without a shortcut manager the left mouse button stands for the left tool and the right one
  // for the right tool; key events match neither.
  if (t != (pressed ? QEvent::MouseButtonPress : QEvent::MouseButtonRelease)) return false;
  const auto* e = static_cast<QMouseEvent*>(event);
  return action == QLatin1String("activate_left_tool") ? e->button() == Qt::LeftButton
                                                       : e->button() == Qt::RightButton;
}

}  // namespace

ToolInput Canvas::decode_input(QEvent* event, QPointF canvas_position) {
  ToolInput in;
  in.event = event;
  in.position = canvas_position;
  // Floor, not a cast: -0.5 must give pixel -1, where a cast would give 0 and make the first
  // column and row two pixels wide.
  in.pixel = QPoint(int(std::floor(canvas_position.x())), int(std::floor(canvas_position.y())));
  // Without an event the position and pixel are still valid, and the other fields keep their
  // defaults.
  if (!event) return in;
  const QEvent::Type type = event->type();
  ShortcutManager* manager = CanvasCamera::shortcut_manager();
  const bool pressed =
      type == QEvent::MouseButtonPress || type == QEvent::TabletPress ||
      (manager && (manager->is_action_pressed(QStringLiteral("activate_left_tool"), event) ||
                   manager->is_action_pressed(QStringLiteral("activate_right_tool"), event)));
  const bool released =
      type == QEvent::MouseButtonRelease || type == QEvent::TabletRelease ||
      (manager && (manager->is_action_released(QStringLiteral("activate_left_tool"), event) ||
                   manager->is_action_released(QStringLiteral("activate_right_tool"), event)));
  // A press wins over a release, and whatever is neither counts as motion, such as a key event
  // passed on for a held direction.
  in.kind = pressed ? ToolInput::PRESS : released ? ToolInput::RELEASE : ToolInput::MOTION;
  // The kind tells that something was pressed or released; these four tell for which slot. They
  // can all be false for a press, for example of the middle mouse button when no action is bound
  // to it.
  in.left_pressed = is_activate(QStringLiteral("activate_left_tool"), event, true);
  in.left_released = is_activate(QStringLiteral("activate_left_tool"), event, false);
  in.right_pressed = is_activate(QStringLiteral("activate_right_tool"), event, true);
  in.right_released = is_activate(QStringLiteral("activate_right_tool"), event, false);
  in.gesture = type == QEvent::NativeGesture || type == QEvent::Gesture;
  in.pointer_motion = type == QEvent::MouseMove || type == QEvent::TabletMove || type == QEvent::TouchUpdate;
  in.tablet = type == QEvent::TabletMove || type == QEvent::TabletPress || type == QEvent::TabletRelease;
  // Events without a single pointer, such as key events, fail the cast and keep the default screen
  // position, buttons and velocity.
  if (auto* e = dynamic_cast<QSinglePointEvent*>(event)) {
    in.screen_position = e->globalPosition();
    in.buttons = e->buttons();
    if ((type == QEvent::MouseMove || type == QEvent::TabletMove) && !e->points().isEmpty())
      in.velocity = e->points().first().velocity();
  }
  if (in.tablet) {
    const auto* e = static_cast<QTabletEvent*>(event);
    in.pressure = e->pressure();
    in.inverted = e->pointerType() == QPointingDevice::PointerType::Eraser;
  } else if (type == QEvent::MouseMove) {
    // Relies on the buttons read above: a move with a button down has full pressure, a hover none.
    // Mouse presses and releases keep the default.
    in.pressure = in.buttons ? 1.0 : 0.0;
  }
  return in;
}
