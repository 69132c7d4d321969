/*
 * Keeps a grid of cells, each naming a tile and its orientation, in step with the pixels of one
 * image. Painting flows from pixels to cells: update_tilemap cuts the image into portions,
 * compares them with the tiles and adds, edits or drops tiles. Placing flows the other way:
 * set_index changes a cell and draws its tile. Cels can share one grid by pointer, so use counts
 * follow the grid's holders, and change stamps keep a renumbering from being applied twice to a
 * shared grid. Cached turned tiles go stale when tiles change, and the settled key when pixels,
 * cells or geometry do.
 */
#include "Classes/Cels/CelTileMap.h"

#include <QDebug>
#include <QSet>
#include <algorithm>
#include <cstring>
#include <utility>

#include "Classes/ImageExtended.h"
#include "Classes/Project.h"
#include "Classes/SelectionMap.h"
#include "Classes/TileSetCustom.h"
#include "Classes/UndoSnapshot.h"
#include "Platform/FrameScheduler.h"
#include "Platform/ImageOps.h"
#include "Platform/TileMapMath.h"
#include "Platform/UndoRedo.h"
#include "Services/Model/DrawingAlgos.h"

namespace {

// Rounds towards minus infinity, where plain C++ division rounds towards zero: -1 by 16 gives -((1
// + 15) / 16) = -1, not 0. Pixels left of or above the origin so fall into negative cells. b must
// be positive.
int _floor_div(int a, int b) { return a >= 0 ? a / b : -((-a + b - 1) / b); }
// Rounds up by negating the floor of the negated value: 17 by 16 gives 2, and -5 by 16 gives 0.
int _ceil_div(int a, int b) { return -_floor_div(-a, b); }

// Packs the orientation into bits 0 to 2. The same layout is used in the transform cache key and
// in the packed undo records, so it must match _set_flags.
quint8 _flags(const TileMapCelInterface::Cell& c) {
  return quint8((c.flip_h ? 1 : 0) | (c.flip_v ? 2 : 0) | (c.transpose ? 4 : 0));
}

void _set_flags(TileMapCelInterface::Cell& c, quint8 f) {
  c.flip_h = f & 1;
  c.flip_v = f & 2;
  c.transpose = f & 4;
}

void _clear_flags(TileMapCelInterface::Cell& c) { c.flip_h = c.flip_v = c.transpose = false; }

// Reads raw rows without a bounds check, so rect must lie inside the image. With the two 32-bit
// formats a pixel of zero alpha counts as transparent whatever its colour; with other formats each
// byte must be zero.
bool _transparent_rows(const QImage& image, const QRect& rect) {
  const int depth = image.depth() / 8;
  const QImage::Format format = image.format();
  const bool rgba = format == QImage::Format_RGBA8888 || format == QImage::Format_ARGB32;
  const qsizetype stride = image.bytesPerLine();
  const uchar* row = image.constBits() + qsizetype(rect.top()) * stride + qsizetype(rect.x()) * depth;
  for (int y = rect.top(); y <= rect.bottom(); ++y, row += stride) {
    if (rgba) {
      // The alpha byte is the fourth of each pixel in both formats' memory order here.
      for (int x = 0; x < rect.width(); ++x)
        if (row[x * 4 + 3] != 0) return false;
    } else {
      for (qsizetype i = 0; i < qsizetype(rect.width()) * depth; ++i)
        if (row[i] != 0) return false;
    }
  }
  // An empty rect also ends here and counts as transparent.
  return true;
}

// Pixel (x, y) of `src` into (y, x) of a copy of the same size (pixels that do not fit are lost).
QImage _transpose(const QImage& src) {
  // A new QImage has undefined pixels; the fill matters for non-square tiles, where part of the
  // result receives no source pixel.
  QImage out(src.size(), src.format());
  out.fill(0);
  const int depth = src.depth() / 8;
  const int n = qMin(src.width(), src.height());
  for (int y = 0; y < src.height(); ++y) {
    for (int x = 0; x < src.width(); ++x) {
      // In a 4 by 2 image, pixel (3, 0) would land in row 3 of a copy that has two rows, so it is
      // dropped.
      if (x >= out.height() || y >= out.width()) continue;
      std::memcpy(out.scanLine(x) + qsizetype(y) * depth, src.constScanLine(y) + qsizetype(x) * depth,
                  size_t(depth));
    }
  }
  (void)n;
  return out;
}

}  // namespace

// A cell's pixels: either rows of the source read in place, or an image of their own (cells that
// cross the image border, non-square masks).
struct CelTileMap::Portion {
  // Points at the source when the rows are read in place, otherwise at the owned image. A borrowed
  // portion needs its source to stay alive and shows later writes to it.
  const QImage* image = nullptr;
  // In coordinates of the image pointed to: the cell's place in a borrowed source, or the full
  // extent of an owned image.
  QRect rect;
  QImage owned;
  bool transparent() const { return _transparent_rows(*image, rect); }
  bool equals(const QImage& tile) const { return TileSetCustom::rows_equal(*image, rect, tile); }
  QImage copy() const { return image->copy(rect); }
};

// Looks a cell up without creating it; an unknown coordinate gives null. The pointer goes into a
// vector and is invalid once get() appends a cell.
TileMapCelInterface::Cell* CelTileMap::Grid::find(QPoint coords) {
  const auto it = where.constFind(coords);
  return it == where.cend() ? nullptr : &cells[size_t(*it)];
}

const TileMapCelInterface::Cell* CelTileMap::Grid::find(QPoint coords) const {
  const auto it = where.constFind(coords);
  return it == where.cend() ? nullptr : &cells[size_t(*it)];
}

// Gives grid positions sorted by y, then x, computed on first use and kept. A differing size is
// the sign that cells were added since; this suffices while cells are appended and keep their
// coordinates.
const std::vector<int>& CelTileMap::Grid::rows_first() {
  if (row_major.size() != order.size()) {
    row_major.resize(order.size());
    for (size_t i = 0; i < order.size(); ++i) row_major[i] = int(i);
    std::sort(row_major.begin(), row_major.end(), [this](int a, int b) {
      const QPoint pa = order[size_t(a)];
      const QPoint pb = order[size_t(b)];
      return pa.y() != pb.y() ? pa.y() < pb.y() : pa.x() < pb.x();
    });
  }
  return row_major;
}

// Finds or creates. A new cell is appended to order, cells and updated_generation together,
// because one position indexes all three. The returned reference dies when a later call makes the
// vector grow.
TileMapCelInterface::Cell& CelTileMap::Grid::get(QPoint coords) {
  const auto it = where.constFind(coords);
  if (it != where.cend()) return cells[size_t(*it)];
  where.insert(coords, int(cells.size()));
  // The hash entry above took cells.size() before the append, which is the position the new cell
  // now receives.
  order.push_back(coords);
  cells.push_back(Cell{});
  updated_generation.push_back(0);
  return cells.back();
}

CelTileMap::CelTileMap(std::shared_ptr<TileSetCustom> tileset_in, std::shared_ptr<ImageExtended> image,
                       double opacity_)
    : PixelCel(std::move(image), opacity_) {
  // The grid must exist before set_tileset, which fills it with cells that cover the image.
  _hold_grid(std::make_shared<Grid>());
  set_tileset(std::move(tileset_in));
}

CelTileMap::~CelTileMap() {
  for (const auto& c : _connections) disconnect(c);
  // Uses stay counted: an undo step may still hold the cel and give it back.
}

// --- Grid holding and use counts ---

void CelTileMap::_add_uses(const Grid& grid, int sign) {
  // Without a tileset there are no counts to change; in the constructor the grid is held before
  // the tileset is set, so this returns at once.
  if (!tileset) return;
  // Tile 0 is not counted: its count carries no meaning.
  for (const Cell& cell : grid.cells) {
    // An index at or beyond the tile count is passed over, since no tile exists to carry the use.
    if (cell.index >= 1 && cell.index < tileset->tile_count()) tileset->tile(cell.index).times_used += sign;
  }
}

// Makes this cel a holder of the grid. Uses are counted per grid, not per cel: if two cels share a
// grid with three cells on tile 2, times_used of tile 2 rises by 3, not by 6.
void CelTileMap::_hold_grid(std::shared_ptr<Grid> grid) {
  // Taking the same grid again must not count this cel as a second holder.
  if (grid == _grid) return;
  _release_grid();
  _grid = std::move(grid);
  if (_grid->holders++ == 0) _add_uses(*_grid, 1);
}

void CelTileMap::_release_grid() {
  if (!_grid) return;
  // The last holder takes the uses away again. A grid kept solely by a content object has no
  // holders and so adds nothing to the counts.
  if (--_grid->holders == 0) {
    // Give back the uses of cells with index 1 or above.
    if (tileset) {
      for (const Cell& cell : _grid->cells) {
        if (cell.index >= 1 && cell.index < tileset->tile_count()) tileset->tile(cell.index).times_used -= 1;
      }
    }
  }
  _grid.reset();
}

// Adds one use per cell with a valid index of 1 or more on top of the present counts; it resets
// nothing and ignores holders, so a second call counts the cells twice. deserialize writes indices
// without counting them.
void CelTileMap::find_times_used_of_tiles() { _add_uses(*_grid, 1); }

// Changes the count of one tile and ignores tile 0 and indices out of range, so callers may pass a
// cell's index unchecked.
void CelTileMap::_set_count(int index, int delta) {
  if (tileset && index >= 1 && index < tileset->tile_count()) tileset->tile(index).times_used += delta;
}

// --- Geometry ---

void CelTileMap::set_tile_size(QSize value) {
  // The settled key says that cells and pixels agree under the present geometry, so it is dropped
  // before the geometry changes.
  _unsettle();
  // This is the cel's own size. get_tile_size returns it in place-only mode or without a tileset;
  // otherwise the tileset's size rules. The lower bound of 1 keeps later divisions away from zero.
  _tile_size = QSize(qBound(1, value.width(), TileSetCustom::MAX_TILE_SIDE),
                     qBound(1, value.height(), TileSetCustom::MAX_TILE_SIDE));
  re_order_tilemap();
}

void CelTileMap::set_tile_shape(int value) {
  _unsettle();
  // A value other than the two named shapes falls back to SQUARE.
  _tile_shape = value == ISOMETRIC || value == HEXAGON ? value : SQUARE;
  re_order_tilemap();
}

void CelTileMap::set_tile_layout(int value) {
  _unsettle();
  // The layout belongs to the cel alone; unlike size, shape and offset axis it is not read from
  // the tileset.
  _tile_layout = qBound(0, value, 5);
  re_order_tilemap();
}

void CelTileMap::set_tile_offset_axis(int value) {
  _unsettle();
  _tile_offset_axis = value == VERTICAL ? VERTICAL : HORIZONTAL;
  re_order_tilemap();
}

QSize CelTileMap::get_tile_size() const {
  if (place_only_mode || !tileset) return _tile_size;
  return tileset->tile_size;
}

TileMapCelInterface::TileShape CelTileMap::get_tile_shape() const {
  return TileShape(place_only_mode || !tileset ? _tile_shape : tileset->tile_shape);
}

TileMapCelInterface::TileOffsetAxis CelTileMap::get_tile_offset_axis() const {
  return TileOffsetAxis(place_only_mode || !tileset ? _tile_offset_axis : tileset->tile_offset_axis);
}

// Builds the helper from the effective geometry on each call, so it needs no refresh when the
// tileset or a setter changes that geometry.
TileMapMath CelTileMap::create_tilemap_layer_node() const {
  return TileMapMath(get_tile_size(), get_tile_shape(), _tile_layout, get_tile_offset_axis());
}

// Maps an image pixel to the cell that contains it. With square tiles 16 wide and offset 8, pixel
// 20 gives floor(12 / 16) = cell 0, and pixel 7 gives floor(-1 / 16) = cell -1.
QPoint CelTileMap::get_cell_position(QPoint pixel) const {
  const QSize size = get_tile_size();
  const QPoint p = pixel - _offset;
  if (get_tile_shape() == SQUARE)
    return QPoint(_floor_div(p.x(), size.width()), _floor_div(p.y(), size.height()));
  // get_pixel_coords uses the point from map_to_local as the top left corner of a non-square cell.
  // Moving the pixel back by half a tile undoes that shift before the lookup.
  return create_tilemap_layer_node().local_to_map(
      QPointF(p.x() - size.width() / 2, p.y() - size.height() / 2));
}

// Gives the top left corner at which a cell is read and drawn. It may be negative or beyond the
// image, because cells can cross the border.
QPoint CelTileMap::get_pixel_coords(QPoint cell_coords) const {
  const QSize size = get_tile_size();
  if (get_tile_shape() == SQUARE)
    return QPoint(cell_coords.x() * size.width(), cell_coords.y() * size.height()) + _offset;
  // The offset is added after rounding down, so a change of offset moves each cell by the same
  // whole number of pixels.
  const QPointF centre = create_tilemap_layer_node().map_to_local(cell_coords);
  return QPoint(int(std::floor(centre.x())), int(std::floor(centre.y()))) + _offset;
}

// Creates the cell when the coordinates are new. Use find() for plain reading, as this call drops
// the settled state and makes the next AUTO pass do its full work.
TileMapCelInterface::Cell& CelTileMap::get_cell_at(QPoint coords) {
  // The caller may change the cell through the reference.
  _unsettle();
  return _grid->get(coords);
}

int CelTileMap::get_cell_index_at_coords(QPoint pixel) {
  const QPoint coords = get_cell_position(pixel);
  // An existing cell is read without unsettling the grid; the creating path below is taken just
  // for coordinates the grid does not know.
  if (const Cell* cell = _grid->find(coords)) return cell->index;
  return get_cell_at(coords).index;
}

// Builds a separate hash of coordinates and cells, so changes made to the result do not reach the
// grid.
QHash<QPoint, TileMapCelInterface::Cell> CelTileMap::cells() const {
  QHash<QPoint, Cell> out;
  out.reserve(_grid->size());
  for (int i = 0; i < _grid->size(); ++i) out.insert(_grid->order[size_t(i)], _grid->cells[size_t(i)]);
  return out;
}

// Adds the cells needed to cover an image of the new size. It does not remove cells, so those
// outside a smaller image stay in the grid with their indices unless reset_indices is set.
void CelTileMap::_resize_cells(QSize new_size, bool reset_indices) {
  _unsettle();
  const QSize size = get_tile_size();
  const int w = size.width();
  const int h = size.height();
  if (get_tile_shape() == SQUARE) {
    // An offset that is no multiple of the tile size cuts a tile at both borders and needs one
    // more column. For width 64, tile width 16 and offset 5 this gives 4 + 1 = 5 columns.
    const int columns = _ceil_div(new_size.width(), w) + (_offset.x() % w != 0 ? 1 : 0);
    const int rows = _ceil_div(new_size.height(), h) + (_offset.y() % h != 0 ? 1 : 0);
    // The first cell must start at or before pixel 0. With offset 5 and width 16 the shift is 1,
    // so the columns run from -1 to 3 and cover pixels -11 to 68.
    const QPoint shift(_ceil_div(_offset.x(), w), _ceil_div(_offset.y(), h));
    for (int x = 0; x < columns; ++x) {
      for (int y = 0; y < rows; ++y) _grid->get(QPoint(x, y) - shift);
    }
  } else {
    // Half-tile steps of at least one pixel.
    const int step_x = qMax(1, w / 2);
    const int step_y = qMax(1, h / 2);
    for (int x = 0; x <= new_size.width(); x += step_x) {
      // Several sample points fall into the same cell; get() then returns the existing one, so
      // duplicates do no harm. Including the far edge in the loops catches cells that are cut by
      // it.
      for (int y = 0; y <= new_size.height(); y += step_y) _grid->get(get_cell_position(QPoint(x, y)));
    }
  }
  if (reset_indices) {
    for (Cell& cell : _grid->cells) cell = Cell{};
  }
}

void CelTileMap::change_offset(QPoint new_offset) {
  // Cells keep their coordinates and indices, so their place in the image moves with the offset.
  // The resize then adds cells for the strip that the shifted grid no longer covers.
  _offset = QPoint(qBound(-MAX_OFFSET, new_offset.x(), MAX_OFFSET),
                   qBound(-MAX_OFFSET, new_offset.y(), MAX_OFFSET));
  if (image()) _resize_cells(image()->size(), false);
}

void CelTileMap::set_tileset(std::shared_ptr<TileSetCustom> new_tileset, bool reset_indices) {
  if (new_tileset == tileset) return;
  // Links to the old tileset go first, so that its later signals cannot renumber cells which now
  // refer to another tileset.
  for (const auto& c : _connections) disconnect(c);
  _connections.clear();
  // Must precede the resize below, because outside place-only mode get_tile_size and
  // get_tile_shape read from the current tileset.
  tileset = std::move(new_tileset);
  _transform_cache.clear();
  _unsettle();
  if (!tileset) return;
  if (image()) _resize_cells(image()->size(), reset_indices);
  // The own values start as those of the tileset, so that switching to place-only mode begins with
  // the same geometry.
  _tile_size = tileset->tile_size;
  _tile_shape = tileset->tile_shape;
  re_order_tilemap();
  // Connected last, so the setup above runs without these handlers. The first three keep indices
  // and pixels in step; the other two drop what depends on tile pixels or tile size.
  _connections << connect(tileset.get(), &TileSetCustom::tile_added, this, &CelTileMap::_on_tile_added)
               << connect(tileset.get(), &TileSetCustom::tile_removed, this, &CelTileMap::_on_tile_removed)
               << connect(tileset.get(), &TileSetCustom::tile_replaced, this, &CelTileMap::_on_tile_replaced)
               << connect(tileset.get(), &TileSetCustom::updated, this,
                          [this] {
                            _transform_cache.clear();
                            _unsettle();
                          })
               << connect(tileset.get(), &TileSetCustom::resized_content, this, [this] {
                    _transform_cache.clear();
                    _unsettle();
                  });
}

// --- Pixels of cells ---

bool CelTileMap::_clip_enabled() const { return !(placing_tiles || tile_editing_mode == MANUAL); }

// Builds the outline of a non-square cell in tile coordinates. Square tiles are not masked and
// must not come here: their mask would stay zero.
QImage CelTileMap::_mask(QPoint coords, QSize size, bool clip) const {
  QImage mask(size, QImage::Format_Grayscale8);
  mask.fill(0);
  const int shape = get_tile_shape();
  if (shape == ISOMETRIC) {
    const int h = qMax(1, get_tile_size().height());
    // Counts half tiles from the top to tell the staggered rows apart. With height 16 and offset
    // 0, y = 24 gives 3, an odd row, which asks for the clipped outline when clipping is on; y =
    // 16 gives 2 and the full one.
    const int half_row = int(std::lround(2.0 * (coords.y() - _offset.y()) / h));
    DrawingAlgos::instance().generate_isometric_rectangle(mask, clip && (half_row & 1));
  } else if (shape == HEXAGON) {
    if (get_tile_offset_axis() == HORIZONTAL)
      DrawingAlgos::generate_hexagonal_pointy_top(mask);
    else
      DrawingAlgos::generate_hexagonal_flat_top(mask);
  }
  return mask;
}

// Gives the pixels of the cell whose top left corner is coords. Borrowing the rows avoids a copy
// for each square cell inside the image, which matters as whole passes call this once per cell.
CelTileMap::Portion CelTileMap::_portion(QPoint coords, const QImage& source, bool clip) const {
  Portion p;
  const QRect rect(coords, get_tile_size());
  if (get_tile_shape() == SQUARE && source.rect().contains(rect)) {
    p.image = &source;
    p.rect = rect;
    return p;
  }
  p.owned = QImage(rect.size(), source.format());
  // Pixels beyond the image border or outside the mask keep this zero and so count as transparent.
  p.owned.fill(0);
  if (get_tile_shape() == SQUARE) {
    ImageOps::blit_rect(p.owned, source, rect, QPoint(0, 0));
  } else {
    // The cell is cut out first because the mask starts at the tile's own corner; image
    // coordinates would not line up with it.
    QImage part(rect.size(), source.format());
    part.fill(0);
    ImageOps::blit_rect(part, source, rect, QPoint(0, 0));
    ImageOps::blit_rect_mask(p.owned, part, _mask(coords, rect.size(), clip), part.rect(), QPoint(0, 0));
  }
  p.image = &p.owned;
  p.rect = p.owned.rect();
  return p;
}

// Uses just the top left corner of rect; the size is that of the current tile. A null source means
// the cel's own image, which must then exist. The result is a copy independent of the source.
QImage CelTileMap::get_image_portion(const QRect& rect, const QImage* source, bool force_disable_clip) const {
  const QImage& src = source ? *source : image()->image;
  Portion p = _portion(rect.topLeft(), src, _clip_enabled() && !force_disable_clip);
  return p.copy();
}

// Turns a tile as it appears in a cell: transpose, then horizontal, then vertical flip. Rows ab/cd
// with transpose and flip_h become ac/bd, then ca/db, a quarter turn clockwise. The order matters,
// because a flip before the transpose would turn the other way. With non-square tiles a transpose
// loses pixels that reverse cannot bring back.
QImage CelTileMap::transform_tile(const QImage& tile, bool flip_h, bool flip_v, bool transpose,
                                  bool reverse) {
  QImage out = tile.copy();
  if (!reverse) {
    if (transpose) out = _transpose(out);
    if (flip_h) out = ImageOps::flip_x(out);
    if (flip_v) out = ImageOps::flip_y(out);
  } else {
    // The exact inverse: the same steps in the opposite order.
    if (flip_v) out = ImageOps::flip_y(out);
    if (flip_h) out = ImageOps::flip_x(out);
    if (transpose) out = _transpose(out);
  }
  return out;
}

// Gives the tile as the cell shows it, caching turned versions. The reference points into the
// tileset or the cache, so use it before the next call that fills or clears the cache, or copy the
// image.
const QImage& CelTileMap::_transformed(int index, const Cell& cell) {
  const QImage& tile = tileset->tile_image(index);
  const quint8 f = _flags(cell);
  if (f == 0) return tile;
  // The flags fill the low three bits: index 5 with flags 3 gives 40 + 3 = 43. The key says
  // nothing about pixels, so the cache must be cleared whenever tiles change or are renumbered.
  const quint64 key = (quint64(quint32(index)) << 3) | f;
  auto it = _transform_cache.find(key);
  if (it == _transform_cache.end())
    it = _transform_cache.insert(key, transform_tile(tile, cell.flip_h, cell.flip_v, cell.transpose));
  return *it;
}

bool CelTileMap::_tiles_equal(const Cell& cell, const Portion& portion, const QImage& tile_image) const {
  if (_flags(cell) == 0) return portion.equals(tile_image);
  return portion.equals(transform_tile(tile_image, cell.flip_h, cell.flip_v, cell.transpose));
}

// Draws a tile centred on its cell, records that pixels changed and leaves the notification to
// _finish_pixels, so that many cells cost one notification.
void CelTileMap::_draw_cell(QImage& target, const QImage& tile_image, QPoint coords) {
  const QSize size = get_tile_size();
  // Half the excess on each side: a 32 by 32 tile in a 16 by 16 cell gives 8, so it starts 8
  // pixels left of and above the cell.
  const QPoint d((tile_image.width() - size.width()) / 2, (tile_image.height() - size.height()) / 2);
  const QPoint at = coords - d;
  const bool square = get_tile_shape() == SQUARE;
  if (square && tile_image.format() == target.format() && tile_image.depth() % 8 == 0 &&
      target.rect().contains(QRect(at, tile_image.size()))) {
    // The common case: whole rows copied in place.
    const size_t bytes = size_t(tile_image.width()) * size_t(tile_image.depth() / 8);
    // Source and target have different strides, since rows may be padded and the images differ in
    // width; each pointer advances by its own.
    const qsizetype in_stride = tile_image.bytesPerLine();
    const qsizetype out_stride = target.bytesPerLine();
    const uchar* in = tile_image.constBits();
    uchar* out = target.bits() + qsizetype(at.y()) * out_stride + qsizetype(at.x()) * (target.depth() / 8);
    for (int y = 0; y < tile_image.height(); ++y, in += in_stride, out += out_stride) std::memcpy(out, in, bytes);
    _pixels_changed = true;
    return;
  }
  QImage converted;
  if (tile_image.format() != target.format()) converted = tile_image.convertToFormat(target.format());
  const QImage& tile = converted.isNull() ? tile_image : converted;
  if (square) {
    ImageOps::blit_rect(target, tile, tile.rect(), at);
  } else if (place_only_mode) {
    // The tile serves as its own mask, so that its empty pixels leave what neighbours have drawn
    // below them. Square tiles do not come here; they were copied as a whole rectangle above.
    ImageOps::blit_rect_mask(target, tile, tile, tile.rect(), at);
  } else {
    ImageOps::blit_rect_mask(target, tile, _mask(at, tile.size(), !placing_tiles), tile.rect(), at);
  }
  _pixels_changed = true;
}

// Ends a run of _draw_cell calls. An indexed image gets its indices rebuilt from the drawn colours
// before the change is announced; when nothing was drawn it does nothing.
void CelTileMap::_finish_pixels() {
  if (!_pixels_changed || !image()) return;
  _pixels_changed = false;
  if (image()->is_indexed) image()->convert_rgb_to_indexed();
  image()->mark_changed();
}

// Draws one cell when its pixels differ from its tile and reports whether it did. With a scheduler
// a cell is handled once per generation, so repeated calls within a frame return early.
bool CelTileMap::_update_cell(int position, int prev_index) {
  Grid& g = *_grid;
  // To force a second drawing in the same frame, raise the grid's generation first, as the full
  // redraws do.
  if (g.updated_generation[size_t(position)] == g.generation) return false;
  if (FrameScheduler* scheduler = FrameScheduler::instance()) {
    g.updated_generation[size_t(position)] = g.generation;
    // One reset per grid and frame, not one per cell.
    if (!g.reset_pending) {
      g.reset_pending = true;
      // The callback holds the grid weakly: cels can share it, and a grid that is gone by then
      // needs no reset.
      std::weak_ptr<Grid> weak = _grid;
      scheduler->call_deferred([weak] {
        if (auto grid = weak.lock()) {
          ++grid->generation;
          grid->reset_pending = false;
        }
      });
    }
  }
  const Cell cell = g.cells[size_t(position)];
  const QPoint coords = get_pixel_coords(g.order[size_t(position)]);
  // An index beyond the tiles is shown as tile 0, while the cell keeps its number.
  const int index = tileset && cell.index < tileset->tile_count() ? cell.index : 0;
  if (prev_index == index || !tileset) return false;
  const Portion portion = _portion(coords, image()->image, _clip_enabled());
  const QImage& t = _transformed(index, cell);
  // Skipping equal pixels leaves the changed flag alone, so a pass that finds nothing to draw
  // announces nothing.
  if (portion.equals(t)) return false;
  _draw_cell(image()->image, t, coords);
  return true;
}

void CelTileMap::_sort_positions(std::vector<int>& positions) const {
  // Column by column, so that overlapping larger tiles are drawn in a fixed order.
  const Grid& g = *_grid;
  std::sort(positions.begin(), positions.end(), [&g](int a, int b) {
    const QPoint pa = g.order[size_t(a)];
    const QPoint pb = g.order[size_t(b)];
    return pa.x() != pb.x() ? pa.x() < pb.x() : pa.y() < pb.y();
  });
}

// Draws the cells whose pixels differ from their tile. skip_zeros suits an image that was just
// cleared; without it, cells with index 0 are drawn with tile 0 and lose stray pixels.
void CelTileMap::update_cel_portions(bool skip_zeros) {
  // Cleared before the early return, so that a request made while there is no tileset or image
  // does not block later ones.
  _pending_redraw = false;
  if (!tileset || !image()) return;
  std::vector<int> positions(size_t(_grid->size()));
  for (int i = 0; i < _grid->size(); ++i) positions[size_t(i)] = i;
  const Grid& g = *_grid;
  _sort_positions(positions);
  for (int position : positions) {
    if (skip_zeros && g.cells[size_t(position)].index == 0) continue;
    _update_cell(position);
  }
  _finish_pixels();
}

// Collects requests into one redraw. While one is pending, further calls are dropped, so the
// skip_zeroes of the first call applies. Without a scheduler the redraw happens at once.
void CelTileMap::queue_update_cel_portions(bool skip_zeroes) {
  if (_pending_redraw) return;
  _pending_redraw = true;
  if (FrameScheduler* scheduler = FrameScheduler::instance()) {
    scheduler->call_deferred([this, skip_zeroes] { update_cel_portions(skip_zeroes); }, this);
  } else {
    update_cel_portions(skip_zeroes);
  }
}

void CelTileMap::re_order_tilemap() {
  // In place-only mode the image is produced from the cells and can be rebuilt. In the other modes
  // the pixels may hold strokes that no tile has yet, so they must not be wiped here.
  if (!place_only_mode || !image()) return;
  image()->image.fill(0);
  _pixels_changed = true;
  // A full re-render draws every cell again, also those drawn earlier in this frame.
  ++_grid->generation;
  update_cel_portions(true);
  _finish_pixels();
}

// Unlike re_order_tilemap this rebuilds the image in each mode, so pixels not yet stored in tiles
// are lost.
void CelTileMap::redraw_all_cells() {
  if (!image()) return;
  image()->image.fill(0);
  _pixels_changed = true;
  ++_grid->generation;
  update_cel_portions(false);
  _finish_pixels();
}

// --- Synchronisation ---

void CelTileMap::_changed_tiles() { _transform_cache.clear(); }

// Call this right before a single change that adds or removes a tile. With the stamp at 7 the grid
// is marked 8; handlers that then see stamp 8 find it already handled and do not renumber it
// again.
void CelTileMap::_before_tileset_change() {
  // This grid is renumbered by the steps of this cel; the handlers of the others skip it.
  _grid->handled_stamp = tileset->change_stamp() + 1;
  _changed_tiles();
}

// Shifts indices after a tile was added or removed at index. Removing tile 3 turns a cell's 5 into
// 4; adding at 3 turns 3 into 4. Use counts stay as they are, since they belong to the tiles,
// which moved too.
void CelTileMap::_re_index_cells_after_index(int index, bool decrease, int skip_position) {
  for (int i = 0; i < _grid->size(); ++i) {
    if (i == skip_position) continue;
    Cell& cell = _grid->cells[size_t(i)];
    if (cell.index >= index) cell.index = qMax(0, cell.index + (decrease ? -1 : 1));
  }
}

void CelTileMap::update_tilemap(TileEditingMode mode) {
  if (image()) update_tilemap(mode, image()->image);
}

void CelTileMap::update_tilemap(TileEditingMode mode, const QImage& source) {
  // The stroke's provisional tile edits end here, as this pass writes the lasting ones into the
  // tileset.
  editing_images.clear();
  if (place_only_mode || !tileset || source.isNull()) return;
  // Square cells are read without masks, so a second AUTO pass over unchanged pixels finds every
  // cell equal to its tile and changes nothing.
  const bool own = image() && &source == &image()->image && get_tile_shape() == SQUARE;
  // cacheKey changes when a QImage is modified, so an equal key means the same pixels as after the
  // last full AUTO pass. A key of 0 marks an unsettled grid.
  if (mode == AUTO && own && _grid->settled_key != 0 && _grid->settled_key == source.cacheKey()) return;
  _unsettle();
  _changed_tiles();
  // Taken before the pass, because AUTO adds and removes tiles while the loop runs. _handle_auto
  // uses it to leave transparent cells alone whose index was already beyond the tiles.
  const int count_before = tileset->tile_count();
  QList<int> replaced;
  for (int i = 0; i < _grid->size(); ++i) {
    // Read without clipping in each mode; the second pass applies the clip setting. Later cells
    // see the tiles that earlier cells of this loop added.
    const Portion portion = _portion(get_pixel_coords(_grid->order[size_t(i)]), source, false);
    switch (mode) {
      case AUTO:
        _handle_auto(i, portion, count_before);
        break;
      case MANUAL:
        _handle_manual(i, portion, replaced);
        break;
      case STACK:
        _handle_stack(i, portion);
        break;
    }
  }
  // A tile edited in MANUAL mode shows the edit in every cell of this cel that uses it.
  if (!replaced.isEmpty() && image() && &source == &image()->image) {
    for (int i = 0; i < _grid->size(); ++i) {
      const Cell& cell = _grid->cells[size_t(i)];
      if (!replaced.contains(cell.index)) continue;
      const QPoint coords = get_pixel_coords(_grid->order[size_t(i)]);
      const QImage& t = _transformed(cell.index, cell);
      if (!_portion(coords, image()->image, false).equals(t)) _draw_cell(image()->image, t, coords);
    }
    _finish_pixels();
  }
  _second_pass(source);
  if (mode == AUTO && own) {
    // A cell whose index lies beyond the tiles may still change when tiles are added.
    bool in_range = true;
    for (const Cell& cell : _grid->cells) in_range = in_range && cell.index < tileset->tile_count();
    if (in_range) _grid->settled_key = source.cacheKey();
  }
}

// Makes the cell name a tile that equals its pixels. A known tile is reused, a tile with other
// users is left alone and a new one added, and a tile with this single use is edited in place or
// removed, so that tiles without uses do not pile up.
void CelTileMap::_handle_auto(int position, const Portion& portion, int count_before) {
  Cell& cell = _grid->cells[size_t(position)];
  const int count = tileset->tile_count();
  const int k = cell.index >= 0 && cell.index < count ? cell.index : 0;
  if (portion.transparent()) {
    if (cell.index >= count_before) return;
    // Reset before the renumbering below, which then cannot touch this cell, as it no longer holds
    // an index at or above k.
    cell = Cell{};
    if (k >= 1) {
      // Marked as this grid's own change only when the tile goes: a mark without a change would
      // make the grid skip the next removal another cel makes.
      if (std::as_const(*tileset).tile(k).times_used <= 1) _before_tileset_change();
      // A true result means the tile is gone rather than merely less used, and the higher indices
      // of this grid move down.
      if (tileset->unuse_tile_at_index(k, this)) _re_index_cells_after_index(k, true);
    }
    return;
  }
  // Settled by one comparison when the cell still shows its tile.
  if (k >= 1 && portion.equals(_transformed(k, cell))) return;
  const int f = tileset->find_tile_portion(*portion.image, portion.rect);
  if (k == 0) {
    if (f >= 0) {
      // Reusing a tile adds a use by hand; in the branch that adds a tile no such step follows
      // add_tile.
      _set_count(f, 1);
      cell.index = f;
    } else {
      _before_tileset_change();
      tileset->add_tile(portion.copy(), this);
      _grid->cells[size_t(position)].index = tileset->tile_count() - 1;
    }
    _clear_flags(_grid->cells[size_t(position)]);
    return;
  }
  // The pixels equal the cell's tile as stored, though not as turned by the flags. Dropping the
  // flags is enough; index and count stay.
  if (f == k) {
    _clear_flags(cell);
    return;
  }
  if (f >= 0) {
    _set_count(f, 1);
    // Set before tile k is removed, so that the renumbering corrects this cell too. With k = 2 and
    // f = 5, removing tile 2 moves tile 5 to 4, and the cell's 5 becomes 4 with the others.
    cell.index = f;
    _clear_flags(cell);
    if (tileset->tile(k).times_used > 1) {
      _set_count(k, -1);
    } else {
      _before_tileset_change();
      tileset->remove_tile_at_index(k, this);
      _re_index_cells_after_index(k, true);
    }
    return;
  }
  _clear_flags(cell);
  // Other cells still show tile k, so its pixels must stay. With three uses the count falls to 2
  // and this cell takes the new last tile.
  if (tileset->tile(k).times_used > 1) {
    _set_count(k, -1);
    _before_tileset_change();
    tileset->add_tile(portion.copy(), this);
    _grid->cells[size_t(position)].index = tileset->tile_count() - 1;
  } else {
    // The sole user changes the tile in place. No index moves, so the grid gets no change stamp;
    // just the cached turned versions of the old pixels must go.
    _changed_tiles();
    tileset->replace_tile_portion(*portion.image, portion.rect, k, this);
  }
}

// Writes an edited cell back into the tile it shows and keeps the cell's index and flags.
// Transparent cells are ignored, so erasing a whole cell does not empty its tile.
void CelTileMap::_handle_manual(int position, const Portion& portion, QList<int>& replaced) {
  Cell& cell = _grid->cells[size_t(position)];
  if (portion.transparent()) return;
  const int count = tileset->tile_count();
  const int k = cell.index >= 0 && cell.index < count ? cell.index : 0;
  if (k == 0) {
    // A cell without a tile can start one just while tile 0 stands alone. Once other tiles exist,
    // its pixels are not taken over.
    if (count == 1) {
      _before_tileset_change();
      // Stored turned back by the cell's flags, so that applying those flags again shows what was
      // painted.
      tileset->add_tile(transform_tile(portion.copy(), cell.flip_h, cell.flip_v, cell.transpose, true), this);
      _grid->cells[size_t(position)].index = tileset->tile_count() - 1;
    }
    return;
  }
  // The first changed cell of a tile in grid order is the source of its edit.
  if (replaced.contains(k)) return;
  if (portion.equals(_transformed(k, cell))) return;
  _changed_tiles();
  tileset->replace_tile_at(transform_tile(portion.copy(), cell.flip_h, cell.flip_v, cell.transpose, true), k,
                           this);
  _changed_tiles();
  replaced.append(k);
}

// Adds tiles but does not edit or remove any: a tile that loses its last use here stays in the
// tileset with its pixels.
void CelTileMap::_handle_stack(int position, const Portion& portion) {
  Cell& cell = _grid->cells[size_t(position)];
  if (portion.transparent()) return;
  // The portion turned back by the cell's flags, looked up among the tiles.
  int j = -1;
  if (_flags(cell) == 0) {
    j = tileset->find_tile_portion(*portion.image, portion.rect);
  } else {
    j = tileset->find_tile(_turned_back(portion, cell));
  }
  // Tile 0 stands for an empty cell and is no match for visible pixels, so a new tile is added
  // instead.
  if (j == 0) j = -1;
  const int old = cell.index;
  if (j >= 1) {
    if (j != old) {
      // The old tile loses its use before the new one gains it; an unchanged index skips both, as
      // the count is already right.
      if (old >= 1) _set_count(old, -1);
      _set_count(j, 1);
      cell.index = j;
    }
    return;
  }
  if (old >= 1) _set_count(old, -1);
  _before_tileset_change();
  tileset->add_tile(portion.copy(), this);
  Cell& now = _grid->cells[size_t(position)];
  now.index = tileset->tile_count() - 1;
  // The new tile holds the pixels as seen, already turned, so flags left on the cell would turn
  // them a second time.
  _clear_flags(now);
}

// Undoes the cell's orientation for the search in STACK mode. The result lives in _scratch and is
// overwritten by the next call.
const QImage& CelTileMap::_turned_back(const Portion& portion, const Cell& cell) {
  const QRect r = portion.rect;
  const QImage& src = *portion.image;
  // The direct path copies 32-bit pixels and needs a square for the transpose; other cases take
  // the general transform.
  if (src.depth() != 32 || (cell.transpose && r.width() != r.height())) {
    _scratch = transform_tile(portion.copy(), cell.flip_h, cell.flip_v, cell.transpose, true);
    return _scratch;
  }
  // The reverse transform read straight from the source rows into one reused image.
  if (_scratch.size() != r.size() || _scratch.format() != src.format())
    _scratch = QImage(r.size(), src.format());
  const int w = r.width();
  const int h = r.height();
  const qsizetype in_stride = src.bytesPerLine();
  const uchar* in_base = src.constBits() + qsizetype(r.top()) * in_stride + qsizetype(r.left()) * 4;
  auto in_row = [&](int sy) { return reinterpret_cast<const quint32*>(in_base + qsizetype(sy) * in_stride); };
  uchar* out_base = _scratch.bits();
  const qsizetype out_stride = _scratch.bytesPerLine();
  for (int y = 0; y < h; ++y) {
    auto* out = reinterpret_cast<quint32*>(out_base + qsizetype(y) * out_stride);
    if (!cell.transpose) {
      // Mirroring is done by choosing the source row from the other end: with height 16 and
      // flip_v, output row 0 reads source row 15.
      const quint32* in = in_row(cell.flip_v ? h - 1 - y : y);
      if (cell.flip_h) {
        for (int x = 0; x < w; ++x) out[x] = in[w - 1 - x];
      } else {
        std::memcpy(out, in, size_t(w) * 4);
      }
    } else {
      // Square here: output row y is source column y (mirrored by the flags).
      const int sx = cell.flip_h ? w - 1 - y : y;
      // Follows the reverse order: flips first, then transpose. For source ca/db with transpose
      // and flip_h, output row 0 reads column 1 and gives ab, the stored tile from before the
      // turn.
      for (int x = 0; x < w; ++x) out[x] = in_row(cell.flip_v ? h - 1 - x : x)[sx];
    }
  }
  return _scratch;
}

void CelTileMap::_second_pass(const QImage& source) {
  // An erased cell keeps its index, undrawn, and takes the placement flags.
  for (int i = 0; i < _grid->size(); ++i) {
    Cell& cell = _grid->cells[size_t(i)];
    // Matters mainly after MANUAL and STACK, whose handlers leave the index of a transparent cell
    // in place.
    if (cell.index == 0) continue;
    const Portion portion = _portion(get_pixel_coords(_grid->order[size_t(i)]), source, _clip_enabled());
    if (!portion.transparent()) continue;
    const int index = cell.index < tileset->tile_count() ? cell.index : 0;
    // A tile that is itself transparent already matches, so the cell is not erased and keeps its
    // flags.
    if (portion.equals(_transformed(index, cell))) continue;
    cell.flip_h = is_flipped_h;
    cell.flip_v = is_flipped_v;
    cell.transpose = is_transposed;
  }
}

void CelTileMap::re_index_all_cells(bool set_invisible_to_zero) {
  if (image()) re_index_all_cells(set_invisible_to_zero, image()->image);
}

// Points cells at existing tiles that equal their pixels, without adding or changing a tile. A
// visible cell that matches none keeps its index.
void CelTileMap::re_index_all_cells(bool set_invisible_to_zero, const QImage& source) {
  if (!tileset) return;
  _unsettle();
  _changed_tiles();
  for (int i = 0; i < _grid->size(); ++i) {
    Cell& cell = _grid->cells[size_t(i)];
    const Portion portion = _portion(get_pixel_coords(_grid->order[size_t(i)]), source, _clip_enabled());
    if (portion.transparent()) {
      if (set_invisible_to_zero) {
        // The use is given back before the index is lost; afterwards nothing would tell which tile
        // to lower.
        if (cell.index >= 1) _set_count(cell.index, -1);
        cell.index = 0;
      } else if (cell.index != 0) {
        const int index = cell.index < tileset->tile_count() ? cell.index : 0;
        if (!portion.equals(_transformed(index, cell))) {
          cell.flip_h = is_flipped_h;
          cell.flip_v = is_flipped_v;
          cell.transpose = is_transposed;
        }
      }
      continue;
    }
    // Tries tiles from 1 upwards, each turned by the cell's own flags, and takes the first match,
    // so among equal tiles the lowest index wins.
    for (int j = 1; j < tileset->tile_count(); ++j) {
      if (!portion.equals(_transformed(j, cell))) continue;
      if (j != cell.index) {
        if (cell.index >= 1) _set_count(cell.index, -1);
        _set_count(j, 1);
        cell.index = j;
      }
      break;
    }
  }
}

// Shows a manual edit in the other cells of the same tile while drawing goes on. It changes image
// pixels alone; update_tilemap writes the edit into the tileset later.
void CelTileMap::update_texture(bool undo) {
  // While undo or redo steps run, the restored pixels must stand as they are, so nothing is spread
  // to other cells.
  const bool redoing = project && project->undo_redo && project->undo_redo->is_running_steps();
  if (undo || redoing || tile_editing_mode != MANUAL || placing_tiles || place_only_mode || !tileset ||
      !image()) {
    PixelCel::update_texture(undo);
    editing_images.clear();
    return;
  }
  QImage& pixels = image()->image;
  _changed_tiles();
  for (int i = 0; i < _grid->size(); ++i) {
    const Cell& cell = _grid->cells[size_t(i)];
    const QPoint coords = get_pixel_coords(_grid->order[size_t(i)]);
    // Cells whose top left corner lies outside the image are passed over in this first loop and so
    // cannot become the source of an edit.
    if (!pixels.rect().contains(coords)) continue;
    const int count = tileset->tile_count();
    if (cell.index <= 0 || cell.index >= count) {
      // With real tiles present, paint on a cell without one is wiped by drawing tile 0. With tile
      // 0 alone it stays, because _handle_manual may make the first tile from it.
      if (count > 1) {
        const Portion portion = _portion(coords, pixels, _clip_enabled());
        if (!portion.transparent()) _draw_cell(pixels, tileset->tile_image(0), coords);
      }
      continue;
    }
    // The cell that started the edit remains its source in later calls, until editing_images is
    // cleared.
    if (editing_images.contains(cell.index)) continue;
    const Portion portion = _portion(coords, pixels, _clip_enabled());
    if (portion.equals(_transformed(cell.index, cell))) continue;
    // Keeps the source cell's coordinates together with its pixels turned back, so that each other
    // cell can apply its own flags to them.
    editing_images.insert(cell.index,
                          {_grid->order[size_t(i)],
                           transform_tile(portion.copy(), cell.flip_h, cell.flip_v, cell.transpose, true)});
  }
  if (!editing_images.isEmpty()) {
    const bool clip = _clip_enabled();
    // Square cells draw only inside themselves, so any order gives the same pixels; row by row
    // keeps the image's memory pages together.
    std::vector<int> in_order;
    if (get_tile_shape() != SQUARE) {
      in_order.resize(size_t(_grid->size()));
      for (int i = 0; i < _grid->size(); ++i) in_order[size_t(i)] = i;
    }
    const std::vector<int>& positions = get_tile_shape() == SQUARE ? _grid->rows_first() : in_order;
    for (const int i : positions) {
      const Cell& cell = _grid->cells[size_t(i)];
      auto it = editing_images.find(cell.index);
      if (it == editing_images.end()) continue;
      const QPoint coords = get_pixel_coords(_grid->order[size_t(i)]);
      if (it->first == _grid->order[size_t(i)]) {
        // The source cell is read again instead of drawn, so paint added since the last call
        // enters the stored edit.
        it->second = transform_tile(_portion(coords, pixels, _clip_enabled()).copy(), cell.flip_h,
                                    cell.flip_v, cell.transpose, true);
        continue;
      }
      // Declared outside the condition because shown may refer to it until the cell is drawn.
      QImage turned;
      if (_flags(cell) != 0) turned = transform_tile(it->second, cell.flip_h, cell.flip_v, cell.transpose);
      const QImage& shown = _flags(cell) == 0 ? it->second : turned;
      if (!_portion(coords, pixels, clip).equals(shown)) _draw_cell(pixels, shown, coords);
    }
  }
  if (_pixels_changed) {
    _pixels_changed = false;
    if (image()->is_indexed) image()->convert_rgb_to_indexed();
    image()->mark_changed();
  }
  // Called last, so the base class works on the image after the edit has reached the other cells.
  PixelCel::update_texture(undo);
}

// Places a tile in a cell, creating the cell if needed, moves the use count and draws the result.
// Without a tileset the cell is still created but keeps its values.
void CelTileMap::set_index(QPoint cell_coords, int index, bool flip_h, bool flip_v, bool transpose) {
  _unsettle();
  Cell& cell = _grid->get(cell_coords);
  if (!tileset) return;
  // An index past the end becomes the last tile, a negative one tile 0.
  index = qBound(0, index, tileset->tile_count() - 1);
  const bool index_changed = index != cell.index;
  const bool flags_changed = flip_h != cell.flip_h || flip_v != cell.flip_v || transpose != cell.transpose;
  if (index_changed) {
    if (cell.index >= 1) _set_count(cell.index, -1);
    _set_count(index, 1);
  }
  // The old index and flags are needed to find the pixels that the previous tile drew.
  const Cell before = cell;
  cell.index = index;
  cell.flip_h = flip_h;
  cell.flip_v = flip_v;
  cell.transpose = transpose;
  if (!index_changed && !flags_changed) return;
  if (!image()) return;
  const QPoint coords = get_pixel_coords(cell_coords);
  if (place_only_mode) {
    // A larger previous tile reaches beyond its cell: clear its opaque pixels wherever they
    // lie, then draw every cell again (the new tile and any neighbour it overlapped).
    if (index_changed) {
      Cell old = before;
      if (old.index < 0 || old.index >= tileset->tile_count()) old.index = 0;
      // Copied by value, since the redraw below may add to the transform cache and invalidate a
      // reference into it.
      const QImage previous = _transformed(old.index, old);
      const QSize size = get_tile_size();
      const QPoint at = coords + QPoint((size.width() - previous.width()) / 2,
                                        (size.height() - previous.height()) / 2);
      QImage& target = image()->image;
      // Limits the loop to the image; subtracting at then leads back to tile coordinates. A 32 by
      // 32 tile on a 16 by 16 cell at (0, 0) starts at -8, so its first 8 rows and columns are
      // skipped.
      const QRect area = QRect(at, previous.size()).intersected(target.rect());
      for (int y = area.top(); y <= area.bottom(); ++y) {
        const QRgb* from = reinterpret_cast<const QRgb*>(previous.constScanLine(y - at.y()));
        QRgb* to = reinterpret_cast<QRgb*>(target.scanLine(y));
        for (int x = area.left(); x <= area.right(); ++x)
          if (qAlpha(from[x - at.x()]) != 0) to[x] = 0;
      }
      _pixels_changed = true;
      // Without this, cells already drawn in this frame would be skipped, and a neighbour just cut
      // into would stay damaged.
      ++_grid->generation;
      update_cel_portions(true);
    } else {
      _draw_cell(image()->image, _transformed(index, cell), coords);
    }
    _finish_pixels();
    return;
  }
  // Also redrawn when only the flags change: a later STACK pass must find the new orientation.
  const Cell now = cell;
  _draw_cell(image()->image, _transformed(index, now), coords);
  _finish_pixels();
}

// Visits the connected cells that share the start cell's index. It changes nothing itself; the
// callback does the placing.
void CelTileMap::bucket_fill(QPoint start, int index, const std::function<void(QPoint, int)>& visit) {
  // Read before the first visit, because the callback may change the start cell and with it the
  // index to compare with.
  const int source = _grid->get(start).index;
  const TileMapMath math = create_tilemap_layer_node();
  const bool square = get_tile_shape() == SQUARE;
  QSet<QPoint> visited;
  QList<QPoint> stack{start};
  while (!stack.isEmpty()) {
    const QPoint c = stack.takeLast();
    if (visited.contains(c)) continue;
    // Needed when the fill index equals the source index: visited cells still match then, and the
    // loop would not end.
    visited.insert(c);
    const Cell* cell = _grid->find(c);
    // A missing cell stops the spread, so the fill stays within the grid as it stands.
    if (!cell || cell->index != source) continue;
    // The cell pointer is not used after this call, as the callback may add cells and move the
    // storage.
    visit(c, index);
    if (square) {
      for (const QPoint d : {QPoint(1, 0), QPoint(-1, 0), QPoint(0, 1), QPoint(0, -1)}) stack.append(c + d);
    } else {
      stack += math.neighbours(c);
    }
  }
}

// Unlike get_cell_index_at_coords this does not create a missing cell; it answers 0.
int CelTileMap::tile_index_at(QPoint pixel) const {
  const Cell* cell = _grid->find(get_cell_position(pixel));
  return cell ? cell->index : 0;
}

// --- Tileset signals ---

bool CelTileMap::_skip_signal(BaseCel* cel) {
  if (cel == this) return true;
  if (auto* other = dynamic_cast<CelTileMap*>(cel); other && other->_grid == _grid) return true;
  return false;
}

void CelTileMap::_on_tile_added(BaseCel* cel, int index) {
  _changed_tiles();
  // The tileset signals each cel, but a shared grid may be renumbered just once. The first cel
  // records the stamp, and the next one on the same grid finds it equal and returns.
  if (_skip_signal(cel) || _grid->handled_stamp >= tileset->change_stamp()) return;
  _grid->handled_stamp = tileset->change_stamp();
  _re_index_cells_after_index(index, false);
}

void CelTileMap::_on_tile_removed(BaseCel* cel, int index) {
  _changed_tiles();
  if (_skip_signal(cel) || _grid->handled_stamp >= tileset->change_stamp()) return;
  _grid->handled_stamp = tileset->change_stamp();
  _re_index_cells_after_index(index, true);
}

void CelTileMap::_on_tile_replaced(BaseCel* cel, int index) {
  _changed_tiles();
  // The sender has handled its own pixels, and a cel on the same grid is skipped as well.
  if (_skip_signal(cel)) return;
  // Only the cells that show the replaced tile change.
  if (!tileset || !image() || index <= 0 || index >= tileset->tile_count()) return;
  const Grid& g = *_grid;
  std::vector<int> positions;
  for (int i = 0; i < g.size(); ++i)
    if (g.cells[size_t(i)].index == index) positions.push_back(i);
  if (positions.empty()) return;
  _sort_positions(positions);
  // Numbers stay the same on a replacement, so drawing the affected cells is enough.
  for (int position : positions) _update_cell(position);
  _finish_pixels();
}

// --- Selection of cells ---

TileMapCelInterface::CellColumns CelTileMap::get_selected_cells(const SelectionMap& map,
                                                                const QRect& rect) const {
  CellColumns out;
  const QSize size = get_tile_size();
  // Steps in whole tiles from the rect's corner. One pixel per step decides both which cell is
  // meant and whether it is selected; a missing or unselected cell gives a default one, so the
  // columns keep equal length.
  for (int x = rect.left(); x <= rect.right(); x += size.width()) {
    QList<Cell> column;
    for (int y = rect.top(); y <= rect.bottom(); y += size.height()) {
      const QPoint pixel(x, y);
      const Cell* cell = _grid->find(get_cell_position(pixel));
      column.append(cell && map.is_pixel_selected(pixel, false) ? *cell : Cell{});
    }
    out.append(column);
  }
  return out;
}

TileMapCelInterface::CellColumns CelTileMap::resize_selection(const CellColumns& cells_in, int columns,
                                                              int rows) const {
  if (cells_in.isEmpty() || cells_in[0].isEmpty() || columns <= 0 || rows <= 0) return {};
  const int old_columns = int(cells_in.size());
  const int old_rows = int(cells_in[0].size());
  // The first and last column and row stay; the middle ones repeat.
  auto source = [](int i, int n, int old_n) {
    if (i == 0 || old_n == 1) return 0;
    if (i == n - 1) return old_n - 1;
    if (i < old_n - 1) return i;
    // With two old entries there is no middle to repeat, and the modulo below would divide by
    // zero.
    if (old_n == 2) return 1;
    return 1 + (i - 1) % (old_n - 2);
  };
  CellColumns out;
  for (int x = 0; x < columns; ++x) {
    QList<Cell> column;
    const QList<Cell>& from = cells_in[source(x, columns, old_columns)];
    // value() gives a default cell when a column is shorter than the first one, which set the row
    // count.
    for (int y = 0; y < rows; ++y) column.append(from.value(source(y, rows, old_rows)));
    out.append(column);
  }
  return out;
}

// Draws the cells as a plain rectangle of tiles into target. Unless confirmed is set, the grid
// stays as it is, so the call can serve as a preview.
void CelTileMap::apply_resizing_to_image(QImage& target, const CellColumns& cells_in, const QRect& rect,
                                         bool confirmed) {
  if (!tileset) return;
  const QSize size = get_tile_size();
  for (int x = 0; x < cells_in.size(); ++x) {
    for (int y = 0; y < cells_in[x].size(); ++y) {
      const Cell& cell = cells_in[x][y];
      const QPoint at = rect.topLeft() + QPoint(x * size.width(), y * size.height());
      const int index = cell.index >= 0 && cell.index < tileset->tile_count() ? cell.index : 0;
      const QImage tile =
          transform_tile(tileset->tile_image(index), cell.flip_h, cell.flip_v, cell.transpose);
      ImageOps::blit_rect(target, tile.convertToFormat(target.format()), tile.rect(), at);
      // set_index also draws into the cel's own image and moves the use counts.
      if (confirmed) set_index(get_cell_position(at), index, cell.flip_h, cell.flip_v, cell.transpose);
    }
  }
}

// --- Persistence and undo ---

QByteArray CelTileMap::pack_cells(const Grid& grid) {
  QByteArray out;
  out.resize(qsizetype(grid.size()) * 13);
  char* p = out.data();
  for (int i = 0; i < grid.size(); ++i) {
    const qint32 v[3] = {grid.order[size_t(i)].x(), grid.order[size_t(i)].y(), grid.cells[size_t(i)].index};
    // Records of 13 bytes are not aligned for 32-bit access, hence the copy instead of a cast.
    std::memcpy(p, v, 12);
    p[12] = char(_flags(grid.cells[size_t(i)]));
    p += 13;
  }
  return out;
}

// Records the cells and, unless skipped, the tileset. resize starts as false; callers that change
// the image size set it.
QVariantMap CelTileMap::serialize_undo_data(bool skip_tileset_undo) const {
  QVariantMap data{{"cell_data", pack_cells(*_grid)}, {"resize", false}};
  if (!skip_tileset_undo && tileset) data["tileset"] = tileset->serialize_undo_data();
  return data;
}

// Compares position by position, so the same cells in another order count as different and lead to
// a full restore.
bool CelTileMap::_holds_cells(const QByteArray& packed) const {
  const Grid& g = *_grid;
  if (packed.size() != qsizetype(g.size()) * 13) return false;
  const char* p = packed.constData();
  for (int i = 0; i < g.size(); ++i, p += 13) {
    qint32 v[3];
    std::memcpy(v, p, 12);
    const Cell& cell = g.cells[size_t(i)];
    if (QPoint(v[0], v[1]) != g.order[size_t(i)] || v[2] != cell.index || quint8(p[12]) != _flags(cell))
      return false;
  }
  return true;
}

void CelTileMap::_deserialize_cell_data(const QByteArray& packed, bool resize) {
  // The first do of a fresh step finds the cells as recorded; they stay settled.
  if (!resize && _holds_cells(packed)) return;
  _unsettle();
  // Makes sure that cells exist for the new image size before the records are assigned, and
  // empties them first.
  if (resize && image()) _resize_cells(image()->size(), true);
  QHash<QPoint, Cell> records;
  for (qsizetype at = 0; at + 13 <= packed.size(); at += 13) {
    qint32 v[3];
    std::memcpy(v, packed.constData() + at, 12);
    Cell cell;
    cell.index = v[2];
    _set_flags(cell, quint8(packed[at + 12]));
    records.insert(QPoint(v[0], v[1]), cell);
  }
  // The grid decides which cells exist: those without a record become default cells, and records
  // for coordinates outside the grid are dropped.
  for (int i = 0; i < _grid->size(); ++i) _grid->cells[size_t(i)] = records.value(_grid->order[size_t(i)]);
  if (resize && image()) {
    image()->image.fill(0);
    image()->mark_changed();
    // With a scheduler the drawing waits until restore_step has also restored the tileset, so the
    // cells are drawn with the right tiles.
    queue_update_cel_portions(true);
  }
}

std::function<void()> CelTileMap::restore_step(const QVariantMap& record) {
  // The step may outlive the cel. The weak pointer then skips the cel's parts, while the shared
  // pointer keeps the tileset alive and still restores it.
  QPointer<CelTileMap> self(this);
  const bool has_size = record.contains("tile_size");
  const QSize size = record.value("tile_size").toSize();
  const bool has_offset = record.contains("offset");
  const QPoint offset_value = record.value("offset").toPoint();
  const QByteArray cells_data = record.value("cell_data").toByteArray();
  const bool resize = record.value("resize").toBool();
  std::shared_ptr<TileSetCustom> set = record.contains("tileset") ? tileset : nullptr;
  const QVariantMap snapshot = record.value("tileset").toMap();
  // Own tile size, offset, cells, then the tileset, in this order.
  return [self, has_size, size, has_offset, offset_value, cells_data, resize, set, snapshot] {
    // Size comes before offset and cells, as both may add cells, and their number depends on the
    // tile size.
    if (self && has_size) self->set_tile_size(size);
    if (self && has_offset) self->change_offset(offset_value);
    if (self) self->_deserialize_cell_data(cells_data, resize);
    if (set) set->deserialize_undo_data(snapshot);
  };
}

// Registers the restore as an undo or a redo step; nothing changes until undo_redo runs it.
void CelTileMap::deserialize_undo_data(const QVariantMap& record, UndoRedo& undo_redo, bool undo) {
  if (undo)
    undo_redo.add_undo_method(restore_step(record));
  else
    undo_redo.add_do_method(restore_step(record));
}

// Brings cells and tileset in line with source and records the states before and after. The order
// is fixed: undo data is taken first, then the change is made, then redo data is taken.
void CelTileMap::serialize_undo_data_source_image(const std::shared_ptr<BaseCel>& self, const QImage& source,
                                                  UndoSnapshot& redo, UndoSnapshot& undo, QPoint new_offset,
                                                  bool affect_tileset, int interpolation, QPoint cell_shift,
                                                  bool scale_own_tile_size) {
  if (!image() || !tileset) return;
  QVariantMap undo_data = serialize_undo_data(!affect_tileset);
  undo_data["tile_size"] = _tile_size;
  const QSize current = image()->size();
  // The lower bound avoids a division by zero for an empty image. Going from width 64 to 128 gives
  // a factor of 2.
  const QPointF factor(double(source.width()) / qMax(1, current.width()),
                       double(source.height()) / qMax(1, current.height()));
  const bool resized = source.size() != current;
  if (resized) {
    undo_data["resize"] = true;
    _resize_cells(source.size(), false);
    if (affect_tileset) tileset->handle_project_resize(factor, interpolation);
  } else if (affect_tileset) {
    // MANUAL is replaced by AUTO here, so that each visible portion of the new source finds or
    // gets a tile.
    TileEditingMode mode = tile_editing_mode == MANUAL ? AUTO : tile_editing_mode;
    update_tilemap(mode, source);
  }
  QVariantMap redo_data = serialize_undo_data(!affect_tileset);
  // Scaled with the image, rounded down and kept at 1 or more: width 16 with factor 2 becomes 32,
  // while width 1 with factor 0.5 stays 1.
  redo_data["tile_size"] = scale_own_tile_size ? QSize(qMax(1, int(_tile_size.width() * factor.x())),
                                                       qMax(1, int(_tile_size.height() * factor.y())))
                                               : _tile_size;
  redo_data["resize"] = resized;
  if (new_offset != QPoint()) {
    undo_data["offset"] = _offset;
    // new_offset is added to the present offset, so it is a difference and not the final value.
    // The cel's own offset does not change until the step runs.
    redo_data["offset"] = _offset + new_offset;
  }
  if (cell_shift != QPoint()) {
    // The cells move with the content by the whole tiles of the shift.
    QByteArray packed = redo_data.value("cell_data").toByteArray();
    for (qsizetype at = 0; at + 13 <= packed.size(); at += 13) {
      qint32 xy[2];
      // Just the first 8 bytes of a record change, which hold x and y; index and flags stay. A
      // shift of (1, 0) turns cell (2, 3) into (3, 3).
      std::memcpy(xy, packed.constData() + at, 8);
      xy[0] += cell_shift.x();
      xy[1] += cell_shift.y();
      std::memcpy(packed.data() + at, xy, 8);
    }
    redo_data["cell_data"] = packed;
  }
  undo.add_tilemap_cel(self, undo_data);
  redo.add_tilemap_cel(self, redo_data);
}

QVariantMap CelTileMap::serialize() const {
  QVariantMap record = PixelCel::serialize();
  QVariantMap data;
  for (int i = 0; i < _grid->size(); ++i) {
    const Cell& cell = _grid->cells[size_t(i)];
    data.insert(TileSetCustom::vector_text(_grid->order[size_t(i)]),
                QVariantMap{{"index", cell.index},
                            {"flip_h", cell.flip_h},
                            {"flip_v", cell.flip_v},
                            {"transpose", cell.transpose}});
  }
  record["cell_data"] = data;
  record["offset"] = TileSetCustom::vector_text(_offset);
  return record;
}

// Fills cells from a record without touching the use counts; find_times_used_of_tiles adds them.
void CelTileMap::deserialize(const QVariantMap& record) {
  PixelCel::deserialize(record);
  _unsettle();
  const QVariantMap data = record.value("cell_data").toMap();
  for (auto it = data.cbegin(); it != data.cend(); ++it) {
    const auto coords = TileSetCustom::parse_vector(it.key());
    // The limit keeps later arithmetic such as coordinate times tile size within bounds. A bad
    // entry is skipped with a warning and the rest is still read.
    if (!coords || qAbs(coords->x()) > MAX_CELL_COORD || qAbs(coords->y()) > MAX_CELL_COORD) {
      qWarning().noquote()
          << QString("Tilemap cel: cell \"%1\" has no valid coordinates; skipped.").arg(it.key());
      continue;
    }
    const QVariantMap cell_record = it.value().toMap();
    Cell& cell = _grid->get(*coords);
    // Negative indices become 0. There is no upper check: an index beyond the tiles is kept and
    // shown as tile 0 until such a tile exists.
    if (cell_record.contains("index")) cell.index = qMax(0, cell_record.value("index").toInt());
    if (cell_record.contains("flip_h")) cell.flip_h = cell_record.value("flip_h").toBool();
    if (cell_record.contains("flip_v")) cell.flip_v = cell_record.value("flip_v").toBool();
    if (cell_record.contains("transpose")) cell.transpose = cell_record.value("transpose").toBool();
  }
  const auto value = TileSetCustom::parse_vector(record.value("offset", "(0, 0)").toString());
  // Goes through change_offset, which limits the value and adds the cells that the shifted grid
  // needs.
  if (value && *value != _offset) change_offset(*value);
}

// --- Content ---

CelContent CelTileMap::get_content() { return Content{image(), _grid}; }

// Content from a tilemap cel carries a grid, taken by pointer and not copied; cels given the same
// content share cells from then on. Other content replaces just the image and leaves the grid.
void CelTileMap::set_content(const CelContent& content, std::shared_ptr<CelTexture> texture) {
  if (const auto* both = std::any_cast<Content>(&content)) {
    PixelCel::set_content(both->image, std::move(texture));
    // Moves the use counts from the old grid to the new one where this cel is the last or first
    // holder.
    if (both->grid) _hold_grid(both->grid);
    // The grid may come back from an undo step, after tiles changed without it.
    _unsettle();
    _changed_tiles();
    return;
  }
  PixelCel::set_content(content, std::move(texture));
}

CelContent CelTileMap::create_empty_content() {
  auto empty = std::any_cast<std::shared_ptr<ImageExtended>>(PixelCel::create_empty_content());
  // The cell coordinates stay, all empty, so a cleared cel keeps synchronising.
  auto grid = std::make_shared<Grid>();
  // get() is called in the old order, so positions in the new grid match those in the old one.
  for (const QPoint& coords : _grid->order) grid->get(coords);
  return Content{empty, grid};
}

// Copies pixels and cells into independent objects. The new grid has no holder yet, so its cells
// are not counted as uses until a cel takes it through set_content.
CelContent CelTileMap::copy_content() {
  auto pixels = std::any_cast<std::shared_ptr<ImageExtended>>(PixelCel::copy_content());
  auto grid = std::make_shared<Grid>();
  // These three belong together: where holds positions into the other two. The sorted row order is
  // left out and rebuilt when needed.
  grid->order = _grid->order;
  grid->cells = _grid->cells;
  grid->where = _grid->where;
  grid->updated_generation.assign(_grid->cells.size(), 0);
  return Content{pixels, grid};
}

// Makes a cel on the same tileset with the same geometry, but with a blank image and a fresh grid.
// Pixels and cells are not copied; they come with a later set_content.
std::shared_ptr<BaseCel> CelTileMap::duplicate_cel() {
  auto cel = std::make_shared<CelTileMap>(
      tileset,
      ImageExtended::create_custom(image() ? image()->width() : 1, image() ? image()->height() : 1, false,
                                   image() ? image()->image.format() : QImage::Format_RGBA8888,
                                   image() && image()->is_indexed));
  _copy_fields_to(*cel);
  // Assigned directly instead of through the setters, so no cells are added and nothing is
  // redrawn.
  cel->_offset = _offset;
  cel->place_only_mode = place_only_mode;
  cel->_tile_size = _tile_size;
  cel->_tile_shape = _tile_shape;
  cel->_tile_layout = _tile_layout;
  cel->_tile_offset_axis = _tile_offset_axis;
  return cel;
}
