/*
 * Shifts whole cel images by an offset and records that as one undo step. affected_cels() and
 * undo_cels() both find layers through moved_layers() and gather cels through add_pixel_cel(),
 * whose seen set drops repeats. apply() shifts the affected cels but gives the edit the undo set,
 * which can be larger during playback. snap_position() uses none of this; it only adjusts a drag
 * position.
 */
#include "Tools/Engine/CelShift.h"

#include <QSet>
#include <cmath>

#include "Classes/Cels/GroupCel.h"
#include "Classes/Cels/PixelCel.h"
#include "Classes/Edits/PixelEdit.h"
#include "Classes/Frame.h"
#include "Classes/ImageExtended.h"
#include "Classes/Layers/BaseLayer.h"
#include "Classes/Layers/GroupLayer.h"
#include "Classes/Project.h"
#include "Tools/Engine/ImageShift.h"

namespace {

// The layers whose pixel cels a move of `layer` shifts.
QList<BaseLayer*> moved_layers(BaseLayer* layer) {
  QList<BaseLayer*> out;
  if (!layer || !CelShift::can_layer_get_moved(*layer)) return out;
  if (dynamic_cast<GroupLayer*>(layer)) {
    // Each descendant is judged by itself, so one that cannot be moved stays put inside a movable
    // group. Nested groups are left out because their own children are already in this list.
    for (BaseLayer* child : layer->get_children(true))
      if (!dynamic_cast<GroupLayer*>(child) && CelShift::can_layer_get_moved(*child)) out.append(child);
  } else {
    out.append(layer);
  }
  return out;
}

void add_pixel_cel(const Project& project, int frame, int layer, QList<std::shared_ptr<BaseCel>>& out,
                   QSet<const BaseCel*>& seen) {
  if (frame < 0 || frame >= project.frames.size()) return;
  const auto& cels = project.frames[frame]->cels;
  if (layer < 0 || layer >= cels.size()) return;
  const std::shared_ptr<BaseCel>& cel = cels[layer];
  if (!dynamic_cast<PixelCel*>(cel.get()) || seen.contains(cel.get())) return;
  seen.insert(cel.get());
  out.append(cel);
}

}  // namespace

bool CelShift::can_layer_get_moved(const BaseLayer& layer) {
  if (layer.can_layer_get_drawn()) return true;
  return dynamic_cast<const GroupLayer*>(&layer) && layer.is_visible_in_hierarchy() &&
         !layer.is_locked_in_hierarchy();
}

QList<std::shared_ptr<BaseCel>> CelShift::affected_cels(const Project& project) {
  QList<std::shared_ptr<BaseCel>> out;
  QSet<const BaseCel*> seen;
  for (const QPoint& fl : project.selected_cels) {
    // A selected cel is a point with the frame in x and the layer in y. The layer is checked here,
    // before it is looked up; add_pixel_cel() checks the frame.
    if (fl.y() < 0 || fl.y() >= project.layers.size()) continue;
    for (BaseLayer* layer : moved_layers(project.layers[fl.y()].get()))
      add_pixel_cel(project, fl.x(), layer->index, out, seen);
  }
  return out;
}

QList<std::shared_ptr<BaseCel>> CelShift::undo_cels(const Project& project, bool animation_playing) {
  if (!animation_playing) return affected_cels(project);
  QList<std::shared_ptr<BaseCel>> out;
  QSet<const BaseCel*> seen;
  if (project.current_layer < 0 || project.current_layer >= project.layers.size()) return out;
  const QList<BaseLayer*> layers = moved_layers(project.layers[project.current_layer].get());
  for (int f = 0; f < project.frames.size(); ++f)
    for (BaseLayer* layer : layers) add_pixel_cel(project, f, layer->index, out, seen);
  // What is shifted must be recorded even when it lies outside the current layer.
  for (const auto& cel : affected_cels(project))
    if (!seen.contains(cel.get())) {
      seen.insert(cel.get());
      out.append(cel);
    }
  return out;
}

bool CelShift::apply(Project& project, QPoint difference, bool animation_playing,
                     const std::function<void(PixelEdit&)>& with_edit) {
  const QList<std::shared_ptr<BaseCel>> affected = affected_cels(project);
  PixelEdit edit(project, QStringLiteral("Draw"), undo_cels(project, animation_playing));
  if (with_edit) with_edit(edit);
  QSet<const ImageExtended*> done;
  for (const auto& cel : affected) {
    // The static cast holds because add_pixel_cel() admits nothing but pixel cels.
    const auto image = static_cast<PixelCel*>(cel.get())->image();
    // Linked cels share one image: shifted once.
    if (!image || done.contains(image.get())) continue;
    done.insert(image.get());
    ImageShift::shift(image->image, difference);
    // Moving the indices by the same offset keeps each one under its pixel, with no need to derive
    // them again from the colours.
    if (image->is_indexed && !image->indices_image.isNull())
      ImageShift::shift(image->indices_image, difference);
    image->mark_changed();
  }
  return edit.commit();
}

QPoint CelShift::snap_position(QPointF pos, QPoint start, bool axis, QPoint grid_size, bool has_selection) {
  if (axis) {
    // The angle runs from the pointer to the start, so both ends of the range mean a horizontal
    // drag. From start (10, 10) to (18, 13), atan2(-3, -8) is about -2.78; its size exceeds 3π/4,
    // about 2.36, so y returns to 10.
    const double angle = std::atan2(start.y() - pos.y(), start.x() - pos.x());
    if (std::fabs(angle) <= M_PI / 4 || std::fabs(angle) >= 3 * M_PI / 4)
      pos.setY(start.y());
    else
      pos.setX(start.x());
  }
  if (grid_size.x() > 0 && grid_size.y() > 0) {
    // With a grid of 8 and a start at x = 10, a pointer at 21 rounds to 24; without a selection
    // the remainder 2 is then added, giving 26, two whole steps from the start.
    pos.setX(std::round(pos.x() / grid_size.x()) * grid_size.x());
    pos.setY(std::round(pos.y() / grid_size.y()) * grid_size.y());
    if (!has_selection) {
      // Integer division toward zero, as the remainder of a negative start is negative too.
      pos += QPointF(start.x() - (start.x() / grid_size.x()) * grid_size.x(),
                     start.y() - (start.y() / grid_size.y()) * grid_size.y());
    }
  }
  return QPoint(int(pos.x()), int(pos.y()));
}
