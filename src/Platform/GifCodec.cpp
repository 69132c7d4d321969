#include "Platform/GifCodec.h"

#include <gif_lib.h>

#include <QBuffer>
#include <cmath>
#include <cstring>
#include <vector>

namespace {

constexpr int kMaxSide = 16384;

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

QString _giflib_error(int code) {
  const char* text = GifErrorString(code);
  return text ? QString::fromLatin1(text) : QStringLiteral("GIF error %1").arg(code);
}

}  // namespace

GifEncoder::GifEncoder(QIODevice* device, int width, int height, int loop_count)
    : _device(device), _width(width), _height(height), _loop_count(loop_count) {
  if (!_device || !_device->isWritable())
    _fail(QStringLiteral("The output is not open for writing"));
  else if (width < 1 || height < 1 || width > 65535 || height > 65535)
    _fail(QStringLiteral("Invalid GIF size %1x%2").arg(width).arg(height));
}

GifEncoder::~GifEncoder() {
  if (!_gif) return;
  // An unfinished GIF is abandoned: nothing more reaches the device, which may already be gone.
  _gif->UserData = nullptr;
  EGifCloseFile(_gif, nullptr);
}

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

bool GifEncoder::_start() {
  if (_started) return _error.isEmpty();
  _started = true;
  int code = 0;
  _gif = EGifOpen(_device, _output, &code);
  if (!_gif) return _fail(_giflib_error(code));
  EGifSetGifVersion(_gif, true);
  ColorMapObject* map = _global.isEmpty() ? nullptr : _colour_map(_global);
  const bool ok = EGifPutScreenDesc(_gif, _width, _height, 8, 0, map) == GIF_OK;
  GifFreeMapObject(map);
  if (!ok) return _fail(_giflib_error(_gif->Error));
  if (_loop_count >= 0) {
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
  if (offset.x() < 0 || offset.y() < 0 || offset.x() + indices.width() > _width ||
      offset.y() + indices.height() > _height)
    return _fail(QStringLiteral("A frame lies outside the image"));
  if (frame.palette.isEmpty() || frame.palette.size() > GifQuantizer::kMaxColors ||
      frame.transparent_index >= frame.palette.size())
    return _fail(QStringLiteral("A frame needs a table of 1 to 256 colours"));
  if (!_start()) return false;

  if (std::isfinite(duration_seconds) && duration_seconds > 0) _elapsed += duration_seconds;
  const qint64 total_cs = std::llround(_elapsed * 100.0);
  const int delay = int(qBound(qint64(0), total_cs - _written_cs, qint64(65535)));
  _written_cs += delay;

  GraphicsControlBlock gcb{};
  gcb.DisposalMode = DISPOSE_BACKGROUND;
  gcb.UserInputFlag = false;
  gcb.DelayTime = delay;
  gcb.TransparentColor = frame.transparent_index;
  GifByteType extension[4];
  const size_t length = EGifGCBToExtension(&gcb, extension);
  if (EGifPutExtension(_gif, GRAPHICS_EXT_FUNC_CODE, int(length), extension) != GIF_OK)
    return _fail(_giflib_error(_gif->Error));

  ColorMapObject* map = frame.palette == _global ? nullptr : _colour_map(frame.palette);
  const bool ok =
      EGifPutImageDesc(_gif, offset.x(), offset.y(), indices.width(), indices.height(), false, map) == GIF_OK;
  GifFreeMapObject(map);
  if (!ok) return _fail(_giflib_error(_gif->Error));
  std::vector<GifPixelType> line(size_t(indices.width()));
  for (int y = 0; y < indices.height(); ++y) {
    std::memcpy(line.data(), indices.constScanLine(y), line.size());
    if (EGifPutLine(_gif, line.data(), indices.width()) != GIF_OK) return _fail(_giflib_error(_gif->Error));
  }
  return true;
}

bool GifEncoder::finish() {
  if (!_error.isEmpty()) return false;
  if (_finished) return true;
  if (!_start()) return false;
  _finished = true;
  int code = 0;
  GifFileType* gif = _gif;
  _gif = nullptr;
  if (EGifCloseFile(gif, &code) != GIF_OK) return _fail(_giflib_error(code));
  return true;
}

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

int _input(GifFileType* gif, GifByteType* data, int length) {
  auto* buffer = static_cast<QBuffer*>(gif->UserData);
  return int(buffer->read(reinterpret_cast<char*>(data), length));
}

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
  if (frame_bytes > kMaxOutputBytes) return fail(QStringLiteral("The GIF is too large"));

  GifAnimation out;
  out.size = QSize(sw, sh);
  out.global_palette = gif->SColorMap != nullptr;
  QImage canvas;
  GraphicsControlBlock gcb{DISPOSAL_UNSPECIFIED, false, 0, NO_TRANSPARENT_COLOR};
  int dispose = DISPOSAL_UNSPECIFIED;
  QRect dispose_rect;
  QImage saved;
  QString damage;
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
        if (desc.Width < 1 || desc.Height < 1 || qint64(desc.Width) * desc.Height > kMaxOutputBytes / 4) {
          damage = QStringLiteral("Damaged GIF image size");
          done = true;
          break;
        }
        const ColorMapObject* map = desc.ColorMap ? desc.ColorMap : gif->SColorMap;
        if (!map || (qint64(out.frames.size()) + 1) * frame_bytes > kMaxOutputBytes) {
          damage = map ? QStringLiteral("The GIF is too large")
                       : QStringLiteral("A GIF image has no colour table");
          done = true;
          break;
        }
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
        saved = dispose == DISPOSE_PREVIOUS ? canvas.copy() : QImage();
        std::vector<GifPixelType> line(size_t(desc.Width));
        std::vector<int> rows;
        if (desc.Interlace) {
          static constexpr int kStart[4] = {0, 4, 2, 1}, kStep[4] = {8, 8, 4, 2};
          for (int pass = 0; pass < 4; ++pass)
            for (int y = kStart[pass]; y < desc.Height; y += kStep[pass]) rows.push_back(y);
        } else {
          for (int y = 0; y < desc.Height; ++y) rows.push_back(y);
        }
        bool ok = true;
        for (int y : rows) {
          if (DGifGetLine(gif, line.data(), desc.Width) != GIF_OK) {
            ok = false;
            break;
          }
          const int row = desc.Top + y;
          if (row < rect.top() || row > rect.bottom()) continue;
          uchar* dst = canvas.scanLine(row) + rect.left() * 4;
          for (int x = rect.left() - desc.Left; x <= rect.right() - desc.Left; ++x, dst += 4) {
            const int index = line[size_t(x)];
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
        out.frames.append(GifAnimation::Frame{canvas.copy(), gcb.DelayTime, desc.ColorMap != nullptr});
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
        if (block && ext_code == GRAPHICS_EXT_FUNC_CODE && block[0] >= 4)
          DGifExtensionToGCB(block[0], block + 1, &gcb);
        else if (block && ext_code == APPLICATION_EXT_FUNC_CODE && block[0] == 11)
          netscape = std::memcmp(block + 1, "NETSCAPE2.0", 11) == 0;
        while (block) {
          if (DGifGetExtensionNext(gif, &block) != GIF_OK) {
            damage = _giflib_error(gif->Error);
            done = true;
            break;
          }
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
  if (error) *error = damage;
  return out;
}
