// The export engine: frame and layer choice, composites and the processed images.
#include <QDebug>
#include <QHash>
#include <QSet>
#include <QtConcurrent/QtConcurrentMap>
#include <algorithm>
#include <vector>

#include "Classes/AnimationTag.h"
#include "Classes/Cels/AudioCel.h"
#include "Classes/Cels/BaseCel.h"
#include "Classes/Cels/GroupCel.h"
#include "Classes/Frame.h"
#include "Classes/ImageExtended.h"
#include "Classes/KvlFile.h"
#include "Classes/Layers/BaseLayer.h"
#include "Classes/Layers/GroupLayer.h"
#include "Classes/Project.h"
#include "Classes/SelectionMap.h"
#include "Platform/ZipArchive.h"
#include "Services/Export.h"
#include "Services/Model/DrawingAlgos.h"

namespace {

int index_of_frame(const Project& project, const Frame* frame) {
  // Compares by object identity, one step per frame; -1 tells the caller that the frame is not in
  // this project.
  for (int i = 0; i < project.frames.size(); ++i) {
    if (project.frames[i].get() == frame) return i;
  }
  return -1;
}

// Frame object to its position, for lists that name many frames.
QHash<const Frame*, int> frame_positions(const Project& project) {
  QHash<const Frame*, int> positions;
  positions.reserve(project.frames.size());
  for (int i = 0; i < project.frames.size(); ++i) positions.insert(project.frames[i].get(), i);
  return positions;
}

// The first tag in the project's order that holds the frame (from 0), else -1.
int first_tag_of(const QList<std::shared_ptr<AnimationTag>>& tags, int frame_index) {
  for (int i = 0; i < tags.size(); ++i) {
    if (tags[i]->has_frame(frame_index)) return i;
  }
  return -1;
}

}  // namespace

// Picks the frames first and applies the direction last. The cache and both process methods each
// call it again, so the frame settings must stay the same between the steps of one export.
QList<std::shared_ptr<Frame>> Export::_calculate_frames(Project* project) {
  QList<std::shared_ptr<Frame>> frames;
  if (!project) return frames;
  const auto tags = project->animation_tags();
  // A tag choice can outlive its tag: with three tags, 4 means index 2 and stays, while 5 would be
  // index 3, so the setting itself is put back to ALL_FRAMES.
  if (frame_current_tag - 2 >= int(tags.size())) frame_current_tag = ALL_FRAMES;
  if (frame_current_tag >= 2) {
    const AnimationTag& tag = *tags[frame_current_tag - 2];
    // Tag bounds count from 1, hence f - 1 below; a tag reaching past the last frame gives just
    // the frames that exist.
    for (int f = std::max(tag.from, 1); f <= tag.to && f <= project->frames.size(); ++f) {
      frames.append(project->frames[f - 1]);
    }
  } else if (frame_current_tag == SELECTED_FRAMES) {
    QSet<int> taken;
    for (const QPoint& cel : project->selected_cels) {
      const int f = cel.x();
      // Cels of several layers can share a frame, so a repeated x is dropped; the frames keep the
      // order of selected_cels.
      if (f < 0 || f >= project->frames.size() || taken.contains(f)) continue;
      taken.insert(f);
      frames.append(project->frames[f]);
    }
  } else {
    frames = project->frames;
  }
  if (direction == BACKWARDS) {
    std::reverse(frames.begin(), frames.end());
  } else if (direction == PING_PONG) {
    // The way back leaves out both end frames, so a loop does not show them twice in a row: A B C
    // D becomes A B C D C B. One or two frames gain nothing.
    for (qsizetype i = frames.size() - 2; i >= 1; --i) frames.append(frames[i]);
  }
  return frames;
}

// Also called just for its side effect: a layer choice whose layer is gone is reset before other
// code indexes the layers with export_layers - 2.
int Export::_single_layer_index(Project* project) {
  if (export_layers - 2 >= int(project->layers.size())) export_layers = VISIBLE_LAYERS;
  return export_layers >= 2 ? export_layers - 2 : -1;
}

QImage Export::_layer_image(Project* project, int frame_index, int layer_index) const {
  const auto& cels = project->frames[frame_index]->cels;
  BaseLayer* layer = project->layers[layer_index].get();
  BaseCel* cel = layer_index < cels.size() ? cels[layer_index].get() : nullptr;
  QImage image;
  if (cel && !qobject_cast<GroupCel*>(cel) && !qobject_cast<AudioCel*>(cel)) {
    if (const auto shown = layer->display_effects(cel)) image = shown->image;
  }
  // An image of another size is not scaled: it goes onto a fresh canvas with its top left corner
  // at (0, 0).
  if (image.isNull() || image.size() != project->size()) {
    QImage canvas = project->new_empty_image();
    if (!image.isNull()) {
      ImageOps::blit_rect(canvas, ImageOps::convert(image, QImage::Format_RGBA8888), image.rect(),
                          QPoint(0, 0));
    }
    return canvas;
  }
  return image.format() == QImage::Format_RGBA8888 ? image
                                                   : ImageOps::convert(image, QImage::Format_RGBA8888);
}

QImage Export::_saved_composite(Project* project, int frame_index) {
  // The stored image matches the project only while there are no unsaved edits and the file is
  // untouched; otherwise the null result makes the caller composite the layers.
  if (project->has_changed() || !project->is_save_file_unchanged()) return {};
  if (_saved_archive_project != project || !_saved_archive) {
    _saved_archive = std::make_unique<ZipArchive>();
    // Recorded before the file is opened: after a failure the next frame of the pass does not try
    // again but ends at the is_open test below.
    _saved_archive_project = project;
    if (!_saved_archive->open_file(project->save_path)) return {};
  }
  if (!_saved_archive->is_open()) return {};
  const QSize size = project->size();
  // Four bytes per RGBA pixel, counted in 64 bits because a large canvas can exceed an int; 64 x
  // 32 needs 8192. An entry of any other size is refused before it is read.
  const qint64 bytes = qint64(size.width()) * size.height() * 4;
  const qsizetype entry = _saved_archive->find(KvlFile::final_image_entry(frame_index));
  if (entry < 0 || _saved_archive->entries()[entry].size != bytes) return {};
  const std::optional<QByteArray> data = _saved_archive->read_entry(entry, bytes);
  if (!data || data->size() != bytes) return {};
  QImage image(size, QImage::Format_RGBA8888);
  for (int y = 0; y < size.height(); ++y) {
    std::memcpy(image.scanLine(y), data->constData() + qint64(y) * size.width() * 4,
                size_t(size.width()) * 4);
  }
  return image;
}

void Export::_blend_layers(QImage& image, const Frame* frame, QPoint origin, Project* project) {
  if (!project || !frame || image.isNull()) return;
  const int frame_index = index_of_frame(*project, frame);
  if (frame_index < 0) return;
  // Has to come before the test below: a choice whose layer is gone turns into VISIBLE_LAYERS here
  // and may then use the stored composite.
  _single_layer_index(project);
  if (export_layers == VISIBLE_LAYERS) {
    const QImage saved = _saved_composite(project, frame_index);
    if (!saved.isNull()) {
      ImageOps::blend_rect(image, saved, saved.rect(), origin);
      return;
    }
  }
  _blend_frame_layers(image, frame_index, origin, project);
}

// Needs a valid frame_index and an export_layers already checked by _single_layer_index: being
// const, it cannot reset a bad choice and indexes the layers directly.
void Export::_blend_frame_layers(QImage& image, int frame_index, QPoint origin, Project* project) const {
  const Frame* frame = project->frames[frame_index].get();
  if (export_layers == VISIBLE_LAYERS) {
    DrawingAlgos::blend_layers(image, frame, origin, project);
  } else if (export_layers == SELECTED_LAYERS) {
    DrawingAlgos::blend_layers(image, frame, origin, project, false, true);
  } else if (auto* group = qobject_cast<GroupLayer*>(project->layers[export_layers - 2].get())) {
    const auto children = DrawingAlgos::instance().blend_children(*group, frame_index);
    if (children) ImageOps::blend_rect(image, children->image, children->image.rect(), origin);
  } else {
    const QImage cel = _layer_image(project, frame_index, export_layers - 2);
    ImageOps::blend_rect(image, cel, cel.rect(), origin);
  }
}

void Export::cache_blended_frames(Project* project) {
  blended_frames.clear();
  if (!project) return;
  _single_layer_index(project);  // checked once, before any worker reads it
  // Each frame once, also when the list repeats it.
  QList<int> indices;
  {
    const QHash<const Frame*, int> positions = frame_positions(*project);
    QSet<int> taken;
    for (const auto& frame : _calculate_frames(project)) {
      const int index = positions.value(frame.get(), -1);
      // A ping-pong lists its inner frames twice; one composite serves both, since blended_frames
      // is looked up by frame.
      if (index < 0 || taken.contains(index)) continue;
      taken.insert(index);
      indices.append(index);
    }
  }
  std::vector<QImage> images(size_t(indices.size()));
  // The stored composites come from one open archive: read here, one after another.
  QList<qsizetype> to_blend;
  // to_blend collects positions in indices, not frame numbers: for the frames 3, 7 and 9 with only
  // 7 stored it ends up holding 0 and 2.
  for (qsizetype k = 0; k < indices.size(); ++k) {
    images[size_t(k)] = project->new_empty_image();
    const QImage saved = export_layers == VISIBLE_LAYERS ? _saved_composite(project, indices[k]) : QImage();
    if (saved.isNull()) {
      to_blend.append(k);
    } else {
      ImageOps::blend_rect(images[size_t(k)], saved, saved.rect(), QPoint(0, 0));
    }
  }
  _saved_archive.reset();
  _saved_archive_project = nullptr;
  // The rest in parallel on the global pool, each frame into its own image; the compositor still
  // spreads rows over threads the frames leave free. Layer effects run on this thread's GPU
  // context, so a project with effects goes frame by frame.
  const auto blend = [&](qsizetype k) {
    // May run on several threads: at() never detaches the list, and each k writes its own element
    // of a vector that is not resized meanwhile.
    _blend_frame_layers(images[size_t(k)], indices.at(k), QPoint(0, 0), project);
  };
  if (to_blend.size() > 1 && DrawingAlgos::can_blend_frames_concurrently(*project)) {
    // Returns only when every frame is done, so the locals captured by reference stay alive and
    // the hash below is filled by this thread alone.
    QtConcurrent::blockingMap(to_blend, blend);
  } else {
    for (qsizetype k : to_blend) blend(k);
  }
  for (qsizetype k = 0; k < indices.size(); ++k)
    blended_frames.insert(project->frames[indices[k]].get(), images[size_t(k)]);
}

// A single uncached frame rebuilds the whole cache. The test is by frame and not by content:
// composites already there are used as they are until cache_blended_frames is called again.
void Export::process_data(Project* project) {
  if (!project) return;
  for (const auto& frame : _calculate_frames(project)) {
    if (!blended_frames.contains(frame.get())) {
      cache_blended_frames(project);
      break;
    }
  }
  if (current_tab == IMAGE) {
    process_animation(project);
  } else {
    process_spritesheet(project);
  }
}

void Export::process_animation(Project* project) {
  processed_images.clear();
  if (!project) return;
  const QSize canvas = project->size();
  QImage mask;
  if (erase_unselected_area && project->has_selection && project->selection_map) {
    mask = project->selection_map->return_cropped_copy(project->selection_offset(), canvas).image();
  }
  const QHash<const Frame*, int> positions = frame_positions(*project);
  // One file holds every frame: they are cut to the union of their used rectangles, so they keep one
  // size and their places.
  const bool single_file = is_single_file_format(project);
  const qsizetype first_output = processed_images.size();
  for (const auto& frame : _calculate_frames(project)) {
    const int frame_index = positions.value(frame.get(), -1);
    const double duration = frame->get_duration_in_seconds(project->fps());
    if (split_layers) {
      // Layer images bypass blended_frames, the mask and the trimming. Two frames with three
      // layers give six images: the first frame's layers from index 0 up, then the second's.
      for (int l = 0; l < project->layers.size(); ++l) {
        processed_images.append(ProcessedImage(_layer_image(project, frame_index, l), frame_index, duration));
      }
      continue;
    }
    QImage image = blended_frames.value(frame.get());
    if (image.isNull()) image = project->new_empty_image();
    if (!mask.isNull() && mask.size() == image.size()) {
      QImage clipped = project->new_empty_image();
      ImageOps::blit_rect_mask(clipped, image, mask, image.rect(), QPoint(0, 0));
      image = clipped;
    }
    if (trim_images && !single_file) {
      const QRect used = ImageOps::get_used_rect(image);
      // Nothing visible: one transparent pixel, so every writer still gets an image.
      image = used.isEmpty() ? ImageOps::create(1, 1) : image.copy(used);
    }
    processed_images.append(ProcessedImage(image, frame_index, duration));
  }
  // Needs a second pass, since the union is known only after the last frame. Used rectangles of 4
  // x 4 at (2, 2) and (10, 2) join to 12 x 4 at (2, 2), and both frames are cut to that.
  if (trim_images && single_file && !split_layers) {
    QRect used;
    for (qsizetype i = first_output; i < processed_images.size(); ++i)
      used |= ImageOps::get_used_rect(processed_images[i].image);
    for (qsizetype i = first_output; i < processed_images.size(); ++i) {
      ProcessedImage& p = processed_images[i];
      // Nothing visible in any frame: one transparent pixel each.
      p.image = used.isEmpty() ? ImageOps::create(1, 1) : p.image.copy(used);
    }
  }
}

// Without split_layers it reads blended_frames and composites nothing itself, so the cache must be
// filled first, as process_data does.
void Export::process_spritesheet(Project* project) {
  processed_images.clear();
  if (!project) return;
  const QList<std::shared_ptr<Frame>> frames = _calculate_frames(project);
  const int n = int(frames.size());
  number_of_frames = n;
  if (n == 0) return;
  const int lines = std::max(1, lines_count);
  const auto tags = project->animation_tags();
  const int tag_count = int(tags.size());

  // Where each listed frame goes: (line, place) with line the tag's row (or column) in the tags
  // layouts. The untagged count covers the listed frames, so repeated or partly exported tags
  // never push a frame off the sheet or onto another one.
  const QHash<const Frame*, int> positions = frame_positions(*project);
  QList<int> frame_tag(n, -1);
  QList<int> frame_indices(n, -1);
  int untagged = 0;
  for (int k = 0; k < n; ++k) {
    frame_indices[k] = positions.value(frames[k].get(), -1);
    frame_tag[k] = first_tag_of(tags, frame_indices[k]);
    if (frame_tag[k] < 0) ++untagged;
  }
  int rows = 1, columns = 1;
  // The division rounds up: five frames on two lines give three columns here, or three rows under
  // ROWS.
  if (orientation == COLUMNS) {
    rows = lines;
    columns = (n + lines - 1) / lines;
  } else if (orientation == ROWS) {
    columns = lines;
    rows = (n + lines - 1) / lines;
  } else if (tag_count == 0) {
    rows = 1;
    columns = n;
  } else {
    QList<int> per_tag(tag_count, 0);
    for (int t : frame_tag) {
      if (t >= 0) ++per_tag[t];
    }
    columns = std::max(1, untagged);
    // per_tag can exceed the tag's own size because a ping-pong repeats frames: a tag of four
    // lists six. The tag's size keeps its row at full length when only some of its frames are
    // exported.
    for (int t = 0; t < tag_count; ++t) columns = std::max({columns, tags[t]->get_size(), per_tag[t]});
    rows = tag_count + 1;
    // Row 0 is for untagged frames and exists only when there are some: two tags take three rows
    // with it and two without.
    if (untagged == 0) --rows;
  }
  if (orientation == TAGS_BY_COLUMN) std::swap(rows, columns);

  const QSize cell = project->size();
  const int sheet_w = cell.width() * columns, sheet_h = cell.height() * rows;
  QList<QPoint> cells;
  QList<int> counts(tag_count + 1, 0);
  for (int k = 0; k < n; ++k) {
    if (orientation == COLUMNS) {
      // Fills each column downwards before moving right: with two rows, k = 4 lands in column 2,
      // row 0.
      cells.append(QPoint(k / rows, k % rows));
    } else if (orientation == ROWS) {
      cells.append(QPoint(k % columns, k / columns));
    } else {
      int line = 0;
      if (tag_count > 0 && frame_tag[k] >= 0) line = untagged == 0 ? frame_tag[k] : frame_tag[k] + 1;
      // counts moves on with each listed frame, so a repeated frame gets a cell of its own.
      const int place = counts[line]++;
      cells.append(orientation == TAGS_BY_COLUMN ? QPoint(line, place) : QPoint(place, line));
    }
  }

  // Gives a null sheet when the image cannot be created; the last loop of the method turns that
  // into the warning.
  const auto build = [&](const std::function<QImage(int k)>& image_of) {
    QImage sheet = ImageOps::create(sheet_w, sheet_h);
    if (sheet.isNull()) return sheet;
    for (int k = 0; k < n; ++k) {
      const QImage image = image_of(k);
      ImageOps::blit_rect(sheet, image, image.rect(),
                          QPoint(cells[k].x() * cell.width(), cells[k].y() * cell.height()));
    }
    return sheet;
  };
  QList<QImage> sheets;
  if (!split_layers) {
    sheets.append(build([&](int k) { return blended_frames.value(frames[k].get()); }));
  } else {
    for (int l = 0; l < project->layers.size(); ++l) {
      sheets.append(build([&](int k) { return _layer_image(project, frame_indices[k], l); }));
    }
    if (!sheet_layers_as_separate_files && sheets.size() > 1) {
      const int count = int(sheets.size());
      QImage stacked = ImageOps::create(sheet_w, sheet_h * count);
      if (!stacked.isNull()) {
        // The bottom layer's sheet is the lowest band.
        for (int l = 0; l < count; ++l) {
          // With three layers and a sheet height of 64, layer 0 goes to y = 128 and layer 2 to y =
          // 0.
          ImageOps::blit_rect(stacked, sheets[l], sheets[l].rect(), QPoint(0, sheet_h * (count - 1 - l)));
        }
      }
      sheets = {stacked};
    }
  }
  for (const QImage& sheet : sheets) {
    if (sheet.isNull()) {
      qWarning().noquote()
          << tr("The sprite sheet would be larger than %1 pixels on a side.").arg(ImageOps::MAX_SIDE);
      // One failed sheet also discards those already added, so the caller gets the full set or
      // nothing.
      processed_images.clear();
      return;
    }
    processed_images.append(ProcessedImage(sheet, 0, 1.0));
  }
}

// Relies on number_of_frames as the last process_spritesheet left it. Rounds up: ten frames on
// four lines give (10 + 3) / 4 = 3.
int Export::frames_divided_by_spritesheet_lines() const {
  const int lines = std::max(1, lines_count);
  return (number_of_frames + lines - 1) / lines;
}
