/*
 * Keeps what all layers share: properties, the place in the layer tree, effects and the sets of
 * linked cels. The tree is a flat list, project->layers, with parent pointers, and a parent has a
 * higher index than its children. The same index selects the layer's cel in each frame, so it must
 * match the layer's position. deserialize resolves parents and cels by number, which means the
 * project's layers, frames and cels must exist before it runs. Questions about visibility,
 * locking, colour and blending are answered by walking up the parents.
 */
#include "Classes/Layers/BaseLayer.h"

#include <QCoreApplication>
#include <QDebug>
#include <QLocale>
#include <algorithm>
#include <cmath>

#include "Classes/Cels/BaseCel.h"
#include "Classes/Frame.h"
#include "Classes/LayerEffect.h"
#include "Classes/Layers/GroupLayer.h"
#include "Classes/Project.h"
#include "Classes/SessionContext.h"
#include "Services/Model/DrawingAlgos.h"

BaseLayer::BaseLayer(Project* project_) : project(project_) {}

BaseLayer::~BaseLayer() = default;

// Like the other setters here, this emits its signal even when the value stays the same.
void BaseLayer::set_name(const QString& value) {
  _name = value;
  emit name_changed();
}

void BaseLayer::set_visible(bool value) {
  _visible = value;
  emit visibility_changed();
}

void BaseLayer::set_locked(bool value) {
  _locked = value;
  emit locked_changed();
}

void BaseLayer::set_ui_color(const Color& value) {
  _ui_color = value;
  emit ui_color_changed();
}

// Returns null, not an error, for a frame or layer index out of range, so callers can pass numbers
// straight from a file.
std::shared_ptr<BaseCel> BaseLayer::cel_at(int frame) const {
  if (!project || frame < 0 || frame >= project->frames.size()) return nullptr;
  const auto& cels = project->frames[frame]->cels;
  if (index < 0 || index >= cels.size()) return nullptr;
  return cels[index];
}

QVariantMap BaseLayer::serialize() const {
  QVariantMap record{
      {"name", _name},
      {"visible", _visible},
      {"locked", _locked},
      {"blend_mode", blend_mode},
      {"clipping_mask", clipping_mask},
      {"opacity", opacity},
      {"ui_color", QVariant::fromValue(_ui_color)},
      {"parent", parent ? parent->index : -1},
  };
  QVariantList effect_records;
  for (const auto& effect : effects) {
    if (effect) effect_records.append(effect->serialize());
  }
  record["effects"] = effect_records;
  if (!user_data.isEmpty()) record["user_data"] = user_data;
  // Cels are saved as frame numbers, which can only be found through the project; without one the
  // sets are left out.
  if (!cel_link_sets.isEmpty() && project) {
    QVariantList sets;
    for (const auto& set : cel_link_sets) {
      QVariantList frame_numbers;
      for (const QPointer<BaseCel>& member : set->cels) {
        // A cel does not know its frame here, so each frame is searched for the same object. The
        // numbers count from 0.
        for (int f = 0; f < project->frames.size(); ++f) {
          if (cel_at(f).get() == member.data()) {
            frame_numbers.append(f);
            break;
          }
        }
      }
      sets.append(QVariantMap{{"cels", frame_numbers}, {"hue", set->hue.value_or(1.0 / 3.0)}});
    }
    record["link_sets"] = sets;
  }
  return record;
}

// Most missing keys reset their field to a default, but a missing "user_data" or "ui_color" keeps
// the present value. The fields are set directly, so no change signals are emitted.
void BaseLayer::deserialize(const QVariantMap& record) {
  _name = record.value("name", QString()).toString();
  _visible = record.value("visible", true).toBool();
  _locked = record.value("locked", false).toBool();
  blend_mode = record.value("blend_mode", int(NORMAL)).toInt();
  clipping_mask = record.value("clipping_mask", false).toBool();
  opacity = record.value("opacity", 1.0).toDouble();
  if (record.contains("user_data")) user_data = record.value("user_data").toString();
  if (record.contains("ui_color")) {
    const QVariant v = record.value("ui_color");
    // The colour may arrive as a ready Color or as text; text that cannot be parsed keeps the
    // present colour.
    if (v.userType() == qMetaTypeId<Color>()) {
      _ui_color = v.value<Color>();
    } else if (auto c = Color::from_document_text(v.toString())) {
      _ui_color = *c;
    }
  }

  // The parent must be a group above this layer in the list; anything else would break the
  // tree (and a chain of increasing indices can never loop).
  parent = nullptr;
  const int parent_index = record.value("parent", -1).toInt();
  if (parent_index != -1 && project) {
    // For layer 2 in a list of 5, parent 4 can be accepted, parent 1 is refused as not above it,
    // and parent 5 is out of range. Each refusal leaves the layer at the top level.
    const int count = int(project->layers.size());
    if (parent_index < 0 || parent_index >= count) {
      qWarning().noquote() << QString("Layer %1: parent %2 is out of range; the layer has no parent.")
                                  .arg(index)
                                  .arg(parent_index);
    } else if (parent_index <= index) {
      qWarning().noquote() << QString("Layer %1: parent %2 does not lie above it; the layer has no parent.")
                                  .arg(index)
                                  .arg(parent_index);
    } else if (!project->layers[parent_index]->accepts_child(this)) {
      qWarning().noquote() << QString("Layer %1: parent %2 is not a group; the layer has no parent.")
                                  .arg(index)
                                  .arg(parent_index);
    } else {
      parent = project->layers[parent_index].get();
    }
  }

  _read_link_sets(record);

  effects.clear();
  for (const QVariant& entry : record.value("effects").toList()) {
    if (entry.typeId() != QMetaType::QVariantMap) {
      qWarning().noquote() << "Loading effect failed, not a dictionary.";
      continue;
    }
    auto effect = std::make_shared<LayerEffect>();
    effect->deserialize(entry.toMap());
    effects.append(effect);
  }
}

void BaseLayer::_read_link_sets(const QVariantMap& record) {
  QVariantList sets = record.value("link_sets").toList();
  const QVariantList legacy = record.value("linked_cels").toList();
  // The older form is one plain list of frames. It becomes a single set and takes the place of any
  // "link_sets" in the record.
  if (!legacy.isEmpty()) sets = {QVariantMap{{"cels", legacy}, {"hue", 1.0 / 3.0}}};
  // The cels' pointers to their old sets must be cleared first. Otherwise the loop below would
  // find a cel still tied to a set that is no longer in the list.
  for (const auto& set : cel_link_sets) {
    for (const QPointer<BaseCel>& member : set->cels) {
      if (member) member->link_set = nullptr;
    }
  }
  cel_link_sets.clear();
  const int frame_count = project ? int(project->frames.size()) : 0;
  for (const QVariant& saved : sets) {
    const QVariantMap saved_set = saved.toMap();
    auto set = std::make_shared<CelLinkSet>();
    set->hue = saved_set.value("hue", 1.0 / 3.0).toDouble();
    for (const QVariant& number : saved_set.value("cels").toList()) {
      const int f = number.toInt();
      auto cel = (f >= 0 && f < frame_count) ? cel_at(f) : nullptr;
      if (!cel) {
        qWarning().noquote()
            << QString("Layer %1: link set names frame %2, which does not exist; dropped.").arg(index).arg(f);
        continue;
      }
      // A frame number listed twice counts once.
      if (set->cels.contains(QPointer<BaseCel>(cel.get()))) continue;
      // A cel belongs to one set only: a later set takes it from an earlier one.
      if (cel->link_set && cel->link_set != set) {
        // With the sets {0, 1} and {1, 2}, frame 1 ends up in the second set and the first keeps
        // only frame 0.
        cel->link_set->cels.removeAll(QPointer<BaseCel>(cel.get()));
      }
      cel->link_set = set;
      set->cels.append(cel.get());
      // The first cel of the set decides the content; each later one is given that same content
      // and texture, which is what makes them linked.
      BaseCel* first = set->cels.first();
      if (first != cel.get()) cel->set_content(first->get_content(), first->image_texture);
    }
    if (!set->cels.isEmpty()) cel_link_sets.append(set);
  }
  // A set can lose its cels after it was appended: with {0} and then {0, 1}, the first ends up
  // empty. The check inside the loop cannot catch that, so the list is swept again.
  cel_link_sets.erase(std::remove_if(cel_link_sets.begin(), cel_link_sets.end(),
                                     [](const auto& s) { return s->cels.isEmpty(); }),
                      cel_link_sets.end());
}

void BaseLayer::set_name_to_default(int number) {
  set_name(QCoreApplication::translate("BaseLayer", "Layer") + " " + QLocale().toString(number));
}

QObject* BaseLayer::instantiate_layer_button() { return SessionContext::get().new_layer_button(); }

// The walk starts at the parent, so a layer is not its own ancestor; null gives false.
bool BaseLayer::is_ancestor_of(const BaseLayer* layer) const {
  for (const BaseLayer* p = layer ? layer->parent.data() : nullptr; p; p = p->parent.data()) {
    if (p == this) return true;
  }
  return false;
}

QList<BaseLayer*> BaseLayer::get_children(bool recursive) const {
  QList<BaseLayer*> children;
  if (!project) return children;
  // Children lie below their parent in the list, so the search stops at this layer's own index.
  // The result runs from the lowest index up.
  for (int i = 0; i < index && i < project->layers.size(); ++i) {
    BaseLayer* layer = project->layers[i].get();
    if (recursive ? is_ancestor_of(layer) : layer->parent.data() == this) children.append(layer);
  }
  return children;
}

// Looks only at the layer directly below, which relies on a group's children being stored right
// beneath it. For a group at index 3 it asks whether layer 2 has the group as its parent.
bool BaseLayer::has_children() const {
  if (index <= 0 || !project || index - 1 >= project->layers.size()) return false;
  return project->layers[index - 1]->parent.data() == this;
}

// Tells whether every group above is open; the layer's own expanded state plays no part. A parent
// that is not a GroupLayer counts as open.
bool BaseLayer::is_expanded_in_hierarchy() const {
  if (!parent) return true;
  const auto* group = qobject_cast<const GroupLayer*>(parent.data());
  const bool expanded = group ? group->expanded : true;
  return expanded && parent->is_expanded_in_hierarchy();
}

bool BaseLayer::is_visible_in_hierarchy() const {
  if (!_visible) return false;
  return parent ? parent->is_visible_in_hierarchy() : true;
}

// One locked layer on the way up is enough, whereas is_visible_in_hierarchy needs all of them to
// be visible.
bool BaseLayer::is_locked_in_hierarchy() const {
  if (_locked) return true;
  return parent ? parent->is_locked_in_hierarchy() : false;
}

// Nearest parent first, top-level ancestor last. get_blender_ancestor and get_layer_path depend on
// this order.
QList<BaseLayer*> BaseLayer::get_ancestors() const {
  QList<BaseLayer*> ancestors;
  for (BaseLayer* p = parent.data(); p; p = p->parent.data()) {
    if (ancestors.contains(p)) break;  // a damaged tree must not hang us
    ancestors.append(p);
  }
  return ancestors;
}

bool BaseLayer::is_blended_by_ancestor() const {
  for (BaseLayer* a : get_ancestors()) {
    if (a->blend_mode != PASS_THROUGH) return true;
  }
  return false;
}

// The loop does not stop at the first match, so the outermost ancestor that is not PASS_THROUGH
// wins. With a NORMAL group inside a PASS_THROUGH group inside another NORMAL group, the last is
// returned. Without any match the layer itself is returned.
BaseLayer* BaseLayer::get_blender_ancestor() {
  BaseLayer* blender = this;
  for (BaseLayer* a : get_ancestors()) {
    if (a->blend_mode != PASS_THROUGH) blender = a;
  }
  return blender;
}

QString BaseLayer::get_layer_path() const {
  QStringList names;
  const QList<BaseLayer*> ancestors = get_ancestors();
  for (auto it = ancestors.rbegin(); it != ancestors.rend(); ++it) names.append((*it)->name());
  names.append(_name);
  return names.join('/');
}

Color BaseLayer::get_ui_color() const {
  // An alpha of exactly 0 means that no colour is set here, so the nearest ancestor with one
  // supplies it.
  if (_ui_color.a != 0.0f) return _ui_color;
  return parent ? parent->get_ui_color() : _ui_color;
}

// Picks a hue in the middle of the widest gap between those in use, treating hue as a circle from
// 0 to 1. A single hue of 0.25 leaves a gap of 1 and gives 0.75.
double BaseLayer::_next_hue(const QList<std::shared_ptr<CelLinkSet>>& sets) {
  QList<double> hues;
  for (const auto& s : sets) {
    if (s->hue) hues.append(*s->hue);
  }
  if (hues.isEmpty()) return 1.0 / 3.0;
  std::sort(hues.begin(), hues.end());
  // The wrapping gap is the first candidate, so it wins ties.
  double start = hues.last();
  double gap = 1.0 - hues.last() + hues.first();
  for (int i = 0; i + 1 < hues.size(); ++i) {
    const double inner = hues[i + 1] - hues[i];
    if (inner > gap) {
      gap = inner;
      start = hues[i];
    }
  }
  double hue = start + gap / 2.0;
  // Brings a result past the end back into range. Hues 0.25 and 0.75 tie at a gap of 0.5, the
  // wrapping gap wins, and 0.75 + 0.25 = 1.0 becomes 0.
  hue -= std::floor(hue);
  return hue;
}

// Moves a cel into a set, or only takes it out of its old one when link_set is null. The cel's
// content is not touched here, unlike in _read_link_sets.
void BaseLayer::link_cel(BaseCel* cel, std::shared_ptr<CelLinkSet> link_set) {
  if (!cel) return;
  if (cel->link_set) {
    auto old = cel->link_set;
    old->cels.removeAll(QPointer<BaseCel>(cel));
    // A set left without cels is dropped from the layer, so cel_link_sets keeps no empty entry
    // from this move.
    if (old->cels.isEmpty()) cel_link_sets.removeAll(old);
  }
  cel->link_set = link_set;
  if (!link_set) return;
  link_set->cels.append(cel);
  if (!cel_link_sets.contains(link_set)) {
    // Chosen only for a set without a hue, so one restored from a file or put back later keeps its
    // colour.
    if (!link_set->hue) link_set->hue = _next_hue(cel_link_sets);
    cel_link_sets.append(link_set);
  }
}

// ----- Layer effects (compositing) -----
std::shared_ptr<ImageExtended> BaseLayer::display_effects(
    BaseCel* cel, const std::shared_ptr<ImageExtended>& image_override) {
  return DrawingAlgos::instance().display_effects(*this, cel, image_override);
}
// ----- end of layer effects -----
