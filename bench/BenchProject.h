#pragma once

#include <QList>
#include <QSize>
#include <QString>
#include <memory>

#include "Classes/Frame.h"
#include "Classes/Layers/PixelLayer.h"
#include "Classes/Project.h"
#include "Services/Global.h"

namespace kavlen_bench {

// A project of `layers` empty pixel layers (named L0, L1, ... when `named`) over `frames` empty
// frames; what a benchmark draws into them is its own.
inline std::shared_ptr<Project> blank_project(QSize size, int layers, int frames = 1,
                                              const QString& name = QStringLiteral("bench"),
                                              bool named = false) {
  auto project = std::make_shared<Project>(QList<std::shared_ptr<Frame>>{}, name, size);
  for (int i = 0; i < layers; ++i) {
    auto layer = std::make_shared<PixelLayer>(project.get());
    layer->index = i;
    if (named) layer->set_name(QStringLiteral("L%1").arg(i));
    project->layers.append(layer);
  }
  for (int f = 0; f < frames; ++f) project->frames.append(project->new_empty_frame());
  return project;
}

// The project becomes the only open one and the current one.
inline void make_current(const std::shared_ptr<Project>& project) {
  Global& g = Global::instance();
  g.projects.clear();
  g.projects.append(project);
  g.set_current_project(project);
}

}  // namespace kavlen_bench
