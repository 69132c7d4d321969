/*
 * Cuts a decoded image into cells, turns each cell into canvas-sized RGBA pixels and hangs them
 * into a project as cels or into a tileset as tiles. Public methods check their input first,
 * convert once to RGBA8888, and then either build a fresh project frame by frame or fill an edit
 * object whose steps carry both the do and the undo half. The edits of an open project grow the
 * canvas before they make cels, because placed and blank images take their size from the project
 * at that moment. The grid and rectangle variants differ mainly in how they obtain their
 * rectangles; both layer variants end in _spritesheet_layer.
 */
#include "Classes/ImageImporter.h"

#include <QCoreApplication>
#include <QDebug>
#include <QFileInfo>
#include <QUrl>
#include <algorithm>

#include "Classes/Cels/BaseCel.h"
#include "Classes/Cels/PixelCel.h"
#include "Classes/Edits/PixelEdit.h"
#include "Classes/Edits/StructureEdit.h"
#include "Classes/Frame.h"
#include "Classes/ImageExtended.h"
#include "Classes/Layers/PixelLayer.h"
#include "Classes/Project.h"
#include "Classes/SessionContext.h"
#include "Classes/TileSetCustom.h"
#include "Platform/ImageOps.h"
#include "Services/Model/DrawingAlgos.h"

namespace {

QString _tr(const char* text) { return QCoreApplication::translate("ImageImporter", text); }

// The closing step of a hand-bound undo or redo: the notice, then the cels' textures.
void _undo_or_redo(bool undo, int frame_index, int layer_index, Project* project) {
  // Both halves of every hand-bound step end here, so the selection must already have been moved
  // with change_cel where a step does both.
  SessionContext::get().step_notice(*project, undo);
  PixelEdit::announce_step(*project, frame_index, layer_index, undo);
}

QImage _rgba(const QImage& image) { return image.convertToFormat(QImage::Format_RGBA8888); }

// `rect` of `source` in a transparent image of `box`, at the top left or centred.
QImage _placed(const QImage& source, const QRect& rect, QSize box, bool centred) {
  // The rest of the box stays transparent. Centring rounds down: a 10 x 7 rect in a 16 x 16 box
  // lands at (3, 4). A rect larger than the box gets a negative offset, for example -2 for 20
  // pixels in 16.
  QImage out = ImageOps::create(box.width(), box.height());
  const QPoint at =
      centred ? QPoint((box.width() - rect.width()) / 2, (box.height() - rect.height()) / 2) : QPoint();
  ImageOps::blit_rect(out, source, rect, at);
  return out;
}

// The image must already have the canvas size, as nothing is scaled or padded here. The project
// pointer is set by hand, as it is wherever this code makes a cel.
std::shared_ptr<BaseCel> _cel_from(PixelLayer& layer, Project& project, const QImage& canvas_image) {
  auto cel = layer.new_cel_from_image(canvas_image);
  cel->project = &project;
  return cel;
}

// Empty cels of one import share one blank image until something draws into them.
class _Blank {
 public:
  // The blank takes the project's size at construction, so create this helper only after
  // grow_canvas has run; an earlier one would hand out cels of the old size.
  explicit _Blank(Project& project)
      : _project(project), _image(ImageOps::create(project.size().width(), project.size().height())) {}
  std::shared_ptr<BaseCel> cel_for(BaseLayer& layer) {
    if (layer.get_layer_type() == 0 && !_project.is_indexed()) {
      // Each cel gets its own ImageExtended; only the QImage buffer underneath is shared, and Qt
      // detaches it on the first write. Indexed projects can't take this way, since this
      // constructor makes an image that is not indexed, so their cels come from the layer.
      auto cel = std::make_shared<PixelCel>(std::make_shared<ImageExtended>(_image));
      cel->project = &_project;
      return cel;
    }
    auto cel = layer.new_empty_cel();
    // A layer that returns no cel leads to a null entry, which the callers append as it is to keep
    // positions aligned.
    if (cel) cel->project = &_project;
    return cel;
  }

 private:
  Project& _project;
  QImage _image;
};

// The project starts with one PixelLayer and no frames. The caller must append at least one frame
// before handing it out.
std::shared_ptr<Project> _project_of(const QString& path, QSize size) {
  auto project = std::make_shared<Project>(QList<std::shared_ptr<Frame>>{},
                                           ImageImporter::decoded_file_name(path), size);
  auto layer = std::make_shared<PixelLayer>(project.get());
  layer->set_name_to_default(0);
  project->layers.append(layer);
  return project;
}

void _append_frame(Project& project, const QImage& canvas_image) {
  // The unchecked cast holds because the projects passed in come from _project_of, whose first
  // layer is a PixelLayer.
  auto* layer = static_cast<PixelLayer*>(project.layers.first().get());
  project.frames.append(
      std::make_shared<Frame>(QList<std::shared_ptr<BaseCel>>{_cel_from(*layer, project, canvas_image)}));
}

// The result is always false, so that a caller can log and leave in one return statement.
bool _refused(const QString& what) {
  qWarning().noquote() << "Image import refused:" << what;
  return false;
}

}  // namespace

QList<QRect> ImageImporter::grid_cells(QSize image_size, int columns, int rows) {
  QList<QRect> cells;
  // A null image has size 0 x 0 and ends here too, which is why the grid-based callers test for an
  // empty list instead of a null image.
  if (image_size.isEmpty() || columns < 1 || rows < 1) return cells;
  // Clamping keeps the cell sides at 1 pixel or more: 5 columns on an image 3 pixels wide become 3
  // columns of width 1.
  columns = qMin(columns, image_size.width());
  rows = qMin(rows, image_size.height());
  // For example, 100 x 50 pixels in 3 columns and 2 rows give cells of 33 x 25; the columns start
  // at 0, 33 and 66, and the last pixel column belongs to no cell.
  const int w = image_size.width() / columns, h = image_size.height() / rows;
  for (int y = 0; y < rows; ++y) {
    for (int x = 0; x < columns; ++x) cells.append(QRect(w * x, h * y, w, h));
  }
  return cells;
}

QString ImageImporter::decoded_file_name(const QString& path) {
  // The directory is removed before decoding, so "a/my%20cat.png" gives "my cat.png".
  return QUrl::fromPercentEncoding(QFileInfo(path).fileName().toUtf8());
}

std::shared_ptr<Project> ImageImporter::new_project(const QString& path, const QImage& image) {
  if (image.isNull()) return nullptr;
  auto project = _project_of(path, image.size());
  _append_frame(*project, _rgba(image));
  return project;
}

std::shared_ptr<Project> ImageImporter::spritesheet_project(const QString& path, const QImage& image,
                                                            int horiz, int vert, bool detect_empty) {
  const QList<QRect> cells = grid_cells(image.size(), horiz, vert);
  if (cells.isEmpty()) return nullptr;
  const QImage rgba = _rgba(image);
  // All grid cells have the same size, so the first one sets the canvas and each copied cell fits
  // without padding.
  auto project = _project_of(path, cells.first().size());
  for (const QRect& cell : cells) {
    const QImage pixels = rgba.copy(cell);
    // Note the sense of the flag: detect_empty keeps fully transparent cells as frames, and false
    // drops them.
    if (!detect_empty && ImageOps::is_invisible(pixels)) continue;
    _append_frame(*project, pixels);
  }
  // Every cell was skipped: a project needs a frame, and a transparent one shows what there was.
  if (project->frames.isEmpty())
    _append_frame(*project, ImageOps::create(cells.first().width(), cells.first().height()));
  return project;
}

std::shared_ptr<Project> ImageImporter::spritesheet_project_smart(const QString& path, const QImage& image,
                                                                  const QList<QRect>& sliced_rects,
                                                                  QSize frame_size) {
  if (image.isNull()) return nullptr;
  QList<QRect> rects = sliced_rects;
  // Without rectangles the passed frame_size is replaced as well, so the size check below then
  // sees the image's own size.
  if (rects.isEmpty()) {
    frame_size = image.size();
    rects = {image.rect()};
  }
  if (!ImageOps::is_valid_size(frame_size.width(), frame_size.height())) return nullptr;
  const QImage rgba = _rgba(image);
  auto project = _project_of(path, frame_size);
  // A rectangle that reaches over the edge is cut first and what remains is centred. In an image
  // 64 wide, a rect at x 60 of width 8 shrinks to 4 and sits at x 2 of a frame 8 wide. Each
  // rectangle yields a frame, visible or not.
  for (const QRect& rect : rects)
    _append_frame(*project, _placed(rgba, rect.intersected(rgba.rect()), frame_size, true));
  return project;
}

namespace {

std::shared_ptr<TileSetCustom> _new_tileset(const QString& path, QSize size, int shape, int axis,
                                            Project& project) {
  // completeBaseName drops only the last suffix, so "tiles.v2.png" names the tileset "tiles.v2".
  // The tileset joins the project here, before its tiles are added, so callers must finish their
  // checks first.
  auto tileset = std::make_shared<TileSetCustom>(
      size, QFileInfo(ImageImporter::decoded_file_name(path)).completeBaseName(), shape);
  tileset->tile_offset_axis = axis;
  project.add_tileset(tileset);
  return tileset;
}

}  // namespace

std::shared_ptr<TileSetCustom> ImageImporter::open_image_as_tileset(const QString& path, const QImage& image,
                                                                    int horiz, int vert, int tile_shape,
                                                                    int tile_offset_axis, Project& project,
                                                                    bool detect_empty) {
  const QList<QRect> cells = grid_cells(image.size(), horiz, vert);
  if (cells.isEmpty()) return nullptr;
  const QImage rgba = _rgba(image);
  auto tileset = _new_tileset(path, cells.first().size(), tile_shape, tile_offset_axis, project);
  for (const QRect& cell : cells) {
    const QImage pixels = rgba.copy(cell);
    // Skipped cells leave no gap: the next kept cell is simply the next tile added.
    if (!detect_empty && ImageOps::is_invisible(pixels)) continue;
    tileset->add_tile(pixels, nullptr, 0);
  }
  return tileset;
}

std::shared_ptr<TileSetCustom> ImageImporter::open_image_as_tileset_smart(
    const QString& path, const QImage& image, const QList<QRect>& sliced_rects, QSize tile_size,
    int tile_shape, int tile_offset_axis, Project& project) {
  if (image.isNull()) return nullptr;
  QList<QRect> rects = sliced_rects;
  if (rects.isEmpty()) {
    tile_size = image.size();
    rects = {image.rect()};
  }
  // This must come before _new_tileset, which already changes the project; a refused size thus
  // leaves no tileset behind.
  if (!ImageOps::is_valid_size(tile_size.width(), tile_size.height())) return nullptr;
  const QImage rgba = _rgba(image);
  auto tileset = _new_tileset(path, tile_size, tile_shape, tile_offset_axis, project);
  for (const QRect& rect : rects)
    tileset->add_tile(_placed(rgba, rect.intersected(rgba.rect()), tile_size, true), nullptr, 0);
  return tileset;
}

void ImageImporter::grow_canvas(Project& project, QSize needed) {
  // expandedTo takes the larger value per side, so a canvas of 64 x 32 that needs 40 x 50 becomes
  // 64 x 50 and never shrinks. When the image already fits, resize_canvas is not called at all.
  const QSize grown = project.size().expandedTo(needed);
  if (grown != project.size()) DrawingAlgos::resize_canvas(grown.width(), grown.height(), 0, 0, &project);
}

bool ImageImporter::spritesheet_layer(Project& project, const QImage& image, const QString& file_name,
                                      int horizontal, int vertical, int start_frame, bool detect_empty) {
  const QList<QRect> cells = grid_cells(image.size(), horizontal, vertical);
  if (cells.isEmpty()) return _refused(QStringLiteral("no grid cells"));
  const QImage rgba = _rgba(image);
  QList<QRect> kept;
  // Skipped cells close up: the next cell takes the position.
  for (const QRect& cell : cells) {
    if (detect_empty || !ImageOps::is_invisible(rgba.copy(cell))) kept.append(cell);
  }
  // The box comes from the full grid, not from `kept`, which may be empty. In that case the layer
  // is still added, with blank cels throughout.
  return _spritesheet_layer(project, rgba, file_name, kept, start_frame, cells.first().size(), false);
}

bool ImageImporter::spritesheet_layer_smart(Project& project, const QImage& image, const QString& file_name,
                                            const QList<QRect>& sliced_rects, int start_frame,
                                            QSize frame_size) {
  if (image.isNull()) return _refused(QStringLiteral("no image"));
  QList<QRect> rects = sliced_rects;
  if (rects.isEmpty()) {
    frame_size = image.size();
    rects = {image.rect()};
  }
  // Rectangles are passed on uncut; _spritesheet_layer intersects them with the image, and `true`
  // asks for centring in frame_size.
  return _spritesheet_layer(project, _rgba(image), file_name, rects, start_frame, frame_size, true);
}

bool ImageImporter::_spritesheet_layer(Project& project, const QImage& rgba, const QString& file_name,
                                       const QList<QRect>& rects, int start_frame, QSize box, bool centred) {
  // Both checks stand before grow_canvas, because a refusal after it would leave a resized canvas.
  if (start_frame < 0) return _refused(QStringLiteral("start frame %1").arg(start_frame));
  if (!ImageOps::is_valid_size(box.width(), box.height())) return _refused(QStringLiteral("cell size"));
  grow_canvas(project, box);
  const QSize canvas = project.size();
  Project* p = &project;
  StructureEdit edit(project, _tr("Add Spritesheet Layer"));
  auto layer = std::make_shared<PixelLayer>(p, file_name);
  const int old_count = int(project.frames.size());
  // With 4 frames, a start of 3 and 5 rectangles, total is 8 and frames 4 to 7 are new. With a
  // start of 10 and 2 rectangles it is 12, and the layer's cels before frame 10 are blank.
  const int total = qMax(old_count, start_frame + int(rects.size()));
  _Blank blank(project);

  QList<std::shared_ptr<BaseCel>> layer_cels;
  int next = 0;
  // Builds exactly one cel per frame up to `total`, new frames included, as add_layers receives
  // the whole row for the layer at once.
  for (int f = 0; f < total; ++f) {
    if (f >= start_frame && next < rects.size()) {
      const QRect rect = rects[next++].intersected(rgba.rect());
      QImage cell = centred ? _placed(rgba, rect, box, true) : rgba.copy(rect);
      // There are two placements: the rectangle is centred within its box if asked, then the box
      // goes to the top left of the canvas. Centring thus refers to the cell and not to a larger
      // canvas.
      layer_cels.append(_cel_from(*layer, project, _placed(cell, cell.rect(), canvas, false)));
    } else {
      layer_cels.append(blank.cel_for(*layer));
    }
  }

  // New frames: an empty cel per layer, or for a layer whose new cels are linked a cel that
  // shares the content of its cel in the current frame.
  QList<std::shared_ptr<Frame>> new_frames;
  QList<int> new_indices;
  // Read before the edit moves the selection; the undo half returns to this cel, and the linking
  // below takes its sources from this frame.
  const int current_frame = project.current_frame, current_layer = project.current_layer;
  // Current cels that get a new link set: the set is linked in by the action's steps.
  QList<std::pair<BaseCel*, std::shared_ptr<CelLinkSet>>> fresh_links;
  for (int f = old_count; f < total; ++f) {
    QList<std::shared_ptr<BaseCel>> cels;
    // The new layer is not in project.layers yet, so these frames hold cels for the existing
    // layers only; the new layer's cels arrive through add_layers.
    for (int l = 0; l < project.layers.size(); ++l) {
      BaseLayer& other = *project.layers[l];
      const std::shared_ptr<BaseCel> source =
          current_frame < old_count && l < project.frames[current_frame]->cels.size()
              ? project.frames[current_frame]->cels[l]
              : nullptr;
      // Linking needs a layer that asks for it, an existing source cel and a PixelLayer. Anything
      // else gets a blank cel.
      if (!other.new_cels_linked || !source || !qobject_cast<PixelLayer*>(&other)) {
        cels.append(blank.cel_for(other));
        continue;
      }
      auto cel = other.new_empty_cel();
      cel->project = p;
      cel->set_content(source->get_content(), source->get_image_texture());
      // A source without a link set is met again for each new frame, as its link_set is not
      // assigned here. The list remembers the set made the first time: with 3 new frames, the
      // first creates it and the other two reuse it, so all of them end up in one set and only one
      // linking step is recorded.
      const bool has_fresh = std::any_of(fresh_links.begin(), fresh_links.end(),
                                         [&](const auto& entry) { return entry.first == source.get(); });
      if (!source->link_set && !has_fresh) {
        auto set = std::make_shared<CelLinkSet>();
        BaseLayer* owner = &other;
        BaseCel* linked = source.get();
        edit.add_step([owner, linked, set] { owner->link_cel(linked, set); },
                      [owner, linked] { owner->link_cel(linked, nullptr); });
        fresh_links.append({source.get(), set});
      }
      cel->link_set = source->link_set;
      // A set made in this call replaces the source's link_set copied above, which is null in that
      // case.
      for (const auto& [linked, set] : fresh_links) {
        if (linked == source.get()) cel->link_set = set;
      }
      cels.append(cel);
    }
    new_frames.append(std::make_shared<Frame>(cels));
    new_indices.append(f);
  }

  // Frames go in before the layer, since layer_cels already counts the new frames.
  if (!new_frames.isEmpty()) edit.add_frames(new_frames, new_indices);
  edit.add_layers({layer}, {int(project.layers.size())}, {layer_cels});
  const int layer_at = int(project.layers.size());
  edit.add_step(
      [p, total, layer_at] {
        // Doing the action selects the new layer in the last frame of the project, which need not
        // be the last imported cell when the sheet ends earlier.
        p->change_cel(total - 1, layer_at);
        _undo_or_redo(false, -1, -1, p);
      },
      [p, current_frame, current_layer] {
        p->change_cel(current_frame, current_layer);
        _undo_or_redo(true, -1, -1, p);
      });
  return edit.commit();
}

bool ImageImporter::image_at_cel(Project& project, const QImage& image, int layer_index, int frame_index) {
  if (image.isNull()) return _refused(QStringLiteral("no image"));
  // The layer index is checked against the frame's own cel list as well, because that list is what
  // gets indexed next. The frame test has to come first for that access to be valid.
  if (frame_index < 0 || frame_index >= project.frames.size() || layer_index < 0 ||
      layer_index >= project.layers.size() || layer_index >= project.frames[frame_index]->cels.size())
    return _refused(QStringLiteral("cel (%1, %2) out of range").arg(frame_index).arg(layer_index));
  auto cel = std::dynamic_pointer_cast<PixelCel>(project.frames[frame_index]->cels[layer_index]);
  if (!cel || !cel->image()) return _refused(QStringLiteral("the cel holds no pixels"));
  grow_canvas(project, image.size());

  Project* p = &project;
  const int old_frame = project.current_frame, old_layer = project.current_layer;
  // Opened after the canvas has grown and before the pixels are overwritten, so that it meets the
  // cel's old content at the final size. Keep this order.
  PixelEdit edit(project, _tr("Replaced Cel"), {cel});
  const QImage placed = _placed(_rgba(image), image.rect(), project.size(), false);
  // The pixels are written into the existing ImageExtended instead of a new one, so whatever
  // shares that image sees the replacement too.
  cel->image()->copy_from_custom(placed, project.is_indexed());
  // Without a rectangle this also drops the list of recent partial changes, so readers of an older
  // revision have to redo everything.
  cel->image()->mark_changed();
  // The whole canvas counts as changed, not just the image's area, because the transparent margin
  // replaces old pixels too.
  edit.add_changed_rect(QRect(QPoint(), project.size()));
  edit.add_step(
      [p, cel, frame_index, layer_index] {
        p->selected_cels.clear();
        p->change_cel(frame_index, layer_index);
        _undo_or_redo(false, frame_index, layer_index, p);
        cel->update_texture();
      },
      [p, cel, old_frame, old_layer] {
        p->selected_cels.clear();
        p->change_cel(old_frame, old_layer);
        cel->update_texture(true);
        _undo_or_redo(true, -1, -1, p);
      },
      false);
  return edit.commit();
}

bool ImageImporter::image_as_new_frame(Project& project, const QImage& image, int layer_index, bool undo) {
  if (image.isNull()) return _refused(QStringLiteral("no image"));
  if (layer_index < 0 || layer_index >= project.layers.size())
    return _refused(QStringLiteral("layer %1 out of range").arg(layer_index));
  grow_canvas(project, image.size());
  const QImage placed = _placed(_rgba(image), image.rect(), project.size(), false);
  _Blank blank(project);
  QList<std::shared_ptr<BaseCel>> cels;
  // One cel per layer in layer order, since a frame's cels are looked up by layer index.
  for (int l = 0; l < project.layers.size(); ++l) {
    auto* pixel_layer = qobject_cast<PixelLayer*>(project.layers[l].get());
    cels.append(l == layer_index && pixel_layer ? _cel_from(*pixel_layer, project, placed)
                                                : blank.cel_for(*project.layers[l]));
  }
  auto frame = std::make_shared<Frame>(cels);
  // Only the append goes without an action here; the canvas growth above has already run in both
  // modes. The current cel stays as it was.
  if (!undo) {
    project.frames.append(frame);
    return true;
  }
  Project* p = &project;
  const int at = int(project.frames.size());
  const int old_frame = project.current_frame, old_layer = project.current_layer;
  StructureEdit edit(project, _tr("Add Frame"));
  // The notice for doing is given in this first step and the one for undoing in the last, after
  // the old cel is selected again; hence the empty undo half.
  edit.add_step([p] { _undo_or_redo(false, -1, -1, p); }, [] {});
  edit.add_frames({frame}, {at});
  edit.add_step([p, at, layer_index] { p->change_cel(at, layer_index); },
                [p, old_frame, old_layer] {
                  p->change_cel(old_frame, old_layer);
                  _undo_or_redo(true, -1, -1, p);
                });
  return edit.commit();
}

bool ImageImporter::image_as_new_layer(Project& project, const QImage& image, const QString& file_name,
                                       int frame_index) {
  if (image.isNull()) return _refused(QStringLiteral("no image"));
  if (frame_index < 0 || frame_index >= project.frames.size())
    return _refused(QStringLiteral("frame %1 out of range").arg(frame_index));
  // Must precede the placed image and the blank, which both read the project's size.
  grow_canvas(project, image.size());
  Project* p = &project;
  auto layer = std::make_shared<PixelLayer>(p, file_name);
  const QImage placed = _placed(_rgba(image), image.rect(), project.size(), false);
  _Blank blank(project);
  QList<std::shared_ptr<BaseCel>> cels;
  // One cel per existing frame, in frame order; only the target frame shows the image.
  for (int f = 0; f < project.frames.size(); ++f)
    cels.append(f == frame_index ? _cel_from(*layer, project, placed) : blank.cel_for(*layer));
  const int at = int(project.layers.size());
  const int old_frame = project.current_frame, old_layer = project.current_layer;
  StructureEdit edit(project, _tr("Add Layer"));
  edit.add_layers({layer}, {at}, {cels});
  // Doing selects the new cel, and undoing returns to the cel that was current before the import.
  edit.add_step(
      [p, frame_index, at] {
        p->change_cel(frame_index, at);
        _undo_or_redo(false, -1, -1, p);
      },
      [p, old_frame, old_layer] {
        p->change_cel(old_frame, old_layer);
        _undo_or_redo(true, -1, -1, p);
      });
  return edit.commit();
}
