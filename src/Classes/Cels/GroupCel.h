#pragma once

#include "Classes/Cels/BaseCel.h"

// A cel without content of its own; get_image gives a fresh transparent image of the current
// project's size.
class GroupCel : public BaseCel {
  Q_OBJECT
 public:
  explicit GroupCel(double opacity = 1.0) : BaseCel(opacity) {}

  std::shared_ptr<ImageExtended> get_image() override;
  std::shared_ptr<BaseCel> duplicate_cel() override {
    auto cel = std::make_shared<GroupCel>();
    cel->project = project;
    return cel;
  }
  QString get_class_name() const override { return QStringLiteral("GroupCel"); }
};
