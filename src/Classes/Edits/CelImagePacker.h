#pragma once

#include <QByteArray>
#include <QImage>
#include <QList>
#include <QSize>
#include <vector>

#include "Classes/UndoSnapshot.h"

class UndoRedo;

// The image entries of undo snapshots as compressed steps. Large images are cut into bands of
// rows, each compressed on its own, so one image packs and unpacks on several cores.
namespace CelImagePacker {

struct PackedImage {
  UndoSnapshot::Target target;
  QSize size;
  QImage::Format format = QImage::Format_Invalid;
  qsizetype length = 0;
  QList<QByteArray> bands;
  // Both sides hold the very same pixel buffer: nothing to store, nothing to restore.
  bool unchanged = false;
};

// Packs the image entries of every snapshot, all bands of all of them side by side.
// With drop_unchanged, an image whose entries in two snapshots share one pixel buffer (the edit
// never wrote it) is marked unchanged on both sides and not packed.
std::vector<std::vector<PackedImage>> pack_all(const std::vector<const UndoSnapshot*>& snapshots,
                                               bool drop_unchanged = false);

// Writes the packed pixels back into their image (or selection mask). An indexed cel image is
// instead cropped or extended to the stored size and recoloured from its index image, which is
// restored before it. Damaged data leaves the image as it is, with a console message.
void restore(const UndoSnapshot::Target& target, QSize size, const QList<QByteArray>& bands, qsizetype length,
             QImage::Format format);
inline void restore(const PackedImage& p) {
  if (!p.unchanged) restore(p.target, p.size, p.bands, p.length, p.format);
}

// Inside an open action: every image entry of `redo` becomes a do step, then every image entry
// of `undo` an undo step. With skip_first_do the do steps do nothing the first time they run:
// the images already hold the new pixels when a fresh action is committed.
void add_steps(UndoRedo& history, const UndoSnapshot& redo, const UndoSnapshot& undo,
               bool skip_first_do = false);

}  // namespace CelImagePacker
