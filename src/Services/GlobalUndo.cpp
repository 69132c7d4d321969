#include <QDebug>
#include <QPointer>
#include <QtConcurrent/QtConcurrentMap>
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
  QByteArray bytes;
  qsizetype length = 0;
};

// Bytes of one row without the padding QImage adds to reach 4-byte rows.
qsizetype _row_bytes(const QImage& image) { return qsizetype(image.width()) * image.depth() / 8; }

PackedImage _pack(const UndoSnapshot::Entry& entry) {
  PackedImage packed;
  packed.target = entry.target;
  QImage image = entry.data;
  // Formats below a byte per pixel are not used for cels; keep the rule "whole bytes" simple.
  if (!image.isNull() && image.depth() % 8 != 0) image = image.convertToFormat(QImage::Format_RGBA8888);
  packed.size = image.size();
  packed.format = image.format();
  const qsizetype row = _row_bytes(image);
  packed.length = row * image.height();
  if (packed.length == 0) return packed;
  if (image.bytesPerLine() == row) {
    packed.bytes = Compression::compress(image.constBits(), packed.length);
  } else {
    QByteArray tight(packed.length, Qt::Uninitialized);
    for (int y = 0; y < image.height(); ++y) {
      std::memcpy(tight.data() + y * row, image.constScanLine(y), size_t(row));
    }
    packed.bytes = Compression::compress(tight);
  }
  return packed;
}

std::vector<PackedImage> _pack_all(const UndoSnapshot& snapshot) {
  std::vector<const UndoSnapshot::Entry*> images;
  qsizetype total = 0;
  for (const UndoSnapshot::Entry& entry : snapshot.entries()) {
    if (!entry.target.is_image()) continue;
    images.push_back(&entry);
    total += entry.data.sizeInBytes();
  }
  // Several large buffers compress side by side; one small one is not worth a thread hop.
  constexpr qsizetype parallel_threshold = 256 * 1024;
  if (images.size() > 1 && total >= parallel_threshold) {
    return QtConcurrent::blockingMapped<std::vector<PackedImage>>(
        images, [](const UndoSnapshot::Entry* entry) { return _pack(*entry); });
  }
  std::vector<PackedImage> packed;
  packed.reserve(images.size());
  for (const UndoSnapshot::Entry* entry : images) packed.push_back(_pack(*entry));
  return packed;
}

// The stored pixels as an image of `size` in `format`; no value when the bytes do not give it.
std::optional<QImage> _unpack(const QByteArray& packed, QSize size, qsizetype length, QImage::Format format) {
  if (size.isEmpty()) return length == 0 ? std::optional<QImage>(QImage()) : std::nullopt;
  if (format <= QImage::Format_Invalid || format >= QImage::NImageFormats) return std::nullopt;
  QImage image(size, format);
  if (image.isNull()) return std::nullopt;
  const qsizetype row = _row_bytes(image);
  if (row * size.height() != length) return std::nullopt;
  if (image.bytesPerLine() == row) {
    if (!Compression::decompress_into(packed, image.bits(), length)) return std::nullopt;
    return image;
  }
  const std::optional<QByteArray> raw = Compression::decompress(packed, length);
  if (!raw) return std::nullopt;
  for (int y = 0; y < size.height(); ++y) {
    std::memcpy(image.scanLine(y), raw->constData() + y * row, size_t(row));
  }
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
    emit selection_overlay_redraw_requested();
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
  for (PackedImage& p : _pack_all(redo_data)) {
    history.add_do_method(
        [p = std::move(p)] { undo_redo_draw_op(p.target, p.size, p.bytes, p.length, p.format); });
  }
  for (PackedImage& p : _pack_all(undo_data)) {
    history.add_undo_method(
        [p = std::move(p)] { undo_redo_draw_op(p.target, p.size, p.bytes, p.length, p.format); });
  }
}

void Global::undo_redo_draw_op(const UndoSnapshot::Target& image, QSize new_size,
                               const QByteArray& compressed_image_data, qsizetype buffer_size,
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

void Global::set_max_undo_steps(int steps) {
  max_undo_steps = qMax(steps, 0);
  for (const auto& project : projects) {
    if (project && project->undo_redo) project->undo_redo->set_max_steps(max_undo_steps);
  }
}
