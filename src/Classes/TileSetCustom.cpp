/*
 * Keeps a tile list together with three things derived from it: a hash per tile, a lookup from
 * hash to index, and a stamp per chunk of 64 tiles. Each edit stamps the chunks it affects, brings
 * hashes and lookup up to date, and only then emits its signal, so receivers see a consistent
 * tileset. Searches go through the lookup and confirm by comparing bytes. Undo snapshots use the
 * stamps to share unchanged chunks with the previous snapshot. Loading is the exception:
 * deserialize() leaves images and lookup unfinished until rehash_tiles() runs.
 */
#include "Classes/TileSetCustom.h"

#include <QCoreApplication>
#include <QDebug>
#include <QMap>
#include <QRegularExpression>
#include <cmath>
#include <cstring>

#include "Classes/Layers/LayerTileMap.h"
#include "Classes/Project.h"
#include "Platform/Compression.h"
#include "Platform/FrameScheduler.h"
#include "Platform/ImageOps.h"
#include "Services/Model/DrawingAlgos.h"

namespace {

// The bytes that `width` pixels take, without the padding at the end of a row: 16 pixels at 32
// bits are 64 bytes. It also gives the byte offset of a column.
qsizetype _row_bytes(const QImage& image, int width) { return qsizetype(width) * image.depth() / 8; }

// Folded 64 x 64 -> 128-bit product: one multiplication mixes 16 bytes.
inline quint64 _mix(quint64 a, quint64 b) {
  const unsigned __int128 r = static_cast<unsigned __int128>(a) * b;
  return quint64(r) ^ quint64(r >> 64);
}

constexpr quint64 kSeed0 = 0xa0761d6478bd642full;
constexpr quint64 kSeed1 = 0xe7037ed1a0b428dbull;
constexpr quint64 kSeed2 = 0x8ebc6af09c88c6e3ull;

}  // namespace

QVariantMap TileSetCustom::Tile::serialize() const {
  return {{"times_used", times_used}, {"probability", probability}, {"user_data", user_data}};
}

// With skip_times_used the count starts at 0 instead of the recorded one. A missing probability or
// user_data leaves the present value alone.
void TileSetCustom::Tile::deserialize(const QVariantMap& record, bool skip_times_used) {
  times_used = 0;
  if (!skip_times_used) times_used = record.value("times_used", 0).toInt();
  if (record.contains("probability")) {
    bool ok = false;
    const double p = record.value("probability").toDouble(&ok);
    // Untrusted: a weight below 0 counts as 0, one that is no finite number as the default.
    probability = !ok || !std::isfinite(p) ? 1.0 : qMax(0.0, p);
  }
  if (record.contains("user_data")) user_data = record.value("user_data").toString();
}

TileSetCustom::TileSetCustom(QSize size, const QString& name_in, int shape, bool add_empty_tile)
    : name(name_in),
      tile_size(QSize(qBound(1, size.width(), MAX_TILE_SIDE), qBound(1, size.height(), MAX_TILE_SIDE))),
      tile_shape(shape) {
  if (add_empty_tile) add_tile(_empty_tile(), nullptr, 1);
}

QImage TileSetCustom::_empty_tile() const {
  QImage image(tile_size, QImage::Format_RGBA8888);
  image.fill(Qt::transparent);
  return image;
}

// The returned reference points into a shared image or at a static null image, so it must not be
// kept across a change of the tile list.
const QImage& TileSetCustom::tile_image(int index) const {
  static const QImage none;
  if (index >= 0 && index < _tiles.size() && _tiles[index].image) return *_tiles[index].image;
  if (!_tiles.isEmpty() && _tiles[0].image) return *_tiles[0].image;
  return none;
}

// `rect` must lie inside the image, as no bounds are checked here. Width and height go into the
// start value, so the same bytes in another shape start from another state. A row of 10 pixels at
// 32 bits has 40 bytes: one step of 32, then a tail of 8.
size_t TileSetCustom::hash_rows(const QImage& image, const QRect& rect) {
  if (image.isNull() || rect.isEmpty()) return 0;
  const qsizetype bytes = _row_bytes(image, rect.width());
  const qsizetype stride = image.bytesPerLine();
  const uchar* row = image.constBits() + qsizetype(rect.top()) * stride + _row_bytes(image, rect.x());
  // Rows read in place, 32 bytes per step in two independent lanes (the multiplications overlap);
  // only ever compared in memory, never stored.
  quint64 h = _mix(quint64(rect.width()) ^ kSeed0, quint64(rect.height()) ^ kSeed1);
  quint64 g = kSeed2;
  for (int y = 0; y < rect.height(); ++y, row += stride) {
    const uchar* p = row;
    qsizetype n = bytes;
    for (; n >= 32; p += 32, n -= 32) {
      quint64 w[4];
      std::memcpy(w, p, 32);
      h = _mix(w[0] ^ kSeed1 ^ h, w[1] ^ kSeed2);
      g = _mix(w[2] ^ kSeed0 ^ g, w[3] ^ kSeed1);
    }
    if (n > 0) {
      // The tail is padded with zeros so that nothing past the row's pixels is read; its real
      // length is mixed in below.
      uchar tail[32] = {};
      std::memcpy(tail, p, size_t(n));
      quint64 w[4];
      std::memcpy(w, tail, 32);
      h = _mix(w[0] ^ kSeed1 ^ h, w[1] ^ kSeed2 ^ quint64(n));
      g = _mix(w[2] ^ kSeed0 ^ g, w[3] ^ kSeed1);
    }
  }
  h ^= _mix(g ^ kSeed1, h ^ kSeed0);
  return size_t(_mix(h ^ kSeed0, quint64(bytes) ^ kSeed2));
}

// Formats must match, because equal bytes in two formats can be different colours. Row padding is
// left out, so images with different strides can still be equal.
bool TileSetCustom::rows_equal(const QImage& source, const QRect& rect, const QImage& tile) {
  if (tile.size() != rect.size() || tile.format() != source.format()) return false;
  const size_t bytes = size_t(_row_bytes(source, rect.width()));
  const qsizetype stride = source.bytesPerLine();
  const qsizetype tile_stride = tile.bytesPerLine();
  const uchar* a = source.constBits() + qsizetype(rect.top()) * stride + _row_bytes(source, rect.x());
  const uchar* b = tile.constBits();
  for (int y = 0; y < rect.height(); ++y, a += stride, b += tile_stride) {
    if (std::memcmp(a, b, bytes) != 0) return false;
  }
  return true;
}

// Changes only the hash list. The lookup still holds the old hash afterwards, so the caller has to
// update it.
void TileSetCustom::_hash_tile(int index) {
  const QImage& image = *_tiles[index].image;
  _hashes[size_t(index)] = hash_rows(image, image.rect());
}

// Needed whenever indices shift: inserting at 2 turns the old 2, 3, 4 into 3, 4, 5, and every
// entry for them would point to the wrong tile. Reads _hashes, which must already match the tiles.
void TileSetCustom::_rebuild_lookup() {
  _lookup.clear();
  _lookup.reserve(_tiles.size());
  for (int i = 0; i < _tiles.size(); ++i) _lookup.insert(_hashes[size_t(i)], i);
}

// Tiles already present are kept; a `count` no larger than the list adds nothing but still
// rehashes.
void TileSetCustom::reserve_tiles(int count) {
  while (_tiles.size() < count) {
    Tile tile;
    tile.times_used = 0;
    tile.image = std::make_shared<QImage>(_empty_tile());
    _tiles.append(tile);
  }
  rehash_tiles();
}

void TileSetCustom::truncate_tiles(int count) {
  if (count >= 0 && count < _tiles.size()) _tiles.resize(count);
  rehash_tiles();
}

// Stamps every chunk, since a write from outside cannot be traced to a tile. Missing images become
// empty ones first, as hashing and snapshots dereference each image.
void TileSetCustom::rehash_tiles() {
  _touch_from(0);
  _hashes.assign(size_t(_tiles.size()), 0);
  for (int i = 0; i < _tiles.size(); ++i) {
    if (!_tiles[i].image) _tiles[i].image = std::make_shared<QImage>(_empty_tile());
    _hash_tile(i);
  }
  _rebuild_lookup();
}

// Copies the settings but not the tiles: the new tileset holds just its empty tile. The offset
// axis is set afterwards because the constructor does not take it.
std::shared_ptr<TileSetCustom> TileSetCustom::duplicate() const {
  auto copy = std::make_shared<TileSetCustom>(tile_size, name, tile_shape);
  copy->tile_offset_axis = tile_offset_axis;
  return copy;
}

void TileSetCustom::add_tile(const QImage& image, BaseCel* cel, int times_used) {
  Tile tile;
  tile.image = std::make_shared<QImage>(image);
  tile.times_used = times_used;
  _tiles.append(tile);
  _touch(_tiles.size() - 1);
  _hashes.push_back(0);
  _hash_tile(int(_tiles.size()) - 1);
  _lookup.insert(_hashes.back(), int(_tiles.size()) - 1);
  ++_change_stamp;
  emit tile_added(cel, int(_tiles.size()) - 1);
}

// A position past either end is clamped, so 12 in a list of 5 tiles appends at 5. The new tile
// starts with the default count of 1.
void TileSetCustom::insert_tile(const QImage& image, int position, BaseCel* cel) {
  position = qBound(0, position, int(_tiles.size()));
  Tile tile;
  tile.image = std::make_shared<QImage>(image);
  _tiles.insert(position, tile);
  _touch_from(position);
  _hashes.insert(_hashes.begin() + position, 0);
  _hash_tile(position);
  _rebuild_lookup();
  ++_change_stamp;
  emit tile_added(cel, position);
}

// Returns true only when the tile was removed, which tells the caller that all later indices have
// moved down by one.
bool TileSetCustom::unuse_tile_at_index(int index, BaseCel* cel) {
  if (index < 0 || index >= _tiles.size()) return false;
  _touch(index);
  _tiles[index].times_used -= 1;
  // Tile 0 stays whatever its count says.
  if (index > 0 && _tiles[index].can_be_removed()) {
    remove_tile_at_index(index, cel);
    return true;
  }
  return false;
}

// Index 0 is refused here as well, so the tile that stands for empty keeps its place.
void TileSetCustom::remove_tile_at_index(int index, BaseCel* cel) {
  if (index <= 0 || index >= _tiles.size()) return;
  // Every tile behind the gap moves down, so all chunks from here on get new stamps and the whole
  // lookup is rebuilt.
  _tiles.removeAt(index);
  _touch_from(index);
  _hashes.erase(_hashes.begin() + index);
  _rebuild_lookup();
  ++_change_stamp;
  emit tile_removed(cel, index);
}

void TileSetCustom::replace_tile_at(const QImage& image, int index, BaseCel* cel) {
  replace_tile_portion(image, image.rect(), index, cel);
}

// Writes through the tile's shared image object, so its other holders see the new pixels. The
// change stamp stays as it is, since no index moves.
void TileSetCustom::replace_tile_portion(const QImage& source, const QRect& rect, int index, BaseCel* cel) {
  if (index < 0 || index >= _tiles.size()) return;
  _touch(index);
  QImage& target = *_tiles[index].image;
  if (target.size() == rect.size() && target.format() == source.format() && !rect.isEmpty() &&
      source.rect().contains(rect) && source.colorCount() == 0 && target.colorCount() == 0) {
    // Rows written into the tile's own buffer (detached first if a snapshot shares it).
    const size_t bytes = size_t(_row_bytes(source, rect.width()));
    const qsizetype stride = source.bytesPerLine();
    const uchar* from = source.constBits() + qsizetype(rect.top()) * stride + _row_bytes(source, rect.x());
    uchar* to = target.bits();
    const qsizetype to_stride = target.bytesPerLine();
    for (int y = 0; y < rect.height(); ++y, from += stride, to += to_stride) std::memmove(to, from, bytes);
  } else {
    // Taken when size or format differ, a colour table is involved or `rect` reaches outside the
    // source. The tile then takes on the size of `rect` and the source's format.
    target = source.copy(rect);
  }
  // The old hash is the key of the lookup entry, so the entry has to go before _hash_tile()
  // overwrites that hash.
  _lookup.remove(_hashes[size_t(index)], index);
  _hash_tile(index);
  _lookup.insert(_hashes[size_t(index)], index);
  emit tile_replaced(cel, index);
}

int TileSetCustom::find_tile(const QImage& image) const {
  if (image.isNull()) return -1;
  return find_tile_portion(image, image.rect());
}

// Different tiles can share a hash, so each candidate is compared byte by byte. The lookup has no
// order by index, hence the search for the lowest among duplicates.
int TileSetCustom::find_tile_portion(const QImage& source, const QRect& rect) const {
  const size_t h = hash_rows(source, rect);
  int best = -1;
  for (auto it = _lookup.constFind(h); it != _lookup.cend() && it.key() == h; ++it) {
    const int i = it.value();
    if ((best < 0 || i < best) && rows_equal(source, rect, *_tiles[i].image)) best = i;
  }
  return best;
}

// Runs from the end, so a removal shifts only tiles already visited: with 3 and 4 unused, 4 goes
// first and 3 keeps its index. Tile 0 is never considered.
bool TileSetCustom::remove_unused_tiles(BaseCel* cel) {
  bool removed = false;
  for (int i = int(_tiles.size()) - 1; i >= 1; --i) {
    if (_tiles[i].can_be_removed()) {
      remove_tile_at_index(i, cel);
      removed = true;
    }
  }
  return removed;
}

void TileSetCustom::handle_project_resize(QPointF factor, int interpolation) {
  if (_resize_guard) return;
  const QSize size(qBound(1, int(tile_size.width() * factor.x()), MAX_TILE_SIDE),
                   qBound(1, int(tile_size.height() * factor.y()), MAX_TILE_SIDE));
  tile_size = size;
  for (Tile& tile : _tiles) {
    *tile.image = DrawingAlgos::resize_image(*tile.image, size.width(), size.height(), interpolation);
  }
  rehash_tiles();
  // Until the deferred call clears the guard, further calls return at once, so the factor is not
  // applied twice. Without a scheduler it is cleared right away.
  _resize_guard = true;
  if (FrameScheduler* scheduler = FrameScheduler::instance()) {
    scheduler->call_deferred([this] { _resize_guard = false; }, this);
  } else {
    _resize_guard = false;
  }
  emit resized_content();
}

QString TileSetCustom::get_text_info(int tileset_index) const {
  QString text =
      QCoreApplication::translate("TileSetCustom", "Tileset") +
      QString(" %1 (%2\u00d7%3)").arg(tileset_index).arg(tile_size.width()).arg(tile_size.height());
  if (!name.isEmpty()) text += ": " + name;
  return text;
}

// Compares the tileset object itself, so another tileset with equal tiles does not count.
QList<LayerTileMap*> TileSetCustom::find_using_layers(const Project& project) const {
  QList<LayerTileMap*> out;
  for (const auto& layer : project.layers) {
    auto* tilemap = dynamic_cast<LayerTileMap*>(layer.get());
    if (tilemap && tilemap->tileset.get() == this) out.append(tilemap);
  }
  return out;
}

// An empty selection is filled with all tiles, and the caller's list keeps them. The pick is
// weighted: with weights 1 and 3 the sum is 4, and r = 2.5 passes the first total of 1 and stops
// at the second, 4.
int TileSetCustom::pick_random_tile(QList<int>& selected_tiles) {
  const int count = int(_tiles.size());
  if (selected_tiles.isEmpty()) {
    for (int i = 0; i < count; ++i) selected_tiles.append(i);
  }
  double sum = 0.0;
  for (int i : selected_tiles) {
    if (i >= 0 && i < count) sum += _tiles[i].probability;
  }
  // The upper bound lies just above the sum, so the range is not empty even when all weights are
  // 0; r is then cut back to the sum. With a sum of 0 the first valid tile is taken.
  std::uniform_real_distribution<double> pick(0.0, std::nextafter(sum, sum + 1.0));
  const double r = qMin(pick(_random), sum);
  double total = 0.0;
  for (int i : selected_tiles) {
    if (i < 0 || i >= count) continue;
    total += _tiles[i].probability;
    if (total >= r) return i;
  }
  // Selected indices that are all out of range end here and give tile 0.
  const int first = selected_tiles.first();
  return first >= 0 && first < count ? first : 0;
}

QImage TileSetCustom::create_image_atlas(int rows, bool skip_first) const {
  rows = qMax(1, rows);
  const int first = skip_first ? 1 : 0;
  const int n = qMax(0, int(_tiles.size()) - first);
  if (n == 0) return QImage();
  // Rounds up, so every tile finds a place: 9 tiles in 2 rows need 5 columns. Tile k = 7 lands in
  // column 2 of row 1, and the tenth place stays transparent.
  const int columns = (n + rows - 1) / rows;
  QImage atlas(tile_size.width() * columns, tile_size.height() * rows, tile_image(0).format());
  atlas.fill(Qt::transparent);
  for (int k = 0; k < n; ++k) {
    const QImage& tile = *_tiles[k + first].image;
    const QPoint at((k % columns) * tile_size.width(), (k / columns) * tile_size.height());
    ImageOps::blend_rect(atlas, tile.format() == atlas.format() ? tile : tile.convertToFormat(atlas.format()),
                         tile.rect(), at);
  }
  return atlas;
}

TileSetCustom::EngineTileset TileSetCustom::create_engine_tileset(int rows) const {
  return create_engine_tileset(rows, tile_shape, tile_size);
}

TileSetCustom::EngineTileset TileSetCustom::create_engine_tileset(int rows, int shape, QSize size) const {
  // The given shape and size only describe the result; the regions in the atlas keep this
  // tileset's own tile size.
  EngineTileset out;
  out.tile_size = size;
  out.tile_shape = shape;
  out.tile_offset_axis = tile_offset_axis;
  out.texture_region_size = tile_size;
  out.atlas = create_image_atlas(rows);
  if (out.atlas.isNull()) return out;
  const int columns = out.atlas.width() / tile_size.width();
  // Uses the same lower bound of 1 row as the atlas. Places left without a tile are listed too: 9
  // tiles in 2 rows give 10 positions.
  for (int y = 0; y < qMax(1, rows); ++y) {
    for (int x = 0; x < columns; ++x) out.tile_positions.append(QPoint(x, y));
  }
  return out;
}

QString TileSetCustom::vector_text(QPoint value) { return QString("(%1, %2)").arg(value.x()).arg(value.y()); }

// Reads back what vector_text() writes, such as "(16, 8)". At most 9 digits are accepted, so
// toInt() cannot overflow.
std::optional<QPoint> TileSetCustom::parse_vector(const QString& text) {
  static const QRegularExpression form(R"(^\(\s*(-?\d{1,9})\s*,\s*(-?\d{1,9})\s*\)$)");
  const QRegularExpressionMatch m = form.match(text.trimmed());
  if (!m.hasMatch()) return std::nullopt;
  return QPoint(m.captured(1).toInt(), m.captured(2).toInt());
}

QVariantMap TileSetCustom::serialize() const {
  QVariantMap data;
  for (int i = 0; i < _tiles.size(); ++i) {
    QVariantMap record = _tiles[i].serialize();
    // A tile of another size than the tileset's is stored at its own size.
    if (_tiles[i].image && _tiles[i].image->size() != tile_size)
      record["size"] = vector_text(QPoint(_tiles[i].image->width(), _tiles[i].image->height()));
    data.insert(QString::number(i), record);
  }
  return {{"name", name},
          {"tile_size", vector_text(QPoint(tile_size.width(), tile_size.height()))},
          {"tile_amount", int(_tiles.size())},
          {"tile_shape", tile_shape},
          {"tile_offset_axis", tile_offset_axis},
          {"tile_data", data}};
}

// Fields that are missing, or a tile size that does not parse, leave the present value. Once the
// tile images are in place, rehash_tiles() must run: new tiles have no image yet, and the lookup
// is not rebuilt here.
void TileSetCustom::deserialize(const QVariantMap& record) {
  if (record.contains("name")) name = record.value("name").toString();
  if (const auto size = parse_vector(record.value("tile_size").toString())) {
    tile_size = QSize(qBound(1, size->x(), MAX_TILE_SIDE), qBound(1, size->y(), MAX_TILE_SIDE));
  }
  if (record.contains("tile_shape")) {
    const int shape = record.value("tile_shape").toInt();
    tile_shape = shape == ISOMETRIC || shape == HEXAGON ? shape : SQUARE;
  }
  if (record.contains("tile_offset_axis"))
    tile_offset_axis = record.value("tile_offset_axis").toInt() == VERTICAL ? VERTICAL : HORIZONTAL;
  const QVariantMap data = record.value("tile_data").toMap();
  // Keys in numeric order; the caller bounds how many tiles a record may create.
  QMap<qint64, QVariantMap> ordered;
  // The map sorts its keys as text, with "10" before "2", so they are turned into numbers first.
  // Keys such as "-1" or " 3" are rejected.
  for (auto it = data.cbegin(); it != data.cend(); ++it) {
    bool ok = false;
    const qint64 i = it.key().toLongLong(&ok);
    if (!ok || i < 0 || it.key().trimmed() != it.key()) {
      qWarning().noquote()
          << QString("Tileset \"%1\": tile record \"%2\" is no tile index; skipped.").arg(name, it.key());
      continue;
    }
    ordered.insert(i, it.value().toMap());
  }
  for (auto it = ordered.cbegin(); it != ordered.cend(); ++it) {
    // A large index is accepted only if it directly continues the list. With 1 tile present, 70000
    // is skipped, while 500 fills the gap with tiles that have default records.
    if (it.key() >= qint64(_tiles.size()) + 1 && it.key() > 65536) {
      qWarning().noquote() << QString("Tileset \"%1\": tile record %2 lies far beyond the tiles; skipped.")
                                  .arg(name)
                                  .arg(it.key());
      continue;
    }
    while (qint64(_tiles.size()) <= it.key()) {
      Tile tile;
      tile.image = nullptr;
      _tiles.append(tile);
    }
    // Tile 0's count means nothing and is not recounted: it keeps what the file says.
    _tiles[int(it.key())].deserialize(it.value(), it.key() != 0);
  }
  _hashes.assign(size_t(_tiles.size()), 0);
  _touch_from(0);
}

qsizetype TileSetCustom::Snapshot::pixel_count() const {
  qsizetype n = 0;
  for (const auto& chunk : chunks) n += chunk->size();
  return n;
}

// Index 130 is entry 2 of chunk 2. An index outside the snapshot gives a null image.
QImage TileSetCustom::Snapshot::pixels(qsizetype index) const {
  const size_t c = size_t(index / CHUNK);
  if (index < 0 || c >= chunks.size()) return QImage();
  return chunks[c]->value(index % CHUNK);
}

void TileSetCustom::_touch(qsizetype index) {
  if (index < 0) return;
  const size_t c = size_t(index / Snapshot::CHUNK);
  if (_chunk_stamps.size() <= c) _chunk_stamps.resize(c + 1, 0);
  // The counter only grows, so a new stamp never equals one handed out before, even after an undo
  // has put old stamps back.
  _chunk_stamps[c] = ++_chunk_counter;
}

void TileSetCustom::_touch_from(qsizetype index) {
  // Rounded up: 130 tiles make 3 chunks. Starting at index 70, the loop stamps chunk 1 and all
  // after it. Stamps left over from a longer list stay and are renewed too.
  const size_t chunks = size_t((qMax<qsizetype>(_tiles.size(), 0) + Snapshot::CHUNK - 1) / Snapshot::CHUNK);
  if (_chunk_stamps.size() < chunks) _chunk_stamps.resize(chunks, 0);
  for (size_t c = size_t(qMax<qsizetype>(0, index) / Snapshot::CHUNK); c < _chunk_stamps.size(); ++c)
    _chunk_stamps[c] = ++_chunk_counter;
}

// Goes from cheap to costly: sizes, then chunk stamps, then records. Equal stamps stand for equal
// pixels, so no pixel is compared. Two lists that still share one buffer need no look at their
// records.
bool TileSetCustom::_holds(const Snapshot& snapshot) const {
  const QList<Tile>& now = _tiles;
  if (now.size() != snapshot.tiles.size() || snapshot.pixel_count() != now.size()) return false;
  for (size_t c = 0; c < snapshot.chunks.size(); ++c) {
    if (snapshot.stamps[c] != _chunk_stamp(c)) return false;
  }
  if (now.constData() == snapshot.tiles.constData()) return true;
  for (qsizetype i = 0; i < now.size(); ++i) {
    const Tile& a = now.at(i);
    const Tile& b = snapshot.tiles.at(i);
    if (a.image != b.image || a.times_used != b.times_used || a.probability != b.probability ||
        a.user_data != b.user_data)
      return false;
  }
  return true;
}

// Every tile must have an image by now, so a freshly loaded tileset needs rehash_tiles() first.
QVariantMap TileSetCustom::serialize_undo_data() const {
  auto snapshot = std::make_shared<Snapshot>();
  snapshot->tiles = _tiles;
  const qsizetype n = _tiles.size();
  const Snapshot* last = _last_snapshot.get();
  for (qsizetype begin = 0; begin < n; begin += Snapshot::CHUNK) {
    const qsizetype end = qMin(n, begin + Snapshot::CHUNK);
    const size_t c = size_t(begin / Snapshot::CHUNK);
    snapshot->stamps.push_back(_chunk_stamp(c));
    // A chunk is reused only if both its stamp and its length match. After a change to tile 70
    // only chunk 1 is built anew; chunk 0 is the previous snapshot's object.
    if (last && c < last->chunks.size() && last->chunks[c]->size() == end - begin &&
        last->stamps[c] == snapshot->stamps.back()) {
      snapshot->chunks.push_back(last->chunks[c]);
      continue;
    }
    auto chunk = std::make_shared<QList<QImage>>();
    chunk->reserve(end - begin);
    for (qsizetype i = begin; i < end; ++i) chunk->append(*_tiles.at(i).image);
    snapshot->chunks.push_back(std::move(chunk));
  }
  // Kept even though the method is const, so that the next snapshot has something to share chunks
  // with.
  _last_snapshot = snapshot;
  return {{"tile_size", tile_size}, {"tiles", QVariant::fromValue(SnapshotPtr(snapshot))}};
}

void TileSetCustom::deserialize_undo_data(const QVariantMap& data, BaseCel* cel) {
  (void)cel;
  const SnapshotPtr snapshot = data.value("tiles").value<SnapshotPtr>();
  if (!snapshot) return;
  const QSize new_size = data.value("tile_size").toSize();
  // The first do of a fresh step finds the tiles as they were recorded: nothing to restore.
  if (new_size == tile_size && _holds(*snapshot)) return;
  const QSize old_size = tile_size;
  tile_size = new_size;
  // The same image objects take their pixels back.
  _tiles = snapshot->tiles;
  for (int i = 0; i < _tiles.size(); ++i) {
    // A null pointer in the record gets a new image object, as the pixels are assigned through it.
    if (!_tiles[i].image) _tiles[i].image = std::make_shared<QImage>();
    *_tiles[i].image = snapshot->pixels(i);
  }
  // Hashes and lookup have to follow the restored pixels. This also gives every chunk a new stamp,
  // which is why the old stamps are put back only afterwards.
  rehash_tiles();
  // The chunks hold the snapshot's very buffers again, so they take back its stamps.
  if (snapshot->stamps.size() == snapshot->chunks.size()) _chunk_stamps = snapshot->stamps;
  // Tiles may have come, gone or moved, so indices worked out under the old stamp no longer hold.
  ++_change_stamp;
  emit updated();
  if (tile_size != old_size) emit resized_content();
}
