// The layer commands of the timeline: add, clone, remove, reorder, merge down, flatten, blend
// mode, opacity and the layer row's drop.
#include <QComboBox>
#include <QSet>
#include <QStandardItemModel>
#include <algorithm>

#include "Classes/CelTexture.h"
#include "Classes/Cels/CelTileMap.h"
#include "Classes/Cels/BaseCel.h"
#include "Classes/Cels/PixelCel.h"
#include "Classes/Edits/CelImagePacker.h"
#include "Classes/Edits/PropertyEdit.h"
#include "Classes/Edits/StructureEdit.h"
#include "Classes/Frame.h"
#include "Classes/ImageExtended.h"
#include "Classes/Layers/LayerTileMap.h"
#include "Classes/Layers/AudioLayer.h"
#include "Classes/Layers/BaseLayer.h"
#include "Classes/Layers/GroupLayer.h"
#include "Classes/Layers/Layer3D.h"
#include "Classes/Layers/PixelLayer.h"
#include "Classes/Project.h"
#include "Classes/SelectionInterface.h"
#include "Services/Global.h"
#include "Services/Model/DrawingAlgos.h"
#include "Services/SteamManager.h"
#include "UI/Nodes/ValueSlider.h"
#include "UI/Timeline/NewTileMapLayerDialog.h"
#include "UI/Timeline/AnimationTimeline.h"
#include "UI/Timeline/LayerButton.h"

namespace {
using LayerList = QList<std::shared_ptr<BaseLayer>>;

// Returns the distinct rows of the selected cels in ascending order, leaving out rows outside the
// layer list. Cels at (0,2), (1,2) and (0,0) give [0, 2]. Callers use the result as direct indices
// into project.layers.
QList<int> selected_layers(const Project& project) {
  QSet<int> seen;
  QList<int> out;
  for (const QPoint& p : project.selected_cels) {
    if (p.y() < 0 || p.y() >= project.layers.size() || seen.contains(p.y())) continue;
    seen.insert(p.y());
    out.append(p.y());
  }
  std::sort(out.begin(), out.end());
  return out;
}

// Gives -1 for a layer that is not in the project. Callers that collect indices into a set insert
// the result unchecked and remove -1 once afterwards.
int index_of(const Project& project, const BaseLayer* layer) {
  for (int i = 0; i < project.layers.size(); ++i) {
    if (project.layers[i].get() == layer) return i;
  }
  return -1;
}

// A new layer of the same class as `source`, for the same project.
std::shared_ptr<BaseLayer> new_layer_like(const BaseLayer& source, Project* project) {
  // Classes are tested one by one and whatever matches none of them ends as a pixel layer. Apart
  // from the audio stream and the tile fields, nothing is copied here; the clone command brings
  // the rest over through a serialized record.
  if (auto* audio = qobject_cast<const AudioLayer*>(&source)) {
    auto layer = std::make_shared<AudioLayer>(project);
    layer->set_audio(audio->audio());
    return layer;
  }
  if (qobject_cast<const GroupLayer*>(&source)) return std::make_shared<GroupLayer>(project);
  if (qobject_cast<const Layer3D*>(&source)) return std::make_shared<Layer3D>(project);
  if (auto* tiles = qobject_cast<const LayerTileMap*>(&source); tiles && tiles->project == project) {
    // The clone keeps the tileset and the geometry.
    auto layer = std::make_shared<LayerTileMap>(project, tiles->tileset);
    layer->place_only_mode = tiles->place_only_mode;
    layer->tile_size = tiles->tile_size;
    layer->tile_shape = tiles->tile_shape;
    layer->tile_layout = tiles->tile_layout;
    layer->tile_offset_axis = tiles->tile_offset_axis;
    return layer;
  }
  // Tilemap layers of another project come as pixel layers: their tileset stays there.
  return std::make_shared<PixelLayer>(project);
}

std::shared_ptr<CelTexture> texture_of(const std::shared_ptr<ImageExtended>& image) {
  auto texture = std::make_shared<CelTexture>();
  texture->update(image);
  return texture;
}

// The conversion puts alpha in the fourth byte of each pixel, which the loop relies on. The first
// non-zero alpha ends the scan, and an image without pixels counts as transparent.
bool fully_transparent(const QImage& image) {
  const QImage rgba =
      image.format() == QImage::Format_RGBA8888 ? image : image.convertToFormat(QImage::Format_RGBA8888);
  for (int y = 0; y < rgba.height(); ++y) {
    const uchar* row = rgba.constScanLine(y);
    for (int x = 0; x < rgba.width(); ++x) {
      if (row[x * 4 + 3]) return false;
    }
  }
  return true;
}

// A missing cel or a cel without an image yields a null QImage, so callers test isNull() instead
// of a pointer. With effects set, the pixels come from the layer's display_effects rather than
// straight from the cel.
QImage image_of_cel(BaseLayer& layer, BaseCel* cel, bool effects) {
  if (!cel) return {};
  std::shared_ptr<ImageExtended> image = effects ? layer.display_effects(cel) : cel->get_image();
  return image ? image->image : QImage();
}
}  // namespace

// --- Adding ---

void AnimationTimeline::_on_add_layer_pressed() { on_add_layer_list_id_pressed(Global::PIXEL); }

void AnimationTimeline::on_add_layer_list_id_pressed(int id) {
  Project* p = _project();
  if (!p) return;
  switch (id) {
    case Global::PIXEL:
      add_layer(std::make_shared<PixelLayer>(p), p);
      break;
    case Global::GROUP:
      add_layer(std::make_shared<GroupLayer>(p), p);
      break;
    case Global::AUDIO:
      add_layer(std::make_shared<AudioLayer>(p), p);
      break;
    case Global::THREE_D:
      add_layer(std::make_shared<Layer3D>(p), p);
      SteamManager::set_achievement(QStringLiteral("ACH_3D_LAYER"));
      break;
    default: {
      // TILEMAP: the layer comes from the dialog, on a new or an existing tileset.
      if (id != Global::TILEMAP) break;
      // The dialog is created once as a child of the timeline and found again on later calls. Its
      // callback is therefore set once, while the project has to be handed over before each
      // opening.
      auto* dialog = findChild<NewTileMapLayerDialog*>();
      if (!dialog) {
        dialog = new NewTileMapLayerDialog(this);
        dialog->add_layer = [this](const std::shared_ptr<BaseLayer>& layer, Project* project) {
          add_layer(layer, project);
        };
      }
      dialog->project = p;
      dialog->open();
      break;
    }
  }
}

// The place of the new layer depends on the current one. On a group it takes the group's own
// index, which pushes the group up by one and makes the layer its topmost child: a group at 3
// moves to 4 and the layer gets 3. On any other layer it goes directly above, under the same
// parent.
void AnimationTimeline::add_layer(const std::shared_ptr<BaseLayer>& layer, Project* project) {
  // An empty layer list has to be refused before the clamp below, whose upper bound would be -1
  // and so less than its lower bound, which std::clamp does not allow.
  if (!layer || !project || project->layers.isEmpty()) return;
  QList<std::shared_ptr<BaseCel>> cels;
  // The column needs one cel for each frame, in frame order.
  for (int f = 0; f < project->frames.size(); ++f) cels.append(layer->new_empty_cel());
  const int current = std::clamp(project->current_layer, 0, int(project->layers.size()) - 1);
  BaseLayer* current_layer = project->layers[current].get();
  int index;
  if (auto* group = qobject_cast<GroupLayer*>(current_layer)) {
    index = current;
    layer->parent = group;
    // A collapsed group is opened so that its new child has a visible row. This is set directly
    // and not as a step of the edit.
    if (!group->expanded) {
      group->expanded = true;
      if (project == _project()) update_buttons_all_layers();
    }
  } else {
    index = current + 1;
    layer->parent = current_layer->parent;
  }
  // The structure commands here share this order: the undo side of the cel change, then the change
  // to the layers, then the do side with the new current layer, then the commit.
  StructureEdit edit(*project, QStringLiteral("Add Layer"));
  _add_change_cel_undo(edit);
  edit.add_layers({layer}, {index}, {cels});
  _add_change_cel_do(edit, -1, index);
  edit.commit();
}

// Copies the current layer together with its descendants. The clones and their cels are built
// completely outside the project, and parents are mapped in a second pass before one edit inserts
// them all.
void AnimationTimeline::_on_CloneLayer_pressed() {
  Project* p = _project();
  if (!p || p->layers.isEmpty()) return;
  Global& g = Global::instance();
  // Confirmed before the current layer is read and before any cel content is copied.
  if (g.selection) g.selection->transform_content_confirm();
  const int current = p->current_layer;
  if (current < 0 || current >= p->layers.size()) return;
  const int descendants = p->layers[current]->get_child_count(true);
  QList<int> sources;
  // Descendants lie directly below their ancestor in the list, so the block is contiguous and its
  // root comes last. Current layer 5 with two descendants gives 3, 4, 5.
  for (int i = current - descendants; i <= current; ++i) sources.append(i);

  LayerList clones;
  QList<QList<std::shared_ptr<BaseCel>>> cels;
  QHash<const BaseLayer*, BaseLayer*> clone_of;
  for (int s : sources) {
    BaseLayer& source = *p->layers[s];
    auto clone = new_layer_like(source, p);
    QVariantMap record = source.serialize();
    // Own link sets with the same hues; parents are set below.
    record.remove(QStringLiteral("link_sets"));
    record.remove(QStringLiteral("linked_cels"));
    record.remove(QStringLiteral("parent"));
    clone->index = s;
    clone->deserialize(record);
    // Maps each link set of the source to its empty copy, so that cels linked in the source end up
    // linked to each other in the clone and never to the source's cels.
    QHash<const CelLinkSet*, std::shared_ptr<CelLinkSet>> set_of;
    for (const auto& set : source.cel_link_sets) {
      auto copy = std::make_shared<CelLinkSet>();
      copy->hue = set->hue;
      clone->cel_link_sets.append(copy);
      set_of.insert(set.get(), copy);
    }
    QList<std::shared_ptr<BaseCel>> column;
    for (int f = 0; f < p->frames.size(); ++f) {
      const auto src = source.cel_at(f);
      // A frame without a source cel still gets an empty one, or the later cels of the column
      // would slide to the wrong frames.
      if (!src) {
        column.append(clone->new_empty_cel());
        continue;
      }
      auto cel = src->duplicate_cel();
      // Null for an unlinked cel, and also for one whose set is not in the source layer's list;
      // both are copied as independent cels.
      const auto set = src->link_set ? set_of.value(src->link_set.get()) : nullptr;
      if (!set) {
        cel->set_content(src->copy_content());
      } else if (set->cels.isEmpty()) {
        cel->set_content(src->copy_content());
      } else {
        // Only the first cel of a set copies the content; later ones take that cel's content and
        // texture. With frames 0, 2 and 3 linked, frame 0 makes the copy and frames 2 and 3 share
        // it. This is why cels must join the set as they are made.
        BaseCel* first = set->cels.first();
        cel->set_content(first->get_content(), first->image_texture);
      }
      if (set) {
        cel->link_set = set;
        // The set stores plain pointers; the cels are kept alive by the column.
        set->cels.append(cel.get());
      }
      column.append(cel);
    }
    clone_of.insert(&source, clone.get());
    clones.append(clone);
    cels.append(column);
  }
  // Parents once every clone exists: a group comes after its children.
  for (int k = 0; k < clones.size(); ++k) {
    const BaseLayer& source = *p->layers[sources[k]];
    // A parent inside the copied block is replaced by its clone. Only the root of the block has a
    // parent outside it, or none, so it alone keeps the original parent and gets the suffix in its
    // name.
    if (source.parent && clone_of.contains(source.parent.data())) {
      clones[k]->parent = clone_of.value(source.parent.data());
    } else {
      clones[k]->parent = source.parent;
      clones[k]->set_name(clones[k]->name() + QLatin1Char(' ') + tr("(copy)"));
    }
  }
  QList<int> indices;
  // The clones go as one block directly above the source. A group at 5 with two children yields 6,
  // 7 and 8, and the new current layer is 8, the clone of the group.
  for (int k = 0; k < clones.size(); ++k) indices.append(current + 1 + k);
  StructureEdit edit(*p, QStringLiteral("Add Layer"));
  _add_change_cel_undo(edit);
  edit.add_layers(clones, indices, cels);
  _add_change_cel_do(edit, -1, current + int(clones.size()));
  edit.commit();
}

// Removes each selected layer together with its descendants, since a child left behind would have
// a parent that is no longer in the project. If that would cover the whole project, nothing is
// removed.
void AnimationTimeline::_on_RemoveLayer_pressed() {
  Project* p = _project();
  if (!p || p->layers.size() <= 1) return;
  QSet<int> listed;
  for (int l : selected_layers(*p)) {
    for (BaseLayer* child : p->layers[l]->get_children(true)) listed.insert(index_of(*p, child));
    listed.insert(l);
  }
  listed.remove(-1);
  QList<int> indices(listed.begin(), listed.end());
  // A QSet has no defined order, and the choice of the next current layer reads the lowest index
  // from the front.
  std::sort(indices.begin(), indices.end());
  // A project keeps at least one layer.
  if (indices.isEmpty() || indices.size() >= p->layers.size()) return;
  StructureEdit edit(*p, QStringLiteral("Remove Layer"));
  _add_change_cel_undo(edit);
  edit.remove_layers(indices);
  // The layer just below the lowest removed one becomes current: removing 3 and 4 selects 2. When
  // layer 0 goes, the index stays at 0.
  _add_change_cel_do(edit, -1, std::max(0, indices.first() - 1));
  edit.commit();
}

// --- Order ---

void AnimationTimeline::change_layer_order(bool up) {
  Project* p = _project();
  if (!p) return;
  const int current = p->current_layer;
  if (current < 0 || current >= p->layers.size()) return;
  BaseLayer* layer = p->layers[current].get();
  // A layer moves as one block with its descendants, from start to current. The target t is the
  // index at which the block's first row ends up. Some moves leave t equal to start and change
  // nothing but the parent, because entering or leaving a group need not alter the order of rows.
  const int c = layer->get_child_count(true);
  const int start = current - c;
  int t = start;
  BaseLayer* new_parent = layer->parent;
  if (up) {
    if (current >= p->layers.size() - 1) return;
    BaseLayer* a = p->layers[current + 1].get();
    // The row above is the layer's own group, so the layer leaves it at the top. With the layer at
    // 2 and its group at 3, the layer ends at 3, the group at 2, and both have the same parent.
    if (a == layer->parent.data()) {
      new_parent = a->parent;
      t = start + 1;
    } else if (a->parent != layer->parent) {
      // Into the sibling group above, at its bottom.
      BaseLayer* ancestor = a;
      while (ancestor && ancestor->parent != layer->parent) ancestor = ancestor->parent;
      if (!ancestor) return;
      new_parent = ancestor;
    } else if (a->accepts_child(layer)) {
      new_parent = a;
    } else {
      t = start + 1;
    }
  } else if (start == 0) {
    if (!layer->parent) return;
    new_parent = layer->parent->parent;
  } else {
    BaseLayer* b = p->layers[start - 1].get();
    // The row below belongs to another parent, which means the layer is the lowest child of its
    // group. It leaves the group without changing its row.
    if (b->parent != layer->parent) {
      new_parent = layer->parent ? layer->parent->parent.data() : nullptr;
    } else if (b->accepts_child(layer)) {
      new_parent = b;
      t = start - 1;
    } else {
      t = start - 1;
    }
  }
  QList<int> from, to;
  QList<BaseLayer*> parents;
  for (int k = 0; k <= c; ++k) {
    // Only the root of the block gets the new parent; descendants keep theirs, so the subtree
    // stays intact.
    from.append(start + k);
    to.append(t + k);
    parents.append(start + k == current ? new_parent : p->layers[start + k]->parent.data());
  }
  StructureEdit edit(*p, QStringLiteral("Change Layer Order"));
  _add_change_cel_undo(edit);
  edit.move_layers(from, to, parents);
  _add_change_cel_do(edit, -1, t + c);
  edit.commit();
}

// --- Merge and flatten ---

bool AnimationTimeline::can_merge_down() const {
  Project* p = _project();
  if (!p) return false;
  const int i = p->current_layer;
  if (i <= 0 || i >= p->layers.size()) return false;
  BaseLayer* layer = p->layers[i].get();
  // The upper layer must be a single layer with pixels to draw, hence no children, groups or
  // audio. The lower one may be a PixelLayer or any class derived from it, and index 0 has nothing
  // below to merge into.
  if (layer->get_child_count(true) > 0 || qobject_cast<GroupLayer*>(layer) ||
      qobject_cast<AudioLayer*>(layer))
    return false;
  return qobject_cast<PixelLayer*>(p->layers[i - 1].get()) != nullptr;
}

// Blends the current layer into the one below, frame by frame, then removes it. The loop only
// computes results and collects steps; pixels and links change when the edit is committed. A
// linked bottom cel that receives visible pixels gets its own image, and other cels are rewritten
// in place.
void AnimationTimeline::_on_MergeDownLayer_pressed() {
  Project* p = _project();
  if (!p || !can_merge_down()) return;
  const int top_index = p->current_layer;
  const int bottom_index = top_index - 1;
  BaseLayer* top = p->layers[top_index].get();
  auto bottom = p->layers[bottom_index];
  StructureEdit edit(*p, QStringLiteral("Merge Layer"));
  _add_change_cel_undo(edit);
  // Linked cels share one image, so the images already handled are remembered to keep each from
  // being recorded twice.
  QSet<const ImageExtended*> written;
  UndoSnapshot before_pixels, after_pixels;
  QList<std::shared_ptr<PixelCel>> rewritten;
  // Pairs of redo and undo steps, held back until the pixel step has been added.
  QList<std::pair<std::function<void()>, std::function<void()>>> tile_steps;
  for (int f = 0; f < p->frames.size(); ++f) {
    auto bottom_cel = std::dynamic_pointer_cast<PixelCel>(bottom->cel_at(f));
    const auto top_cel = top->cel_at(f);
    // Without a pixel image below or a cel above, the frame's bottom cel stays as it is.
    if (!bottom_cel || !bottom_cel->image() || !top_cel) continue;
    const QImage top_image = image_of_cel(*top, top_cel.get(), true);
    const std::shared_ptr<ImageExtended> bottom_image = bottom_cel->image();
    // The bottom is the base: fully opaque, blended as it is; the top keeps its mode, opacity
    // and clipping.
    DrawingAlgos::SliceBlend base = DrawingAlgos::layer_slice_blend(*bottom, *bottom_cel);
    // The bottom layer keeps its own opacity setting, so baking it into the pixels would make it
    // count twice on display.
    base.opacity = 1.0;
    base.clipping_mask = false;
    base.blended_by_ancestor = false;
    DrawingAlgos::SliceBlend over = DrawingAlgos::layer_slice_blend(*top, *top_cel);
    over.blended_by_ancestor = false;
    const QSize size = top_image.isNull() ? bottom_image->size() : top_image.size();
    const QImage merged = DrawingAlgos::blend_slices({bottom_image->image, top_image}, {base, over}, size);
    const bool top_empty = top_image.isNull() || fully_transparent(top_image);
    // An empty top cel adds nothing visible, so there is no reason to break a link for it; such a
    // cel takes the in-place branch below.
    const bool shared = bottom_cel->link_set && bottom_cel->link_set->cels.size() > 1;
    if (shared && !top_empty) {
      // Only this cel leaves its set; the set keeps the old pixels.
      auto image = std::make_shared<ImageExtended>();
      image->copy_from_custom(merged, bottom_image->is_indexed);
      auto texture = texture_of(image);
      const auto set = bottom_cel->link_set;
      const auto old_texture = bottom_cel->image_texture;
      BaseLayer* b = bottom.get();
      // In both directions the link changes first and the content is set last, so the cel ends
      // with exactly the image and texture captured here.
      edit.add_step(
          [b, bottom_cel, image, texture] {
            b->link_cel(bottom_cel.get(), nullptr);
            bottom_cel->set_content(image, texture);
          },
          [b, bottom_cel, set, bottom_image, old_texture] {
            b->link_cel(bottom_cel.get(), set);
            bottom_cel->set_content(bottom_image, old_texture);
          });
    } else if (!written.contains(bottom_image.get())) {
      // In place, once per shared image: the image keeps its identity.
      written.insert(bottom_image.get());
      // The merged pixels are held in a temporary image. Both snapshots name the bottom image as
      // their target, one with its present pixels and one with the merged ones.
      ImageExtended after;
      after.copy_from_custom(merged, bottom_image->is_indexed);
      before_pixels.add_image(bottom_image);
      after_pixels.add_image(bottom_image, after);
      rewritten.append(bottom_cel);
      // A tilemap cel re-derives its cells and tiles from the merged pixels.
      if (auto* tilemap = dynamic_cast<CelTileMap*>(bottom_cel.get()); tilemap && tilemap->tileset) {
        UndoSnapshot redo_cells, undo_cells;
        tilemap->serialize_undo_data_source_image(bottom_cel, merged, redo_cells, undo_cells, QPoint(), true);
        tile_steps.append({tilemap->restore_step(redo_cells.entries().value(0).record),
                           tilemap->restore_step(undo_cells.entries().value(0).record)});
      }
    }
  }
  if (!rewritten.isEmpty()) {
    // Both sides are kept compressed, as a pixel edit keeps them.
    auto packed = std::make_shared<std::vector<std::vector<CelImagePacker::PackedImage>>>(
        CelImagePacker::pack_all({&after_pixels, &before_pixels}));
    // Index 0 holds the merged pixels and index 1 the old ones, following the order given to
    // pack_all. Both closures share the one packed copy, and textures are updated only after all
    // images have been restored.
    edit.add_step(
        [packed, rewritten] {
          for (const auto& image : (*packed)[0]) CelImagePacker::restore(image);
          for (const auto& cel : rewritten) cel->update_texture();
        },
        [packed, rewritten] {
          for (const auto& image : (*packed)[1]) CelImagePacker::restore(image);
          for (const auto& cel : rewritten) cel->update_texture(true);
        });
  }
  // After the pixels, as a pixel edit orders them.
  for (const auto& [redo_step, undo_step] : tile_steps) edit.add_step(redo_step, undo_step);
  // The removal follows the pixel steps and takes only the upper layer; the bottom one keeps its
  // index and becomes current.
  edit.remove_layers({top_index});
  _add_change_cel_do(edit, -1, bottom_index);
  edit.commit();
  // A hidden bottom layer would hide the merged result too, so it is shown. This is applied
  // without history, which is why its undo step is empty.
  if (!bottom->visible()) {
    PropertyEdit shown(*p, QString(), Project::LAYER_PROPERTIES);
    shown.add_step([bottom] { bottom->set_visible(true); }, [] {});
    shown.apply_without_history();
  }
}

// Replaces a set of layers with one pixel layer that holds their blend for each frame. The set is
// settled first, then the images are blended while the old layers are still in the project, and
// only then does the edit swap them.
void AnimationTimeline::flatten_layers(QList<int> indices, bool only_visible) {
  Project* p = _project();
  if (!p || p->layers.isEmpty()) return;
  const int count = int(p->layers.size());
  indices.erase(
      std::remove_if(indices.begin(), indices.end(), [count](int i) { return i < 0 || i >= count; }),
      indices.end());
  if (indices.isEmpty()) return;
  QSet<int> listed;
  // A single index has a special meaning: a group stands for itself and its descendants, unless
  // only visible layers are wanted, and in the remaining cases the whole project is flattened.
  // With several indices, only those layers and the descendants of listed groups are taken.
  if (indices.size() == 1) {
    BaseLayer* only = p->layers[indices.first()].get();
    if (qobject_cast<GroupLayer*>(only) && !only_visible) {
      for (BaseLayer* child : only->get_children(true)) listed.insert(index_of(*p, child));
      listed.insert(indices.first());
    } else {
      for (int i = 0; i < count; ++i) listed.insert(i);
    }
  } else {
    for (int i : indices) {
      listed.insert(i);
      if (qobject_cast<GroupLayer*>(p->layers[i].get())) {
        for (BaseLayer* child : p->layers[i]->get_children(true)) listed.insert(index_of(*p, child));
      }
    }
  }
  listed.remove(-1);
  QList<int> list(listed.begin(), listed.end());
  std::sort(list.begin(), list.end());
  if (only_visible) {
    // Hidden layers are left out, except those below a listed ancestor, which must go with it or
    // lose their parent. The walk runs from the top because a group lies above its children: a
    // hidden group is dropped first, and its children then no longer find it listed.
    for (int k = int(list.size()) - 1; k >= 0; --k) {
      BaseLayer* layer = p->layers[list[k]].get();
      if (layer->is_visible_in_hierarchy()) continue;
      bool ancestor_listed = false;
      for (BaseLayer* a : layer->get_ancestors())
        ancestor_listed = ancestor_listed || listed.contains(index_of(*p, a));
      if (!ancestor_listed) {
        listed.remove(list[k]);
        list.removeAt(k);
      }
    }
  }
  if (list.isEmpty()) return;
  const int lowest = list.first();

  auto flattened = std::make_shared<PixelLayer>(p, QStringLiteral("Flattened"));
  QList<std::shared_ptr<BaseCel>> cels;
  for (int f = 0; f < p->frames.size(); ++f) {
    const QImage image = DrawingAlgos::blend_layer_list(p, f, list, !only_visible);
    cels.append(flattened->new_cel_from_image(image));
  }
  // The lowest layer's parent may itself be about to go, so the climb continues to the first
  // ancestor that stays, or to none at top level.
  BaseLayer* parent = p->layers[lowest]->parent;
  while (parent && listed.contains(index_of(*p, parent))) parent = parent->parent;
  flattened->parent = parent;

  StructureEdit edit(*p, QStringLiteral("Flatten layers"));
  _add_change_cel_undo(edit);
  edit.remove_layers(list);
  // All removed indices are at or above the lowest, so that index still marks the right place
  // after the removal: taking out 2, 3 and 5 leaves 2 as the spot for the result.
  edit.add_layers({flattened}, {lowest}, {cels});
  _add_change_cel_do(edit, -1, lowest);
  edit.commit();
}

// --- Blend mode and opacity ---

void AnimationTimeline::_fill_blend_modes_option_button() {
  if (!blend_modes_button) return;
  Project* p = _project();
  // Clearing, filling and selecting make the combo box emit signals. While this flag is set, the
  // blend mode and opacity handlers return at once, so showing a layer's settings does not edit
  // it. It is reset at the end, so any return added in between must reset it too.
  _filling_layer_settings = true;
  auto* model = qobject_cast<QStandardItemModel*>(blend_modes_button->model());
  auto header = [this, model](const QString& text) {
    blend_modes_button->addItem(text, QVariant());
    // A heading carries an invalid QVariant, by which the selection handler recognises it. It can
    // be made unselectable only if the box uses a standard item model.
    if (QStandardItem* item = model ? model->item(blend_modes_button->count() - 1) : nullptr) {
      item->setFlags(Qt::NoItemFlags);
      QFont font = item->font();
      font.setBold(true);
      item->setFont(font);
    }
  };
  auto add = [this](const QString& text, int mode) { blend_modes_button->addItem(text, mode); };
  // True only when there is a selection and each selected cel lies on a group. One pixel layer
  // among the groups is enough to take the pass-through entry out of the list.
  bool all_groups = p && !p->layers.isEmpty() && !p->selected_cels.isEmpty();
  if (p) {
    for (const QPoint& s : p->selected_cels) {
      all_groups = all_groups && s.y() >= 0 && s.y() < p->layers.size() &&
                   qobject_cast<GroupLayer*>(p->layers[s.y()].get());
    }
  }
  // The entries stay while the same kind of list is wanted: a cel switch only selects.
  if (_blend_modes_filled != int(all_groups) || blend_modes_button->count() == 0) {
    blend_modes_button->clear();
    if (all_groups) add(tr("Pass through"), BaseLayer::PASS_THROUGH);
    add(tr("Normal"), BaseLayer::NORMAL);
    add(tr("Erase"), BaseLayer::ERASE);
    header(tr("Darken"));
    add(tr("Darken"), BaseLayer::DARKEN);
    add(tr("Multiply"), BaseLayer::MULTIPLY);
    add(tr("Color burn"), BaseLayer::COLOR_BURN);
    add(tr("Linear burn"), BaseLayer::LINEAR_BURN);
    header(tr("Lighten"));
    add(tr("Lighten"), BaseLayer::LIGHTEN);
    add(tr("Screen"), BaseLayer::SCREEN);
    add(tr("Color dodge"), BaseLayer::COLOR_DODGE);
    add(tr("Add"), BaseLayer::ADD);
    header(tr("Contrast"));
    add(tr("Overlay"), BaseLayer::OVERLAY);
    add(tr("Soft light"), BaseLayer::SOFT_LIGHT);
    add(tr("Hard light"), BaseLayer::HARD_LIGHT);
    header(tr("Inversion"));
    add(tr("Difference"), BaseLayer::DIFFERENCE);
    add(tr("Exclusion"), BaseLayer::EXCLUSION);
    add(tr("Subtract"), BaseLayer::SUBTRACT);
    add(tr("Divide"), BaseLayer::DIVIDE);
    header(tr("Component"));
    add(tr("Hue"), BaseLayer::HUE);
    add(tr("Saturation"), BaseLayer::SATURATION);
    add(tr("Color"), BaseLayer::COLOR);
    add(tr("Luminosity"), BaseLayer::LUMINOSITY);
    _blend_modes_filled = int(all_groups);
  }
  // The first entry unless the current layer's mode is listed, as a fresh list would show.
  int at = 0;
  // The lookup goes by mode value and not by text, because headings such as Darken repeat the name
  // of an entry. Pass through on a current layer whose list lacks that entry falls back to index
  // 0, Normal.
  if (p && p->current_layer >= 0 && p->current_layer < p->layers.size()) {
    if (const int found = blend_modes_button->findData(p->layers[p->current_layer]->blend_mode); found >= 0)
      at = found;
    // The layer stores opacity as a fraction and the slider shows percent, so 0.75 appears as 75.
    if (opacity_slider)
      opacity_slider->set_value_no_signal_update_display(p->layers[p->current_layer]->opacity * 100.0);
  }
  blend_modes_button->setCurrentIndex(at);
  _filling_layer_settings = false;
}

// Applies the chosen mode to the layers of all selected cels, although the button shows the mode
// of the current layer only.
void AnimationTimeline::_on_blend_modes_item_selected(int index) {
  Project* p = _project();
  if (!p || !blend_modes_button || _filling_layer_settings) return;
  const QVariant data = blend_modes_button->itemData(index);
  if (!data.isValid()) return;
  const int mode = data.toInt();
  LayerList layers;
  for (int l : selected_layers(*p)) {
    // Layers that already have the mode are skipped, so picking it again makes no edit.
    if (p->layers[l]->blend_mode != mode) layers.append(p->layers[l]);
  }
  if (layers.isEmpty()) return;
  PropertyEdit edit(*p, QStringLiteral("Set Blend Mode"), Project::LAYER_PROPERTIES);
  for (const auto& l : layers) edit.set(l, &BaseLayer::blend_mode, mode);
  edit.commit(Global::instance().layer_blend_mode_undoable);
}

void AnimationTimeline::_on_opacity_slider_value_changed(double value) {
  Project* p = _project();
  if (!p || _filling_layer_settings) return;
  const double opacity = value / 100.0;
  LayerList layers;
  QList<const void*> keys;
  // Layers are not filtered by their present value here, unlike for the blend mode: the key list
  // has to stay the same throughout a drag for its steps to merge. The rows come sorted, so the
  // order of selection does not affect the keys.
  for (int l : selected_layers(*p)) {
    layers.append(p->layers[l]);
    keys.append(p->layers[l].get());
  }
  if (layers.isEmpty()) return;
  PropertyEdit edit(*p, QStringLiteral("Change Layer Opacity"), Project::LAYER_PROPERTIES);
  for (const auto& l : layers) edit.set(l, &BaseLayer::opacity, opacity);
  // A drag is one step, but only over the same layers: a drag on another layer starts anew,
  // so each undo restores the layers it changed.
  edit.merge_over(keys);
  edit.commit(Global::instance().layer_opacity_undoable && p->undo_redo);
}

// --- Layer drop ---

std::optional<AnimationTimeline::LayerDrop> AnimationTimeline::layer_drop_kind(const QList<int>& payload,
                                                                               int layer, double y,
                                                                               bool ctrl) const {
  // Decides what a drop on a row would do, without changing anything, and returns nothing if it is
  // not allowed. The payload must be ascending, since its last entry is taken as the topmost
  // dragged layer. The value y is the height within the row, with 0 at the top.
  Project* p = _project();
  if (!p || payload.isEmpty() || layer < 0 || layer >= p->layers.size()) return std::nullopt;
  for (int i : payload) {
    if (i < 0 || i >= p->layers.size()) return std::nullopt;
  }
  if (payload.contains(layer)) return std::nullopt;
  BaseLayer* t = p->layers[layer].get();
  BaseLayer* top = p->layers[payload.last()].get();
  // A swap exchanges two whole subtrees, so neither layer may contain the other. With several
  // dragged layers the key has no effect and the usual rules apply.
  if (ctrl && payload.size() == 1) {
    if (top->is_ancestor_of(t) || t->is_ancestor_of(top)) return std::nullopt;
    return LayerDrop::SWAP;
  }
  // A layer cannot be moved into or next to its own descendants, as it would become part of its
  // own subtree.
  for (int i : payload) {
    if (p->layers[i]->is_ancestor_of(t)) return std::nullopt;
  }
  // The middle half of a row that accepts the layer means into it, bounds excluded: 0.5 goes
  // inside, 0.25 goes above and 0.75 below. On other rows the middle decides, and exactly 0.5 is
  // below.
  if (t->accepts_child(top) && y > 0.25 && y < 0.75) return LayerDrop::INTO;
  return y < 0.5 ? LayerDrop::ABOVE : LayerDrop::BELOW;
}

bool AnimationTimeline::drop_layers(const QList<int>& payload_in, int layer, double y, bool ctrl) {
  Project* p = _project();
  if (!p) return false;
  QList<int> payload = payload_in;
  // Sorting has to come first, because std::unique removes only neighbouring duplicates and the
  // drop check expects ascending rows.
  std::sort(payload.begin(), payload.end());
  payload.erase(std::unique(payload.begin(), payload.end()), payload.end());
  const auto kind = layer_drop_kind(payload, layer, y, ctrl);
  if (!kind) return false;
  // D: the payload with every descendant; C: those inside a dragged layer.
  QSet<int> d_set(payload.begin(), payload.end());
  for (int i : payload) {
    for (BaseLayer* child : p->layers[i]->get_children(true)) d_set.insert(index_of(*p, child));
  }
  d_set.remove(-1);
  QList<int> d(d_set.begin(), d_set.end());
  std::sort(d.begin(), d.end());
  QSet<int> c;
  for (int i : d) {
    for (int j : payload) {
      if (p->layers[j]->is_ancestor_of(p->layers[i].get())) c.insert(i);
    }
  }
  // Runs parallel to d and is read before the edit, for the undo side and for descendants that
  // keep their parent.
  QList<BaseLayer*> old_parents;
  for (int i : d) old_parents.append(p->layers[i]->parent);
  BaseLayer* t = p->layers[layer].get();
  const int current = p->current_layer;
  StructureEdit edit(*p, QStringLiteral("Change Layer Order"));
  _add_change_cel_undo(edit);
  if (*kind == LayerDrop::SWAP) {
    const int t_desc = t->get_child_count(true);
    QList<int> a;
    // The target's block is a and the dragged one is b, each contiguous with its root last. Each
    // takes the far end of the other's place, which allows for different sizes: with a at 1, 2 and
    // b at 5, a goes to 4, 5 and b to 1, while the rows between move to 2 and 3.
    for (int i = layer - t_desc; i <= layer; ++i) a.append(i);
    const QList<int>& b = d;
    QList<int> a_to, b_to;
    if (a.first() < b.first()) {
      for (int k = 0; k < a.size(); ++k) a_to.append(b.last() + 1 - int(a.size()) + k);
      for (int k = 0; k < b.size(); ++k) b_to.append(a.first() + k);
    } else {
      for (int k = 0; k < a.size(); ++k) a_to.append(b.first() + k);
      for (int k = 0; k < b.size(); ++k) b_to.append(a.last() + 1 - int(b.size()) + k);
    }
    QList<BaseLayer*> a_old, a_new, b_new;
    for (int i : a) a_old.append(p->layers[i]->parent);
    a_new = a_old;
    b_new = old_parents;
    // Only the two roots trade parents; the descendants in both blocks keep theirs.
    a_new.last() = old_parents.last();
    b_new.last() = a_old.last();
    const Project::LayerMoves ma{a, a_to, a_new}, mb{b, b_to, b_new};
    // The undo moves run from the new indices back to the old ones, with the former parents.
    const Project::LayerMoves ua{a_to, a, a_old}, ub{b_to, d, old_parents};
    edit.swap_layers(ma, mb, ua, ub);
  } else {
    // At first k is the insertion index in the list as it stands, dragged rows included; the loop
    // after the branches corrects it. Taking the target's own index places the layers right under
    // it, as its topmost children.
    int k;
    BaseLayer* new_parent;
    if (*kind == LayerDrop::INTO) {
      k = layer;
      new_parent = t;
    } else if (*kind == LayerDrop::ABOVE) {
      k = layer + 1;
      new_parent = t->parent;
    } else {
      if (t->has_children()) {
        // Below a group means below its lowest child. Dragged layers inside the group are added
        // back here because the loop below subtracts them again. With the group at 4, children 1
        // to 3 and layer 2 dragged, k goes from 1 to 2 and then to 1, just under the remaining
        // children.
        k = layer - t->get_child_count(true);
        for (int i : d) {
          if (t->is_ancestor_of(p->layers[i].get())) ++k;
        }
      } else {
        k = layer;
      }
      new_parent = t->parent;
    }
    // Dragged rows below the target leave gaps that close up, so the index drops by one for each.
    // Moving layer 1 above layer 3 starts with k at 4 and ends at 3.
    for (int i : d) {
      if (i < layer) --k;
    }
    QList<int> to;
    QList<BaseLayer*> parents;
    // The moved rows land next to each other from k upwards, in their old order, even if they were
    // apart. Layers inside a dragged one keep their parent; the others get the new one.
    for (int n = 0; n < d.size(); ++n) {
      to.append(k + n);
      parents.append(c.contains(d[n]) ? old_parents[n] : new_parent);
    }
    edit.move_layers(d, to, parents);
  }
  _add_change_cel_do(edit, -1, d.contains(current) ? layer : current);
  return edit.commit();
}
