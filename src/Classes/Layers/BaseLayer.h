#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <QVariantMap>
#include <memory>

#include "Classes/CelLinkSet.h"
#include "Platform/Color.h"

class BaseCel;
class ImageExtended;
class LayerEffect;
class Project;

// One layer of a project. The project's flat list (index 0 at the bottom) encodes a tree: a
// group's descendants lie in one contiguous run directly below it. Held by std::shared_ptr,
// no QObject parent.
class BaseLayer : public QObject {
  Q_OBJECT
 public:
  // Stored in project files and used as menu ids.
  enum BlendModes {
    PASS_THROUGH = -2,
    NORMAL = 0,
    ERASE = 1,
    DARKEN = 2,
    MULTIPLY = 3,
    COLOR_BURN = 4,
    LINEAR_BURN = 5,
    LIGHTEN = 6,
    SCREEN = 7,
    COLOR_DODGE = 8,
    ADD = 9,
    OVERLAY = 10,
    SOFT_LIGHT = 11,
    HARD_LIGHT = 12,
    DIFFERENCE = 13,
    EXCLUSION = 14,
    SUBTRACT = 15,
    DIVIDE = 16,
    HUE = 17,
    SATURATION = 18,
    COLOR = 19,
    LUMINOSITY = 20,
  };
  Q_ENUM(BlendModes)

  explicit BaseLayer(Project* project);
  ~BaseLayer() override;

  QPointer<Project> project;
  int index = 0;
  QPointer<BaseLayer> parent;
  bool new_cels_linked = false;
  bool hidden_by_other_layer = false;
  bool ignore_onion = false;
  int blend_mode = NORMAL;
  bool clipping_mask = false;
  double opacity = 1.0;
  QList<std::shared_ptr<CelLinkSet>> cel_link_sets;
  QList<std::shared_ptr<LayerEffect>> effects;
  bool effects_enabled = true;
  QString user_data;
  QVariantMap metadata;

  QString name() const { return _name; }
  void set_name(const QString& value);
  bool visible() const { return _visible; }
  void set_visible(bool value);
  bool locked() const { return _locked; }
  void set_locked(bool value);
  Color ui_color() const { return _ui_color; }
  void set_ui_color(const Color& value);

  virtual QVariantMap serialize() const;
  virtual void deserialize(const QVariantMap& record);
  virtual int get_layer_type() const { return -1; }
  virtual std::shared_ptr<BaseCel> new_empty_cel() { return nullptr; }
  virtual void set_name_to_default(int number);
  virtual bool can_layer_get_drawn() const { return false; }
  virtual bool accepts_child(const BaseLayer*) const { return false; }
  // A timeline layer button from the session's factory; null while no timeline exists.
  virtual QObject* instantiate_layer_button();
  virtual bool is_blender() const { return false; }

  bool is_ancestor_of(const BaseLayer* layer) const;
  QList<BaseLayer*> get_children(bool recursive) const;
  int get_child_count(bool recursive) const { return int(get_children(recursive).size()); }
  bool has_children() const;
  bool is_expanded_in_hierarchy() const;
  bool is_visible_in_hierarchy() const;
  bool is_locked_in_hierarchy() const;
  bool can_layer_be_modified() const { return is_visible_in_hierarchy() && !is_locked_in_hierarchy(); }
  QList<BaseLayer*> get_ancestors() const;
  int get_hierarchy_depth() const { return int(get_ancestors().size()); }
  bool is_blended_by_ancestor() const;
  BaseLayer* get_blender_ancestor();
  QString get_layer_path() const;
  Color get_ui_color() const;

  // Moves one cel of this layer into a link set (a new empty record makes a new set), or out
  // of every set with null.
  void link_cel(BaseCel* cel, std::shared_ptr<CelLinkSet> link_set = nullptr);
  void emit_effects_added_removed() { emit effects_added_removed(); }
  // This layer's cel in frame f, null when out of range.
  std::shared_ptr<BaseCel> cel_at(int frame) const;

  // ----- Layer effects (compositing) -----
  // A copy of the cel's image (or of `image_override`) with this layer's enabled effects and
  // those of its PASS_THROUGH ancestors; see DrawingAlgos::display_effects.
  std::shared_ptr<ImageExtended> display_effects(
      BaseCel* cel, const std::shared_ptr<ImageExtended>& image_override = nullptr);
  // ----- end of layer effects -----

 signals:
  void name_changed();
  void visibility_changed();
  void locked_changed();
  void effects_added_removed();
  void ui_color_changed();

 protected:
  static double _next_hue(const QList<std::shared_ptr<CelLinkSet>>& sets);

 private:
  void _read_link_sets(const QVariantMap& record);
  QString _name;
  bool _visible = true;
  bool _locked = false;
  Color _ui_color = Color(0, 0, 0, 0);
};
