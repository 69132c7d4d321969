// The cel menu, the frame header menu and the cel drop of the timeline.
#include <QAction>
#include <QMenu>
#include <QSet>
#include <algorithm>

#include "Classes/CelTexture.h"
#include "Classes/Cels/AudioCel.h"
#include "Classes/Cels/BaseCel.h"
#include "Classes/Cels/PixelCel.h"
#include "Classes/Edits/PropertyEdit.h"
#include "Classes/Edits/StructureEdit.h"
#include "Classes/Frame.h"
#include "Classes/ImageExtended.h"
#include "Classes/Layers/AudioLayer.h"
#include "Classes/Layers/BaseLayer.h"
#include "Classes/Project.h"
#include "Classes/SelectionInterface.h"
#include "Services/Global.h"
#include "Services/Model/DrawingAlgos.h"
#include "UI/Timeline/AnimationTimeline.h"
#include "UI/Timeline/CelButton.h"
#include "UI/Timeline/CelProperties.h"
#include "UI/Timeline/FrameButton.h"
#include "UI/Timeline/FrameProperties.h"
#include "UI/Timeline/ImportTagDialog.h"
#include "UI/Timeline/TagProperties.h"
#include "UI/Timeline/TimelineDialogs.h"

namespace {
// Every lookup by position goes through here. Null comes back for a frame or layer outside the
// project and also for a frame that holds fewer cels than the project has layers, so callers test
// one pointer instead of four bounds.
std::shared_ptr<BaseCel> cel_at(const Project& p, int frame, int layer) {
  if (frame < 0 || frame >= p.frames.size() || layer < 0 || layer >= p.layers.size()) return nullptr;
  const auto& cels = p.frames[frame]->cels;
  return layer < cels.size() ? cels[layer] : nullptr;
}

std::shared_ptr<CelTexture> texture_for(const CelContent& content) {
  auto texture = std::make_shared<CelTexture>();
  // The pointer form of any_cast gives null instead of throwing when the content holds something
  // other than an image. Such content still gets a texture object, just one that was never filled.
  if (const auto* image = std::any_cast<std::shared_ptr<ImageExtended>>(&content)) texture->update(*image);
  return texture;
}

// The cels that show one content: the members of a linked cel's set, else the cel alone.
QList<QPointer<BaseCel>> sharing(BaseCel* cel) {
  // The list is returned by value, so relinking cels later does not disturb a loop over it.
  if (cel->link_set && !cel->link_set->cels.isEmpty()) return cel->link_set->cels;
  return {QPointer<BaseCel>(cel)};
}

// Every cel showing `cel`'s content gets `content` with one new texture; undo gives each its
// own content and texture back.
void replace_shared_content(StructureEdit& edit, BaseCel* cel, const CelContent& content) {
  // One texture is built outside the loop and captured by every step, so linked cels go on sharing
  // a single texture after the change, just as they share the content.
  const auto texture = texture_for(content);
  for (const QPointer<BaseCel>& member : sharing(cel)) {
    if (!member) continue;
    // The old content and texture are read per member while the edit is being built, before its
    // steps replace them. The steps hold a QPointer because undo or redo can run long after this
    // call, when the cel may no longer exist.
    const CelContent old = member->get_content();
    const auto old_texture = member->image_texture;
    edit.add_step(
        [member, content, texture] {
          if (member) member->set_content(content, texture);
        },
        [member, old, old_texture] {
          if (member) member->set_content(old, old_texture);
        });
  }
}

// Packs a position into one hashable number, frame in the high half and layer in the low half: (2,
// 1) becomes 0x0000000200000001. Going through quint32 matters for negative coordinates, which
// drop targets can have: a layer of -1 cast straight to 64 bits would fill the frame half with
// ones too.
quint64 key(QPoint p) { return (quint64(quint32(p.x())) << 32) | quint32(p.y()); }
}  // namespace

// A command on a selected cel acts on the whole selection, while a command on a cel outside it
// acts on that cel alone and leaves the selection as it is. The selection is returned in its own
// order and unchecked, so callers look each position up with cel_at.
QList<QPoint> AnimationTimeline::cel_targets(int frame, int layer) const {
  Project* p = _project();
  if (!p) return {};
  if (p->selected_cels.contains(QPoint(frame, layer))) return p->selected_cels;
  return {QPoint(frame, layer)};
}

// The same rule as for cels, reduced to frames: with cels (4,0), (4,1) and (2,0) selected, a click
// on frame 4 gives {2, 4} and a click on frame 3 gives {3}. The set drops the repeats but has no
// useful order, hence the sort.
QList<int> AnimationTimeline::frame_targets(int frame) const {
  Project* p = _project();
  if (!p) return {};
  QSet<int> frames;
  for (const QPoint& s : p->selected_cels) frames.insert(s.x());
  if (!frames.contains(frame)) return {frame};
  QList<int> out(frames.begin(), frames.end());
  std::sort(out.begin(), out.end());
  return out;
}

void AnimationTimeline::popup_cel_menu(int frame, int layer, QPoint global_pos) {
  Project* p = _project();
  const auto cel = p ? cel_at(*p, frame, layer) : nullptr;
  if (!cel) return;
  // The menu object is reused, so the entries of the previous popup go first. Each new action
  // captures the frame and layer it was opened for.
  cel_menu->clear();
  const bool audio = dynamic_cast<AudioCel*>(cel.get()) != nullptr;
  const bool pixel = dynamic_cast<PixelCel*>(cel.get()) != nullptr;
  auto add = [this, frame, layer](const QString& text, int id) {
    QAction* a = cel_menu->addAction(text);
    a->setData(id);
    connect(a, &QAction::triggered, this,
            [this, frame, layer, id] { cel_menu_id_pressed(frame, layer, id); });
    return a;
  };
  add(tr("Properties"), CelButton::PROPERTIES);
  if (audio) {
    add(tr("Play audio here"), CelButton::PLAY_AUDIO);
  } else {
    add(tr("Select pixels"), CelButton::SELECT_PIXELS);
  }
  // These four entries are for pixel cels only. The delete and clone handlers still test each
  // target again, since the selection can mix cel types.
  if (pixel) {
    add(tr("Delete"), CelButton::DELETE);
    add(tr("Link cels to"), CelButton::LINK);
    add(tr("Unlink cels"), CelButton::UNLINK);
    add(tr("Clone Cel"), CelButton::CLONE_CEL);
  }
  cel_menu->popup(global_pos);
}

void AnimationTimeline::cel_menu_id_pressed(int frame, int layer, int id) {
  Project* p = _project();
  // The cel is looked up again instead of being kept from the popup, because the project may have
  // changed while the menu was open.
  const auto cel = p ? cel_at(*p, frame, layer) : nullptr;
  if (!cel) return;
  BaseLayer* this_layer = p->layers[layer].get();
  const QList<QPoint> targets = cel_targets(frame, layer);
  switch (id) {
    case CelButton::PROPERTIES:
      if (CelProperties* dialog = TimelineDialogs::cel_properties()) {
        dialog->cel_indices = targets;
        TimelineDialogs::popup_centered(dialog);
      }
      return;
    case CelButton::PLAY_AUDIO: {
      auto* audio = qobject_cast<AudioLayer*>(this_layer);
      // A frame that already is the playback frame needs no edit, so nothing is applied in that
      // case.
      if (!audio || audio->playback_frame() == frame) return;
      // Stored in the file, no undo step.
      PropertyEdit edit(*p, QString(), Project::LAYER_PROPERTIES);
      edit.add_step([audio, frame] { audio->set_playback_frame(frame); }, [] {});
      edit.apply_without_history();
      return;
    }
    case CelButton::SELECT_PIXELS:
      if (Global::instance().selection) Global::instance().selection->select_cel_pixels(layer, frame);
      return;
    case CelButton::DELETE: {
      StructureEdit edit(*p, QStringLiteral("Draw"));
      // Keyed by image address, not by cel: two selected cels of one link set return the same
      // image, and replace_shared_content already covers the whole set when it meets the first of
      // them.
      QSet<const void*> done;
      for (const QPoint& t : targets) {
        const auto target = cel_at(*p, t.x(), t.y());
        if (!target || !dynamic_cast<PixelCel*>(target.get())) continue;
        // Each shared content once.
        const void* content = target->get_image().get();
        if (done.contains(content)) continue;
        done.insert(content);
        replace_shared_content(edit, target.get(), target->create_empty_content());
      }
      edit.commit();
      return;
    }
    case CelButton::UNLINK: {
      QList<QPoint> pairs = p->selected_cels;
      // The clicked cel is always part of the command, even when it lies outside the selection.
      // Selected cels of other layers are passed over in the loop, as the steps relink through
      // this one layer.
      if (!pairs.contains(QPoint(frame, layer))) pairs.append(QPoint(frame, layer));
      StructureEdit edit(*p, QStringLiteral("Unlink Cel"));
      QSet<BaseCel*> done;
      for (const QPoint& s : pairs) {
        if (s.y() != layer) continue;
        const auto c = cel_at(*p, s.x(), s.y());
        if (!c || !c->link_set || done.contains(c.get())) continue;
        done.insert(c.get());
        const auto set = c->link_set;
        // A cel that is alone in its set already owns its content, so it only leaves the set. With
        // other members present it also gets a private copy and a texture of its own; otherwise
        // drawing on it would still change the cels it was unlinked from.
        const bool shared = set->cels.size() > 1;
        const CelContent old = c->get_content();
        const auto old_texture = c->image_texture;
        const CelContent copy = shared ? c->copy_content() : CelContent();
        const auto texture = shared ? texture_for(copy) : nullptr;
        QPointer<BaseLayer> l = this_layer;
        QPointer<BaseCel> cp = c.get();
        edit.add_step(
            [l, cp, shared, copy, texture] {
              if (!l || !cp) return;
              l->link_cel(cp, nullptr);
              if (shared) cp->set_content(copy, texture);
            },
            [l, cp, set, shared, old, old_texture] {
              if (!l || !cp) return;
              l->link_cel(cp, set);
              if (shared) cp->set_content(old, old_texture);
            });
      }
      edit.commit();
      return;
    }
    case CelButton::LINK: {
      StructureEdit edit(*p, QStringLiteral("Link Cel"));
      QPointer<BaseLayer> l = this_layer;
      // The clicked cel leads: its set is the one joined, and its content is what the others will
      // show. Without a set it gets a new one, in a step queued ahead of the steps of the joining
      // cels.
      std::shared_ptr<CelLinkSet> set = cel->link_set;
      if (!set) {
        set = std::make_shared<CelLinkSet>();
        QPointer<BaseCel> cp = cel.get();
        edit.add_step(
            [l, cp, set] {
              if (l && cp) l->link_cel(cp, set);
            },
            [l, cp] {
              if (l && cp) l->link_cel(cp, nullptr);
            });
      }
      // Starting with the clicked cel keeps it from being linked to itself when it is part of the
      // selection.
      QSet<BaseCel*> done{cel.get()};
      for (const QPoint& s : p->selected_cels) {
        if (s.y() != layer) continue;
        const auto c = cel_at(*p, s.x(), s.y());
        // Cels already in this set need no step. A cel from a different set is moved over, and its
        // old set is kept for undo.
        if (!c || done.contains(c.get()) || (c->link_set && c->link_set == set)) continue;
        done.insert(c.get());
        QPointer<BaseCel> cp = c.get();
        QPointer<BaseCel> source = cel.get();
        const auto old_set = c->link_set;
        const CelContent old = c->get_content();
        const auto old_texture = c->image_texture;
        // The source is read when the step runs, not when it is queued, so the joining cel takes
        // whatever content and texture the source has at that moment. Its own former content lives
        // on only in the undo step below.
        edit.add_step(
            [l, cp, source, set] {
              if (!l || !cp || !source) return;
              l->link_cel(cp, set);
              cp->set_content(source->get_content(), source->image_texture);
            },
            [l, cp, old_set, old, old_texture] {
              if (!l || !cp) return;
              l->link_cel(cp, old_set);
              cp->set_content(old, old_texture);
            });
      }
      // The link marks are redrawn on the edit's structure_changed.
      edit.commit();
      return;
    }
    case CelButton::CLONE_CEL: {
      // Every source is read before any target is written: a target may be another source.
      struct Copy {
        int frame, layer;
        CelContent content;
      };
      QList<Copy> copies;
      for (const QPoint& t : targets) {
        const auto source = cel_at(*p, t.x(), t.y());
        if (!source || !dynamic_cast<PixelCel*>(source.get())) continue;
        // The copy goes to the same layer one frame later. The content is copied here, so cloning
        // the selected frames 1 and 2 puts the old picture of 2 into 3, not the one that 2 has
        // just received from 1.
        copies.append(Copy{t.x() + 1, t.y(), source->copy_content()});
      }
      if (copies.isEmpty()) return;
      StructureEdit edit(*p, QStringLiteral("Draw"));
      const QList<QPoint> old_selection = p->selected_cels;
      const int old_frame = p->current_frame, old_layer = p->current_layer;
      // This step does nothing on redo. It is queued first so that its undo comes after the
      // others, when the frames are back as they were and the old position can be shown again. An
      // empty selection falls back to the former current cel.
      edit.add_step([] {},
                    [p, old_selection, old_frame, old_layer] {
                      p->selected_cels = old_selection;
                      const QPoint first =
                          old_selection.isEmpty() ? QPoint(old_frame, old_layer) : old_selection.first();
                      p->change_cel(first.x(), first.y());
                    });
      const int last = int(p->frames.size()) - 1;
      std::shared_ptr<Frame> added;
      for (const Copy& c : copies) {
        // Only a source in the last frame needs a new frame behind it. With four frames, last is 3
        // and a copy aimed at frame 4 adds one; further copies from frame 3 on other layers reuse
        // it.
        if (c.frame - 1 == last && !added) added = undo_redo_add_frame(last + 1, edit);
      }
      QList<QPoint> selection;
      QSet<const void*> written;
      for (const Copy& c : copies) {
        // The added frame is not in the project until the edit is committed, so its cels are
        // reached through the returned pointer. cel_at would give null for that frame.
        std::shared_ptr<BaseCel> target =
            c.frame <= last ? cel_at(*p, c.frame, c.layer) : (added ? added->cels.value(c.layer) : nullptr);
        if (!target || !dynamic_cast<PixelCel*>(target.get())) continue;
        // Selected before the check for shared content, so a linked target counts as a clone
        // target even when its image is already being written through another member of its set.
        selection.append(QPoint(c.frame, c.layer));
        const void* content = target->get_image().get();
        // When several targets show one image, the first copy in target order is the one written,
        // and later ones are dropped.
        if (written.contains(content)) continue;
        written.insert(content);
        replace_shared_content(edit, target.get(), c.content);
      }
      // Queued after the frame is added, because change_cel may have to go to a frame that exists
      // only from then on.
      edit.add_step(
          [p, selection] {
            if (selection.isEmpty()) return;
            p->selected_cels = selection;
            p->change_cel(selection.first().x(), selection.first().y());
          },
          [] {});
      edit.commit();
      return;
    }
    default:
      return;
  }
}

void AnimationTimeline::popup_frame_menu(int frame, QPoint global_pos) {
  Project* p = _project();
  if (!p || frame < 0 || frame >= p->frames.size()) return;
  frame_menu->clear();
  // The position in this list is the id handed to frame_menu_id_pressed and also the index into
  // the actions below. The order must therefore match the FrameButton constants; a label inserted
  // in the middle would shift every later entry onto the wrong command.
  const QStringList labels = {tr("Properties"), tr("Remove Frame"),   tr("Clone Frame"),
                              tr("Move Left"),  tr("Move Right"),     tr("New Tag"),
                              tr("Import Tag"), tr("Reverse Frames"), tr("Center Frames")};
  for (int id = 0; id < labels.size(); ++id) {
    QAction* a = frame_menu->addAction(labels[id]);
    a->setData(id);
    connect(a, &QAction::triggered, this, [this, frame, id] { frame_menu_id_pressed(frame, id); });
  }
  const QList<QAction*> actions = frame_menu->actions();
  // The last remaining frame can be neither removed nor moved. The two move entries also depend on
  // whether the clicked frame stands at that end of the strip.
  const bool single = p->frames.size() == 1;
  actions[FrameButton::REMOVE]->setEnabled(!single);
  actions[FrameButton::REVERSE]->setEnabled(!single && p->selected_cels.size() > 1);
  actions[FrameButton::MOVE_LEFT]->setEnabled(!single && frame != 0);
  actions[FrameButton::MOVE_RIGHT]->setEnabled(!single && frame != p->frames.size() - 1);
  frame_menu->popup(global_pos);
}

void AnimationTimeline::frame_menu_id_pressed(int frame, int id) {
  Project* p = _project();
  if (!p || frame < 0 || frame >= p->frames.size()) return;
  // Most commands take this list. The two moves and the tag import take the clicked frame itself,
  // and move_frames works out the selected frames on its own.
  const QList<int> targets = frame_targets(frame);
  switch (id) {
    case FrameButton::REMOVE:
      delete_frames(targets);
      break;
    case FrameButton::CLONE:
      copy_frames(targets);
      break;
    case FrameButton::MOVE_LEFT:
      move_frames(frame, -1);
      break;
    case FrameButton::MOVE_RIGHT:
      move_frames(frame, 1);
      break;
    case FrameButton::REVERSE:
      reverse_frames(targets);
      break;
    case FrameButton::CENTER:
      DrawingAlgos::center(targets, p);
      break;
    case FrameButton::PROPERTIES:
      if (FrameProperties* dialog = TimelineDialogs::frame_properties()) {
        dialog->frame_indices = targets;
        TimelineDialogs::popup_centered(dialog);
      }
      break;
    case FrameButton::NEW_TAG:
      if (TagProperties* dialog = TimelineDialogs::tag_properties())
        dialog->show_dialog(QRect(), int(p->animation_tags().size()), false, targets);
      break;
    case FrameButton::IMPORT_TAG:
      if (ImportTagDialog* dialog = TimelineDialogs::import_tag_dialog()) dialog->prepare_and_show(frame);
      break;
    default:
      break;
  }
}

// Decides whether a drop is allowed and, through swapping, whether it would trade cels or move
// them along their layer. swapping is written only once the positions have proved valid, so
// callers should read it only after a true result. drop_cels repeats the same sort and offset and
// relies on the checks made here.
bool AnimationTimeline::can_drop_cels(const QList<QPoint>& dragged_in, int frame, int layer, bool ctrl,
                                      bool* swapping) const {
  Project* p = _project();
  if (!p || dragged_in.isEmpty() || !cel_at(*p, frame, layer)) return false;
  for (const QPoint& d : dragged_in) {
    if (!cel_at(*p, d.x(), d.y())) return false;
  }
  QList<QPoint> dragged = dragged_in;
  // After sorting, first() is the earliest dragged frame, which is the one that lands on the drop
  // frame. A stable sort keeps cels of the same frame in the order they were dragged.
  std::stable_sort(dragged.begin(), dragged.end(), [](QPoint a, QPoint b) { return a.x() < b.x(); });
  int highest = dragged.first().y();
  bool other_layer = false;
  for (const QPoint& d : dragged) {
    highest = std::max(highest, d.y());
    other_layer = other_layer || d.y() != layer;
  }
  // The earliest frame goes to the drop frame and the largest layer index to the drop layer.
  // Dragging (2,0) and (3,1) onto frame 5, layer 2 gives the offset (3,1), so the targets are
  // (5,1) and (6,2).
  const QPoint offset(frame - dragged.first().x(), layer - highest);
  // A drag that touches another layer always swaps, since moving along a layer only makes sense
  // when all dragged cels are on the drop layer.
  const bool swap = ctrl || other_layer;
  if (swapping) *swapping = swap;
  const QMetaObject* this_class = p->layers[layer]->metaObject();
  QSet<quint64> dragged_keys;
  for (const QPoint& d : dragged) dragged_keys.insert(key(d));
  if (swap) {
    for (const QPoint& d : dragged) {
      const QPoint to = d + offset;
      // A target that is itself dragged would be swapped twice: with frames 1 and 2 dragged by
      // one, 1 trades with 2 and then 2 with 3, and the first cel ends up two frames away.
      if (dragged_keys.contains(key(to))) return false;
      // A target outside the project is not a reason to refuse here; drop_cels leaves out that
      // pair and swaps the rest. Inside it, both layers must be of exactly the same class.
      if (to.y() >= 0 && to.y() < p->layers.size() &&
          p->layers[to.y()]->metaObject() != p->layers[d.y()]->metaObject())
        return false;
      // A linked cel never changes layer: its set would name a cel of another layer.
      if (to.y() != d.y()) {
        const auto target = cel_at(*p, to.x(), to.y());
        if (cel_at(*p, d.x(), d.y())->link_set || (target && target->link_set)) return false;
      }
    }
  } else {
    for (const QPoint& d : dragged) {
      // All dragged cels are on the drop layer in this branch, so this refuses a drop onto one of
      // the dragged frames.
      if (d.x() == frame && dragged.last().y() == layer) return false;
      if (p->layers[d.y()]->metaObject() != this_class) return false;
    }
  }
  const int first_layer = dragged.first().y();
  // A move without a swap ends here, because its cels all sit on the drop layer. The link checks
  // below concern drags whose first cel comes from another layer.
  if (first_layer == layer) return true;
  if (cel_at(*p, frame, layer)->link_set) return false;
  for (const QPoint& d : dragged) {
    if (d.y() == first_layer && cel_at(*p, d.x(), d.y())->link_set) return false;
  }
  return true;
}

bool AnimationTimeline::drop_cels(const QList<QPoint>& dragged_in, int frame, int layer, bool right_half,
                                  bool ctrl) {
  Project* p = _project();
  bool swap = false;
  if (!p || !can_drop_cels(dragged_in, frame, layer, ctrl, &swap)) return false;
  QList<QPoint> dragged = dragged_in;
  std::stable_sort(dragged.begin(), dragged.end(), [](QPoint a, QPoint b) { return a.x() < b.x(); });
  StructureEdit edit(*p, QStringLiteral("Move Cels"));
  // Takes the current cel before anything is changed, so undo can return to it.
  _add_change_cel_undo(edit);
  if (swap) {
    int highest = dragged.first().y();
    for (const QPoint& d : dragged) highest = std::max(highest, d.y());
    const QPoint offset(frame - dragged.first().x(), layer - highest);
    QList<QPoint> selection;
    for (const QPoint& d : dragged) {
      const QPoint to = d + offset;
      // Pairs whose target falls outside the project are left out of both the swap and the new
      // selection, so the selection names only cels that were really dropped.
      if (!cel_at(*p, to.x(), to.y())) continue;
      if (p->layers[to.y()]->metaObject() != p->layers[d.y()]->metaObject()) continue;
      edit.swap_cel(d.x(), d.y(), to.x(), to.y());
      selection.append(to);
    }
    edit.add_step([p, selection] { p->selected_cels = selection; }, [] {});
  } else {
    QList<int> from;
    for (const QPoint& d : dragged) from.append(d.x());
    std::sort(from.begin(), from.end());
    // Several dragged cels can name one frame, and the move needs each frame once in ascending
    // order.
    from.erase(std::unique(from.begin(), from.end()), from.end());
    // The insertion point is first counted in the old order, then reduced by one for each dragged
    // frame before it, as those slots close up. Dragging {1, 2} onto the right half of frame 5
    // gives 6 - 2 = 4, so they land on {4, 5}, just behind the old frame 5.
    int point = right_half ? frame + 1 : frame;
    for (int f : from) {
      if (f < frame) --point;
    }
    QList<int> to;
    for (int k = 0; k < from.size(); ++k) to.append(point + k);
    edit.move_cels_same_layer(from, to, layer);
  }
  _add_change_cel_do(edit, frame, layer);
  return edit.commit();
}
