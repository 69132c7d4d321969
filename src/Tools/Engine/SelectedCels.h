#pragma once

#include <QList>
#include <functional>
#include <memory>

class BaseCel;
class BaseLayer;
class ImageExtended;
class Project;

// The one walk over a project's selected cels for the tools: a selected (frame, layer) pair out of
// range of the project or of its frame's cels is dropped here, so every tool drops it the same way.
class SelectedCels {
 public:
  struct Entry {
    int frame = 0;
    int layer = 0;
    std::shared_ptr<BaseCel> cel;
  };
  using LayerFilter = std::function<bool(const BaseLayer&)>;

  // The selected pixel cels whose layer passes `layer_ok` (every layer without one), in selection
  // order.
  static QList<Entry> pixel_cels(const Project& project, const LayerFilter& layer_ok = {});
  // The same cels as pixel_cels, but each distinct image once (linked cels share one, and what is
  // drawn into it must be drawn once); cels without an image are left out.
  static QList<Entry> distinct_images(const Project& project, const LayerFilter& layer_ok = {});
  // The cels of pixel_cels without their positions.
  static QList<std::shared_ptr<BaseCel>> cels(const QList<Entry>& entries);
  // What one drawing step records: the selected pixel cels, or while the animation plays the
  // current layer's pixel cel in every frame.
  static QList<std::shared_ptr<BaseCel>> undo_cels(const Project& project, bool animation_playing);
};
