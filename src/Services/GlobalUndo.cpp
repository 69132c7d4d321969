#include <QDebug>
#include <QPointer>
#include <QtConcurrent/QtConcurrentMap>
#include <atomic>
#include <cstring>
#include <optional>
#include <vector>

#include "Classes/Cels/BaseCel.h"
#include "Classes/Frame.h"
#include "Classes/ImageExtended.h"
#include "Classes/Project.h"
#include "Classes/SelectionMap.h"
#include "Platform/Compression.h"
#include "Platform/FrameScheduler.h"
#include "Services/Global.h"

namespace {

// One image entry of a snapshot as an undo step keeps it.
struct PackedImage {
  UndoSnapshot::Target target;
  QSize size;
  QImage::Format format = QImage::Format_Invalid;
  qsizetype length = 0;
  QList<QByteArray> bands;
};

// Large images are cut into bands of rows, each compressed on its own, so that one image packs
// and unpacks on several cores. The band count alone fixes the rows of each band.
constexpr qsizetype kBandBytes = 256 * 1024;
constexpr int kMaxBands = 32;

// Bytes of one row without the padding QImage adds to reach 4-byte rows.
qsizetype _row_bytes(const QImage& image) { return qsizetype(image.width()) * image.depth() / 8; }

int _band_start(int height, qsizetype bands, qsizetype band) { return int(qint64(height) * band / bands); }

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

// Packs the image entries of every snapshot, all bands of all of them side by side.
std::vector<std::vector<PackedImage>> _pack_all(const std::vector<const UndoSnapshot*>& snapshots) {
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
      if (p.length > 0)
        p.bands.resize(
            qBound<qsizetype>(1, p.length / kBandBytes, qsizetype(qMin(image.height(), kMaxBands))));
      packed[s].push_back(std::move(p));
      images.push_back(image);
    }
  }
  std::vector<Job> jobs;
  qsizetype total = 0;
  size_t next_image = 0;
  for (auto& side : packed) {
    for (PackedImage& p : side) {
      const QImage* image = &images[next_image++];
      for (qsizetype b = 0; b < p.bands.size(); ++b) jobs.push_back({&p, image, b});
      total += p.length;
    }
  }
  _for_each_job(qsizetype(jobs.size()), total, [&jobs](qsizetype i) {
    const Job& job = jobs[size_t(i)];
    const QImage& image = *job.image;
    const int y0 = _band_start(image.height(), job.packed->bands.size(), job.band);
    const int y1 = _band_start(image.height(), job.packed->bands.size(), job.band + 1);
    const qsizetype row = _row_bytes(image);
    QByteArray& out = job.packed->bands[job.band];
    if (image.bytesPerLine() == row) {
      out = Compression::compress(image.constScanLine(y0), row * (y1 - y0));
      return;
    }
    QByteArray tight(row * (y1 - y0), Qt::Uninitialized);
    for (int y = y0; y < y1; ++y)
      std::memcpy(tight.data() + (y - y0) * row, image.constScanLine(y), size_t(row));
    out = Compression::compress(tight);
  });
  return packed;
}

// The stored pixels as an image of `size` in `format`; no value when the bytes do not give it.
std::optional<QImage> _unpack(const QList<QByteArray>& bands, QSize size, qsizetype length,
                              QImage::Format format) {
  if (size.isEmpty()) return length == 0 ? std::optional<QImage>(QImage()) : std::nullopt;
  if (format <= QImage::Format_Invalid || format >= QImage::NImageFormats) return std::nullopt;
  if (bands.isEmpty() || bands.size() > size.height()) return std::nullopt;
  QImage image(size, format);
  if (image.isNull()) return std::nullopt;
  const qsizetype row = _row_bytes(image);
  if (row * size.height() != length) return std::nullopt;
  uchar* const bits = image.bits();  // detached here, written from the jobs below
  const qsizetype stride = image.bytesPerLine();
  std::atomic<bool> ok = true;
  _for_each_job(bands.size(), length, [&](qsizetype b) {
    const int y0 = _band_start(size.height(), bands.size(), b);
    const int y1 = _band_start(size.height(), bands.size(), b + 1);
    const qsizetype bytes = row * (y1 - y0);
    if (stride == row) {
      if (!Compression::decompress_into(bands[b], bits + y0 * stride, bytes)) ok = false;
      return;
    }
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

void Global::undo_or_redo(bool undo, int frame_index, int layer_index, Project* project) {
  if (!project) project = current_project();
  if (!project) return;
  if (undo) {
    general_undo(project);
  } else {
    general_redo(project);
  }
  const QString action = project->undo_redo ? project->undo_redo->get_current_action_name() : QString();
  if (UNDO_IMAGE_ACTIONS.contains(action)) {
    const bool scale = action == QLatin1String("Scale");
    auto refresh = [this, project, scale, undo](int f, int l) {
      const auto& cel = project->frames[f]->cels[l];
      if (!cel) return;
      if (scale) cel->size_changed(project->size());
      cel->update_texture(undo);
      emit cel_texture_update_requested(project, f, l, undo);
    };
    if (frame_index >= 0 && layer_index >= 0) {
      if (frame_index < project->frames.size() && layer_index < project->frames[frame_index]->cels.size()) {
        refresh(frame_index, layer_index);
      } else {
        qWarning().noquote() << QString("Undo of \"%1\" names cel (%2, %3), which does not exist.")
                                    .arg(action)
                                    .arg(frame_index)
                                    .arg(layer_index);
      }
    } else {
      for (int f = 0; f < project->frames.size(); ++f) {
        for (int l = 0; l < project->frames[f]->cels.size(); ++l) refresh(f, l);
      }
    }
    emit selection_redraw_requested();
    if (scale) {
      for (const auto& frame : project->frames) {
        for (const auto& cel : frame->cels) {
          // A 3D cel's texture is its own viewport, not an image.
          if (!cel || cel->get_class_name() == QLatin1String("Cel3D")) continue;
          if (auto image = cel->get_image()) cel->image_texture->update(image);
        }
      }
      emit canvas_camera_zoom_requested();
      emit grids_redraw_requested();
      project->selection_map_changed();
    }
  }

  // The redraw and the change mark wait for the next drawn frame. Only then does the history
  // stand on its new version, so only then may the mark be cleared at the saved version.
  auto finish = [this, project](bool history_settled) {
    emit canvas_redraw_requested();
    emit canvas_previews_redraw_requested();
    const bool is_current = project == current_project();
    if (history_settled && project->undo_redo &&
        project->undo_redo->get_version() == project->saved_undo_version()) {
      if (project->has_changed()) {
        project->set_has_changed(false);
        if (is_current && set_window_title) set_window_title(project->window_title());
      }
      return;
    }
    if (!project->has_changed() && is_current && set_window_title) {
      set_window_title(project->window_title() + "(*)");
    }
    project->set_has_changed(true);
  };
  if (FrameScheduler* scheduler = FrameScheduler::instance()) {
    scheduler->call_after_frame_drawn([finish] { finish(true); }, project);
  } else {
    finish(false);
  }
}

void Global::general_undo(Project* project) {
  if (!project) project = current_project();
  if (!project || !project->undo_redo || !show_notification_label) return;
  emit notification_label_requested(tr("Undo: %1").arg(project->undo_redo->get_current_action_name()));
}

void Global::general_redo(Project* project) {
  if (!project) project = current_project();
  if (!redone || !project || !project->undo_redo || !show_notification_label) return;
  emit notification_label_requested(tr("Redo: %1").arg(project->undo_redo->get_current_action_name()));
}

void Global::undo_redo_compress_images(const UndoSnapshot& redo_data, const UndoSnapshot& undo_data,
                                       Project* project) {
  if (!project) project = current_project();
  if (!project || !project->undo_redo) return;
  UndoRedo& history = *project->undo_redo;
  std::vector<std::vector<PackedImage>> packed = _pack_all({&redo_data, &undo_data});
  for (PackedImage& p : packed[0]) {
    history.add_do_method(
        [p = std::move(p)] { undo_redo_draw_op(p.target, p.size, p.bands, p.length, p.format); });
  }
  for (PackedImage& p : packed[1]) {
    history.add_undo_method(
        [p = std::move(p)] { undo_redo_draw_op(p.target, p.size, p.bands, p.length, p.format); });
  }
}

void Global::undo_redo_draw_op(const UndoSnapshot::Target& image, QSize new_size,
                               const QList<QByteArray>& compressed_image_data, qsizetype buffer_size,
                               QImage::Format format) {
  ImageExtended* cel_image = image.image.get();
  // An indexed image is rebuilt from its indices; without a palette to rebuild from, the stored
  // pixels are the only right colours left.
  if (cel_image && !image.indices && cel_image->is_indexed && cel_image->current_palette) {
    if (cel_image->image.size() != new_size)
      cel_image->image = cel_image->image.copy(QRect(QPoint(0, 0), new_size));
    cel_image->convert_indexed_to_rgb();
    cel_image->mark_changed();
    return;
  }
  if (!cel_image && !image.selection) return;
  std::optional<QImage> restored = _unpack(compressed_image_data, new_size, buffer_size, format);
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
    const QImage::Format current = cel_image->image.format();
    if (!restored->isNull() && current != QImage::Format_Invalid && current != restored->format()) {
      *restored = restored->convertToFormat(current);
    }
    cel_image->image = *restored;
  }
  cel_image->mark_changed();
}
