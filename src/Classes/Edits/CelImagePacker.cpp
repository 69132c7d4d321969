/*
 * Compresses the images of undo snapshots and writes them back when a step runs. `pack_all` cuts
 * each image into bands and packs them in two runs, the second reusing bands from the first;
 * `add_steps` wraps the packed images in do and undo steps that call `restore`, which unpacks the
 * pixels or rebuilds them from indices. Band limits are not stored: packing and unpacking both
 * derive them from height and band count with `_band_start`, so the two sides must keep using the
 * same formula.
 */
#include "Classes/Edits/CelImagePacker.h"

#include <QDebug>
#include <QHash>
#include <QPair>
#include <QtConcurrent/QtConcurrentMap>
#include <atomic>
#include <cstring>
#include <memory>
#include <optional>

#include "Classes/ImageExtended.h"
#include "Classes/SelectionMap.h"
#include "Platform/Compression.h"
#include "Platform/UndoRedo.h"

namespace CelImagePacker {

namespace {

// Large images are cut into bands of rows, each compressed on its own, so that one image packs
// and unpacks on several cores. The band count alone fixes the rows of each band.
constexpr qsizetype kBandBytes = 256 * 1024;
constexpr int kMaxBands = 32;

// Bytes of one row without the padding QImage adds to reach 4-byte rows.
qsizetype _row_bytes(const QImage& image) { return qsizetype(image.width()) * image.depth() / 8; }

// Each band ends where the next begins, and the start of band `bands` is the height, so no row is
// lost or doubled. A height of 10 in 3 bands gives 0, 3, 6, 10.
int _band_start(int height, qsizetype bands, qsizetype band) { return int(qint64(height) * band / bands); }

// Runs small work on the calling thread, where starting threads would not pay. blockingMap returns
// only when all jobs are done, so jobs may refer to the caller's locals; they can run at once in
// any order, so each must write to its own place.
template <typename F>
void _for_each_job(qsizetype count, qsizetype bytes, F&& job) {
  if (count > 1 && bytes >= kBandBytes) {
    QList<qsizetype> jobs(count);
    for (qsizetype i = 0; i < count; ++i) jobs[i] = i;
    QtConcurrent::blockingMap(jobs, [&job](qsizetype i) { job(i); });
  } else {
    for (qsizetype i = 0; i < count; ++i) job(i);
  }
}

}  // namespace

// Gives one list per snapshot, holding its image entries in order. The order of the snapshots
// matters, as a later one borrows from an earlier one. With `drop_unchanged`, equal images stay in
// the lists but are flagged and left with unfilled bands.
std::vector<std::vector<PackedImage>> pack_all(const std::vector<const UndoSnapshot*>& snapshots,
                                               bool drop_unchanged) {
  struct Job {
    PackedImage* packed;
    const QImage* image;
    qsizetype band;
  };
  std::vector<std::vector<PackedImage>> packed(snapshots.size());
  std::vector<QImage> images;  // kept alive (and converted where needed) while jobs run
  for (size_t s = 0; s < snapshots.size(); ++s) {
    for (const UndoSnapshot::Entry& entry : snapshots[s]->entries()) {
      if (!entry.target.is_image()) continue;
      QImage image = entry.data;
      // Formats below a byte per pixel are not used for cels; keep the rule "whole bytes" simple.
      if (!image.isNull() && image.depth() % 8 != 0) image = image.convertToFormat(QImage::Format_RGBA8888);
      PackedImage p;
      p.target = entry.target;
      p.size = image.size();
      p.format = image.format();
      p.length = _row_bytes(image) * image.height();
      // An image below 512 KiB gets one band, and 1024 by 1024 pixels of 4 bytes (4 MiB) get 16.
      // The count never exceeds the number of rows, so no band is empty; an empty image has no
      // bands.
      if (p.length > 0)
        p.bands.resize(
            qBound<qsizetype>(1, p.length / kBandBytes, qsizetype(qMin(image.height(), kMaxBands))));
      packed[s].push_back(std::move(p));
      // Grows in step with the packed entries, so one running index serves `images`, `twin_of` and
      // `by_index`.
      images.push_back(image);
    }
  }
  // A band of a later snapshot that holds the bytes of the same band of an earlier one (the rows an
  // edit did not reach) takes that band's packed bytes instead of packing them again.
  QHash<QPair<const void*, bool>, size_t> first_of;  // target -> index into images
  std::vector<std::optional<size_t>> twin_of(images.size());
  {
    size_t i = 0;
    for (auto& side : packed) {
      const size_t side_start = i;
      for (PackedImage& p : side) {
        const void* object = p.target.image ? static_cast<const void*>(p.target.image.get())
                                            : static_cast<const void*>(p.target.selection.get());
        // The `indices` flag is part of the key because one cel image can be stored twice, as
        // pixels and as indices.
        const QPair<const void*, bool> key(object, p.target.indices);
        // The comparison with `side_start` rules out a match within the same snapshot. Only the
        // first occurrence of a target is recorded, so a twin has no twin of its own and never
        // waits in `later`.
        if (const auto it = first_of.constFind(key); it != first_of.constEnd() && *it < side_start)
          twin_of[i] = *it;
        else if (it == first_of.constEnd())
          first_of.insert(key, i);
        ++i;
      }
    }
  }
  // These pointers, like those in the jobs below, hold only as long as neither `packed` nor
  // `images` grows any more.
  std::vector<PackedImage*> by_index;
  for (auto& side : packed)
    for (PackedImage& p : side) by_index.push_back(&p);
  if (drop_unchanged) {
    // A shared buffer is proof enough: every write detaches a shared QImage first.
    for (size_t i = 0; i < by_index.size(); ++i) {
      if (!twin_of[i]) continue;
      const size_t t = *twin_of[i];
      const QImage& a = images[i];
      const QImage& b = images[t];
      // Compares addresses, not pixels. Equal pixels in separate buffers are not flagged here, but
      // can still share packed bands further down.
      if (a.constBits() == b.constBits() && a.size() == b.size() && a.format() == b.format())
        by_index[i]->unchanged = by_index[t]->unchanged = true;
    }
  }
  std::vector<Job> jobs, later;
  std::vector<size_t> later_twin;
  qsizetype total = 0, later_total = 0;
  for (size_t i = 0; i < by_index.size(); ++i) {
    PackedImage& p = *by_index[i];
    if (p.unchanged) continue;
    std::optional<size_t> twin = twin_of[i];
    if (twin) {
      const PackedImage& t = *by_index[*twin];
      // With another size or format the same band number covers other bytes, so the image is
      // packed on its own.
      if (t.size != p.size || t.format != p.format || t.bands.size() != p.bands.size()) twin.reset();
    }
    for (qsizetype b = 0; b < p.bands.size(); ++b) {
      if (twin) {
        later.push_back({&p, &images[i], b});
        later_twin.push_back(*twin);
      } else {
        jobs.push_back({&p, &images[i], b});
      }
    }
    (twin ? later_total : total) += p.length;
  }
  const auto pack = [](const Job& job) {
    const QImage& image = *job.image;
    const int y0 = _band_start(image.height(), job.packed->bands.size(), job.band);
    const int y1 = _band_start(image.height(), job.packed->bands.size(), job.band + 1);
    const qsizetype row = _row_bytes(image);
    QByteArray& out = job.packed->bands[job.band];
    // Without padding the rows form one block that is compressed straight from the image.
    if (image.bytesPerLine() == row) {
      out = Compression::compress(image.constScanLine(y0), row * (y1 - y0));
      return;
    }
    // Padding is left out so that the unpacked size matches `length`. An image 5 pixels wide with
    // 1 byte each has rows of 5 bytes kept 8 apart; only the 5 are copied.
    QByteArray tight(row * (y1 - y0), Qt::Uninitialized);
    for (int y = y0; y < y1; ++y)
      std::memcpy(tight.data() + (y - y0) * row, image.constScanLine(y), size_t(row));
    out = Compression::compress(tight);
  };
  _for_each_job(qsizetype(jobs.size()), total, [&](qsizetype i) { pack(jobs[size_t(i)]); });
  // Must follow the first run, which packs the bands that are copied here; merged into one run, a
  // band could be copied before it is filled.
  _for_each_job(qsizetype(later.size()), later_total, [&](qsizetype i) {
    const Job& job = later[size_t(i)];
    const QImage& image = *job.image;
    const QImage& earlier = images[later_twin[size_t(i)]];
    const int y0 = _band_start(image.height(), job.packed->bands.size(), job.band);
    const int y1 = _band_start(image.height(), job.packed->bands.size(), job.band + 1);
    const size_t row = size_t(_row_bytes(image));
    bool same = true;
    // A shared buffer needs no comparison. Otherwise only the real row bytes are compared, as
    // padding may differ between images that look the same.
    if (image.constBits() != earlier.constBits()) {
      for (int y = y0; same && y < y1; ++y)
        same = std::memcmp(image.constScanLine(y), earlier.constScanLine(y), row) == 0;
    }
    if (same)
      job.packed->bands[job.band] = by_index[later_twin[size_t(i)]]->bands[job.band];
    else
      pack(job);
  });
  return packed;
}

namespace {

// The stored pixels as an image of `size` in `format`; no value when the bytes do not give it.
std::optional<QImage> _unpack(const QList<QByteArray>& bands, QSize size, qsizetype length,
                              QImage::Format format) {
  // An empty size with no bytes is a valid null image, not a failure; an empty size with bytes is
  // damage.
  if (size.isEmpty()) return length == 0 ? std::optional<QImage>(QImage()) : std::nullopt;
  if (format <= QImage::Format_Invalid || format >= QImage::NImageFormats) return std::nullopt;
  // More bands than rows would leave bands without any row, which packing never makes.
  if (bands.isEmpty() || bands.size() > size.height()) return std::nullopt;
  QImage image(size, format);
  if (image.isNull()) return std::nullopt;
  const qsizetype row = _row_bytes(image);
  // Checked before unpacking, since every band's expected byte count is derived from this row
  // size.
  if (row * size.height() != length) return std::nullopt;
  uchar* const bits = image.bits();  // detached here, written from the jobs below
  const qsizetype stride = image.bytesPerLine();
  // Several jobs may report failure at once. They only ever set it to false, so their order does
  // not matter.
  std::atomic<bool> ok = true;
  _for_each_job(bands.size(), length, [&](qsizetype b) {
    const int y0 = _band_start(size.height(), bands.size(), b);
    const int y1 = _band_start(size.height(), bands.size(), b + 1);
    const qsizetype bytes = row * (y1 - y0);
    if (stride == row) {
      if (!Compression::decompress_into(bands[b], bits + y0 * stride, bytes)) ok = false;
      return;
    }
    // The stored rows have no padding, so they are unpacked aside and then spread to the image's
    // wider stride.
    const std::optional<QByteArray> raw = Compression::decompress(bands[b], bytes);
    if (!raw) {
      ok = false;
      return;
    }
    for (int y = y0; y < y1; ++y)
      std::memcpy(bits + y * stride, raw->constData() + (y - y0) * row, size_t(row));
  });
  if (!ok) return std::nullopt;
  return image;
}

}  // namespace

void restore(const UndoSnapshot::Target& image, QSize new_size,
             const QList<QByteArray>& compressed_image_data, qsizetype buffer_size, QImage::Format format) {
  ImageExtended* cel_image = image.image.get();
  // An indexed image is rebuilt from its indices; without a palette to rebuild from, the stored
  // pixels are the only right colours left.
  if (cel_image && !image.indices && cel_image->is_indexed && cel_image->current_palette) {
    // Brings the pixels to the new size before the indices are turned into colours. For a larger
    // size copy() fills the added area with zero pixels.
    if (cel_image->image.size() != new_size)
      cel_image->image = cel_image->image.copy(QRect(QPoint(0, 0), new_size));
    cel_image->convert_indexed_to_rgb();
    cel_image->mark_changed();
    return;
  }
  if (!cel_image && !image.selection) return;
  std::optional<QImage> restored = _unpack(compressed_image_data, new_size, buffer_size, format);
  // Nothing has been assigned up to here, so a failed unpack leaves the target untouched.
  if (!restored) {
    qWarning().noquote() << "Undo data of an image is damaged; the image is left as it is.";
    return;
  }
  if (image.selection) {
    image.selection->set_image(*restored);
    return;
  }
  if (image.indices) {
    cel_image->indices_image = restored->format() == QImage::Format_Grayscale8
                                   ? *restored
                                   : restored->convertToFormat(QImage::Format_Grayscale8);
  } else {
    // The image keeps the format it has now, even if the snapshot was stored in another. A null
    // result, or a target without a valid format, skips the conversion.
    const QImage::Format current = cel_image->image.format();
    if (!restored->isNull() && current != QImage::Format_Invalid && current != restored->format()) {
      *restored = restored->convertToFormat(current);
    }
    cel_image->image = *restored;
  }
  cel_image->mark_changed();
}

void add_steps(UndoRedo& history, const UndoSnapshot& redo, const UndoSnapshot& undo, bool skip_first_do) {
  // Redo comes first, so packed[0] holds the do side and packed[1] the undo side, which borrows
  // its equal bands from redo.
  std::vector<std::vector<PackedImage>> packed = pack_all({&redo, &undo}, true);
  // Shared by all do steps. On the first do each restore sees true and returns; from the next redo
  // on they write their images.
  std::shared_ptr<bool> first = skip_first_do ? std::make_shared<bool>(true) : nullptr;
  for (PackedImage& p : packed[0]) {
    if (p.unchanged) continue;
    history.add_do_method([p = std::move(p), first] {
      if (first && *first) return;
      restore(p);
    });
  }
  // Has to run after the restores: cleared before them, the flag would let the very first do write
  // the images.
  if (first) history.add_do_method([first] { *first = false; });
  for (PackedImage& p : packed[1]) {
    if (p.unchanged) continue;
    // Undo steps ignore the flag, as the first undo already has to write the old images back.
    history.add_undo_method([p = std::move(p)] { restore(p); });
  }
}

}  // namespace CelImagePacker
