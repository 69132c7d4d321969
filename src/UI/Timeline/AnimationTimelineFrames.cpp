// The frame commands of the timeline: add, remove, clone, move, reverse and the header drop.
#include <QSet>
#include <algorithm>

#include "Classes/AnimationTag.h"
#include "Classes/Cels/BaseCel.h"
#include "Classes/Edits/StructureEdit.h"
#include "Classes/Frame.h"
#include "Classes/Layers/BaseLayer.h"
#include "Classes/Project.h"
#include "Classes/SelectionInterface.h"
#include "Platform/FrameScheduler.h"
#include "Services/Global.h"
#include "UI/Timeline/AnimationTimeline.h"
#include "UI/Timeline/FrameScrollContainer.h"

namespace {
using Tags = QList<std::shared_ptr<AnimationTag>>;

// Commands edit copies; the old list stays untouched for undo.
Tags copied_tags(const Project& project) {
  Tags out;
  for (const auto& tag : project.animation_tags()) out.append(tag->duplicate());
  return out;
}

// The selection has one entry per cel, in the order of selecting, so a frame can occur once per
// layer. The result holds each valid frame once, ascending, which the commands below count on when
// they use first() and last().
QList<int> selected_frames(const Project& project) {
  QSet<int> seen;
  QList<int> out;
  for (const QPoint& p : project.selected_cels) {
    if (p.x() < 0 || p.x() >= project.frames.size() || seen.contains(p.x())) continue;
    seen.insert(p.x());
    out.append(p.x());
  }
  std::sort(out.begin(), out.end());
  return out;
}

// Ascending, distinct and inside the project: lists from callers and payloads are untrusted.
QList<int> clean_frames(QList<int> indices, int count) {
  // std::unique only drops neighbouring repeats, so the sort has to come first. With five frames,
  // {3, 1, 3, 9} becomes {1, 3}.
  std::sort(indices.begin(), indices.end());
  indices.erase(std::unique(indices.begin(), indices.end()), indices.end());
  indices.erase(
      std::remove_if(indices.begin(), indices.end(), [count](int i) { return i < 0 || i >= count; }),
      indices.end());
  return indices;
}

// The link set a new cel made from `source` joins: the source's, or a new one that the edit
// gives the source first.
std::shared_ptr<CelLinkSet> link_set_for_copy(StructureEdit& edit, BaseLayer* layer, BaseCel* source,
                                              QHash<BaseCel*, std::shared_ptr<CelLinkSet>>& made) {
  if (source->link_set) return source->link_set;
  // The source's own link_set stays empty until the edit runs its steps, so a second copy of the
  // same source would not see the set made for the first. The map, shared across one command,
  // hands out that set again and keeps the step from being queued twice.
  if (auto it = made.constFind(source); it != made.constEnd()) return *it;
  auto set = std::make_shared<CelLinkSet>();
  made.insert(source, set);
  QPointer<BaseLayer> l = layer;
  QPointer<BaseCel> c = source;
  edit.add_step(
      [l, c, set] {
        if (l && c) l->link_cel(c, set);
      },
      [l, c] {
        if (l && c) l->link_cel(c, nullptr);
      });
  return set;
}

void adjust_scroll_later(AnimationTimeline* timeline) {
  FrameScheduler* s = FrameScheduler::instance();
  if (!s) return;
  // Two drawn frames later the strip has its new width.
  s->call_after_frame_drawn(
      [timeline] {
        // The first callback only queues the second, which is how the wait spans two drawn frames.
        // The scheduler is fetched again because it may be gone by then.
        if (FrameScheduler* again = FrameScheduler::instance()) {
          again->call_after_frame_drawn([timeline] { timeline->frame_scroll_container->_on_sort_children(); },
                                        timeline);
        }
      },
      timeline);
}
}  // namespace

// A negative frame or layer means the current one, read now and not at undo time. It must
// therefore be called before the edit is committed. The redo half is empty; _add_change_cel_do is
// its counterpart.
void AnimationTimeline::_add_change_cel_undo(StructureEdit& edit, int frame, int layer) {
  Project* p = &edit.project();
  const int f = frame < 0 ? p->current_frame : frame;
  const int l = layer < 0 ? p->current_layer : layer;
  edit.add_step([] {}, [p, f, l] { p->change_cel(f, l); });
}

void AnimationTimeline::_add_change_cel_do(StructureEdit& edit, int frame, int layer) {
  Project* p = &edit.project();
  edit.add_step([p, frame, layer] { p->change_cel(frame, layer); }, [] {});
}

// Swaps in the whole tag list at once. The list passed in must hold duplicates, since the old list
// is kept by pointer and edited tags would show up in undo as well.
void AnimationTimeline::_add_tags_step(StructureEdit& edit, const Tags& tags) {
  Project* p = &edit.project();
  const Tags old = p->animation_tags();
  edit.add_step([p, tags] { p->set_animation_tags(tags); }, [p, old] { p->set_animation_tags(old); });
}

// Queues one new frame with its tag changes and returns it before it is part of the project, so
// the caller can still work on its cels. The caller commits the edit.
std::shared_ptr<Frame> AnimationTimeline::undo_redo_add_frame(int frame_add_index, StructureEdit& edit) {
  Project* p = &edit.project();
  auto frame = p->new_empty_frame();
  QHash<BaseCel*, std::shared_ptr<CelLinkSet>> made;
  for (int l = 0; l < p->layers.size() && l < frame->cels.size(); ++l) {
    BaseLayer* layer = p->layers[l].get();
    // On layers with this setting the new cel shows the content of the current frame's cel and
    // joins its link set. That source is the current frame whatever the insertion index is. On
    // other layers the new cel stays empty.
    if (!layer->new_cels_linked) continue;
    const auto source = layer->cel_at(p->current_frame);
    if (!source || !frame->cels[l]) continue;
    const auto set = link_set_for_copy(edit, layer, source.get(), made);
    frame->cels[l]->set_content(source->get_content(), source->image_texture);
    frame->cels[l]->link_set = set;
  }
  Tags tags = copied_tags(*p);
  for (const auto& tag : tags) {
    // Tags count frames from 1 and the index counts from 0. For a tag over 2 to 3, an index of 2
    // or 3 makes it 2 to 4, so a frame placed right behind its last frame joins it. An index of 1
    // stands before its first frame and shifts it to 3 to 4.
    if (tag->from <= frame_add_index && frame_add_index <= tag->to) {
      ++tag->to;
    } else if (frame_add_index < tag->from) {
      ++tag->from;
      ++tag->to;
    }
  }
  edit.add_frames({frame}, {frame_add_index});
  _add_tags_step(edit, tags);
  return frame;
}

void AnimationTimeline::add_frame() {
  Project* p = _project();
  if (!p) return;
  const int current = p->current_frame;
  StructureEdit edit(*p, QStringLiteral("Add Frame"));
  _add_change_cel_undo(edit);
  undo_redo_add_frame(current + 1, edit);
  _add_change_cel_do(edit, current + 1);
  edit.commit();
  adjust_scroll_later(this);
}

void AnimationTimeline::delete_frames(QList<int> indices) {
  Project* p = _project();
  if (!p || p->frames.size() <= 1) return;
  // An empty list stands for the selected frames. A list that had entries but no valid ones stays
  // empty after cleaning and ends the command, so it never falls back to the selection.
  indices = indices.isEmpty() ? selected_frames(*p) : clean_frames(indices, int(p->frames.size()));
  if (indices.isEmpty()) return;
  // One frame always stays.
  if (indices.size() == p->frames.size()) indices.removeLast();
  const int count = int(p->frames.size());
  // The current index is kept if it still exists, otherwise the last remaining frame is taken:
  // with five frames, current 4 and two removed, min(4, 2) gives 2.
  const int new_current = std::min(p->current_frame, count - int(indices.size()) - 1);
  Tags tags = copied_tags(*p);
  for (int k = 0; k < indices.size(); ++k) {
    // Frames are taken out of the tags one by one, so each index is lowered by the number already
    // removed. Removing {0, 2} from a tag over 3 to 4 first shifts it to 2 to 3; then index 2
    // counts as 1, lies inside, and leaves 2 to 2.
    const int i = indices[k] - k;
    for (auto it = tags.begin(); it != tags.end();) {
      const auto& tag = *it;
      if (tag->has_frame(i)) {
        // A tag that loses its only frame is dropped. erase already returns the next element, so
        // the increment below must be skipped.
        if (tag->get_size() == 1) {
          it = tags.erase(it);
          continue;
        }
        --tag->to;
      } else if (i + 1 < tag->from) {
        --tag->from;
        --tag->to;
      }
      ++it;
    }
  }
  StructureEdit edit(*p, QStringLiteral("Remove Frame"));
  _add_change_cel_undo(edit);
  edit.remove_frames(indices);
  _add_tags_step(edit, tags);
  _add_change_cel_do(edit, new_current);
  edit.commit();
  adjust_scroll_later(this);
}

void AnimationTimeline::copy_frames(QList<int> indices, int destination, bool select_all_cels,
                                    const std::shared_ptr<AnimationTag>& tag_name_from) {
  Project* p = _project();
  if (!p) return;
  Global& g = Global::instance();
  // Called before any cel is read, so the copies are taken from the cels as they are afterwards.
  if (g.selection) g.selection->transform_content_confirm();
  indices = indices.isEmpty() ? selected_frames(*p) : clean_frames(indices, int(p->frames.size()));
  if (indices.isEmpty()) return;
  const int n = int(indices.size());
  // The copies form one block, right behind the destination or else behind the last source.
  // Copying {0, 2} without a destination puts them at 3 and 4. A destination past the end is
  // capped, so with four frames a 9 also means position 4.
  const int first_position =
      destination >= 0 ? std::min(destination, int(p->frames.size()) - 1) + 1 : indices.last() + 1;
  QList<int> positions;
  for (int k = 0; k < n; ++k) positions.append(first_position + k);

  StructureEdit edit(*p, QStringLiteral("Add Frame"));
  const QList<QPoint> old_selection = p->selected_cels;
  const int old_frame = p->current_frame, old_layer = p->current_layer;
  const Tags old_tags = p->animation_tags();
  // Undo ends with the selection and cel as they were.
  edit.add_step([] {},
                [p, old_selection, old_frame, old_layer] {
                  p->selected_cels = old_selection;
                  p->change_cel(old_frame, old_layer);
                });

  // Frame in the high half and layer in the low half, as a quick test of whether a source cel was
  // selected. The copies of those cels are collected in remembered and become the selection unless
  // all cels are asked for.
  QSet<quint64> selected;
  for (const QPoint& s : p->selected_cels) selected.insert((quint64(quint32(s.x())) << 32) | quint32(s.y()));
  QList<std::shared_ptr<Frame>> copies;
  QList<QPoint> remembered;
  QHash<BaseCel*, std::shared_ptr<CelLinkSet>> made;
  Tags tags = copied_tags(*p);
  for (int k = 0; k < n; ++k) {
    const auto& source = p->frames[indices[k]];
    auto copy = std::make_shared<Frame>(QList<std::shared_ptr<BaseCel>>{}, source->duration);
    for (int l = 0; l < p->layers.size(); ++l) {
      if (selected.contains((quint64(quint32(indices[k])) << 32) | quint32(l)))
        remembered.append(QPoint(positions[k], l));
      const auto src_cel = l < source->cels.size() ? source->cels[l] : nullptr;
      // A source frame may have no cel for a layer; an empty one fills the place so that the copy
      // has a cel on every layer.
      if (!src_cel) {
        copy->cels.append(p->layers[l]->new_empty_cel());
        continue;
      }
      auto cel = src_cel->duplicate_cel();
      BaseLayer* layer = p->layers[l].get();
      // On a linking layer the copy shares content and texture with its source and joins its set.
      // Otherwise it gets its own copy of the content, so drawing on one does not touch the other.
      if (layer->new_cels_linked) {
        const auto set = link_set_for_copy(edit, layer, src_cel.get(), made);
        cel->set_content(src_cel->get_content(), src_cel->image_texture);
        cel->link_set = set;
      } else {
        cel->set_content(src_cel->copy_content());
      }
      copy->cels.append(cel);
    }
    copies.append(copy);
    // Every copy is counted in at the same position, which gives the same tags as inserting them
    // one behind the other. With two copies at position 3, a tag over 2 to 3 grows to 4 and then
    // to 5.
    const int at = first_position;
    for (const auto& tag : tags) {
      if (tag->from <= at && at <= tag->to) {
        ++tag->to;
      } else if (at < tag->from) {
        ++tag->from;
        ++tag->to;
      }
    }
  }
  // The new tag covers exactly the copies, counted from 1: positions 3 and 4 become 4 to 5. It is
  // appended after the loop so that it is not stretched by its own frames.
  if (tag_name_from)
    tags.append(std::make_shared<AnimationTag>(tag_name_from->name, tag_name_from->color, first_position + 1,
                                               positions.last() + 1));
  QList<QPoint> new_selection;
  if (select_all_cels) {
    for (int k = n - 1; k >= 0; --k) {
      for (int l = 0; l < p->layers.size(); ++l) new_selection.append(QPoint(positions[k], l));
    }
  } else {
    new_selection = remembered;
  }
  edit.add_frames(copies, positions);
  // Follows add_frames because change_cel goes to the first copy, which has to be in the project
  // by then.
  edit.add_step(
      [p, new_selection, first_position] {
        p->selected_cels = new_selection;
        p->change_cel(first_position);
      },
      [] {});
  edit.add_step([p, tags] { p->set_animation_tags(tags); },
                [p, old_tags] { p->set_animation_tags(old_tags); });
  edit.commit();
  adjust_scroll_later(this);
}

// Works out new tags for frames that leave the places in dragged and end up at destinations, both
// ascending and matched by position. The input tags are duplicated, never changed. A tag whose
// frames are all dragged travels with them; any other tag loses the frames taken from it and gains
// those that land in it.
Tags AnimationTimeline::tags_after_move(const Tags& tags, const QList<int>& dragged,
                                        const QList<int>& destinations) {
  Tags out;
  const QSet<int> moved(dragged.begin(), dragged.end());
  for (const auto& original : tags) {
    auto tag = original->duplicate();
    const int first = tag->from - 1;
    bool whole = moved.contains(first);
    for (int f = tag->from - 1; whole && f <= tag->to - 1; ++f) whole = moved.contains(f);
    if (whole) {
      // Where its own first frame goes: a shift by the first dragged frame would carry the
      // tag off its frames when earlier frames are dragged too.
      const int at = int(dragged.indexOf(first));
      // Dragging {0, 2, 3} to {4, 5, 6} moves a tag over 3 to 4: its first frame is index 2, the
      // second entry, which goes to 5. The shift is 3 and the tag becomes 6 to 7.
      const int shift = at >= 0 && at < destinations.size() ? destinations[at] - first : 0;
      tag->from += shift;
      tag->to += shift;
      out.append(tag);
      continue;
    }
    // The dragged indices are all in the old order, so they are compared with the old range while
    // the tag itself shrinks or shifts.
    const int from = tag->from, to = tag->to;
    for (int i : dragged) {
      if (from <= i + 1 && i + 1 <= to) {
        --tag->to;
      } else if (i < to - 1) {
        --tag->from;
        --tag->to;
      }
    }
    // Destinations are in the final order, so here the comparison uses the tag as it has grown so
    // far. Moving frame 0 to 3 with a tag over 2 to 4 first gives 1 to 3; then 3 equals its end,
    // so the frame right behind joins and the tag becomes 1 to 4.
    for (int i : destinations) {
      if (tag->has_frame(i) || i == tag->to) {
        ++tag->to;
      } else if (i < tag->from - 1) {
        ++tag->from;
        ++tag->to;
      }
    }
    out.append(tag);
  }
  return out;
}

void AnimationTimeline::move_frames(int frame, int rate) {
  Project* p = _project();
  if (!p) return;
  QList<int> from = selected_frames(*p);
  // Moves all selected frames if the clicked one is among them, otherwise only that one.
  if (!from.contains(frame)) from = {frame};
  QList<int> to;
  for (int f : from) to.append(f + rate);
  // If one frame would leave the strip, the whole move is dropped, so the selected frames keep
  // their distances.
  for (int t : to) {
    if (t < 0 || t >= p->frames.size()) return;
  }
  StructureEdit edit(*p, QStringLiteral("Change Frame Order"));
  _add_change_cel_undo(edit);
  edit.move_frames(from, to);
  _add_tags_step(edit, tags_after_move(p->animation_tags(), from, to));
  // When the current frame moves, the selection follows to all cels of the moved frames and the
  // clicked frame at its new place becomes current. Otherwise the current index stays the same.
  if (from.contains(p->current_frame)) {
    QList<QPoint> selection;
    for (int k = int(to.size()) - 1; k >= 0; --k) {
      for (int l = 0; l < p->layers.size(); ++l) selection.append(QPoint(to[k], l));
    }
    const int target = frame + rate;
    edit.add_step(
        [p, selection, target] {
          p->selected_cels = selection;
          p->change_cel(target);
        },
        [] {});
  } else {
    _add_change_cel_do(edit, p->current_frame);
  }
  edit.commit();
}

void AnimationTimeline::reverse_frames(QList<int> indices) {
  Project* p = _project();
  if (!p) return;
  indices = indices.isEmpty() ? selected_frames(*p) : clean_frames(indices, int(p->frames.size()));
  // One frame, or none, has nothing to trade places with.
  if (indices.size() < 2) return;
  StructureEdit edit(*p, QStringLiteral("Change Frame Order"));
  edit.reverse_frames(indices);
  edit.commit();
}

bool AnimationTimeline::can_drop_frames(const QList<int>& dragged, int frame, bool swap) const {
  Project* p = _project();
  if (!p || frame < 0 || frame >= p->frames.size() || dragged.isEmpty()) return false;
  for (int d : dragged) {
    if (d < 0 || d >= p->frames.size()) return false;
  }
  if (swap) {
    // The earliest dragged frame lands on the drop frame and the rest keep their distance. As with
    // cels, a target that is also dragged would be swapped twice, so the drop is refused.
    const int offset = frame - *std::min_element(dragged.begin(), dragged.end());
    for (int d : dragged) {
      if (dragged.contains(d + offset)) return false;
    }
    return true;
  }
  return !dragged.contains(frame);
}

bool AnimationTimeline::drop_frames(const QList<int>& dragged_in, int frame, bool right_half, bool swap) {
  Project* p = _project();
  const QList<int> dragged = p ? clean_frames(dragged_in, int(p->frames.size())) : QList<int>();
  // If cleaning shortened the list, it held repeats or frames outside the project, and the drop is
  // refused instead of being carried out in part.
  if (!p || dragged.size() != dragged_in.size() || !can_drop_frames(dragged, frame, swap)) return false;
  const int count = int(p->frames.size());
  StructureEdit edit(*p, QStringLiteral("Change Frame Order"));
  _add_change_cel_undo(edit);
  const int current = p->current_frame;
  if (swap) {
    const int offset = frame - dragged.first();
    QList<QPoint> selection;
    for (int d : dragged) {
      const int to = d + offset;
      // Frames whose partner would lie outside the strip stay where they are, while the others are
      // still swapped.
      if (to < 0 || to >= count) continue;
      selection.append(QPoint(to, p->current_layer));
      edit.swap_frame(to, d);
    }
    edit.add_step([p, selection] { p->selected_cels = selection; }, [] {});
  } else {
    // As with cels, dragged frames in front of the drop point no longer count once they are taken
    // out: {0, 1} dropped on the left half of frame 3 gives 3 - 2 = 1, so they go to {1, 2}.
    int point = right_half ? frame + 1 : frame;
    for (int d : dragged) {
      if (d < frame) --point;
    }
    QList<int> to;
    for (int k = 0; k < dragged.size(); ++k) to.append(point + k);
    // A drop that changes nothing must leave the tags alone. Dropping frame 2 where it stands,
    // behind a tag over 1 to 2, would count as landing at its end and stretch it to 3.
    if (to != dragged) _add_tags_step(edit, tags_after_move(p->animation_tags(), dragged, to));
    edit.move_frames(dragged, to);
  }
  // If the current frame was dragged, the drop frame's index becomes current; otherwise the index
  // is kept.
  _add_change_cel_do(edit, dragged.contains(current) ? frame : current);
  return edit.commit();
}
