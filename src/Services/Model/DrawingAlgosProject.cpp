/*
 * Turns whole-project changes (centring frames, scaling, cropping, resizing the canvas) into
 * undoable edits. Each operation builds new images beside the old ones, records them in a redo
 * snapshot keyed by the live image, collects the undo snapshot, and lets _carry_tilemaps add the
 * tilemap data to both. Those that change the size finish in general_do_and_undo_scale, which adds
 * the selection, size, symmetry and cel steps; centring commits its edit directly. Linked cels
 * share an image, so images are gathered without repeats first.
 */
#include <QSet>
#include <QtGlobal>
#include <algorithm>
#include <cmath>

#include "Classes/Cels/CelTileMap.h"
#include "Classes/Cels/PixelCel.h"
#include "Classes/Edits/PixelEdit.h"
#include "Classes/Frame.h"
#include "Classes/ImageExtended.h"
#include "Classes/Project.h"
#include "Classes/SelectionInterface.h"
#include "Classes/SelectionMap.h"
#include "Classes/SessionContext.h"
#include "Classes/SymmetryAxisLine.h"
#include "Classes/TileSetCustom.h"
#include "Classes/UndoSnapshot.h"
#include "Platform/ImageOps.h"
#include "Services/Model/DrawingAlgos.h"
#include "Services/Model/DrawingAlgosKernels.h"

namespace k = drawing_algos_kernels;

namespace {

void _confirm_transform() {
  if (SelectionInterface* selection = SessionContext::get().selection())
    selection->transform_content_confirm();
}

// A new transparent image of `size` into which `rect` of src is alpha-blended at `to` (clipped).
QImage _place(const QImage& src, const QRect& rect, QSize size, QPoint to, QImage::Format format) {
  QImage out = ImageOps::create(size.width(), size.height());
  ImageOps::blend_rect(out, k::to_rgba(src), rect, to);
  // The blend runs in RGBA8888, so other formats are converted only at the end.
  return format == QImage::Format_RGBA8888 ? out : out.convertToFormat(format);
}

// Each distinct cel image once: linked cels share one.
QList<std::shared_ptr<ImageExtended>> _distinct_images(const QList<std::shared_ptr<PixelCel>>& cels) {
  QList<std::shared_ptr<ImageExtended>> images;
  QSet<ImageExtended*> seen;
  for (const auto& cel : cels) {
    auto image = cel ? cel->get_image() : nullptr;
    if (!image || seen.contains(image.get())) continue;
    seen.insert(image.get());
    images.append(image);
  }
  return images;
}

QList<std::shared_ptr<PixelCel>> _frame_pixel_cels(const Frame& frame) {
  QList<std::shared_ptr<PixelCel>> cels;
  for (const auto& cel : frame.cels) {
    if (auto pixel = std::dynamic_pointer_cast<PixelCel>(cel)) cels.append(pixel);
  }
  return cels;
}

// Wraps new pixels with the mipmap and indexed flags of the image they replace.
std::shared_ptr<ImageExtended> _extended(const QImage& pixels, const ImageExtended& like) {
  auto result = std::make_shared<ImageExtended>();
  result->has_mipmaps = like.has_mipmaps;
  result->copy_from_custom(pixels, like.is_indexed);
  return result;
}

QList<std::shared_ptr<BaseCel>> _as_cels(const QList<std::shared_ptr<PixelCel>>& cels) {
  QList<std::shared_ptr<BaseCel>> out;
  out.reserve(cels.size());
  for (const auto& cel : cels) out.append(cel);
  return out;
}

// Action names stay untranslated in the history; the catalogue still gets them.
const char* const kCenterFrames = QT_TRANSLATE_NOOP("DrawingAlgos", "Center Frames");
const char* const kScale = QT_TRANSLATE_NOOP("DrawingAlgos", "Scale");

QRect _used_rect_union(const QList<std::shared_ptr<ImageExtended>>& images) {
  // Starts null, and uniting a null rectangle with another yields the other, so the first used
  // area is taken as it is.
  QRect u;
  for (const auto& image : images) u |= ImageOps::get_used_rect(k::to_rgba(image->image));
  return u;
}

// The tilemap cels among `cels` follow their new images (the redo entries): their cells, offset
// and own tile size go into both snapshots. With `scale`, the first cel of each tileset rescales
// it; tile_shift, when given, tells a cel's whole-content shift (centring).
void _carry_tilemaps(const QList<std::shared_ptr<BaseCel>>& cels, UndoSnapshot& redo, UndoSnapshot& undo,
                     QPoint new_offset, bool scale, int interpolation,
                     const std::function<QPoint(const CelTileMap&)>& shift = nullptr) {
  QSet<const TileSetCustom*> rescaled;
  QSet<const CelTileMap::Grid*> carried;
  for (const auto& cel : cels) {
    auto* tilemap = dynamic_cast<CelTileMap*>(cel.get());
    // Linked cels can share one grid, which must be carried only once per call.
    if (!tilemap || !tilemap->image() || !tilemap->tileset || carried.contains(&tilemap->grid())) continue;
    UndoSnapshot::Target target;
    target.image = tilemap->image();
    // A tilemap whose image has no redo entry got no new pixels, so its grid stays as it is.
    const UndoSnapshot::Entry* entry = redo.find(target);
    if (!entry) continue;
    carried.insert(&tilemap->grid());
    const bool affect = scale && !rescaled.contains(tilemap->tileset.get());
    rescaled.insert(tilemap->tileset.get());
    QPoint offset = new_offset;
    QPoint cells;
    if (shift) {
      // The grid moves by what is left of the shift after whole tiles; the cells by those tiles.
      const QPoint d = shift(*tilemap);
      const QSize t = tilemap->get_tile_size();
      // Adding the tile size and taking the remainder again keeps the offset from going negative:
      // with 16-pixel tiles a shift of -5 becomes offset 11 and, on the next line, a cell shift of
      // (-5 - 11) / 16 = -1.
      offset = QPoint(((d.x() % t.width()) + t.width()) % t.width(), ((d.y() % t.height()) + t.height()) % t.height());
      cells = QPoint((d.x() - offset.x()) / t.width(), (d.y() - offset.y()) / t.height());
    }
    tilemap->serialize_undo_data_source_image(cel, entry->data, redo, undo, offset, affect, interpolation, cells,
                                              scale);
  }
}

}  // namespace

// Moves the used area of each listed frame to the middle of the canvas, with one offset for all
// its cels so that they keep their places relative to each other. Frames that are out of range,
// null or blank are skipped.
void DrawingAlgos::center(const QList<int>& indices, Project* project_in) {
  Project* project = project_in;
  if (!project || !project->undo_redo) return;
  // Done before any pixels are read, so that a selection transform still in progress is settled
  // first.
  _confirm_transform();
  QList<std::shared_ptr<BaseCel>> cels;
  UndoSnapshot redo;
  QSet<ImageExtended*> seen;
  QList<std::pair<QList<std::shared_ptr<BaseCel>>, QPoint>> shifts;
  for (int index : indices) {
    if (index < 0 || index >= project->frames.size() || !project->frames[index]) continue;
    const auto frame_cels = _frame_pixel_cels(*project->frames[index]);
    const auto images = _distinct_images(frame_cels);
    const QRect u = _used_rect_union(images);
    if (u.isEmpty()) continue;
    cels += _as_cels(frame_cels);
    const QSize size = project->size();
    // floor leaves the spare pixel of an odd remainder on the right and bottom: 21 used pixels on
    // a canvas of 64 start at 21 and leave 22 after them. Content wider than the canvas gets a
    // negative offset, also rounded down.
    const QPoint offset(int(std::floor((size.width() - u.width()) / 2.0)),
                        int(std::floor((size.height() - u.height()) / 2.0)));
    for (const auto& image : images) {
      // A cel shared by two centred frames moves once, by its first frame.
      if (seen.contains(image.get())) continue;
      seen.insert(image.get());
      const QImage moved = _place(image->image, u, size, offset, project->get_image_format());
      _extended(moved, *image)->add_data_to_dictionary(redo, image);
    }
    // The shift is the new corner minus the old one: content at (3, 5) placed at (21, 10) moves by
    // (18, 5).
    shifts.append({_as_cels(frame_cels), offset - u.topLeft()});
  }
  UndoSnapshot undo;
  // The new images are only in redo so far, so this records the state to return to.
  project->serialize_cel_undo_data(cels, undo);
  for (const auto& [frame_cels, d] : shifts)
    _carry_tilemaps(frame_cels, redo, undo, QPoint(), false, 0, [d = d](const CelTileMap&) { return d; });
  PixelEdit::from_snapshots(*project, QString::fromLatin1(kCenterFrames), undo, redo)->commit();
}

// Stretches each distinct image to width x height. All images are resized before anything is
// committed, so a failure partway leaves the project as it was.
void DrawingAlgos::scale_project(int width, int height, int interpolation, Project* project_in) {
  Project* project = project_in;
  if (!project || !k::valid_size(width, height)) return;
  UndoSnapshot redo, undo;
  for (const auto& image : _distinct_images(project->get_all_pixel_cels())) {
    const auto scaled = resize_image(*image, width, height, interpolation);
    if (!scaled) return;  // an unknown interpolation: nothing is recorded
    scaled->add_data_to_dictionary(redo, image);
  }
  project->serialize_cel_undo_data(_as_cels(project->get_all_pixel_cels()), undo);
  _carry_tilemaps(_as_cels(project->get_all_pixel_cels()), redo, undo, QPoint(), true, interpolation);
  general_do_and_undo_scale(width, height, redo, undo, project);
}

// Cuts the canvas to the bounding rectangle of the selection; pixels inside that rectangle but
// outside the selection's shape are kept.
void DrawingAlgos::crop_to_selection(Project* project_in) {
  Project* project = project_in;
  if (!project) return;
  _confirm_transform();
  // Read after the confirmation, as are the map and its offset, so the crop uses the state that it
  // leaves.
  if (!project->has_selection) return;
  const QRect r = project->selection_map->get_selection_rect(project->selection_offset());
  if (!k::valid_size(r.width(), r.height())) return;
  UndoSnapshot redo, undo;
  for (const auto& image : _distinct_images(project->get_all_pixel_cels())) {
    _extended(_place(image->image, r, r.size(), QPoint(0, 0), image->image.format()), *image)
        ->add_data_to_dictionary(redo, image);
  }
  project->serialize_cel_undo_data(_as_cels(project->get_all_pixel_cels()), undo);
  // Content at the corner of r lands on (0, 0), so the grid moves the opposite way: a selection at
  // (10, 4) gives (-10, -4).
  _carry_tilemaps(_as_cels(project->get_all_pixel_cels()), redo, undo, -r.topLeft(), false, 0);
  general_do_and_undo_scale(r.width(), r.height(), redo, undo, project);
}

// One rectangle, the union over the images of all pixel cels, crops each of them, so frames stay
// aligned with each other. A project without used pixels keeps its size.
void DrawingAlgos::crop_to_content(Project* project_in) {
  Project* project = project_in;
  if (!project) return;
  _confirm_transform();
  const auto images = _distinct_images(project->get_all_pixel_cels());
  const QRect u = _used_rect_union(images);
  if (u.isEmpty()) return;
  UndoSnapshot redo, undo;
  for (const auto& image : images) {
    _extended(_place(image->image, u, u.size(), QPoint(0, 0), image->image.format()), *image)
        ->add_data_to_dictionary(redo, image);
  }
  project->serialize_cel_undo_data(_as_cels(project->get_all_pixel_cels()), undo);
  _carry_tilemaps(_as_cels(project->get_all_pixel_cels()), redo, undo, -u.topLeft(), false, 0);
  general_do_and_undo_scale(u.width(), u.height(), redo, undo, project);
}

// Keeps the scale of the pixels and only moves them: the old image is laid at the offset on a
// canvas of the new size. Negative offsets cut from the left and top.
void DrawingAlgos::resize_canvas(int width, int height, int offset_x, int offset_y, Project* project_in) {
  Project* project = project_in;
  if (!project || !k::valid_size(width, height)) return;
  UndoSnapshot redo, undo;
  for (const auto& image : _distinct_images(project->get_all_pixel_cels())) {
    const QImage placed = _place(image->image, image->image.rect(), QSize(width, height),
                                 QPoint(offset_x, offset_y), image->image.format());
    _extended(placed, *image)->add_data_to_dictionary(redo, image);
  }
  project->serialize_cel_undo_data(_as_cels(project->get_all_pixel_cels()), undo);
  _carry_tilemaps(_as_cels(project->get_all_pixel_cels()), redo, undo, QPoint(offset_x, offset_y), false, 0);
  general_do_and_undo_scale(width, height, redo, undo, project);
}

// Takes snapshots that already hold the new images and adds what depends on the canvas size, so
// that a single edit covers all of it. The width and height must be those the images were built
// for.
void DrawingAlgos::general_do_and_undo_scale(int width, int height, const UndoSnapshot& redo_data,
                                             const UndoSnapshot& undo_data, Project* project_in) {
  Project* project = project_in;
  if (!project || !project->undo_redo || !k::valid_size(width, height)) return;
  const QSize old_size = project->size(), new_size(width, height);
  // Old size over new, so dividing by the ratio scales a point: going from 64 to 128 gives rx =
  // 0.5 and moves a symmetry point at 32 to 64. The size check above rules out a zero divisor
  // here.
  const double rx = double(old_size.width()) / width, ry = double(old_size.height()) / height;
  const double old_x = project->x_symmetry_point, old_y = project->y_symmetry_point;
  const double new_x = old_x / rx, new_y = old_y / ry;

  // Copied because the callers' snapshots are const and the selection is added below.
  UndoSnapshot redo = redo_data, undo = undo_data;
  if (project->selection_map) {
    // The selection is cut or extended at its top-left corner, neither moved nor scaled.
    SelectionMap cut = *project->selection_map;
    cut.crop_or_extend(new_size);
    redo.add_selection_map(project->selection_map, cut);
    undo.add_selection_map(project->selection_map);
  }

  auto edit = PixelEdit::from_snapshots(*project, QString::fromLatin1(kScale), undo, redo);
  // The steps can run after this function has returned, so they hold values rather than references
  // to locals; the project pointer must stay valid for as long as the edit can run.
  edit->add_step(
      [project, new_size, new_x, new_y] {
        project->set_size(new_size);
        project->x_symmetry_point = new_x;
        project->y_symmetry_point = new_y;
      },
      [project, old_size, old_x, old_y] {
        project->set_size(old_size);
        project->x_symmetry_point = old_x;
        project->y_symmetry_point = old_y;
      });
  const SymmetryAxisLine::Steps axis_lines = SymmetryAxisLine::scale_steps(*project, rx, ry);
  edit->add_step(axis_lines.do_step, axis_lines.undo_step);
  // Cels without pixels of their own (3D viewports...) follow the new size after the pixels.
  auto resize_cels = [project] {
    for (const auto& frame : project->frames) {
      for (const auto& cel : frame->cels) {
        if (cel) cel->size_changed(project->size());
      }
    }
  };
  edit->add_step(resize_cels, resize_cels, false);
  edit->commit();
}
