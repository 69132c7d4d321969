#pragma once

#include <QHash>
#include <QImage>
#include <QList>
#include <QPoint>
#include <QRect>
#include <functional>
#include <memory>

#include "Classes/UndoSnapshot.h"
#include "Platform/Color.h"
#include "Tools/Engine/Brush.h"

class BaseCel;
class ImageExtended;
class Project;
class ToolsState;

// The widget-free part of the bucket tool: the three fill areas with colour or a pattern over
// the selected cels, and the press-to-release undo step. The tool class (an options panel) owns
// one and fills in the environment and the options before each press.
class BucketFill {
 public:
  enum FillArea { AREA = 0, COLORS = 1, SELECTION = 2 };
  enum FillWith { COLOR = 0, PATTERN = 1 };

  // --- Environment ---
  Project* project = nullptr;
  const ToolsState* tools = nullptr;
  Color color = Color(0, 0, 0, 1);
  bool animation_playing = false;

  // While tiles are placed on a tilemap cel, an AREA or COLORS fill sets cells with the selected
  // tile instead of pixels. The tilemap layers give it; unset, such a fill leaves the cels alone.
  static inline std::function<void(Project& project, QPoint pos, int fill_area)> tile_fill;
  // Tiles are being placed and the current cel is a tilemap cel.
  bool placing_tiles() const;

  // --- Options ---
  int fill_area = AREA;
  int fill_with = COLOR;
  float tolerance = 0.003f;
  bool fill_merged_area = false;
  std::shared_ptr<Pattern> pattern;
  QPoint offset{0, 0};

  // Takes the "before" snapshot; in merged AREA mode composites each frame that holds a selected
  // pixel cel once, to sample from.
  void prepare(QPoint pos);
  // One fill at a pixel (with its mirrored copies in AREA mode); the caller checks that the
  // layer and the pixel can be drawn.
  void fill(QPoint pos);
  // Records the "Draw" step, even when nothing changed; false without a prepared snapshot.
  bool commit();
  // Gives every snapshotted image and tilemap cel its state of the press back; no step.
  void cancel();
  bool is_prepared() const { return _prepared; }
  // Canvas rectangle changed since the last call.
  QRect take_dirty_rect();

  void fill_in_area(QPoint pos);
  void fill_in_color(QPoint pos);
  void fill_in_selection();

 private:
  struct Target {
    std::shared_ptr<BaseCel> cel;
    std::shared_ptr<ImageExtended> image;
    int frame = 0;
  };
  // The selected pixel cels whose layer can be drawn, each distinct image once.
  QList<Target> _targets() const;
  QList<std::shared_ptr<BaseCel>> _undo_cels() const;
  // Canvas-sized mask of the pixels that may be filled (selection and tile-mode area), or null
  // without a selection.
  QImage _drawable_mask() const;
  QImage _pattern_image() const;
  bool _pattern_empty() const;
  bool _with_pattern() const { return fill_with == PATTERN && pattern; }
  void _changed(ImageExtended& image, const QRect& rect);

  QList<std::shared_ptr<BaseCel>> _cels;
  UndoSnapshot _before;
  bool _prepared = false;
  QHash<int, QImage> _samples;
  QRect _dirty;
  QRect _stroke_rect;
};
