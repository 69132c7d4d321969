/*
 * Stores a 3D layer and creates cels of the project's size for it.
 */
#include "Classes/Layers/Layer3D.h"

#include "Classes/Cels/Cel3D.h"
#include "Classes/Project.h"

Layer3D::Layer3D(Project* project_, const QString& name_) : BaseLayer(project_) {
  if (!name_.isEmpty()) set_name(name_);
}

QVariantMap Layer3D::serialize() const {
  QVariantMap record = BaseLayer::serialize();
  record["type"] = get_layer_type();
  return record;
}

std::shared_ptr<BaseCel> Layer3D::new_empty_cel() {
  // project is a QPointer and turns null once the project is destroyed; the fixed size covers
  // that.
  auto cel = std::make_shared<Cel3D>(project ? project->size() : QSize(64, 64));
  cel->project = project;
  return cel;
}
