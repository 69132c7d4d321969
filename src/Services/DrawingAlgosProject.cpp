/*
 * Moves, scales and crops the pixels of a project's cels as undoable actions. The operations
 * compute new pixels for each distinct cel image and collect them as redo data, with the current
 * pixels as undo data. Those that set a new project size hand both to general_do_and_undo_scale,
 * which adds the size, the symmetry point and the selection; center keeps the size and builds its
 * own action. In both kinds of action the refresh is registered last, because it needs the size
 * and pixels that the earlier steps set.
 */
#include <QSet>
#include <algorithm>
#include <cmath>
#include <cstring>

#include "Classes/Cels/PixelCel.h"
#include "Classes/Frame.h"
#include "Classes/ImageExtended.h"
#include "Classes/Project.h"
#include "Classes/SelectionMap.h"
#include "Platform/ImageOps.h"
#include "Services/DrawingAlgos.h"
#include "Services/DrawingAlgosKernels.h"
#include "Services/Global.h"

namespace k = drawing_algos_kernels;

namespace {

// The current project may itself be null, so callers test the result and not their argument.
Project* _project_or_current(Project* project) {
  return project ? project : Global::instance().current_project();
}

// The hook is optional. Callers run it before they read pixels or the selection, so whatever it
// changes is part of what they crop or centre.
void _confirm_transform() {
  if (Global::instance().selection_transform_confirm) Global::instance().selection_transform_confirm();
}

// A new transparent image of `size` into which `rect` of src is alpha-blended at `to` (clipped).
QImage _place(const QImage& src, const QRect& rect, QSize size, QPoint to, QImage::Format format) {
  QImage out = ImageOps::create(size.width(), size.height());
  ImageOps::blend_rect(out, k::to_rgba(src), rect, to);
  // Blending is done in RGBA8888; the result is converted only when the caller asks for another
  // format.
  return format == QImage::Format_RGBA8888 ? out : out.convertToFormat(format);
}

// Each distinct cel image once: linked cels share one.
QList<std::shared_ptr<ImageExtended>> _distinct_images(const QList<std::shared_ptr<PixelCel>>& cels) {
  QList<std::shared_ptr<ImageExtended>> images;
  // Raw pointers are enough for the lookup, since the shared pointers in `images` keep each seen
  // image alive.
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
    // The cast gives null for a null cel and for other cel types, so both are dropped here.
    if (auto pixel = std::dynamic_pointer_cast<PixelCel>(cel)) cels.append(pixel);
  }
  return cels;
}

// Records new pixels for one cel image: redo gets `result` with the cel image as target, undo the
// current pixels.
void _record(const std::shared_ptr<ImageExtended>& cel_image, const ImageExtended& result,
             ImageUndoData& redo, ImageUndoData& undo) {
  result.add_data_to_dictionary(redo, cel_image.get());
  // Reads the pixels as they are now, so recording has to come before the redo data is applied.
  cel_image->add_data_to_dictionary(undo);
}

// Takes the mipmap and indexed settings from `like`, so that the recorded data describes the same
// kind of image as the one it replaces.
std::shared_ptr<ImageExtended> _extended(const QImage& pixels, const ImageExtended& like) {
  auto result = std::make_shared<ImageExtended>();
  result->has_mipmaps = like.has_mipmaps;
  result->copy_from_custom(pixels, like.is_indexed);
  return result;
}

void _apply(const ImageUndoData& data) {
  for (const ImageUndoEntry& e : data) ImageExtended::apply_undo_entry(e);
}

// What the refresh after an image-changing action does at model level: every pixel cel re-uploads
// its texture and learns the project size, and the project is marked changed.
void _refresh(Project* project, bool undo) {
  // Each cel is told the project size as it stands now, so a step that sets the size must have run
  // before.
  for (const auto& cel : project->get_all_pixel_cels()) {
    cel->size_changed(project->size());
    cel->update_texture(undo);
  }
  project->set_has_changed(true);
  emit Global::instance().canvas_redraw_requested();
}

// A null rectangle adds nothing to the union. Images using columns 2 to 5 and 10 to 11 give
// columns 2 to 11, a width of 10.
QRect _used_rect_union(const QList<std::shared_ptr<ImageExtended>>& images) {
  QRect u;
  for (const auto& image : images) u |= ImageOps::get_used_rect(k::to_rgba(image->image));
  return u;
}

// The redo data is built with a raw pointer as its target, so the action also gets the shared
// pointers, for both directions.
void _references(UndoRedo& undo_redo, const QList<std::shared_ptr<ImageExtended>>& images) {
  for (const auto& image : images) {
    undo_redo.add_do_reference(image);
    undo_redo.add_undo_reference(image);
  }
}

}  // namespace

void DrawingAlgos::center(const QList<int>& indices, Project* project_in) {
  Project* project = _project_or_current(project_in);
  if (!project || !project->undo_redo) return;
  _confirm_transform();
  ImageUndoData redo, undo;
  QList<std::shared_ptr<ImageExtended>> touched;
  QSet<ImageExtended*> seen;
  for (int index : indices) {
    if (index < 0 || index >= project->frames.size() || !project->frames[index]) continue;
    const auto images = _distinct_images(_frame_pixel_cels(*project->frames[index]));
    // One rectangle for all images of the frame: they move by the same offset and the layers keep
    // their places relative to each other.
    const QRect u = _used_rect_union(images);
    if (u.isEmpty()) continue;
    const QSize size = project->size();
    // An odd remainder goes to the right and bottom: content 5 wide on a canvas 10 wide gives 2.5,
    // so it starts at column 2 and leaves 3 free columns after it.
    const QPoint offset(int(std::floor((size.width() - u.width()) / 2.0)),
                        int(std::floor((size.height() - u.height()) / 2.0)));
    for (const auto& image : images) {
      // A cel shared by two centred frames moves once, by its first frame.
      if (seen.contains(image.get())) continue;
      seen.insert(image.get());
      const QImage moved = _place(image->image, u, size, offset, project->get_image_format());
      _record(image, *_extended(moved, *image), redo, undo);
      touched.append(image);
    }
  }
  UndoRedo& ur = *project->undo_redo;
  ur.create_action(QObject::tr("Center Frames"));
  _references(ur, touched);
  // The closures hold copies of the data, since undo and redo run long after these local variables
  // are gone.
  ur.add_do_method([redo] { _apply(redo); });
  ur.add_undo_method([undo] { _apply(undo); });
  ur.add_undo_method([project] { _refresh(project, true); });
  ur.add_do_method([project] { _refresh(project, false); });
  ur.commit_action();
}

void DrawingAlgos::scale_project(int width, int height, int interpolation, Project* project_in) {
  Project* project = _project_or_current(project_in);
  if (!project || !k::valid_size(width, height)) return;
  ImageUndoData redo, undo;
  for (const auto& image : _distinct_images(project->get_all_pixel_cels())) {
    // The lists filled here are local, so leaving the loop early drops them before any action
    // exists.
    const auto scaled = resize_image(*image, width, height, interpolation);
    if (!scaled) return;  // an unknown interpolation: nothing is recorded
    _record(image, *scaled, redo, undo);
  }
  general_do_and_undo_scale(width, height, redo, undo, project);
}

void DrawingAlgos::crop_to_selection(Project* project_in) {
  Project* project = _project_or_current(project_in);
  if (!project) return;
  _confirm_transform();
  // Tested after the confirmation, because the hook may change the selection.
  if (!project->has_selection) return;
  const QRect r = project->selection_map->get_selection_rect(project->selection_offset());
  if (!k::valid_size(r.width(), r.height())) return;
  ImageUndoData redo, undo;
  for (const auto& image : _distinct_images(project->get_all_pixel_cels())) {
    // The crop follows the bounding rectangle, not the selected shape: unselected pixels inside
    // the rectangle are kept. Its top-left corner becomes (0, 0).
    _record(image, *_extended(_place(image->image, r, r.size(), QPoint(0, 0), image->image.format()), *image),
            redo, undo);
  }
  general_do_and_undo_scale(r.width(), r.height(), redo, undo, project);
}

void DrawingAlgos::crop_to_content(Project* project_in) {
  Project* project = _project_or_current(project_in);
  if (!project) return;
  _confirm_transform();
  const auto images = _distinct_images(project->get_all_pixel_cels());
  // The union spans all frames, so they are cut alike and the animation stays aligned. If it
  // starts at (10, 5) and measures 20 by 10, pixel (10, 5) moves to (0, 0) and the project becomes
  // 20 by 10.
  const QRect u = _used_rect_union(images);
  if (u.isEmpty()) return;
  ImageUndoData redo, undo;
  for (const auto& image : images) {
    _record(image, *_extended(_place(image->image, u, u.size(), QPoint(0, 0), image->image.format()), *image),
            redo, undo);
  }
  general_do_and_undo_scale(u.width(), u.height(), redo, undo, project);
}

void DrawingAlgos::resize_canvas(int width, int height, int offset_x, int offset_y, Project* project_in) {
  Project* project = _project_or_current(project_in);
  if (!project || !k::valid_size(width, height)) return;
  ImageUndoData redo, undo;
  for (const auto& image : _distinct_images(project->get_all_pixel_cels())) {
    // Pixels are shifted, not scaled. Going from 64 by 64 to 32 by 32 with offset (-16, -16) keeps
    // the middle: pixel (16, 16) lands at (0, 0).
    const QImage placed = _place(image->image, image->image.rect(), QSize(width, height),
                                 QPoint(offset_x, offset_y), image->image.format());
    _record(image, *_extended(placed, *image), redo, undo);
  }
  general_do_and_undo_scale(width, height, redo, undo, project);
}

void DrawingAlgos::general_do_and_undo_scale(int width, int height, const ImageUndoData& redo_data,
                                             const ImageUndoData& undo_data, Project* project_in) {
  Project* project = _project_or_current(project_in);
  if (!project || !project->undo_redo || !k::valid_size(width, height)) return;
  const QSize old_size = project->size(), new_size(width, height);
  // Old size over new size, so dividing by it scales the symmetry point: from width 64 to 128 rx
  // is 0.5, and a point at 20 moves to 40. Crops scale it in the same way.
  const double rx = double(old_size.width()) / width, ry = double(old_size.height()) / height;
  // The selection is cut or extended at its top-left corner, neither moved nor scaled.
  const QImage old_selection = project->selection_map->image();
  // QImage::copy fills the part of the rectangle beyond the image with zero pixels: growing from
  // 32 to 48 columns adds 16 of them.
  const QImage new_selection = old_selection.copy(QRect(QPoint(0, 0), new_size));
  const double old_x = project->x_symmetry_point, old_y = project->y_symmetry_point;
  const double new_x = old_x / rx, new_y = old_y / ry;

  QList<std::shared_ptr<ImageExtended>> targets;
  for (const auto& image : _distinct_images(project->get_all_pixel_cels())) targets.append(image);

  UndoRedo& ur = *project->undo_redo;
  ur.create_action(QObject::tr("Scale"));
  _references(ur, targets);
  ur.add_do_method([project, new_size, new_x, new_y] {
    project->set_size(new_size);
    project->x_symmetry_point = new_x;
    project->y_symmetry_point = new_y;
  });
  ur.add_do_method([project, redo_data, new_selection] {
    _apply(redo_data);
    project->selection_map->set_image(new_selection);
    project->selection_map_changed();
  });
  // Undo puts back the stored values instead of scaling again, so repeated undo and redo add no
  // rounding error.
  ur.add_undo_method([project, old_size, old_x, old_y] {
    project->set_size(old_size);
    project->x_symmetry_point = old_x;
    project->y_symmetry_point = old_y;
  });
  ur.add_undo_method([project, undo_data, old_selection] {
    _apply(undo_data);
    project->selection_map->set_image(old_selection);
    project->selection_map_changed();
  });
  ur.add_undo_method([project] { _refresh(project, true); });
  ur.add_do_method([project] { _refresh(project, false); });
  ur.commit_action();
}
