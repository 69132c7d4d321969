/*
 * Turns a project's selection of (frame, layer) pairs into cels the tools can draw into.
 * pixel_cels does the checking and filtering, and the other walks over the selection build on its
 * result. Entries share ownership of their cels, so a cel lives on while a list holds it.
 */
#include "Tools/Engine/SelectedCels.h"

#include <QSet>

#include "Classes/Cels/PixelCel.h"
#include "Classes/Frame.h"
#include "Classes/ImageExtended.h"
#include "Classes/Layers/BaseLayer.h"
#include "Classes/Project.h"

QList<SelectedCels::Entry> SelectedCels::pixel_cels(const Project& project, const LayerFilter& layer_ok) {
  QList<Entry> out;
  for (const QPoint& fl : project.selected_cels) {
    if (fl.x() < 0 || fl.x() >= project.frames.size() || fl.y() < 0 || fl.y() >= project.layers.size())
      continue;
    const auto& row = project.frames[fl.x()]->cels;
    // The cast also fails for a null cel, so later code may use the entry's cel as a PixelCel
    // without a check.
    if (fl.y() >= row.size() || !dynamic_cast<PixelCel*>(row[fl.y()].get())) continue;
    if (layer_ok && !layer_ok(*project.layers[fl.y()])) continue;
    out.append({fl.x(), fl.y(), row[fl.y()]});
  }
  return out;
}

QList<SelectedCels::Entry> SelectedCels::distinct_images(const Project& project,
                                                         const LayerFilter& layer_ok) {
  QList<Entry> out;
  QSet<const ImageExtended*> seen;
  for (const Entry& entry : pixel_cels(project, layer_ok)) {
    const auto image = static_cast<PixelCel*>(entry.cel.get())->image();
    // Images are compared by address, not by content; the first selected cel of a shared image
    // stands for it.
    if (!image || seen.contains(image.get())) continue;
    seen.insert(image.get());
    out.append(entry);
  }
  return out;
}

QList<std::shared_ptr<BaseCel>> SelectedCels::cels(const QList<Entry>& entries) {
  QList<std::shared_ptr<BaseCel>> out;
  out.reserve(entries.size());
  for (const Entry& entry : entries) out.append(entry.cel);
  return out;
}

QList<std::shared_ptr<BaseCel>> SelectedCels::undo_cels(const Project& project, bool animation_playing) {
  // During playback the selection is ignored, and frames without a pixel cel on the current layer
  // are passed over.
  if (!animation_playing) return cels(pixel_cels(project));
  QList<std::shared_ptr<BaseCel>> out;
  const int layer = project.current_layer;
  for (const auto& frame : project.frames) {
    if (layer < 0 || layer >= frame->cels.size()) continue;
    if (dynamic_cast<PixelCel*>(frame->cels[layer].get())) out.append(frame->cels[layer]);
  }
  return out;
}
