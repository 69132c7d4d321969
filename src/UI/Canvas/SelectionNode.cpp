/*
 * Keeps the current project's selection: it changes the mask, moves, deletes, copies and pastes
 * the pixels under it, and draws the marching outline. The mask and its offset belong to the
 * Project, while a transform in progress lives in the TransformationHandles until
 * transform_content_confirm bakes it into the cels or transform_content_cancel ends it. A command
 * takes get_undo_data before its change and hands that record to commit_undo afterwards, which
 * pairs it with the state it then finds. Mask commands such as select_all and invert confirm a
 * running transform first, so that floating pixels land before their mask is replaced. Changes
 * reach the view through refresh, which marks the preview mask and the outline dirty; both are
 * rebuilt when next asked for.
 */
#include "UI/Canvas/SelectionNode.h"

#include <QApplication>
#include <QClipboard>
#include <QDebug>
#include <QDir>
#include <QGuiApplication>
#include <QMenu>
#include <QMimeData>
#include <QPainter>
#include <QSet>
#include <cmath>
#include <cstring>
#include <vector>

#include "Classes/Cels/BaseCel.h"
#include "Classes/Cels/PixelCel.h"
#include "Classes/Cels/TileMapCelInterface.h"
#include "Classes/ClipboardRecord.h"
#include "Classes/Edits/PixelEdit.h"
#include "Classes/Edits/PropertyEdit.h"
#include "Classes/Frame.h"
#include "Classes/Grid.h"
#include "Classes/ImageExtended.h"
#include "Classes/Layers/BaseLayer.h"
#include "Classes/Project.h"
#include "Classes/SelectionMap.h"
#include "Platform/FrameScheduler.h"
#include "Platform/ImageOps.h"
#include "Platform/ShortcutManager.h"
#include "Services/Commands.h"
#include "Services/Global.h"
#include "Services/Model/DrawingAlgos.h"
#include "Tools/BaseDrawTool.h"
#include "Tools/BaseTool.h"
#include "Tools/BrushesPopup.h"
#include "Tools/Engine/BrushRegistry.h"
#include "Tools/Engine/SelectedCels.h"
#include "Tools/PatternsPopup.h"
#include "Tools/Tools.h"
#include "UI/Canvas/Canvas.h"
#include "UI/Canvas/CanvasCamera.h"
#include "UI/Canvas/ModifySelection.h"
#include "UI/Canvas/TransformationHandles.h"

namespace {
// The selected pixels of `image` (RGBA8888) at their place; the others transparent.
void clear_unselected(QImage& image, const QImage& mask, QPoint mask_pos) {
  // mask_pos is the mask pixel under the image's top-left pixel: with (3, 2), image pixel (1, 0)
  // is kept when mask pixel (4, 2) is nonzero. Rows and columns beyond the mask count as
  // unselected. Pixels are written as 32-bit values, so the image must have four bytes per pixel.
  for (int y = 0; y < image.height(); ++y) {
    const int my = y + mask_pos.y();
    quint32* row = reinterpret_cast<quint32*>(image.scanLine(y));
    if (my < 0 || my >= mask.height()) {
      std::fill(row, row + image.width(), 0u);
      continue;
    }
    const uchar* m = mask.constScanLine(my);
    for (int x = 0; x < image.width(); ++x) {
      const int mx = x + mask_pos.x();
      if (mx < 0 || mx >= mask.width() || !m[mx]) row[x] = 0;
    }
  }
}

// A null image counts as transparent too, so callers can test an image straight from a method that
// may return none.
bool fully_transparent(const QImage& image) {
  return image.isNull() || ImageOps::get_used_rect(image).isEmpty();
}

// Follows direct writes into the pixels. An indexed image has its indices made again from the RGB
// values just written, before the change is marked.
void reindex(ImageExtended& image) {
  if (image.is_indexed) image.convert_rgb_to_indexed();
  image.mark_changed();
}

// Rounds to the nearest grid line: with p 13, grid 8 and offset 2, 11 / 8 rounds to 1 and gives
// 10. With `center` half a cell is added afterwards, so a caller wanting the nearest cell middle
// takes half a cell off p first: 13 - 4 = 9 gives 10, then 14.
QPointF snap_to(QPointF p, QPointF grid, QPointF offset, bool center) {
  // A grid without a positive cell size leaves the point where it is, which also keeps the
  // divisions below from dividing by zero.
  if (grid.x() <= 0 || grid.y() <= 0) return p;
  QPointF out(std::round((p.x() - offset.x()) / grid.x()) * grid.x() + offset.x(),
              std::round((p.y() - offset.y()) / grid.y()) * grid.y() + offset.y());
  if (center) out += grid / 2;
  return out;
}
}  // namespace

// Without a canvas the node still becomes Global's selection, but has no overlays, no input
// handlers and no commands.
SelectionNode::SelectionNode(Canvas* canvas) : CanvasOverlay(canvas), _canvas(canvas) {
  setObjectName(QStringLiteral("Selection"));
  transformation_handles = new TransformationHandles(this, canvas);
  Global& g = Global::instance();
  g.selection = this;
  connect(transformation_handles, &TransformationHandles::preview_transform_changed, this,
          &SelectionNode::refresh);
  // The handles' repaint requests are passed on as this node's own, which the connection made with
  // a canvas carries further to it.
  connect(transformation_handles, &CanvasOverlay::redraw_requested, this, &CanvasOverlay::redraw_requested);
  connect(&g, &Global::project_switched, this, [this] {
    refresh();
    _redraw();
  });
  if (canvas) {
    canvas->add_overlay(CanvasOverlay::SELECTION, this);
    canvas->add_overlay(CanvasOverlay::SELECTION, transformation_handles);
    // Ahead of the other handlers: a handle press is the selection's before anything sees it.
    canvas->add_input_handler(transformation_handles, 0);
    canvas->add_input_handler(this, 1);
    connect(this, &CanvasOverlay::redraw_requested, canvas, &Canvas::redraw_requested);
    _register_commands();
  }
  // Commands marked needs_selection read the project's has_selection when they are queried, so a
  // change of it has to make the commands ask again.
  connect(&g, &Global::selection_presence_changed, this,
          [] { Commands::instance().enabled_states_may_have_changed(); });
}

SelectionNode::~SelectionNode() {
  Global& g = Global::instance();
  // A node made later takes over g.selection and registers the same command names. Only the node
  // still in charge may unregister them, or the newer one would lose its commands.
  if (g.selection == this) {
    g.selection = nullptr;
    if (_commands_registered) {
      for (const QString& name : command_names()) Commands::instance().unregister_command(name);
    }
  }
  // Made on first use, so it may still be null, which delete accepts.
  delete _modify_dialog;
}

namespace {

// The selection's commands: registered together and unregistered by the same names.
struct SelectionCommand {
  const char* name;
  // A plain function pointer: the table's lambdas capture nothing, and the node to work on is
  // passed in at the call.
  void (*run)(SelectionNode&);
  bool needs_selection;  // else enabled with any project
};

// One row is enough for a command: registration, its enabled state and its removal are all driven
// from this table.
const SelectionCommand selection_commands[] = {
    {"cut", [](SelectionNode& s) { s.cut(); }, false},
    {"copy", [](SelectionNode& s) { s.copy(); }, false},
    {"paste", [](SelectionNode& s) { s.paste(false); }, false},
    {"paste_in_place", [](SelectionNode& s) { s.paste(true); }, false},
    {"paste_from_clipboard", [](SelectionNode& s) { s.paste_from_clipboard(); }, false},
    {"delete", [](SelectionNode& s) { s.delete_selected(); }, false},
    {"new_brush", [](SelectionNode& s) { s.new_brush(); }, true},
    {"clear_selection", [](SelectionNode& s) { s.clear_selection(true); }, true},
    {"select_all", [](SelectionNode& s) { s.select_all(); }, false},
    {"invert_selection", [](SelectionNode& s) { s.invert(); }, false},
    {"select_cel_area", [](SelectionNode& s) { s.select_cel_rect(); }, false},
};

}  // namespace

// Built from the table at the first call and kept for the life of the program, so the returned
// reference stays valid.
const QStringList& SelectionNode::command_names() {
  static const QStringList names = [] {
    QStringList out;
    for (const SelectionCommand& command : selection_commands) out.append(QLatin1String(command.name));
    return out;
  }();
  return names;
}

void SelectionNode::_register_commands() {
  Commands& c = Commands::instance();
  // Both queries look up the current project when they run, not now, so they follow a switch of
  // project.
  const Commands::EnabledQuery has_project = [] { return Global::instance().current_project() != nullptr; };
  const Commands::EnabledQuery has_selection = [] {
    Project* p = Global::instance().current_project();
    return p && p->has_selection;
  };
  for (const SelectionCommand& command : selection_commands) {
    const auto run = command.run;
    // The stored lambda holds `this`; the destructor's unregistering is what keeps a command from
    // running on a node that is gone.
    c.register_command(
        QLatin1String(command.name), [this, run] { run(*this); },
        command.needs_selection ? has_selection : has_project);
  }
  // Read by the destructor: a node without a canvas registered nothing and has nothing to remove.
  _commands_registered = true;
}

void SelectionNode::add_select_menu_entries(QMenu* menu) {
  if (!menu) return;
  QMenu* modify = menu->addMenu(tr("Modify"));
  modify->setObjectName(QStringLiteral("ModifyMenu"));
  // The position of a label is the id handed to open_modify_dialog, which casts it to
  // ModifySelection::Types. The order here must therefore match that enum.
  const QStringList labels = {tr("Expand"), tr("Shrink"), tr("Border"), tr("Center")};
  for (int id = 0; id < labels.size(); ++id) {
    QAction* action = modify->addAction(labels[id], this, [this, id] { open_modify_dialog(id); });
    action->setData(id);
  }
  QAction* wrap = menu->addAction(tr("Wrap Strokes"));
  wrap->setObjectName(QStringLiteral("WrapStrokes"));
  wrap->setCheckable(true);
  // Set before the toggled signal is connected, so showing the present state does not call
  // set_flag_tilemode.
  wrap->setChecked(_flag_tilemode);
  connect(wrap, &QAction::toggled, this, [this](bool on) { set_flag_tilemode(on); });
}

void SelectionNode::open_modify_dialog(int type) {
  // One dialog serves the four types. It is created at the first call, with the window active at
  // that moment, and reused from then on.
  if (!_modify_dialog) _modify_dialog = new ModifySelection(this, QApplication::activeWindow());
  // An id outside the enum is pulled to its nearest end, so 9 opens type 3 and -1 opens type 0.
  _modify_dialog->popup_with_type(ModifySelection::Types(std::clamp(type, 0, 3)));
}

// copy writes this file and paste reads it; paste_from_clipboard is the one that uses the system
// clipboard. A copied selection can therefore outlast the program's run.
QString SelectionNode::CLIPBOARD_FILE_PATH() {
  return QDir(Global::user_data_dir()).filePath(QStringLiteral("clipboard.txt"));
}

bool SelectionNode::set_flag_tilemode(bool value) {
  _flag_tilemode = value;
  return value;
}

Project* SelectionNode::_project() const { return Global::instance().current_project(); }

// False as well without a project or with the layer index out of range, so callers can use it as
// their one check before drawing.
bool SelectionNode::current_layer_drawable() const {
  Project* p = _project();
  if (!p || p->current_layer < 0 || p->current_layer >= p->layers.size()) return false;
  return p->layers[p->current_layer]->can_layer_get_drawn();
}

bool SelectionNode::selection_tool_in_slot() const {
  // When a query function is set it answers alone and the slots are not looked at.
  if (selection_tool_query) return selection_tool_query();
  static const QStringList names = {"RectSelect", "EllipseSelect", "PolygonSelect", "ColorSelect",
                                    "MagicWand",  "Lasso",         "PaintSelect"};
  Tools& tools = Tools::instance();
  for (int button : {1, 2}) {
    Tools::Slot* slot = tools.get_tool(button);
    // By the tool's name: its key name is lower-cased.
    if (slot && slot->tool_node && names.contains(slot->tool_node->objectName())) return true;
  }
  return false;
}

// Doubles as the test for tile mode: null unless tiles are being placed and the current cel is a
// tilemap. Without a current cel the cast gets a null pointer and gives null as well.
TileMapCelInterface* SelectionNode::placing_tiles_cel() const {
  if (!TileMapCelInterface::placing_tiles) return nullptr;
  Project* p = _project();
  if (!p) return nullptr;
  return dynamic_cast<TileMapCelInterface*>(p->get_current_cel().get());
}

// Asks for both the overlay and the canvas to be painted again, since the callers may have changed
// pixels as well as the outline.
void SelectionNode::_redraw() {
  queue_redraw();
  if (_canvas) _canvas->queue_redraw();
}

// --- Live transform ---

bool SelectionNode::is_transforming() const { return transformation_handles->is_transforming(); }

void SelectionNode::begin_transform(const QImage& image, bool force_move_content,
                                    bool force_move_selection_only) {
  // A paste brings its own image and may start on a layer that cannot be drawn on; without an
  // image a drawable layer is required.
  if (!current_layer_drawable() && image.isNull()) return;
  transformation_handles->begin_transform(image, _project(), force_move_content, force_move_selection_only);
}

void SelectionNode::move_transform(QPointF offset) { transformation_handles->move_transform(offset); }
void SelectionNode::resize_transform(QPointF delta) { transformation_handles->resize_transform(delta); }
void SelectionNode::rotate_transform(double radians) { transformation_handles->rotate_transform(radians); }
void SelectionNode::shear_transform(double radians) { transformation_handles->shear_transform(radians); }
QTransform SelectionNode::preview_transform() const { return transformation_handles->preview_transform(); }
bool SelectionNode::arrow_key_move() const { return transformation_handles->arrow_key_move; }
bool SelectionNode::arrow_keys_move_selection() const {
  const Project* project = _project();
  if (!project || !transformation_handles->transformed_selection_map || !current_layer_drawable())
    return false;
  // A running transform takes the arrow keys whatever tool is chosen. Otherwise there must be a
  // selection and a selection tool in one of the slots, so that other tools keep the keys.
  return is_transforming() || (project->has_selection && selection_tool_in_slot());
}
bool SelectionNode::only_transforms_selection() const {
  return transformation_handles->only_transforms_selection;
}
int SelectionNode::transformation_algorithm() const {
  return transformation_handles->transformation_algorithm();
}
void SelectionNode::set_transformation_algorithm(int algorithm) {
  transformation_handles->set_transformation_algorithm(algorithm);
}
QImage SelectionNode::transformed_image() const {
  // The handles settle their preview before the image is read, so code in this class should come
  // through here rather than read transformed_image itself.
  transformation_handles->settle_preview();
  return transformation_handles->transformed_image;
}

// Gives the project's own map when nothing is being transformed, so the result must not be written
// to. During a transform it gives a baked copy, kept until refresh marks it dirty. Either way
// _preview_offset is set to match the returned map.
std::shared_ptr<SelectionMap> SelectionNode::preview_selection_map() const {
  Project* project = _project();
  if (!project) return nullptr;
  const TransformationHandles& h = *transformation_handles;
  if (!h.transformed_selection_map || !h.is_transforming() || !project->selection_map) {
    _preview_offset = project->selection_offset();
    return project->selection_map;
  }
  if (_preview_dirty || !_preview_selection_map) {
    // The bake goes into a copy: the project's mask keeps its old shape until
    // transform_content_confirm bakes into the mask itself.
    auto preview = std::make_shared<SelectionMap>(*project->selection_map);
    _preview_offset = h.bake_transform_to_selection(*project, *preview, false);
    _preview_selection_map = preview;
    _preview_dirty = false;
  }
  return _preview_selection_map;
}

QPoint SelectionNode::preview_selection_offset() const {
  // Called for its side effect, which brings _preview_offset up to date.
  preview_selection_map();
  return _preview_offset;
}

void SelectionNode::on_selection_map_changed(Project& project) {
  // The handles and the outline show the current project, so a change in another one is left
  // alone.
  if (&project != _project()) return;
  // The cached outline was traced from the old mask, and _update_outline would otherwise go on
  // shifting it.
  _outline_valid = false;
  if (project.has_selection && project.selection_map) {
    const QRect used = project.selection_map->get_used_rect();
    // The handles get the used part of the mask and, beside it, its place on the canvas. A mask
    // selected from (4, 4) to (9, 9) inclusive becomes a 6 x 6 region.
    auto region = std::make_shared<SelectionMap>(project.selection_map->image().copy(used));
    transformation_handles->set_selection(
        region, project.selection_map->get_selection_rect(project.selection_offset()));
  } else {
    transformation_handles->set_selection(nullptr, QRect());
  }
  refresh();
}

void SelectionNode::transform_content_confirm(bool should_emit_signal) {
  TransformationHandles& h = *transformation_handles;
  // Returning quietly without a running transform lets commands call this unconditionally before
  // they start.
  if (!h.is_transforming()) return;
  Project* project = _project();
  if (!project || !project->selection_map) return;
  const QImage stash = h.pre_transformed_image;
  // Read before the bake below reshapes the mask: the old rectangle is needed for the size of the
  // bounds and for the area that has to be repainted.
  const QRect old_rect = project->selection_map->get_selection_rect(project->selection_offset());
  const QSizeF old_size = h.mask_size().isEmpty() ? QSizeF(old_rect.size()) : QSizeF(h.mask_size());
  const QTransform t = h.preview_transform();
  SelectionUndoRecord record = undo_data;
  // The record stored when the transform began is preferred, because the lifted pixels have since
  // left their cels. A fresh one is taken when none was stored; it covers the pixels unless just
  // the selection's shape was moved.
  if (record.is_empty()) record = get_undo_data(!h.only_transforms_selection);
  h.bake_transform_to_selection(*project, *project->selection_map, true);
  const QRectF bf = SelectionTransform::transformed_bounds(old_size, t);
  // The 1e-9 absorbs rounding from rotation: a width of 16.0000000001 stays 16 instead of becoming
  // 17. A side is at least one pixel, even when the content is scaled to almost nothing.
  const QRect bounds(0, 0, std::max(1, int(std::ceil(bf.width() - 1e-9))),
                     std::max(1, int(std::ceil(bf.height() - 1e-9))));
  // Pasted content lands as pixels even while tiles are being placed.
  const bool tiles = placing_tiles_cel() && !is_pasting;
  // The step changes the pixels where the content was lifted and where it lands; both are
  // announced, or a view would show the confirm only where a later change in the same frame was.
  QRect placed;
  QSet<const ImageExtended*> seen;
  for (const std::shared_ptr<BaseCel>& cel : get_selected_draw_cels()) {
    auto* pixel = dynamic_cast<PixelCel*>(cel.get());
    if (!pixel || !pixel->image()) continue;
    auto* tilemap = dynamic_cast<TileMapCelInterface*>(cel.get());
    // Placing tiles moves and resizes cell grids: only tilemap cels take part.
    if (tiles && !tilemap) continue;
    QImage source;
    if (is_pasting) {
      // Linked cels can share one image; the pasted pixels are put into it once, or translucent
      // ones would be blended over themselves.
      if (seen.contains(pixel->image().get())) continue;
      source = stash;
    } else {
      source = cel->transformed_content;
      // The stash is taken out of the cel here, so a later confirm or cancel cannot place the same
      // pixels a second time.
      cel->transformed_content = QImage();
      // A cel without a stash of its own (nothing was lifted from it) is skipped.
      if (source.isNull()) continue;
    }
    seen.insert(pixel->image().get());
    // Computed from the size of the content as it was lifted, before the bake replaces `source`
    // with its transformed form.
    const QPoint at = h.get_transform_top_left(QSizeF(source.size()));
    ImageExtended& img = *pixel->image();
    if (tiles) {
      const QSize tile = tilemap->get_tile_size();
      if (tile.width() <= 0 || tile.height() <= 0) continue;
      // The division drops a partial tile: bounds of 40 x 16 with 16 x 16 tiles give 2 x 1 cells.
      const auto cells = tilemap->resize_selection(
          h.pre_transform_tilemap_cells, bounds.width() / tile.width(), bounds.height() / tile.height());
      // Makes the image exactly as large as the bounds; where they reach past its edge, copy fills
      // in transparent pixels.
      source = source.copy(QRect(QPoint(0, 0), bounds.size()));
      tilemap->apply_resizing_to_image(source, cells, QRect(at, bounds.size()), true);
      // Only square tiles are written, as a plain copy: transparent pixels clear their place.
      if (tilemap->get_tile_shape() != TileMapCelInterface::SQUARE) continue;
      const QImage src = source.convertToFormat(img.image.format());
      ImageOps::blit_rect(img.image, src, src.rect(), at);
      reindex(img);
      placed |= QRect(at, src.size());
      continue;
    }
    h.bake_transform_to_image(source, bounds);
    if (source.isNull()) continue;
    const QImage src = source.convertToFormat(img.image.format());
    // The content is its own mask here, so its transparent pixels leave what the cel already had
    // in place, unlike the plain copy used for tiles.
    ImageOps::blit_rect_mask(img.image, src, src, src.rect(), at);
    reindex(img);
    placed |= QRect(at, src.size());
  }
  // One rectangle round both places, cut to the canvas: a 10 x 10 selection moved from (0, 0) to
  // (20, 0) gives 30 x 10. An empty result is not necessarily a null one, and _commit_undo tests
  // for null, hence the replacement.
  const QRect changed = (old_rect | placed) & QRect(QPoint(0, 0), project->size());
  _commit_undo(QStringLiteral("Move Selection"), record, changed.isEmpty() ? QRect() : changed);
  // Cleared after _commit_undo, which still needs it to tell a paste from placed tiles when it
  // updates the tilemaps.
  is_pasting = false;
  h.only_transforms_selection = false;
  h.set_active_handle(-1);
  // The undo step ended the transform state through selection_map_changed; make sure of it when
  // the project has no history.
  if (h.is_transforming()) project->selection_map_changed();
  _redraw();
  if (should_emit_signal) emit transformation_confirmed();
}

void SelectionNode::transform_content_cancel() {
  TransformationHandles& h = *transformation_handles;
  if (!h.is_transforming()) return;
  Project* project = _project();
  if (!project) return;
  // Put back before the change is announced, because on_selection_map_changed works out the
  // selection's rectangle from this offset.
  project->set_selection_offset(h.pre_transform_selection_offset);
  const bool pasting = is_pasting;
  project->selection_map_changed();
  // A paste lifted nothing from the cels, so there is nothing to put back.
  if (!pasting && project->selection_map) {
    const QRect rect = project->selection_map->get_selection_rect(project->selection_offset());
    QSet<const ImageExtended*> seen;
    for (const std::shared_ptr<BaseCel>& cel : get_selected_draw_cels()) {
      auto* pixel = dynamic_cast<PixelCel*>(cel.get());
      if (!pixel || !pixel->image() || cel->transformed_content.isNull()) continue;
      // An image shared by linked cels is restored once, but the stash is dropped from each cel
      // that holds one, below.
      if (!seen.contains(pixel->image().get())) {
        seen.insert(pixel->image().get());
        ImageExtended& img = *pixel->image();
        const QImage src = cel->transformed_content.convertToFormat(img.image.format());
        // The untransformed pixels go back to the top-left of the restored selection rectangle,
        // which is where they were lifted.
        ImageOps::blit_rect_mask(img.image, src, src, src.rect(), rect.topLeft());
        reindex(img);
      }
      cel->transformed_content = QImage();
    }
  }
  if (h.is_transforming()) h.set_selection(nullptr, QRect());
  for (const std::shared_ptr<BaseCel>& cel : get_selected_draw_cels()) cel->update_texture();
  if (_canvas) _canvas->update_selected_cels_textures(project);
  // A stored record left behind would be taken by the next confirm as its state from before the
  // change.
  undo_data = SelectionUndoRecord();
  is_pasting = false;
  h.only_transforms_selection = false;
  h.set_active_handle(-1);
  _redraw();
  emit transformation_canceled();
}

// --- Mask and undo ---

void SelectionNode::select_rect(const QRect& rect_in, SelectionOperation operation) {
  // Changes the mask and offset without an undo step or an announcement; the caller brackets it
  // with get_undo_data and commit_undo.
  Project* project = _project();
  if (!project || !project->selection_map) return;
  SelectionMap& map = *project->selection_map;
  QRect rect = rect_in;
  // Positive components mean nothing to the mask; dropped so that the selection rectangle reads
  // where the pixels are.
  const QPoint offset(std::min(0, project->selection_offset().x()),
                      std::min(0, project->selection_offset().y()));
  if (offset != project->selection_offset()) project->set_selection_offset(offset);
  const bool moved = offset.x() < 0 || offset.y() < 0;
  if (moved) {
    // Re-laid first: the re-lay may change the offset, and the rectangle goes into the mask by
    // the offset it ends with.
    const QPoint relaid = map.move_bitmap_values(project->size(), offset);
    project->set_selection_offset(relaid);
    // From canvas to mask coordinates: with a re-laid offset of (-5, 0), canvas pixel (2, 3) is
    // mask pixel (7, 3).
    rect.translate(-std::min(0, relaid.x()), -std::min(0, relaid.y()));
  }
  switch (operation) {
    case ADD:
      map.select_rect(rect, true);
      break;
    case SUBTRACT:
      map.select_rect(rect, false);
      break;
    case INTERSECT: {
      // Copied before the mask is cleared, as the loop reads the old pixels while it writes the
      // new ones.
      const SelectionMap previous = map;
      map.clear();
      // Cut to the old mask so that the scan lines read below exist. When the two do not meet, the
      // loops do not run and the mask stays empty.
      const QRect inside = rect & QRect(QPoint(0, 0), previous.size());
      for (int y = inside.top(); y <= inside.bottom(); ++y) {
        const uchar* s = previous.image().constScanLine(y);
        for (int x = inside.left(); x <= inside.right(); ++x) {
          if (s[x]) map.select_pixel(QPoint(x, y), true);
        }
      }
      break;
    }
  }
  // The operation may have changed which part of the mask is used, so it is laid out once more. An
  // empty mask has no pixels to place.
  if (moved && !map.is_empty())
    project->set_selection_offset(map.move_bitmap_values(project->size(), project->selection_offset()));
}

// Must be called before the change it is to undo. Without a current project the record comes back
// unfilled, and _commit_undo refuses an empty one.
SelectionUndoRecord SelectionNode::get_undo_data(bool undo_image) const {
  SelectionUndoRecord record;
  Project* project = _project();
  if (!project) return record;
  record.project = project;
  if (project->selection_map) record.snapshot.add_selection_map(project->selection_map);
  record.outline_offset = project->selection_offset();
  record.undo_image = undo_image;
  if (undo_image) {
    // The cels are kept in the record, so that _commit_undo takes its second snapshot of the same
    // cels even if others have been selected since.
    record.cels = get_selected_draw_cels();
    project->serialize_cel_undo_data(record.cels, record.snapshot);
  }
  return record;
}

void SelectionNode::commit_undo(const QString& action, const SelectionUndoRecord& record) {
  _commit_undo(action, record, QRect());
}

void SelectionNode::_commit_undo(const QString& action, const SelectionUndoRecord& record,
                                 const QRect& changed) {
  // `record` is a reference and must not be undo_data itself, or this line would empty it. Callers
  // that use the stored record pass a copy.
  undo_data = SelectionUndoRecord();
  if (record.is_empty()) {
    qWarning().noquote() << "No undo data found!";
    return;
  }
  Project& project = *record.project;
  if (placing_tiles_cel() && !is_pasting) {
    // Placed tiles keep their cells: each tilemap cel only takes its indices again.
    for (const std::shared_ptr<BaseCel>& cel : record.snapshot.tilemap_cels()) {
      if (auto* tilemap = dynamic_cast<TileMapCelInterface*>(cel.get())) tilemap->re_index_all_cells(true);
    }
  } else {
    // Done before the second snapshot is taken, so that what the tilemaps change in response
    // belongs to the same undo step.
    project.update_tilemaps(record.snapshot, TileMapCelInterface::AUTO);
  }
  UndoSnapshot after;
  if (project.selection_map) after.add_selection_map(project.selection_map);
  // Pixels enter the second snapshot just when the first one had them; a step that changes the
  // mask alone stays small.
  if (record.undo_image) project.serialize_cel_undo_data(record.cels, after);
  auto edit = PixelEdit::from_snapshots(project, action, record.snapshot, after);
  if (!changed.isNull()) edit->add_changed_rect(changed);
  Project* p = &project;
  const QPoint redo_offset = project.selection_offset(), undo_offset = record.outline_offset;
  // The offset goes into a step of its own beside the snapshots. Without it an undo would bring
  // back the old mask at the new place.
  edit->add_step([p, redo_offset] { p->set_selection_offset(redo_offset); },
                 [p, undo_offset] { p->set_selection_offset(undo_offset); });
  if (!edit->commit()) {
    // No history (or a refused action): the change stands without a step.
    project.selection_map_changed();
  }
}

QList<std::shared_ptr<BaseCel>> SelectionNode::get_selected_draw_cels() const {
  Project* project = _project();
  if (!project) return {};
  // The layer test is passed along as a filter, so cels on layers that cannot be drawn on are left
  // out.
  return SelectedCels::cels(SelectedCels::pixel_cels(*project, &BaseLayer::can_layer_get_drawn));
}

// --- Selection commands ---

void SelectionNode::clear_selection(bool use_undo) {
  Project* project = _project();
  if (!project || !project->has_selection || !project->selection_map) return;
  transform_content_confirm();
  // Taken after the confirm, which makes a step of its own; undoing the clear then leaves the
  // confirmed content in place.
  const SelectionUndoRecord record = get_undo_data(false);
  // A moved or pasted selection can leave the mask larger than the canvas, so it returns to the
  // project's size along with the zero offset.
  project->selection_map->crop_or_extend(project->size());
  project->selection_map->clear();
  project->set_selection_offset(QPoint(0, 0));
  _redraw();
  // Without use_undo the change is neither recorded nor announced here. The calling command does
  // that, and so gets a single step for its whole change.
  if (use_undo) commit_undo(QStringLiteral("Clear Selection"), record);
}

void SelectionNode::select_all() {
  Project* project = _project();
  if (!project || !project->selection_map) return;
  transform_content_confirm();
  // Taken before clear_selection, so that one undo goes back to the selection there was and not to
  // an empty mask.
  const SelectionUndoRecord record = get_undo_data(false);
  clear_selection();
  select_rect(QRect(QPoint(0, 0), project->size()));
  commit_undo(QStringLiteral("Select"), record);
}

void SelectionNode::invert() {
  Project* project = _project();
  if (!project || !project->selection_map) return;
  transform_content_confirm();
  const SelectionUndoRecord record = get_undo_data(false);
  SelectionMap& map = *project->selection_map;
  // Cropped to the canvas at offset zero before inverting, so that pixels outside the canvas are
  // not selected. With 4 x 4 pixels selected on a 10 x 10 canvas, 84 are selected afterwards.
  map = map.return_cropped_copy(project->selection_offset(), project->size());
  map.invert();
  project->set_selection_offset(QPoint(0, 0));
  project->selection_map_changed();
  commit_undo(QStringLiteral("Select"), record);
}

void SelectionNode::select_cel_rect() {
  Project* project = _project();
  if (!project || !project->selection_map) return;
  transform_content_confirm();
  const SelectionUndoRecord record = get_undo_data(false);
  SelectionMap& map = *project->selection_map;
  map = map.return_cropped_copy(project->selection_offset(), project->size());
  // The cropped copy is used for its canvas size; the old selection in it is dropped before the
  // cel's area is selected.
  map.clear();
  project->set_selection_offset(QPoint(0, 0));
  QImage image;
  if (auto cel = project->get_current_cel()) {
    // A pixel cel is measured by its own image; for another kind the layer is blended into an
    // image first.
    if (dynamic_cast<PixelCel*>(cel.get())) {
      image = cel->get_image()->image;
    } else if (project->current_layer >= 0 && project->current_layer < project->layers.size()) {
      image =
          DrawingAlgos::blend_layer_list(project, project->current_frame, {project->current_layer}, false);
    }
  }
  // Selects the rectangle round the cel's visible pixels, not their shape; select_cel_pixels
  // follows the shape.
  if (!image.isNull()) map.select_rect(ImageOps::get_used_rect(image), true);
  project->selection_map_changed();
  commit_undo(QStringLiteral("Select"), record);
}

void SelectionNode::select_cel_pixels(int layer, int frame) {
  Project* project = _project();
  if (!project || !project->selection_map) return;
  // Checked before the transform is confirmed, so a bad layer or frame changes nothing.
  if (frame < 0 || frame >= project->frames.size() || layer < 0 ||
      layer >= project->frames[frame]->cels.size())
    return;
  transform_content_confirm();
  const SelectionUndoRecord record = get_undo_data(false);
  const std::shared_ptr<BaseCel>& cel = project->frames[frame]->cels[layer];
  QImage image;
  if (dynamic_cast<PixelCel*>(cel.get()))
    image = cel->get_image()->image;
  else if (layer < project->layers.size())
    image = DrawingAlgos::blend_layer_list(project, frame, {layer}, false);
  QImage mask(project->size(), QImage::Format_Grayscale8);
  mask.fill(0);
  if (!image.isNull()) {
    const QImage rgba = image.convertToFormat(QImage::Format_RGBA8888);
    // The image need not be as large as the project; mask pixels beyond it keep the 0 set above.
    const int w = std::min(mask.width(), rgba.width()), h = std::min(mask.height(), rgba.height());
    for (int y = 0; y < h; ++y) {
      const uchar* s = rgba.constScanLine(y);
      uchar* d = mask.scanLine(y);
      // The alpha byte becomes the mask value: pixel 2 has its alpha at byte 11. A
      // half-transparent pixel gives about 128, and tests such as the one in clear_unselected
      // count whatever is nonzero as selected.
      for (int x = 0; x < w; ++x) d[x] = s[4 * x + 3];
    }
  }
  project->selection_map->set_image(mask);
  project->set_selection_offset(QPoint(0, 0));
  project->selection_map_changed();
  commit_undo(QStringLiteral("Select"), record);
}

// --- Content commands ---

QImage SelectionNode::get_selected_image(const QImage& cel_image) const {
  Project* project = _project();
  if (!project || !project->selection_map) return QImage();
  // The cropped copy has canvas coordinates, so one rectangle serves for both the cel and the mask
  // whatever the selection's offset is.
  const SelectionMap mask =
      project->selection_map->return_cropped_copy(project->selection_offset(), project->size());
  const QRect r = mask.get_used_rect();
  if (r.isEmpty()) return QImage();
  QImage out = cel_image.copy(r).convertToFormat(QImage::Format_RGBA8888);
  // `out` starts at r's corner while the mask still starts at the canvas's, so r's position is
  // passed as the shift between them.
  clear_unselected(out, mask.image(), r.topLeft());
  return out;
}

QImage SelectionNode::get_enclosed_image() const {
  Project* project = _project();
  if (!project || !project->has_selection) return QImage();
  // During a transform the content floats outside the cel, so it is taken from the handles, as a
  // copy independent of their image.
  if (is_transforming()) return transformed_image().copy();
  auto cel = project->get_current_cel();
  if (!cel || !dynamic_cast<PixelCel*>(cel.get())) return QImage();
  return get_selected_image(cel->get_image()->image);
}

void SelectionNode::delete_selected(bool selected_cels) {
  Project* project = _project();
  if (!project || !current_layer_drawable()) return;
  TransformationHandles& h = *transformation_handles;
  if (h.is_transforming()) {
    // Transparent floating content leaves nothing to drop, so the transform is confirmed and the
    // deletion goes on below with the pixels under the selection.
    if (fully_transparent(transformed_image())) {
      transform_content_confirm();
    } else {
      // The floating content is dropped, against the state from before it was lifted.
      const SelectionUndoRecord record = undo_data;
      h.reset_transform();
      clear_selection();
      h.set_selection(nullptr, QRect());
      is_pasting = false;
      _redraw();
      commit_undo(QStringLiteral("Draw"), record);
      return;
    }
  }
  // While tiles are placed, tilemap cels lose cells rather than pixels.
  const bool tiles = placing_tiles_cel() != nullptr;
  // `targets` lose pixels and `tile_cels` lose cell indices; a cel goes into one list or the
  // other.
  QList<std::shared_ptr<BaseCel>> targets, tile_cels;
  if (selected_cels) {
    if (tiles) {
      for (const QPoint& fl : project->selected_cels) {
        // fl.x() is the frame and fl.y() the layer. Both are checked, as either may be out of
        // range.
        if (fl.x() < 0 || fl.x() >= project->frames.size()) continue;
        const auto& cels = project->frames[fl.x()]->cels;
        if (fl.y() < 0 || fl.y() >= cels.size()) continue;
        if (dynamic_cast<TileMapCelInterface*>(cels[fl.y()].get()) && !tile_cels.contains(cels[fl.y()]))
          tile_cels.append(cels[fl.y()]);
      }
    }
    for (const std::shared_ptr<BaseCel>& cel : get_selected_draw_cels()) {
      if (!tile_cels.contains(cel)) targets.append(cel);
    }
  } else if (auto cel = project->get_current_cel(); cel && dynamic_cast<PixelCel*>(cel.get())) {
    (tiles && dynamic_cast<TileMapCelInterface*>(cel.get()) ? tile_cels : targets).append(cel);
  }
  // Starts with the mask alone. The cels are added by hand because they differ from what
  // get_undo_data would gather: tilemap cels are listed apart, and a cut concerns just the current
  // cel.
  SelectionUndoRecord record = get_undo_data(false);
  record.undo_image = true;
  record.cels = targets + tile_cels;
  project->serialize_cel_undo_data(record.cels, record.snapshot);
  QSet<const ImageExtended*> seen;
  const bool with_selection = project->has_selection && project->selection_map;
  // A copy at canvas coordinates, so mask and cel pixels share their positions and the
  // clear_selection below does not disturb it.
  const SelectionMap mask = with_selection ? project->selection_map->return_cropped_copy(
                                                 project->selection_offset(), project->size())
                                           : SelectionMap();
  const QRect used = with_selection ? mask.get_used_rect() : QRect();
  for (const std::shared_ptr<BaseCel>& cel : targets) {
    auto* pixel = dynamic_cast<PixelCel*>(cel.get());
    // Linked cels share an image, which needs clearing once.
    if (!pixel || !pixel->image() || seen.contains(pixel->image().get())) continue;
    seen.insert(pixel->image().get());
    QImage& img = pixel->image()->image;
    if (with_selection) {
      // The loops stop at the image's own edge too, since the used rectangle follows the project's
      // size and not the image's.
      for (int y = used.top(); y <= used.bottom() && y < img.height(); ++y) {
        const uchar* m = mask.image().constScanLine(y);
        quint32* row = reinterpret_cast<quint32*>(img.scanLine(y));
        for (int x = used.left(); x <= used.right() && x < img.width(); ++x) {
          if (m[x]) row[x] = 0;
        }
      }
    } else {
      // Without a selection the whole cel is emptied.
      img.fill(Qt::transparent);
    }
    reindex(*pixel->image());
  }
  if (with_selection && !used.isEmpty()) {
    for (const std::shared_ptr<BaseCel>& cel : tile_cels) clear_cells_under(*cel, used);
  }
  // The mask is cleared after its last use, and without a step of its own: the commit below
  // records pixels and mask together.
  clear_selection();
  commit_undo(QStringLiteral("Draw"), record);
}

// Finds the cells by probing points rather than by dividing the rectangle, so the tilemap decides
// which cell a point belongs to in its own layout.
void SelectionNode::clear_cells_under(BaseCel& cel, const QRect& rect) {
  auto* tilemap = dynamic_cast<TileMapCelInterface*>(&cel);
  if (!tilemap) return;
  const QSize tile = tilemap->get_tile_size();
  if (tile.width() <= 0 || tile.height() <= 0) return;
  // Rows half a tile apart, every odd row shifted by half a tile, so that staggered layouts are
  // met too; steps of at least one pixel.
  const int row_step = std::max(1, tile.height() / 2);
  const int column_step = std::max(1, tile.width());
  // Probes aim at tile middles. With 16 x 16 tiles and a rectangle of 32 x 32 at (0, 0), the even
  // rows probe (8, 8), (24, 8), (8, 24) and (24, 24), and the odd row adds (16, 16). In a square
  // grid starting at (0, 0) these meet the four cells.
  const QPoint centre((tile.width() + 1) / 2, (tile.height() + 1) / 2);
  // Neighbouring probes can fall into one cell; the set keeps its index from being written again.
  QSet<QPoint> cleared;
  int row = 0;
  // 64-bit counters, so that a step past the rectangle's end cannot overflow an int.
  for (qint64 y = rect.top(); y <= rect.bottom(); y += row_step, ++row) {
    const int shift = (row % 2) ? tile.width() / 2 : 0;
    for (qint64 x = qint64(rect.left()) + shift; x <= rect.right(); x += column_step) {
      const QPoint probe = QPoint(int(x), int(y)) + centre;
      // The probe lies half a tile beyond (x, y) and can leave the rectangle at its right or
      // bottom edge; the cells there are not to be touched.
      if (!rect.contains(probe)) continue;
      const QPoint cell = tilemap->get_cell_position(probe);
      if (cleared.contains(cell)) continue;
      cleared.insert(cell);
      tilemap->set_index(cell, 0);
    }
  }
}

void SelectionNode::new_brush() {
  Project* project = _project();
  if (!project) return;
  QImage brush = get_enclosed_image();
  if (fully_transparent(brush)) return;
  // Trimmed to the pixels that show, so an empty margin does not become part of the brush.
  brush = brush.copy(ImageOps::get_used_rect(brush));
  // Project brushes are saved with the project, without an undo step.
  PropertyEdit edit(*project, QString(), Project::PROJECT_PROPERTIES);
  // The undo half is empty because the edit is applied without history and is not kept for
  // undoing.
  edit.add_step([project, brush] { project->brushes.append(brush); }, [] {});
  edit.apply_without_history();
  // The popup's registry is told separately when there is a popup; the project's own list already
  // has the brush.
  if (BaseDrawTool::brushes_popup) BaseDrawTool::brushes_popup->registry().add_project_brush(brush);
}

ClipboardRecord SelectionNode::make_clipboard_record() const {
  ClipboardRecord record;
  Project* project = _project();
  if (!project || !project->selection_map) return record;
  const SelectionMap& map = *project->selection_map;
  if (!project->has_selection) {
    auto cel = project->get_current_cel();
    record.image = cel && cel->get_image() ? cel->get_image()->image.convertToFormat(QImage::Format_RGBA8888)
                                           : project->new_empty_image();
    // Selected in a copy, so that copying without a selection does not create one in the project.
    SelectionMap full = map;
    full.select_all();
    record.selection_map = full.image();
    record.big_bounding_rectangle = QRectF(QPointF(0, 0), QSizeF(project->size()));
  } else {
    const QRect r = map.get_selection_rect(project->selection_offset());
    if (is_transforming()) {
      record.image = transformed_image().convertToFormat(QImage::Format_RGBA8888);
      // The image is the transformed one, so the mask stored with it has to be the preview too,
      // not the project's mask from before the transform.
      record.selection_map = preview_selection_map()->image();
    } else {
      auto cel = project->get_current_cel();
      const QImage source = cel && cel->get_image() ? cel->get_image()->image : project->new_empty_image();
      // Where r reaches past the cel, copy yields transparent pixels. With r at (-3, 2), image
      // pixel (4, 1) is canvas pixel (1, 3) and mask pixel (4, 3).
      QImage image = source.copy(r).convertToFormat(QImage::Format_RGBA8888);
      // The mask pixel of each copied pixel: its place in R plus R's position, negatives as 0.
      clear_unselected(image, map.image(), QPoint(std::max(0, r.x()), std::max(0, r.y())));
      record.image = image;
      record.selection_map = map.image();
    }
    record.big_bounding_rectangle = QRectF(r);
  }
  record.selection_offset = QPointF(project->selection_offset());
  return record;
}

void SelectionNode::copy() {
  Project* project = _project();
  if (!project) return;
  // When just the outline is being moved, no content floats. The new shape is confirmed first, so
  // that the copy takes the pixels now under it; `false` holds back transformation_confirmed.
  if (project->has_selection && only_transforms_selection()) transform_content_confirm(false);
  const ClipboardRecord record = make_clipboard_record();
  QString error;
  QDir().mkpath(Global::user_data_dir());
  // A failed write is reported, and the pattern button below still gets the pixels.
  if (!record.save(CLIPBOARD_FILE_PATH(), &error)) {
    Global::instance().popup_error(tr("Could not write the clipboard file: %1").arg(error));
  }
  if (!fully_transparent(record.image)) {
    // Pattern 0 is the clipboard: its button shows the copied pixels.
    if (PatternsPopup* patterns = PatternsPopup::instance())
      patterns->registry().set_clipboard_image(record.image);
  }
}

void SelectionNode::cut() {
  if (!current_layer_drawable()) return;
  copy();
  // Deletes from the current cel alone, as that is the one copy took its pixels from.
  delete_selected(false);
}

void SelectionNode::paste(bool in_place) {
  const std::optional<ClipboardRecord> record = ClipboardRecord::load(CLIPBOARD_FILE_PATH());
  // When no record can be loaded, nothing is pasted and the selection stays as it is.
  if (record) paste_record(*record, in_place);
}

bool SelectionNode::paste_record(const ClipboardRecord& record, bool in_place) {
  Project* project = _project();
  if (!project || !project->selection_map || record.image.isNull()) return false;
  transform_content_confirm();
  // Taken with the pixels and before the selection is cleared, so that undoing the finished paste
  // restores both.
  SelectionUndoRecord record_before = get_undo_data(true);
  clear_selection();
  SelectionMap& map = *project->selection_map;
  // Large enough for the pasted mask and the present one in both directions, so the crop_or_extend
  // below cuts nothing off the pasted mask.
  const QSize mask_size(std::max(record.selection_map.width(), map.width()),
                        std::max(record.selection_map.height(), map.height()));
  map.set_image(record.selection_map);
  map.crop_or_extend(mask_size);
  const QRect r = map.get_selection_rect(QPoint(0, 0));
  project->set_selection_offset(record.selection_offset.toPoint());
  QPointF origin = record.big_bounding_rectangle.topLeft();
  const Global& g = Global::instance();
  const bool use_grid = !g.grids.isEmpty();
  TileMapCelInterface* tilemap = placing_tiles_cel();
  auto snap = [&](QPointF p) {
    if (tilemap) {
      // Onto the tile grid of the current cel.
      const QSize tile = tilemap->get_tile_size();
      if (tile.width() <= 0 || tile.height() <= 0) return p;
      const QPointF size(tile.width(), tile.height());
      // Only the remainder within one tile matters: an offset of 20 with 16-pixel tiles is the
      // same grid as an offset of 4.
      const QPointF off(tilemap->offset().x() % tile.width(), tilemap->offset().y() % tile.height());
      return snap_to(p, size, off, false);
    }
    if (!use_grid) return p;
    const Grid& grid = *g.grids.first();
    const QPointF size(grid.grid_size().x(), grid.grid_size().y());
    const QPointF off(grid.grid_offset().x(), grid.grid_offset().y());
    // Half a cell is taken off first because snap_to adds it back after rounding, which finds the
    // nearest cell middle.
    if (g.snap_to_rectangular_grid_center) return snap_to(p - size / 2, size, off, true);
    if (g.snap_to_rectangular_grid_boundary) return snap_to(p, size, off, false);
    return p;
  };
  if (!in_place) {
    QPointF center = QPointF(project->size().width(), project->size().height()) / 2;
    if (CanvasCamera* camera = g.camera) center = camera->camera_screen_center();
    origin = center - QPointF(r.width(), r.height()) / 2;
    const QSize canvas = project->size();
    // Keeps the content on the canvas where it fits: on a width of 64, content 16 wide centred at
    // 60 would start at 52 and is moved to 48. Wider content starts at 0, where clamp would be
    // given an upper bound below its lower one.
    origin.setX(r.width() > canvas.width() ? 0
                                           : std::clamp(origin.x(), 0.0, double(canvas.width() - r.width())));
    origin.setY(
        r.height() > canvas.height() ? 0 : std::clamp(origin.y(), 0.0, double(canvas.height() - r.height())));
    origin = QPointF(std::floor(origin.x()), std::floor(origin.y()));
    origin = snap(origin);
    map.move_bitmap_values(project->size(), project->selection_offset(), false);
  } else {
    // The offset places the mask's top-left before the canvas only: a snap past 0 stays at 0.
    const QPoint snapped = snap(QPointF(project->selection_offset())).toPoint();
    project->set_selection_offset(QPoint(std::min(0, snapped.x()), std::min(0, snapped.y())));
    origin = snap(origin);
  }
  is_pasting = true;
  project->selection_map_changed();
  undo_data = record_before;
  transformation_handles->begin_transform(record.image, project, true, false);
  // Stored on both sides of begin_transform: whatever happens to undo_data during that call, the
  // confirm finds the state from before the paste.
  undo_data = record_before;
  const QTransform t = transformation_handles->preview_transform();
  // Keeps the scale and rotation part the handles chose and replaces the translation with the
  // place worked out above, in whole pixels.
  transformation_handles->set_preview_transform(
      QTransform(t.m11(), t.m12(), t.m21(), t.m22(), std::floor(origin.x()), std::floor(origin.y())));
  _redraw();
  return true;
}

void SelectionNode::paste_from_clipboard() {
  Project* project = _project();
  if (!project || !project->selection_map) return;
  const QMimeData* data = QGuiApplication::clipboard()->mimeData();
  if (!data || !data->hasImage()) return;
  QImage image = qvariant_cast<QImage>(data->imageData());
  if (fully_transparent(image)) return;
  // Tested before the running transform is confirmed, so a refused image leaves the project as it
  // was.
  if (image.width() > ClipboardRecord::MAX_SIDE || image.height() > ClipboardRecord::MAX_SIDE) {
    Global::instance().notification_label(tr("The image in the clipboard is too large to paste."));
    return;
  }
  transform_content_confirm();
  const SelectionUndoRecord record_before = get_undo_data(true);
  clear_selection();
  image = image.convertToFormat(QImage::Format_RGBA8888);
  SelectionMap& map = *project->selection_map;
  const QSize size(std::max(image.width(), map.width()), std::max(image.height(), map.height()));
  // Selected at the image's size and then extended to cover the old mask's size as well, so the
  // selection has the shape of the pasted image and not of the canvas.
  SelectionMap mask(image.size());
  mask.select_all();
  mask.crop_or_extend(size);
  map = mask;
  is_pasting = true;
  project->selection_map_changed();
  transformation_handles->begin_transform(image, project, true, false);
  undo_data = record_before;
  _redraw();
}

// --- Outline ---

namespace {
// The x positions in [0, w] where selectedness changes along a row (pixels outside count as
// unselected). Runs of equal bytes are skipped eight at a time.
void row_transitions(const uchar* row, int w, std::vector<int>& out) {
  // A row 0 0 255 255 0 gives 2 and 4; a fully selected row of width 5 gives 0 and 5. The
  // positions come out sorted and in start-end pairs, and build_outline's merge relies on the
  // sorting.
  out.clear();
  bool prev = false;
  int x = 0;
  while (x < w) {
    // Compares bytes x to x + 7 with x + 1 to x + 8, so nine bytes must remain. memcpy is used
    // because the addresses need not be aligned for a 64-bit read.
    if (x + 9 <= w) {
      quint64 a, b;
      std::memcpy(&a, row + x, 8);
      std::memcpy(&b, row + x + 1, 8);
      // Nine equal bytes: no change inside, and row[x] decides as before.
      if (a == b && (row[x] != 0) == prev) {
        x += 8;
        continue;
      }
    }
    const bool cur = row[x] != 0;
    if (cur != prev) out.push_back(x);
    prev = cur;
    ++x;
  }
  // A run that reaches the right border ends there, since what lies outside is unselected.
  if (prev) out.push_back(w);
}

bool rows_same_selection(const uchar* a, const uchar* b, int w) {
  // The quick test for identical bytes comes first. Rows that differ can still select alike, as
  // 128 and 255 both count as selected.
  if (std::memcmp(a, b, size_t(w)) == 0) return true;
  for (int x = 0; x < w; ++x) {
    if ((a[x] != 0) != (b[x] != 0)) return false;
  }
  return true;
}
}  // namespace

QPainterPath SelectionNode::build_outline(const QImage& mask) {
  QPainterPath path;
  const int w = mask.width(), h = mask.height();
  // The rows are read with one byte per pixel, so a mask of another format gives an empty path
  // rather than a wrong one.
  if (w == 0 || h == 0 || mask.format() != QImage::Format_Grayscale8) return path;
  // Horizontal edges between row y - 1 and row y, merged into runs; equal rows have none.
  for (int y = 0; y <= h; ++y) {
    const uchar* above = y > 0 ? mask.constScanLine(y - 1) : nullptr;
    const uchar* below = y < h ? mask.constScanLine(y) : nullptr;
    // Rows that select the same pixels have no edge between them, which spares most of the work
    // inside large plain areas.
    if (above && below && rows_same_selection(above, below, w)) continue;
    const uchar* only = above ? above : below;
    if (!(above && below)) {
      // The mask's top or bottom border: the row's selected runs.
      bool any = false;
      for (int x = 0; x < w && !any; ++x) any = only[x] != 0;
      if (!any) continue;
    }
    int start = -1;
    // Runs one step past the last pixel, where `edge` is false, to close a run that reaches the
    // right border.
    for (int x = 0; x <= w; ++x) {
      const bool edge = x < w && ((above && above[x]) != (below && below[x]));
      if (edge && start < 0) start = x;
      if (!edge && start >= 0) {
        path.moveTo(start, y);
        path.lineTo(x, y);
        start = -1;
      }
    }
  }
  // Vertical edges: the transitions of each row, continued down while the next row has the same
  // transition (a merge of two sorted lists per row).
  std::vector<int> prev, cur;
  // Parallel to prev and cur: the row at which the edge at that x began.
  std::vector<int> prev_start, cur_start;
  auto close = [&](int x, int from, int to) {
    path.moveTo(x, from);
    path.lineTo(x, to);
  };
  for (int y = 0; y <= h; ++y) {
    // The extra pass at y == h has no transitions, so the edges still open are closed at the
    // bottom border.
    if (y < h)
      row_transitions(mask.constScanLine(y), w, cur);
    else
      cur.clear();
    cur_start.assign(cur.size(), y);
    size_t i = 0, j = 0;
    // With prev {2, 5} and cur {2, 6}, the edge at 2 goes on with its old start, the one at 5 is
    // closed at y, and the one at 6 starts at y.
    while (i < prev.size() || j < cur.size()) {
      if (j == cur.size() || (i < prev.size() && prev[i] < cur[j])) {
        close(prev[i], prev_start[i], y);
        ++i;
      } else if (i == prev.size() || cur[j] < prev[i]) {
        ++j;
      } else {
        cur_start[j] = prev_start[i];
        ++i;
        ++j;
      }
    }
    std::swap(prev, cur);
    std::swap(prev_start, cur_start);
  }
  return path;
}

void SelectionNode::refresh() {
  Project* project = _project();
  if (!project || !project->selection_map) {
    // The cached copy was baked from a mask that is no longer there.
    _preview_selection_map.reset();
    _outline_dirty = true;
    queue_redraw();
    return;
  }
  _preview_dirty = true;
  _preview_selection_map.reset();
  // Built when drawn: a drag changes the transform more often than the view paints.
  _outline_dirty = true;
  const bool animate = project->has_selection && Global::instance().selection_animated_borders;
  // The flag keeps repeated refreshes from starting a second chain of ticks while one is running.
  if (animate && !_animating) {
    _animating = true;
    _tick();
  } else if (!animate) {
    // A tick already waiting sees the flag and does not ask for another.
    _animating = false;
  }
  queue_redraw();
}

void SelectionNode::_update_outline() const {
  if (!_outline_dirty) return;
  _outline_dirty = false;
  Project* project = _project();
  const TransformationHandles& h = *transformation_handles;
  if (!project || !project->selection_map || !h.transformed_selection_map) {
    _outline = QPainterPath();
    _outline_valid = false;
    return;
  }
  // Built once per mask change; a whole-pixel move only shifts it.
  if (h.is_translation_only()) {
    const QTransform t = h.preview_transform();
    // The cached path serves only if the mask is unchanged and the path was traced without
    // rotation or scaling; an identity _outline_linear marks that.
    if (!_outline_valid || _outline_linear != QTransform()) {
      _outline = build_outline(h.transformed_selection_map->image());
      _outline_linear = QTransform();
      _outline_valid = true;
    }
    // The path keeps the mask's coordinates, so a move needs just a new origin.
    _outline_origin = QPointF(t.dx(), t.dy());
    return;
  }
  // Rotation, scaling and shearing change the pixels themselves, so the outline is traced from the
  // baked preview and placed by the preview's offset.
  const std::shared_ptr<SelectionMap> map = preview_selection_map();
  _outline = build_outline(map->image());
  _outline_linear = h.preview_transform();
  _outline_valid = true;
  _outline_origin = QPointF(preview_selection_offset());
}

const QPainterPath& SelectionNode::outline_path() const {
  _update_outline();
  return _outline;
}

// Settles the outline first, because the path and its origin are computed together and must belong
// to the same state.
QPointF SelectionNode::outline_origin() const {
  _update_outline();
  return _outline_origin;
}

void SelectionNode::_tick() {
  if (!_animating) return;
  FrameScheduler* scheduler = FrameScheduler::instance();
  if (!scheduler) return;
  // Each tick asks for one further frame, so the animation ends by not asking. `this` is passed as
  // the context of the call.
  scheduler->call_next_frame(
      [this] {
        // A fixed step per frame, not measured time, so the speed of the march follows the frame
        // rate.
        advance_marching_ants(1.0 / 60.0);
        _tick();
      },
      this);
}

void SelectionNode::advance_marching_ants(double seconds) {
  _marching_ants_time_elapsed += seconds;
  // Only the stripes move: the views repaint the outline's bounds, not themselves whole, many
  // times a second for as long as a selection exists.
  Project* project = Global::instance().current_project();
  // Must come before _outline_origin is read below, as this call brings the origin up to date too.
  const QPainterPath& outline = outline_path();
  if (_canvas && project && project->has_selection && !outline.isEmpty()) {
    // Widened by a pixel on each side, because the line is drawn along pixel borders and reaches
    // beyond the path's exact bounds.
    _canvas->queue_overlay_redraw(
        outline.boundingRect().translated(_outline_origin).toAlignedRect().adjusted(-1, -1, 1, 1));
    return;
  }
  queue_redraw();
}

void SelectionNode::paint(QPainter& painter, const View& view) {
  Project* project = view.project;
  if (!project || !project->has_selection || outline_path().isEmpty()) return;
  const Global& g = Global::instance();
  // Maps x to width - x on top of the view's own transform: on a canvas 64 wide, an edge at 10 is
  // drawn at 54.
  if (g.mirror_view) painter.setTransform(QTransform(-1, 0, 0, 1, project->size().width(), 0), true);
  // The outline_path call in the test above has already settled the origin and the path used from
  // here on.
  painter.translate(_outline_origin);
  // A solid line in the second colour goes down first; the dashes drawn over it leave it showing
  // in their gaps.
  QPen back(g.selection_border_color_2.to_qcolor());
  // A cosmetic pen keeps its width in screen pixels whatever the zoom.
  back.setCosmetic(true);
  back.setWidth(1);
  painter.setPen(back);
  painter.drawPath(_outline);
  QPen front(g.selection_border_color_1.to_qcolor());
  front.setCosmetic(true);
  front.setWidth(1);
  // One screen pixel wide ("width" = 1 / zoom) with zoom x 10 x side / 64 stripes over a mask of
  // that side on screen: a stripe pair every 6.4 screen pixels at any zoom, marching with the time.
  constexpr double kPeriod = 64.0 / 10.0;
  // Dash lengths are counted in pen widths, here one pixel: 3.2 drawn, then 3.2 left open.
  front.setDashPattern({kPeriod / 2, kPeriod / 2});
  // The stripes move by one period per second of elapsed time. At 1.5 seconds the offset is 9.6,
  // which fmod brings down to 3.2, so it stays below one period however long the animation runs.
  if (g.selection_animated_borders)
    front.setDashOffset(std::fmod(_marching_ants_time_elapsed * kPeriod, kPeriod));
  painter.setPen(front);
  painter.drawPath(_outline);
}

bool SelectionNode::input(QEvent* event, QPointF canvas_position) {
  (void)canvas_position;
  // Without a transform the keys are passed on, so the confirm and cancel keys keep their other
  // uses. Returning true tells the caller that the event was used.
  if (!is_transforming()) return false;
  if (event->type() != QEvent::KeyPress) return false;
  ShortcutManager* m = CanvasCamera::shortcut_manager();
  if (!m) return false;
  if (m->is_action_pressed(QStringLiteral("transformation_confirm"), event)) {
    transform_content_confirm();
    return true;
  }
  if (m->is_action_pressed(QStringLiteral("transformation_cancel"), event)) {
    transform_content_cancel();
    return true;
  }
  return false;
}
