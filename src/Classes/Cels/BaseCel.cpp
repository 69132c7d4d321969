/*
 * Supplies the default behaviour of a cel: empty content, plain fields with change signals, and
 * the record that saves them. Subclasses override the content hooks and extend serialize and
 * deserialize, as Cel3D does. A texture update also reaches the linked cels through the shared
 * link set, but only when it starts from a cel of the project's current frame.
 */
#include "Classes/Cels/BaseCel.h"

#include "Classes/Frame.h"
#include "Classes/ImageExtended.h"
#include "Classes/Layers/BaseLayer.h"
#include "Classes/Project.h"
#include "Classes/SessionContext.h"

BaseCel::BaseCel(double opacity_) : opacity(opacity_), image_texture(std::make_shared<CelTexture>()) {}

BaseCel::~BaseCel() = default;

void BaseCel::set_z_index(int value) {
  _z_index = value;
  emit z_index_changed();
}

void BaseCel::set_ui_color(const Color& value) {
  _ui_color = value;
  emit ui_color_changed();
}

// The two factors multiply: a layer at 0.5 and a cel at 0.5 give 0.25.
double BaseCel::get_final_opacity(const BaseLayer& layer) const { return layer.opacity * opacity; }

// Searches by identity through the frames, so the cost grows with the project; a cel that no frame
// holds gives null.
std::shared_ptr<Frame> BaseCel::get_frame(const Project& project) const {
  for (const auto& frame : project.frames) {
    for (const auto& cel : frame->cels) {
      if (cel.get() == this) return frame;
    }
  }
  return nullptr;
}

std::shared_ptr<CelTexture> BaseCel::_get_image_texture() { return image_texture; }

CelContent BaseCel::get_content() { return {}; }

void BaseCel::set_content(const CelContent&, std::shared_ptr<CelTexture>) {}

CelContent BaseCel::create_empty_content() { return QVariantList(); }

CelContent BaseCel::copy_content() { return QVariantList(); }

std::shared_ptr<ImageExtended> BaseCel::get_image() { return nullptr; }

std::shared_ptr<BaseCel> BaseCel::duplicate_cel() { return std::make_shared<BaseCel>(); }

void BaseCel::update_texture(bool) {
  emit texture_changed();
  if (!link_set) return;
  // The cel's own project: whether this cel is in its current frame.
  if (!project || project->current_frame < 0 || project->current_frame >= project->frames.size()) return;
  const auto& current = project->frames[project->current_frame]->cels;
  bool in_current_frame = false;
  for (const auto& cel : current) in_current_frame = in_current_frame || cel.get() == this;
  if (!in_current_frame) return;
  const auto members = link_set->cels;  // a listener may relink while we walk
  for (const QPointer<BaseCel>& member : members) {
    // The test skips members already destroyed, including one that a listener freed earlier in
    // this loop.
    if (member) emit member->texture_changed();
  }
}

QVariantMap BaseCel::serialize() const {
  QVariantMap record{
      {"opacity", opacity}, {"z_index", _z_index}, {"ui_color", QVariant::fromValue(_ui_color)}};
  if (!user_data.isEmpty()) record["user_data"] = user_data;
  return record;
}

void BaseCel::deserialize(const QVariantMap& record) {
  // A missing key keeps the current value. The fields are written directly, not through the
  // setters, so loading emits no signals.
  if (record.contains("opacity")) opacity = record.value("opacity").toDouble();
  if (record.contains("z_index")) _z_index = record.value("z_index").toInt();
  if (record.contains("user_data")) user_data = record.value("user_data").toString();
  if (record.contains("ui_color")) {
    const QVariant v = record.value("ui_color");
    // The colour may be a Color value or text; text that cannot be read leaves the old colour.
    if (v.userType() == qMetaTypeId<Color>()) {
      _ui_color = v.value<Color>();
    } else if (auto c = Color::from_document_text(v.toString())) {
      _ui_color = *c;
    }
  }
}

void BaseCel::size_changed(QSize) {}

void BaseCel::on_remove() {}

QObject* BaseCel::instantiate_cel_button() { return SessionContext::get().new_cel_button(); }

// The texture, link set, transformed content and metadata are not copied, so the other cel keeps
// its own.
void BaseCel::_copy_fields_to(BaseCel& other) const {
  other.opacity = opacity;
  other.project = project;
  other._z_index = _z_index;
  other.user_data = user_data;
  other._ui_color = _ui_color;
}
