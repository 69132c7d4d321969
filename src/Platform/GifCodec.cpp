/*
 * Turns paletted frames into an animated GIF and reads GIF bytes back into full-screen images. The
 * encoder holds one frame back: when the next arrives, the two screens are compared to settle how
 * the held frame is disposed of, and just then is it written, cut to its changed rectangle and
 * LZW-coded by the coder here rather than by giflib. The header goes out with the first frame, or
 * at the finish if there was none, so a global colour table has to be set before that. The first
 * error sticks and makes later calls fail. The decoder replays the records onto one canvas,
 * applying each image's disposal when the following image begins.
 */
#include "Platform/GifCodec.h"

#include <gif_lib.h>

#include <QBuffer>
#include <QtConcurrent/QtConcurrentRun>
#include <cmath>
#include <cstring>
#include <vector>

namespace {

constexpr int kMaxSide = 16384;

// giflib's write callback. With UserData cleared it reports 0 bytes written, which is how the
// destructor keeps the closing bytes away from the device.
int _output(GifFileType* gif, const GifByteType* data, int length) {
  auto* device = static_cast<QIODevice*>(gif->UserData);
  if (!device) return 0;
  return int(device->write(reinterpret_cast<const char*>(data), length));
}

// giflib wants a table of 2^n entries; the unused tail is black.
ColorMapObject* _colour_map(const QVector<QRgb>& palette) {
  int count = 2;
  while (count < palette.size()) count *= 2;
  std::vector<GifColorType> colours(size_t(count), GifColorType{0, 0, 0});
  for (int i = 0; i < palette.size(); ++i)
    colours[size_t(i)] = GifColorType{GifByteType(qRed(palette[i])), GifByteType(qGreen(palette[i])),
                                      GifByteType(qBlue(palette[i]))};
  return GifMakeMapObject(count, colours.data());
}

// Rounds up to a power of two exactly as _colour_map does: 1 colour gives 2 entries, 5 give 8, 256
// give 256.
int _table_count(qsizetype colours) {
  int count = 2;
  while (count < colours) count *= 2;
  return count;
}

// The smallest exponent, at least 1, whose power of two holds count entries. The image descriptor
// stores it less one, so 8 entries give 3 here and 2 in the file.
int _log2(int count) {
  int bits = 1;
  while ((1 << bits) < count) ++bits;
  return bits;
}

// The LZW minimum code size for a table of count entries. GIF asks for at least 2 even when the
// table has two colours, hence the floor.
int _bits(int count) {
  int bits = 1;
  while ((1 << bits) < count) ++bits;
  return std::max(bits, 2);
}

// The bounding box of the pixels where `a` and `b` differ (or, with `b` null, where `a` is opaque and
// `c` transparent).
QRect _differing(const std::vector<quint32>& a, const std::vector<quint32>* b, const std::vector<quint32>* c,
                 int width, int height) {
  // The box starts inside out, so the first differing row sets every side and right stays -1 when
  // nothing differs. Differences at (2,1) and (5,3) alone give a box 4 wide and 3 high.
  int left = width, right = -1, top = height, bottom = -1;
  for (int y = 0; y < height; ++y) {
    const quint32* ra = a.data() + size_t(y) * size_t(width);
    const quint32* rb = b ? b->data() + size_t(y) * size_t(width) : nullptr;
    const quint32* rc = c ? c->data() + size_t(y) * size_t(width) : nullptr;
    int first = -1, last = -1;
    for (int x = 0; x < width; ++x) {
      // Exactly one of b and c has to be given: without b, c is read unchecked.
      const bool differs = rb ? ra[x] != rb[x] : (ra[x] != 0 && rc[x] == 0);
      if (!differs) continue;
      if (first < 0) first = x;
      last = x;
    }
    if (first < 0) continue;
    left = std::min(left, first);
    right = std::max(right, last);
    top = std::min(top, y);
    // Rows run downwards, so the latest differing row is the lowest and needs no comparison.
    bottom = y;
  }
  return right < 0 ? QRect() : QRect(QPoint(left, top), QPoint(right, bottom));
}

QString _giflib_error(int code) {
  const char* text = GifErrorString(code);
  return text ? QString::fromLatin1(text) : QStringLiteral("GIF error %1").arg(code);
}

}  // namespace

// Errors found here are stored rather than thrown; the next call on the encoder then returns
// false. The 65535 limit is what GIF's 16-bit size fields can hold.
GifEncoder::GifEncoder(QIODevice* device, int width, int height, int loop_count)
    : _device(device), _width(width), _height(height), _loop_count(loop_count) {
  if (!_device || !_device->isWritable())
    _fail(QStringLiteral("The output is not open for writing"));
  else if (width < 1 || height < 1 || width > 65535 || height > 65535)
    _fail(QStringLiteral("Invalid GIF size %1x%2").arg(width).arg(height));
}

GifEncoder::~GifEncoder() {
  // _gif is null before the header is written and again after finish() has taken it, so there is
  // nothing to release in either case.
  if (!_gif) return;
  // An unfinished GIF is abandoned: nothing more reaches the device, which may already be gone.
  _gif->UserData = nullptr;
  EGifCloseFile(_gif, nullptr);
}

// Keeps the first message, since later failures tend to follow from it, and returns false so that
// callers can return its result directly.
bool GifEncoder::_fail(const QString& what) {
  if (_error.isEmpty()) _error = what;
  return false;
}

bool GifEncoder::set_global_palette(const QVector<QRgb>& palette) {
  if (!_error.isEmpty()) return false;
  if (_started) return _fail(QStringLiteral("The colour table must be set before the first frame"));
  if (palette.isEmpty() || palette.size() > GifQuantizer::kMaxColors)
    return _fail(QStringLiteral("A colour table holds 1 to 256 colours"));
  _global = palette;
  return true;
}

// Writes the header, global table and loop extension once; add_frame and finish both call it.
// _started is set before the work, so a failed start is not tried again and later calls just
// report the stored error.
bool GifEncoder::_start() {
  if (_started) return _error.isEmpty();
  _started = true;
  int code = 0;
  _gif = EGifOpen(_device, _output, &code);
  if (!_gif) return _fail(_giflib_error(code));
  // Selects GIF89a, the version that defines the extensions written for looping, delay and
  // transparency.
  EGifSetGifVersion(_gif, true);
  ColorMapObject* map = _global.isEmpty() ? nullptr : _colour_map(_global);
  const bool ok = EGifPutScreenDesc(_gif, _width, _height, 8, 0, map) == GIF_OK;
  // giflib keeps its own copy of the table in the screen descriptor step, so this one is freed
  // whether or not that step succeeded.
  GifFreeMapObject(map);
  if (!ok) return _fail(_giflib_error(_gif->Error));
  if (_loop_count >= 0) {
    // Sub-block id 1, then the loop count with the low byte first: 300 becomes 1, 44, 1.
    const GifByteType loop[3] = {1, GifByteType(_loop_count & 0xff), GifByteType((_loop_count >> 8) & 0xff)};
    if (EGifPutExtensionLeader(_gif, APPLICATION_EXT_FUNC_CODE) != GIF_OK ||
        EGifPutExtensionBlock(_gif, 11, "NETSCAPE2.0") != GIF_OK ||
        EGifPutExtensionBlock(_gif, 3, loop) != GIF_OK || EGifPutExtensionTrailer(_gif) != GIF_OK)
      return _fail(_giflib_error(_gif->Error));
  }
  return true;
}

bool GifEncoder::add_frame(const GifPalettedFrame& frame, double duration_seconds, QPoint offset) {
  if (!_error.isEmpty()) return false;
  if (_finished) return _fail(QStringLiteral("The GIF is already finished"));
  const QImage& indices = frame.indices;
  if (indices.format() != QImage::Format_Grayscale8 || indices.isNull())
    return _fail(QStringLiteral("A frame needs an index image"));
  // The whole frame has to fit the screen; frames are rejected rather than clipped.
  if (offset.x() < 0 || offset.y() < 0 || offset.x() + indices.width() > _width ||
      offset.y() + indices.height() > _height)
    return _fail(QStringLiteral("A frame lies outside the image"));
  // A negative transparent_index passes and means that the frame has no transparent colour.
  if (frame.palette.isEmpty() || frame.palette.size() > GifQuantizer::kMaxColors ||
      frame.transparent_index >= frame.palette.size())
    return _fail(QStringLiteral("A frame needs a table of 1 to 256 colours"));
  if (!_start()) return false;

  // Delays come from the running total, not from each duration, so rounding errors do not pile up.
  // A duration that is not finite or not positive adds no time.
  if (std::isfinite(duration_seconds) && duration_seconds > 0) _elapsed += duration_seconds;
  const qint64 total_cs = std::llround(_elapsed * 100.0);
  // Time cut off by the 16-bit limit is not lost, because _written_cs counts just what was
  // written: a 700 s frame gets 65535 and the other 4465 centiseconds go to the next frame.
  const int delay = int(qBound(qint64(0), total_cs - _written_cs, qint64(65535)));
  _written_cs += delay;

  Pending next;
  next.frame = frame;
  next.delay = delay;
  next.offset = offset;
  // Only full-screen frames whose every predecessor was one are followed on the screen.
  const bool full = offset == QPoint() && indices.size() == QSize(_width, _height);
  // Once a partial frame has come, tracking stays off for the rest of the file. An empty screen
  // vector marks such frames from here on.
  if (!full) _tracking = false;
  if (_tracking) next.screen = _screen_of(frame);
  if (_pending) {
    if (_pending->screen.empty() || next.screen.empty()) {
      if (!_write_pending(DISPOSE_BACKGROUND, QRect())) return false;
    } else {
      // Pixels the next frame shows transparent where this one is opaque must be cleared by this
      // frame's disposal; otherwise leaving this frame in place or clearing it, whichever leaves the
      // next frame less to redraw.
      const QRect own = _pending->base.empty() ? QRect(0, 0, _width, _height)
                                               : _differing(_pending->screen, &_pending->base, nullptr,
                                                            _width, _height);
      const QRect to_clear = _differing(_pending->screen, nullptr, &next.screen, _width, _height);
      std::vector<quint32> cleared = _pending->screen;
      // This has to match the rectangle _write_pending will write when given to_clear, because a
      // background disposal clears that rectangle and nothing else. If both parts are empty the
      // loop does not run, the two candidates tie below and the frame is kept.
      const QRect clear = own | to_clear;
      for (int y = clear.top(); y <= clear.bottom(); ++y)
        std::fill_n(cleared.begin() + qsizetype(y) * _width + clear.left(), clear.width(), 0u);
      // Drawing cannot turn an opaque pixel transparent, so keeping the frame is possible only
      // when no pixel has to be cleared.
      bool keep = to_clear.isEmpty();
      if (keep) {
        const QRect over_kept = _differing(next.screen, &_pending->screen, nullptr, _width, _height);
        const QRect over_cleared = _differing(next.screen, &cleared, nullptr, _width, _height);
        // Compares the areas the next frame would have to redraw, a tie favouring keep. 10x10
        // changed over the kept screen against 40x40 over the cleared one is 100 against 1600, so
        // the frame stays.
        keep = qint64(over_kept.width()) * over_kept.height() <=
               qint64(over_cleared.width()) * over_cleared.height();
      }
      if (keep) {
        // The next frame's base has to be exactly what the chosen disposal leaves on the screen; a
        // mismatch would make its unchanged pixels show wrong colours.
        next.base = _pending->screen;
        if (!_write_pending(DISPOSE_DO_NOT, QRect())) return false;
      } else {
        next.base = std::move(cleared);
        if (!_write_pending(DISPOSE_BACKGROUND, to_clear)) return false;
      }
    }
  }
  _pending = std::move(next);
  return true;
}

// Expands indices to comparable colours. It reads _width by _height indices, so it may be called
// only for a full-screen frame, as add_frame ensures.
std::vector<quint32> GifEncoder::_screen_of(const GifPalettedFrame& frame) const {
  std::vector<quint32> out(size_t(_width) * size_t(_height));
  quint32 colours[256] = {};
  // Forcing the alpha keeps opaque black, 0xff000000, apart from 0, the value for transparent.
  for (qsizetype i = 0; i < frame.palette.size(); ++i) colours[i] = 0xff000000u | (frame.palette[i] & 0xffffffu);
  if (frame.transparent_index >= 0) colours[frame.transparent_index] = 0;
  for (int y = 0; y < _height; ++y) {
    const uchar* row = frame.indices.constScanLine(y);
    quint32* out_row = out.data() + size_t(y) * size_t(_width);
    for (int x = 0; x < _width; ++x) out_row[x] = colours[row[x]];
  }
  return out;
}

// Writes the waiting frame but leaves it in _pending; the caller replaces or resets it. _pending
// must hold a frame. The clear rectangle is the area that this frame's disposal has to wipe.
bool GifEncoder::_write_pending(int disposal, const QRect& clear) {
  Pending& p = *_pending;
  const GifPalettedFrame& frame = p.frame;
  const QImage& indices = frame.indices;
  const int table = _table_count(frame.palette.size());
  QRect rect;
  QByteArray literal;
  // Without a known screen and base the frame is written whole at its offset.
  if (p.screen.empty() || p.base.empty()) {
    rect = QRect(p.offset, indices.size());
  } else {
    // The area to clear is joined in even where this frame changes nothing, since disposal reaches
    // no further than the frame's own rectangle.
    rect = _differing(p.screen, &p.base, nullptr, _width, _height) | clear;
    if (rect.isEmpty()) rect = QRect(0, 0, 1, 1);  // a GIF image has at least one pixel
  }
  // rect is in screen coordinates. A tracked frame fills the screen, so the same coordinates index
  // its image; an untracked one is copied from its own top left corner.
  const QPoint from = p.screen.empty() || p.base.empty() ? QPoint() : rect.topLeft();
  literal.resize(qsizetype(rect.width()) * rect.height());
  // Copied row by row because QImage may pad its scan lines, while the coder wants the indices
  // without gaps.
  for (int y = 0; y < rect.height(); ++y)
    std::memcpy(literal.data() + qsizetype(y) * rect.width(), indices.constScanLine(from.y() + y) + from.x(),
                size_t(rect.width()));
  int transparent = frame.transparent_index;
  if (!p.screen.empty() && !p.base.empty()) {
    // Unchanged pixels may take the transparent index instead: a free slot of the table serves when
    // the frame has none.
    const int clear_index = transparent >= 0 ? transparent : frame.palette.size() < table ? int(frame.palette.size()) : -1;
    // With 5 colours and no transparent index the table has 8 entries and index 5 is free to use.
    // With 8 colours no slot is left, and the rectangle is coded as it stands.
    if (clear_index >= 0) {
      QByteArray free(literal.size(), '\0');
      bool any = false;
      for (int y = 0; y < rect.height(); ++y) {
        const size_t at = size_t(rect.y() + y) * size_t(_width) + size_t(rect.x());
        char* row = free.data() + qsizetype(y) * rect.width();
        for (int x = 0; x < rect.width(); ++x) {
          // Such a pixel already shows the right value, so coding it as transparent gives the same
          // picture.
          if (p.screen[at + size_t(x)] == p.base[at + size_t(x)]) {
            row[x] = 1;
            any = true;
          }
        }
      }
      const int code_size = _bits(table);
      const auto* a = reinterpret_cast<const uchar*>(literal.constData());
      QByteArray holes;
      QFuture<void> with_holes;
      // The variant with holes is coded on another thread while the plain one is coded here. The
      // lambda refers to locals, so it has to finish before this function returns.
      if (any)
        with_holes = QtConcurrent::run([&] {
          holes = _smallest_lzw(a, reinterpret_cast<const uchar*>(free.constData()), literal.size(), code_size,
                                clear_index);
        });
      const QByteArray plain = _smallest_lzw(a, nullptr, literal.size(), code_size, -1);
      if (any) {
        with_holes.waitForFinished();
        // With holes, the index used for them has to be declared transparent, even if the frame
        // itself had none. The plain coding keeps the frame's own setting, and it also wins a tie.
        if (holes.size() < plain.size()) return _write_image(frame, rect, holes, clear_index, disposal, p.delay);
      }
      return _write_image(frame, rect, plain, transparent, disposal, p.delay);
    }
  }
  return _write_image(frame, rect,
                      _smallest_lzw(reinterpret_cast<const uchar*>(literal.constData()), nullptr, literal.size(),
                                    _bits(table), -1),
                      transparent, disposal, p.delay);
}

bool GifEncoder::_write_image(const GifPalettedFrame& frame, const QRect& rect, const QByteArray& lzw,
                              int transparent, int disposal, int delay) {
  GraphicsControlBlock gcb{};
  gcb.DisposalMode = disposal;
  gcb.UserInputFlag = false;
  gcb.DelayTime = delay;
  // -1 is giflib's value for no transparent colour, so a frame without one passes straight
  // through.
  gcb.TransparentColor = transparent;
  GifByteType extension[4];
  const size_t length = EGifGCBToExtension(&gcb, extension);
  if (EGifPutExtension(_gif, GRAPHICS_EXT_FUNC_CODE, int(length), extension) != GIF_OK)
    return _fail(_giflib_error(_gif->Error));
  // The image descriptor, its table and the coded pixels go straight to the device: giflib writes
  // unbuffered, so they fall in place between its records.
  const bool local = !(frame.palette == _global);
  const int count = _table_count(frame.palette.size());
  QByteArray bytes;
  bytes.reserve(10 + (local ? count * 3 : 0) + 1 + lzw.size());
  const auto le16 = [&bytes](int v) {
    bytes.append(char(v & 0xff));
    bytes.append(char((v >> 8) & 0xff));
  };
  bytes.append(char(0x2c));
  le16(rect.x());
  le16(rect.y());
  le16(rect.width());
  le16(rect.height());
  // The high bit announces a local table and the low bits give its size exponent less one: 5
  // colours fill 8 entries, so the byte is 0x82.
  bytes.append(char(local ? 0x80 | (_log2(count) - 1) : 0));
  if (local) {
    for (int i = 0; i < count; ++i) {
      const QRgb c = i < frame.palette.size() ? frame.palette[i] : 0;
      bytes.append(char(qRed(c)));
      bytes.append(char(qGreen(c)));
      bytes.append(char(qBlue(c)));
    }
  }
  // The decoder takes its first code width from this byte, so it has to equal the min_code_size
  // the data was coded with. Both derive from the padded table size through _bits.
  bytes.append(char(_bits(count)));
  bytes.append(lzw);
  // A short write counts as a failure, since the rest of the file would no longer line up.
  if (_device->write(bytes) != bytes.size()) return _fail(_device->errorString());
  return true;
}

// Runs the real coder without an output buffer, so the size includes clears and block lengths
// exactly.
qint64 GifEncoder::lzw_size(const uchar* data, qint64 count, int min_code_size) {
  return lzw_encode(data, nullptr, count, min_code_size, -1, nullptr, false);
}

QByteArray GifEncoder::_smallest_lzw(const uchar* data, const uchar* free, qint64 count, int min_code_size,
                                     int transparent) {
  // Small images code alike both ways; larger ones are coded both ways at once.
  QByteArray best, other;
  if (count < 4096) {
    lzw_encode(data, free, count, min_code_size, transparent, &best, false);
    return best;
  }
  // Both runs share the input read-only and write to separate buffers. The wait below is needed
  // before other is read and before the captured locals go away.
  QFuture<void> deferred = QtConcurrent::run(
      [&] { lzw_encode(data, free, count, min_code_size, transparent, &other, true); });
  lzw_encode(data, free, count, min_code_size, transparent, &best, false);
  deferred.waitForFinished();
  return other.size() < best.size() ? other : best;
}

namespace {

// Codes packed from the lowest bit up, in sub-blocks of at most 255 bytes.
class _CodeWriter {
 public:
  // With a null out nothing is stored and only the bits are counted.
  explicit _CodeWriter(QByteArray* out) : _out(out) {}
  // Codes 4, 6 and 1 of 3 bits each make 4 + 6*8 + 1*64 = 116, so byte 0x74 goes out and one zero
  // bit waits. At most 7 bits are left between calls, so a 12-bit code fits easily.
  void put(int code, int size) {
    _bits |= quint64(code) << _count;
    _count += size;
    _total += size;
    while (_count >= 8) {
      _byte(uchar(_bits & 0xff));
      _bits >>= 8;
      _count -= 8;
    }
  }
  // Pads the last partial byte with zero bits, fills in the length of the open sub-block and adds
  // the empty block that ends the data.
  qint64 finish() {
    if (_count > 0) _byte(uchar(_bits & 0xff));
    _count = 0;
    if (_out) {
      if (_block > 0) (*_out)[_block_start] = char(_block);
      _out->append('\0');
    }
    const qint64 bytes = (_total + 7) / 8;
    // One length byte for each started group of 255, plus the terminator: 300 data bytes give 300
    // + 2 + 1 = 303.
    return bytes + (bytes + 254) / 255 + 1;
  }
  qint64 bits() const { return _total; }

 private:
  void _byte(uchar b) {
    if (!_out) return;
    if (_block == 0) {
      // The length byte is reserved now and filled in later. Its offset is kept rather than a
      // pointer, because appending can move the buffer.
      _block_start = _out->size();
      _out->append('\0');
    }
    _out->append(char(b));
    // A full block is closed at once. If the data ends right here, _block is 0 and finish() adds
    // just the terminator.
    if (++_block == 255) {
      (*_out)[_block_start] = char(255);
      _block = 0;
    }
  }
  QByteArray* _out;
  quint64 _bits = 0;
  int _count = 0;
  qint64 _total = 0;
  int _block = 0;
  qsizetype _block_start = 0;
};

}  // namespace

qint64 GifEncoder::lzw_encode(const uchar* data, const uchar* free, qint64 count, int min_code_size,
                              int transparent, QByteArray* out, bool defer_clear) {
  if (count <= 0) return 0;
  // With min_code_size 2 the indices take codes 0 to 3, clear is 4, end is 5 and the first new
  // string gets 6.
  const int clear = 1 << min_code_size, end = clear + 1;
  // Twice the 4096 possible codes and a power of two, so the hash table stays at most half full
  // and probing always meets an empty slot.
  constexpr int kSlots = 8192;
  constexpr int kWindow = 4096;
  // Greedy longest match. A free pixel takes whichever of its index and the transparent index continues
  // the current string. Without `defer_clear` a full table starts again at once; with it the table is
  // kept while each stretch codes better than the table did while it filled and within a tenth of the
  // best stretch since.
  std::vector<qint32> keys(kSlots, -1);
  std::vector<qint16> codes(kSlots);
  // Returns the slot holding the key, or the empty slot where it belongs. The key is the prefix
  // code shifted by 8 plus the next index, which is never negative, so -1 can mark an empty slot.
  // Shifting by 19 leaves 13 bits, one value for each of the 8192 slots.
  const auto find = [&keys](qint32 key) {
    quint32 h = (quint32(key) * 2654435761u) >> 19;
    while (keys[h] != -1 && keys[h] != key) h = (h + 1) & (kSlots - 1);
    return h;
  };
  _CodeWriter writer(out);
  int size = min_code_size + 1, last_code = end;
  bool full = false;
  qint64 window_start = 0, window_bits = 0, segment_start = 0, segment_bits = 0;
  double best_rate = 0.0, filling_rate = 0.0;
  writer.put(clear, size);
  const bool may_clear = free && transparent >= 0;
  int prefix = may_clear && free[0] ? transparent : data[0];
  if (out) out->reserve(out->size() + count / 2);
  for (qint64 i = 1; i < count; ++i) {
    const int own = data[i];
    const bool either = may_clear && free[i] && own != transparent;
    int chosen = either ? transparent : own;
    quint32 h = find((prefix << 8) | chosen);
    // The transparent index is tried first, then the pixel's own. If neither continues the string,
    // h and chosen still belong to the transparent one, and that string enters the table.
    if (either && keys[h] == -1) {
      const quint32 h2 = find((prefix << 8) | own);
      if (keys[h2] != -1) h = h2, chosen = own;
    }
    if (keys[h] != -1) {
      prefix = codes[h];
      continue;
    }
    // The string can grow no further, so its code goes out before the table changes; the decoder
    // builds its table from the codes in the same order.
    writer.put(prefix, size);
    if (!full) {
      keys[h] = (prefix << 8) | chosen;
      codes[h] = qint16(++last_code);
      // With min_code_size 2, codes start at 3 bits; as soon as string 8 is entered, the next code
      // is written with 4, since it might be 8 itself. GIF codes stop at 12 bits.
      if (last_code >= (1 << size) && size < 12) ++size;
      if (last_code == 4095 && !defer_clear) {
        // The clear code is still written at the old width; the reset of width and table applies
        // to what follows.
        writer.put(clear, size);
        std::fill(keys.begin(), keys.end(), -1);
        size = min_code_size + 1;
        last_code = end;
      } else if (last_code == 4095) {
        full = true;
        // Bits per pixel since the last clear, kept as the yardstick for the frozen table.
        filling_rate = double(writer.bits() - segment_bits) / double(std::max<qint64>(i - segment_start, 1));
        window_start = i;
        window_bits = writer.bits();
        best_rate = 0.0;
      }
    } else if (i - window_start >= kWindow) {
      // Measured when a code is written at least kWindow pixels after the stretch began, so a
      // stretch can run longer than that.
      const double rate = double(writer.bits() - window_bits) / double(i - window_start);
      if (best_rate == 0.0 || rate < best_rate) best_rate = rate;
      // With a best stretch of 2.0 bits per pixel, one at 2.3 exceeds 2.2 and restarts the table.
      // The first stretch sets best_rate itself, so only filling_rate can reject it.
      if (rate > filling_rate || rate > best_rate * 1.1) {
        writer.put(clear, size);
        segment_start = i;
        segment_bits = writer.bits();
        std::fill(keys.begin(), keys.end(), -1);
        size = min_code_size + 1;
        last_code = end;
        full = false;
      } else {
        window_start = i;
        window_bits = writer.bits();
      }
    }
    // The pixel that did not fit starts the next string. A single index is a valid code even in a
    // table that was just cleared.
    prefix = chosen;
  }
  writer.put(prefix, size);
  writer.put(end, size);
  return writer.finish();
}

// A second call after success returns true and writes nothing. Without any frame it still writes a
// header and trailer. The last frame has no successor to compare with, so it is left in place.
bool GifEncoder::finish() {
  if (!_error.isEmpty()) return false;
  if (_finished) return true;
  if (!_start()) return false;
  if (_pending) {
    if (!_write_pending(DISPOSE_DO_NOT, QRect())) return false;
    _pending.reset();
  }
  _finished = true;
  int code = 0;
  GifFileType* gif = _gif;
  // Ownership is given up before closing, so the destructor cannot close the same handle again.
  _gif = nullptr;
  if (EGifCloseFile(gif, &code) != GIF_OK) return _fail(_giflib_error(code));
  return true;
}

// Uses the same running total and limit as add_frame. A duration that is not usable still yields
// an entry, so the result is as long as the input: 0.125 s twice gives 13, 12.
QVector<int> GifEncoder::centisecond_delays(const QVector<double>& durations_seconds) {
  QVector<int> out;
  double elapsed = 0.0;
  qint64 written = 0;
  for (double d : durations_seconds) {
    if (std::isfinite(d) && d > 0) elapsed += d;
    const int delay = int(qBound(qint64(0), std::llround(elapsed * 100.0) - written, qint64(65535)));
    written += delay;
    out.append(delay);
  }
  return out;
}

namespace {

// giflib's read callback. At the end of the data it returns fewer bytes than asked for, which
// giflib reports as a read error.
int _input(GifFileType* gif, GifByteType* data, int length) {
  auto* buffer = static_cast<QBuffer*>(gif->UserData);
  return int(buffer->read(reinterpret_cast<char*>(data), length));
}

// Closes the handle on every way out of decode. It is declared after the buffer there, so it is
// destroyed first, while UserData still points to a live object.
struct GifCloser {
  GifFileType* gif;
  ~GifCloser() {
    if (gif) DGifCloseFile(gif, nullptr);
  }
};

}  // namespace

std::optional<GifAnimation> GifDecoder::decode(const QByteArray& bytes, QString* error) {
  auto fail = [error](const QString& what) -> std::optional<GifAnimation> {
    if (error) *error = what;
    return std::nullopt;
  };
  QBuffer buffer;
  buffer.setData(bytes);
  buffer.open(QIODevice::ReadOnly);
  int code = 0;
  GifCloser closer{DGifOpen(&buffer, _input, &code)};
  GifFileType* gif = closer.gif;
  if (!gif) return fail(_giflib_error(code));
  const int sw = gif->SWidth, sh = gif->SHeight;
  if (sw < 1 || sh < 1 || sw > kMaxSide || sh > kMaxSide) return fail(QStringLiteral("Invalid GIF size"));
  const qint64 frame_bytes = qint64(sw) * sh * 4;
  // Checked in 64 bits before any canvas exists: 16384 by 16384 passes the side limit but needs 1
  // GiB, twice what is allowed.
  if (frame_bytes > kMaxOutputBytes) return fail(QStringLiteral("The GIF is too large"));

  GifAnimation out;
  out.size = QSize(sw, sh);
  out.global_palette = gif->SColorMap != nullptr;
  QImage canvas;
  // Holds the graphics control that applies to the next image, with neutral values in case none
  // precedes it.
  GraphicsControlBlock gcb{DISPOSAL_UNSPECIFIED, false, 0, NO_TRANSPARENT_COLOR};
  int dispose = DISPOSAL_UNSPECIFIED;
  QRect dispose_rect;
  QImage saved;
  // Set when reading stops early. Frames completed before that point are still returned.
  QString damage;
  // A flag ends the loop, because a break inside the switch leaves only the switch.
  for (bool done = false; !done;) {
    GifRecordType record;
    if (DGifGetRecordType(gif, &record) != GIF_OK) {
      damage = _giflib_error(gif->Error);
      break;
    }
    switch (record) {
      case IMAGE_DESC_RECORD_TYPE: {
        if (DGifGetImageDesc(gif) != GIF_OK) {
          damage = _giflib_error(gif->Error);
          done = true;
          break;
        }
        const GifImageDesc& desc = gif->Image;
        // Writers do put images partly beyond the screen: the part inside is kept.
        const QRect rect =
            QRect(desc.Left, desc.Top, desc.Width, desc.Height).intersected(QRect(0, 0, sw, sh));
        // Tested on the stated size, not the clipped one, because the line buffer and row list
        // below are sized from it.
        if (desc.Width < 1 || desc.Height < 1 || qint64(desc.Width) * desc.Height > kMaxOutputBytes / 4) {
          damage = QStringLiteral("Damaged GIF image size");
          done = true;
          break;
        }
        const ColorMapObject* map = desc.ColorMap ? desc.ColorMap : gif->SColorMap;
        // Counts the frame about to be added, so the total stays within bounds: at 1000 by 1000,
        // 134 frames fit and the next one stops the reading.
        if (!map || (qint64(out.frames.size()) + 1) * frame_bytes > kMaxOutputBytes) {
          damage = map ? QStringLiteral("The GIF is too large")
                       : QStringLiteral("A GIF image has no colour table");
          done = true;
          break;
        }
        // The previous image's disposal is carried out here, before the new image is drawn, so its
        // own frame could be captured intact.
        if (canvas.isNull()) {
          canvas = QImage(sw, sh, QImage::Format_RGBA8888);
          canvas.fill(Qt::transparent);
        } else if (dispose == DISPOSE_BACKGROUND) {
          for (int y = dispose_rect.top(); y <= dispose_rect.bottom(); ++y)
            std::memset(canvas.scanLine(y) + dispose_rect.left() * 4, 0, size_t(dispose_rect.width()) * 4);
        } else if (dispose == DISPOSE_PREVIOUS && !saved.isNull()) {
          canvas = saved;
        }
        dispose = gcb.DisposalMode;
        dispose_rect = rect;
        // Taken after the previous disposal and before drawing, since this is the state that has
        // to come back.
        saved = dispose == DISPOSE_PREVIOUS ? canvas.copy() : QImage();
        std::vector<GifPixelType> line(size_t(desc.Width));
        std::vector<int> rows;
        // Interlaced rows arrive in four passes; for a height of 10 the order is 0, 8, 4, 2, 6, 1,
        // 3, 5, 7, 9.
        if (desc.Interlace) {
          static constexpr int kStart[4] = {0, 4, 2, 1}, kStep[4] = {8, 8, 4, 2};
          for (int pass = 0; pass < 4; ++pass)
            for (int y = kStart[pass]; y < desc.Height; y += kStep[pass]) rows.push_back(y);
        } else {
          for (int y = 0; y < desc.Height; ++y) rows.push_back(y);
        }
        bool ok = true;
        for (int y : rows) {
          // Rows outside the screen are read too, because the coded pixels can only be consumed in
          // sequence.
          if (DGifGetLine(gif, line.data(), desc.Width) != GIF_OK) {
            ok = false;
            break;
          }
          const int row = desc.Top + y;
          if (row < rect.top() || row > rect.bottom()) continue;
          uchar* dst = canvas.scanLine(row) + rect.left() * 4;
          for (int x = rect.left() - desc.Left; x <= rect.right() - desc.Left; ++x, dst += 4) {
            const int index = line[size_t(x)];
            // Transparent pixels and indices beyond the table leave the canvas as it was.
            if (index == gcb.TransparentColor || index >= map->ColorCount) continue;
            const GifColorType& c = map->Colors[index];
            dst[0] = c.Red;
            dst[1] = c.Green;
            dst[2] = c.Blue;
            dst[3] = 255;
          }
        }
        if (!ok) {
          damage = _giflib_error(gif->Error);
          done = true;
          break;
        }
        // The copy detaches the frame from the canvas, which later images go on changing. An image
        // that broke off midway does not get this far and is dropped.
        out.frames.append(GifAnimation::Frame{canvas.copy(), gcb.DelayTime, desc.ColorMap != nullptr});
        // A graphics control covers one image, so its delay and transparency must not carry over
        // to the next.
        gcb = GraphicsControlBlock{DISPOSAL_UNSPECIFIED, false, 0, NO_TRANSPARENT_COLOR};
        break;
      }
      case EXTENSION_RECORD_TYPE: {
        int ext_code = 0;
        GifByteType* block = nullptr;
        if (DGifGetExtension(gif, &ext_code, &block) != GIF_OK) {
          damage = _giflib_error(gif->Error);
          done = true;
          break;
        }
        bool netscape = false;
        // block[0] is the length of the sub-block and its data starts at block[1], so the length
        // is tested before anything is read.
        if (block && ext_code == GRAPHICS_EXT_FUNC_CODE && block[0] >= 4)
          DGifExtensionToGCB(block[0], block + 1, &gcb);
        else if (block && ext_code == APPLICATION_EXT_FUNC_CODE && block[0] == 11)
          netscape = std::memcmp(block + 1, "NETSCAPE2.0", 11) == 0;
        // Every sub-block has to be read, also for extensions that are ignored, or the next record
        // would start in the middle of this one. giflib sets block to null at the end.
        while (block) {
          if (DGifGetExtensionNext(gif, &block) != GIF_OK) {
            damage = _giflib_error(gif->Error);
            done = true;
            break;
          }
          // Sub-block 1 carries the count with the low byte first: 44, 1 gives 300.
          if (netscape && block && block[0] >= 3 && block[1] == 1)
            out.loop_count = block[2] | (block[3] << 8);
        }
        break;
      }
      case TERMINATE_RECORD_TYPE:
        done = true;
        break;
      default:
        damage = QStringLiteral("Damaged GIF record");
        done = true;
        break;
    }
  }
  if (out.frames.isEmpty()) return fail(damage.isEmpty() ? QStringLiteral("The GIF holds no image") : damage);
  // A result can come with a message: damage after at least one complete image returns those
  // frames and describes the problem. After an undamaged read the message is empty.
  if (error) *error = damage;
  return out;
}
