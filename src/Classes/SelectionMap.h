#pragma once

#include <QImage>
#include <QList>
#include <QPoint>
#include <QRect>
#include <QSize>

// A project's selection: a Format_Grayscale8 mask in which a pixel is selected when its value is
// above 0 (selected pixels are written 255, unselected 0). The mask normally has the canvas size but
// may reach past the canvas while a selection is moved; the project's `selection_offset` (components
// 0 or below) is then the canvas position of the mask's top-left pixel.
//
// The mask knows nothing of its project: operations that need the offset, the canvas size or the
// selection node's wrap-strokes flag take them as arguments, and operations that change the offset
// return the new one for the project to store (through its setter, which moves the marching ants).
// Main thread only.
class SelectionMap {
 public:
  // Shapes of the outline brush, the item order of the modify-selection dialog's brush option.
  enum BrushShape { DIAMOND = 0, CIRCLE = 1, SQUARE = 2 };

  SelectionMap() = default;
  // An unselected mask of `size`; a size of 0 or less gives an empty (null) mask.
  explicit SelectionMap(QSize size);
  // Takes `image` as the mask data (converted to Format_Grayscale8), e.g. an undo value.
  explicit SelectionMap(const QImage& image);

  const QImage& image() const { return _image; }
  void set_image(const QImage& image);
  QSize size() const { return _image.size(); }
  int width() const { return _image.width(); }
  int height() const { return _image.height(); }
  bool operator==(const SelectionMap& other) const { return _image == other._image; }

  // True when no pixel is selected.
  bool is_empty() const;
  // Bounding box of the selected pixels in mask coordinates; empty when nothing is selected.
  QRect get_used_rect() const;

  // With `calculate_offset`, `pixel` is in canvas coordinates and is shifted into the mask by the
  // selection offset; otherwise it is a mask position. Outside the mask -> false.
  bool is_pixel_selected(QPoint pixel, bool calculate_offset = true, QPoint selection_offset = {}) const;

  // Tile-mode helpers for wrap strokes (`flag_tilemode` of the selection node). With wrap strokes
  // off they return (0, 0), the pixel alone and the position unchanged.
  //
  // The offset of the first of the nine repetitions of the selected region (by the used rectangle's
  // size, x outer) that covers the canvas pixel; (0, 0) when none does or nothing is selected.
  QPoint get_nearest_position(QPoint pixel, bool wrap_strokes, QSize canvas_size) const;
  // pixel + (dx, dy) for dx in (-w, 0, w) (outer) and dy in (-h, 0, h), w x h the used size.
  QList<QPoint> get_point_in_tile_mode(QPoint pixel, bool wrap_strokes) const;
  QPoint get_canon_position(QPoint position, bool wrap_strokes, QSize canvas_size) const;

  // Mask coordinates; positions outside the mask are ignored.
  void select_pixel(QPoint pixel, bool select = true);
  void select_rect(const QRect& rect, bool select = true);
  void select_all();
  void clear();
  // Selected and unselected swap (every value v becomes 255 - v).
  void invert();

  // Locked: freezes the selection rectangle as it is now (drawing tools do so for a stroke);
  // unlocked: releases it.
  void lock_selection_rect(QPoint selection_offset, bool locked = false);
  // The frozen rectangle, else the used rectangle moved by the selection offset (canvas coordinates).
  QRect get_selection_rect(QPoint selection_offset) const;

  // A copy in canvas coordinates of `size`: content left or above the canvas is dropped and the
  // rest is cut or extended (unselected) from the top-left corner.
  SelectionMap return_cropped_copy(QPoint selection_offset, QSize size) const;
  // Clears, then copies `rect` of `new_map` to `origin`.
  void blit_rect_custom(const SelectionMap& new_map, const QRect& rect, QPoint origin);
  // Grows the mask (content kept at the top left) so that it encloses `rect` as well; returns the
  // new selection offset: (0, 0) when the mask already enclosed it, else the negative part of
  // rect's position.
  QPoint ensure_selection_fits(const QRect& rect);
  // Re-lays the selected region at the selection rectangle's canvas position, growing the mask past
  // the canvas where the rectangle leaves it on the left or top. Returns the new selection offset;
  // with `move_offset` off (pasting, where the caller has set it) the given offset is returned.
  QPoint move_bitmap_values(QSize canvas_size, QPoint selection_offset, bool move_offset = true);
  // Cuts or extends the mask to `size` from its top-left corner; new area unselected.
  void crop_or_extend(QSize size);
  // Moves the selected region to the middle of the mask (rounded down); an empty mask is left alone.
  void center();

  // Outline kernels of `width` pixels with the brush shape: expand grows the selection outside its
  // edge, shrink erases a band inside the edge, border keeps only that band. The mask's border is
  // not an edge (pixels outside the mask count as their nearest mask pixel). Width 0 or less: no-op.
  void expand(int width, BrushShape brush);
  void shrink(int width, BrushShape brush);
  void border(int width, BrushShape brush);

 private:
  enum class _Outline { EXPAND, SHRINK, BORDER };
  void _outline(int width, BrushShape brush, _Outline kind);

  QImage _image;
  QRect _selection_rect_cache;
};
