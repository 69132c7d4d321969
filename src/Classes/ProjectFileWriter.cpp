/*
 * Turns a project into a list of named byte blocks and packs that list into one archive on disk.
 * write() first has build_entries() gather the whole list in memory, and opens a ZipWriter only
 * once that has succeeded, so an earlier failure never reaches the target path. The serialized
 * document comes first and gates the rest: it must be non-empty, accepted by DocumentChecker and
 * convertible to JSON before an entry is added. Pixel data then passes through raw_bytes(), which
 * strips row padding, and flattened frames come from _composite(). The class keeps no state
 * between calls.
 */
#include "Classes/ProjectFileWriter.h"

#include <QBuffer>
#include <QRegularExpression>
#include <cstring>

#include "Classes/Cels/PixelCel.h"
#include "Classes/DocumentChecker.h"
#include "Classes/Frame.h"
#include "Classes/ImageExtended.h"
#include "Classes/KvlFile.h"
#include "Classes/Layers/AudioLayer.h"
#include "Classes/Layers/BaseLayer.h"
#include "Classes/Project.h"
#include "Classes/TileSetCustom.h"
#include "Platform/ZipWriter.h"
#include "Services/Model/DrawingAlgos.h"

namespace {}  // namespace

// Width over height picks the side that gets PREVIEW_SIDE. A 400x200 canvas has ratio 2 and gives
// 256x128; 100x400 has ratio 0.25 and gives 64x256. For 1000x1 the short side works out as 0.256,
// which int() cuts to 0 and qMax raises to 1. The empty-canvas check must come first, as it keeps
// a zero height out of the division.
QSize ProjectFileWriter::preview_size(QSize canvas) {
  if (canvas.width() <= 0 || canvas.height() <= 0) return QSize(PREVIEW_SIDE, PREVIEW_SIDE);
  const double ratio = double(canvas.width()) / double(canvas.height());
  if (canvas.width() > canvas.height()) return QSize(PREVIEW_SIDE, qMax(1, int(PREVIEW_SIDE / ratio)));
  return QSize(qMax(1, int(PREVIEW_SIDE * ratio)), PREVIEW_SIDE);
}

// A null image gives an empty array. Formats other than the two listed are converted to RGBA8888
// first, so the result has either 1 or 4 bytes per pixel.
QByteArray ProjectFileWriter::raw_bytes(const QImage& image) {
  if (image.isNull()) return QByteArray();
  const QImage source =
      image.format() == QImage::Format_Grayscale8 || image.format() == QImage::Format_RGBA8888
          ? image
          : image.convertToFormat(QImage::Format_RGBA8888);
  // The packed row length, not bytesPerLine(): QImage pads scan lines to 4 bytes, so a 3x2
  // grayscale image has 4-byte lines in memory but must come out as 6 bytes. Copying the image in
  // one block would carry the padding along.
  const qsizetype row = qsizetype(source.width()) * (source.depth() / 8);
  QByteArray out(row * source.height(), Qt::Uninitialized);
  for (int y = 0; y < source.height(); ++y)
    std::memcpy(out.data() + row * y, source.constScanLine(y), size_t(row));
  return out;
}

QString ProjectFileWriter::refusal(const Project& project, const QVariantMap& document) {
  return project_document::DocumentChecker::fault_of(project, document);
}

// The one seam to the metadata document.
QVariantMap ProjectFileWriter::_document(Project& project) { return project.serialize(); }

// The composite of one frame through the one compositor, as the canvas and export show it.
QImage ProjectFileWriter::_composite(Project& project, int frame_index) {
  QImage image(project.size(), QImage::Format_RGBA8888);
  image.fill(Qt::transparent);
  // An index outside the frames yields the blank transparent image, so callers get a canvas-sized
  // result either way.
  if (frame_index < 0 || frame_index >= project.frames.size()) return image;
  DrawingAlgos::blend_layers(image, project.frames[frame_index].get(), QPoint(0, 0), &project);
  return image;
}

ProjectFileWriter::Status ProjectFileWriter::build_entries(Project& project, bool include_blended,
                                                           Entries& entries) {
  // Cleared before the first check, and filled only after the last one, so each failing status
  // leaves the list empty.
  entries.clear();
  const QVariantMap document = _document(project);
  if (document.isEmpty()) return Status::NO_DOCUMENT;
  // Never a file that would not open again.
  if (!refusal(project, document).isEmpty()) return Status::REFUSED;
  const QByteArray json = Project::document_to_json(document);
  if (json.isEmpty()) return Status::NO_JSON;
  entries.append({KvlFile::DOCUMENT_ENTRY, json});
  entries.append({KvlFile::MIMETYPE_ENTRY, KvlFile::MIMETYPE.toUtf8()});

  // The inner qMax keeps the upper bound from falling to -1 when there are no frames, since qBound
  // needs its minimum to be no greater than its maximum.
  const int current = qBound(0, project.current_frame, qMax(0, int(project.frames.size()) - 1));
  // Kept for two uses: the preview below and, with include_blended, the final image of this frame,
  // which saves blending it twice.
  const QImage current_composite = _composite(project, current);
  QByteArray png;
  {
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    current_composite.scaled(preview_size(project.size()), Qt::IgnoreAspectRatio, Qt::FastTransformation)
        .save(&buffer, "PNG");
  }
  entries.append({KvlFile::PREVIEW_ENTRY, png});

  for (int f = 0; f < project.frames.size(); ++f) {
    if (include_blended) {
      entries.append({KvlFile::final_image_entry(f),
                      raw_bytes(f == current ? current_composite : _composite(project, f))});
    }
    const auto& cels = project.frames[f]->cels;
    for (int c = 0; c < cels.size(); ++c) {
      auto* cel = dynamic_cast<PixelCel*>(cels[c].get());
      // Entries are named by frame and cel position, so a skipped cel leaves a gap in the numbers
      // and the ones after it keep their own position.
      if (!cel || !cel->image()) continue;
      entries.append({KvlFile::cel_entry(f, c), raw_bytes(cel->image()->image)});
      entries.append({KvlFile::indices_entry(f, c), raw_bytes(cel->image()->indices_image)});
    }
  }
  for (int k = 0; k < project.brushes.size(); ++k)
    entries.append({KvlFile::brush_entry(k), raw_bytes(project.brushes[k])});
  if (project.tiles.has_mask) entries.append({KvlFile::TILE_MASK_ENTRY, raw_bytes(project.tiles.tile_mask)});

  for (int t = 0; t < project.tilesets.size(); ++t) {
    const TileSetCustom& tileset = *project.tilesets[t];
    // Each tile at its own size; the tileset record names the sizes that differ.
    for (int j = 0; j < tileset.tile_count(); ++j)
      entries.append({KvlFile::tile_entry(t, j), raw_bytes(tileset.tile_image(j))});
  }

  int sound_number = 0;
  for (const auto& layer : project.layers) {
    auto* audio = dynamic_cast<AudioLayer*>(layer.get());
    if (!audio || audio->audio().isEmpty()) continue;
    const QString type = audio->get_audio_type();
    // The sound keeps the bytes it came with, so a WAV sound already is a WAV file.
    if (type == AudioLayer::AUDIO_TYPE_MP3 || type == AudioLayer::AUDIO_TYPE_WAV)
      entries.append({KvlFile::audio_entry(sound_number), audio->audio()});
    // Counts audio layers that hold data, not layers: an empty one takes no number, while one of
    // another type takes a number without adding an entry.
    ++sound_number;
  }
  return Status::OK;
}

ProjectFileWriter::Status ProjectFileWriter::write(Project& project, const QString& path,
                                                   bool include_blended, QString* error) {
  Entries entries;
  const Status status = build_entries(project, include_blended, entries);
  if (status == Status::NO_DOCUMENT) {
    if (error) *error = tr("File failed to save. Converting project data to dictionary failed.");
    return status;
  }
  if (status == Status::REFUSED) {
    if (error) {
      *error = tr("File failed to save. The project could not be opened again: %1")
                   .arg(refusal(project, _document(project)));
    }
    return status;
  }
  if (status == Status::NO_JSON) {
    if (error) *error = tr("File failed to save. Converting dictionary to JSON failed.");
    return status;
  }
  ZipWriter writer(path);
  for (const auto& [name, data] : entries) {
    // KvlFile decides by name which entries go in uncompressed; the rest are deflated.
    writer.add_entry(
        name, data,
        KvlFile::is_stored_entry(name) ? ZipWriter::Compression::STORE : ZipWriter::Compression::DEFLATE);
  }
  if (!writer.commit()) {
    if (error) {
      *error =
          tr("File failed to save. Error code %1 (%2)").arg(ERR_FILE_CANT_WRITE).arg(writer.error_text());
    }
    return Status::WRITE_FAILED;
  }
  return Status::OK;
}
