/*
 * Keeps the state of one open document: its frames, layers, selection, symmetry axes, palette use
 * and undo history. A cel is found by frame and then by layer, so the cels of a frame stand in the
 * same order as the layers. Changes are stored first and then announced, through the project's own
 * signals or the shared SessionContext. The changed mark follows the history by comparing its
 * version with the one last saved. remove() ends the project's life and drops the history, so code
 * that can run later checks undo_redo for null.
 */
#include "Classes/Project.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QSet>
#include <QStandardPaths>
#include <algorithm>
#include <cmath>

#include "Classes/AnimationTag.h"
#include "Classes/Cels/AudioCel.h"
#include "Classes/Cels/BaseCel.h"
#include "Classes/Cels/GroupCel.h"
#include "Classes/Cels/PixelCel.h"
#include "Classes/ExportDirectory.h"
#include "Classes/Frame.h"
#include "Classes/ImageExtended.h"
#include "Classes/Layers/AudioLayer.h"
#include "Classes/Layers/BaseLayer.h"
#include "Classes/Layers/PixelLayer.h"
#include "Classes/Palette.h"
#include "Classes/Palettes.h"
#include "Classes/SelectionInterface.h"
#include "Classes/SelectionMap.h"
#include "Classes/SessionContext.h"
#include "Platform/ConfigFile.h"
#include "Platform/FrameScheduler.h"

// Sets the fields directly instead of through the setters, so no change signals are sent while the
// project is half built. The session hears of the project last, when name, size, selection map and
// author are in place.
Project::Project(QList<std::shared_ptr<Frame>> frames_, const QString& name_, QSize size_)
    : undo_redo(std::make_unique<UndoRedo>()), tiles(size_), frames(std::move(frames_)) {
  _name = name_.isEmpty() ? QCoreApplication::translate("Project", "untitled") : name_;
  _size = size_;
  selection_map = std::make_shared<SelectionMap>(size_);
  undo_redo->set_max_steps(qMax(SessionContext::get().max_undo_steps(), 0));
  // The starting version counts as saved, so a new project is not marked as changed.
  _saved_undo_version = undo_redo->get_version();
  connect(undo_redo.get(), &UndoRedo::version_changed, this, &Project::_on_history_version_changed);
  // The one listener that tells the user what was undone or redone, once per action.
  connect(undo_redo.get(), &UndoRedo::undone, this, [this](const QString& name, bool silent) {
    SessionContext::get().history_notice(this, true, name, silent);
  });
  connect(undo_redo.get(), &UndoRedo::redone, this, [this](const QString& name, bool silent) {
    SessionContext::get().history_notice(this, false, name, silent);
  });
  // One connection per project, not per image: the shown project's indexed cels take the newly
  // selected palette; a background project's take it when it becomes current.
  connect(&Palettes::instance(), &Palettes::palette_selected, this, [this](const QString& name) {
    if (SessionContext::get().is_current_project(this)) _select_palette_in_cels(name);
  });
  // The straight axes are stored as twice a pixel index, which lets an axis fall between two
  // pixels. A width of 65 stores 64, and symmetry_axis_points() turns that into 64 / 2 + 0.5 =
  // 32.5, the middle. The diagonal points below are plain canvas coordinates.
  x_symmetry_point = _size.width() - 1;
  y_symmetry_point = _size.height() - 1;
  xy_symmetry_point = QPointF(_size.width() * 0.5, _size.height() * 0.5);
  x_minus_y_symmetry_point = xy_symmetry_point;
  const QString desktop = QStandardPaths::writableLocation(QStandardPaths::DesktopLocation);
  export_directory_path =
      existing_export_directory(SessionContext::get()
                                    .config_cache()
                                    .get_value(QStringLiteral("data"), QStringLiteral("current_dir"), desktop)
                                    .toString());
  initialize_author_data();
  SessionContext::get().project_created(this);
}

Project::~Project() = default;

// An actual rename also drops the imported source, so the window title goes back to the project's
// name.
void Project::set_name(const QString& value) {
  if (_name == value) return;
  _name = value;
  _imported_source.clear();
  emit name_changed();
}

void Project::set_imported_source(const QString& file_name) {
  if (_imported_source == file_name) return;
  _imported_source = file_name;
  emit name_changed();
}

// Changes the recorded size and the tiling only; the images of the cels are not resized here. The
// signal goes out last, when the tiles and the size agree.
void Project::set_size(QSize value) {
  const QSize old = _size;
  // Integer division per component, truncating toward zero.
  auto rescale = [](QPoint basis, int new_len, int old_len, bool x_axis) {
    // An old length of zero cannot be scaled from, so the basis becomes a plain step along its own
    // axis.
    if (old_len == 0) return x_axis ? QPoint(new_len, 0) : QPoint(0, new_len);
    // A basis of (10, 3) going from length 16 to 24 becomes (240 / 16, 72 / 16) = (15, 4).
    // Multiplying first matters: 24 / 16 alone would truncate to 1.
    return QPoint(basis.x() * new_len / old_len, basis.y() * new_len / old_len);
  };
  tiles.x_basis = rescale(tiles.x_basis, value.width(), old.width(), true);
  tiles.y_basis = rescale(tiles.y_basis, value.height(), old.height(), false);
  // Without a custom mask the default one follows the new size, so the new area is drawable.
  tiles.set_tile_size(value);
  _size = value;
  emit resized();
}

void Project::set_color_mode(int value) {
  if (value != _color_mode) {
    // Stored before the loop, so whatever the conversion asks of the project already sees the new
    // mode.
    _color_mode = value;
    // Linked cels share one image: each distinct image is converted once.
    QSet<const ImageExtended*> seen;
    for (const auto& cel : get_all_pixel_cels()) {
      if (!cel->image() || seen.contains(cel->image().get())) continue;
      seen.insert(cel->image().get());
      cel->set_indexed_mode(is_indexed());
    }
  }
  // Requested even when the mode stays the same.
  SessionContext::get().palette_index_overlay_redraw_requested();
}

// Marking a change by hand makes the saved version unreachable, so undoing cannot clear the mark;
// only passing false, which takes the present version as saved, can do that.
void Project::set_has_changed(bool value) {
  // Versions start at 1: 0 is no state of the history.
  if (value) _saved_undo_version = 0;
  _set_changed_mark(value);
}

// The session is told on every call, but the signal is sent only when the mark flips. Clearing the
// mark records the present version as the saved one.
void Project::_set_changed_mark(bool value) {
  const bool flipped = _has_changed != value;
  _has_changed = value;
  if (!value && undo_redo) _saved_undo_version = undo_redo->get_version();
  SessionContext::get().changed_mark_set(this, value);
  if (flipped) emit changed_mark_changed();
}

void Project::_on_history_version_changed() {
  if (!undo_redo) return;
  // If version 5 was saved, moving to 6 sets the mark and coming back to 5 clears it again.
  _set_changed_mark(undo_redo->get_version() != _saved_undo_version);
}

void Project::set_animation_tags(const QList<std::shared_ptr<AnimationTag>>& tags) {
  _animation_tags = tags;
  emit tags_changed();
}

// Values that are not finite or not positive are ignored without a signal, so the stored rate is
// never changed to one of them.
void Project::set_fps(double value) {
  if (!std::isfinite(value) || value <= 0.0) return;
  _fps = value;
  emit fps_changed();
}

// Gives two end points far outside the canvas, so the line crosses all of it. For the point (32,
// 32) the XY axis runs from (20031, -19967) to (-19967, 20031). An unknown axis gives two points
// at the origin.
std::pair<QPointF, QPointF> Project::symmetry_axis_points(SymmetryAxis axis) const {
  switch (axis) {
    case HORIZONTAL_AXIS: {
      const double y = y_symmetry_point / 2 + 0.5;
      return {QPointF(-19999, y), QPointF(19999, y)};
    }
    case VERTICAL_AXIS: {
      const double x = x_symmetry_point / 2 + 0.5;
      return {QPointF(x, -19999), QPointF(x, 19999)};
    }
    // The diagonals run through their point at 45 degrees, along the mirror directions.
    case XY_AXIS:
      return {xy_symmetry_point + QPointF(19999, -19999), xy_symmetry_point - QPointF(19999, -19999)};
    case X_MINUS_Y_AXIS:
      return {x_minus_y_symmetry_point - QPointF(19999, 19999),
              x_minus_y_symmetry_point + QPointF(19999, 19999)};
  }
  return {};
}

void Project::set_selection_offset(QPoint value) { _selection_offset = value; }

// Takes the project apart in a fixed order: history, canvas objects, cels, layers, then the
// session's entry. Callers should not use the project's contents afterwards.
void Project::remove() {
  // From here on undo_redo is null, and undo, redo and the version handler do nothing.
  undo_redo.reset();
  // The canvas objects go at the end of the frame, once nothing of this frame still uses them.
  QList<QPointer<QObject>> doomed = reference_images + guides;
  doomed << x_symmetry_axis << y_symmetry_axis << diagonal_xy_symmetry_axis
         << diagonal_x_minus_y_symmetry_axis;
  // The lists are emptied now although the objects are deleted later, so nobody reaches a doomed
  // object through the project.
  reference_images.clear();
  guides.clear();
  QSet<QObject*> seen;  // the axes are also among the guides
  for (const QPointer<QObject>& object : doomed) {
    // A QPointer is null if its object is already gone. Skipping repeats prevents a second delete
    // of an axis that is also listed as a guide.
    if (!object || seen.contains(object.data())) continue;
    seen.insert(object.data());
    if (FrameScheduler* scheduler = FrameScheduler::instance()) {
      QObject* raw = object.data();
      scheduler->call_deferred([raw] { delete raw; }, raw);
    } else {
      object->deleteLater();
    }
  }
  // The cels are told while the layers still exist.
  for (const auto& frame : frames) {
    for (const auto& cel : frame->cels) cel->on_remove();
  }
  layers.clear();
  // Keep ourselves alive until removed has been emitted.
  const std::shared_ptr<Project> keep = SessionContext::get().close_project(this);
  emit removed();
}

// During a transformation the first undo only cancels the transformation and leaves the history
// alone; the next one steps back.
void Project::commit_undo() {
  if (!can_undo) return;
  SelectionInterface* selection = SessionContext::get().selection();
  if (selection && selection->is_transforming()) {
    selection->transform_content_cancel();
    return;
  }
  if (undo_redo) undo_redo->undo();
}

void Project::commit_redo() {
  if (!can_undo) return;
  SessionContext& session = SessionContext::get();
  // The flag is up only while the redo runs, so code called by it can tell a redo from a first
  // run. It has to be lowered again afterwards.
  session.set_redone(true);
  if (undo_redo) undo_redo->redo();
  session.set_redone(false);
}

// Returns a frame with one new cel per layer, in layer order, without adding it to the project.
// The fill colour goes into the first cel only, and only if that is a pixel cel and the colour is
// not fully transparent.
std::shared_ptr<Frame> Project::new_empty_frame() {
  auto frame = std::make_shared<Frame>();
  for (const auto& layer : layers) frame->cels.append(layer->new_empty_cel());
  if (!frame->cels.isEmpty() && fill_color.a > 0.0f) {
    if (auto* cel = dynamic_cast<PixelCel*>(frame->cels.first().get()); cel && cel->image()) {
      const QSize s = cel->image()->size();
      for (int y = 0; y < s.height(); ++y) {
        for (int x = 0; x < s.width(); ++x) cel->image()->set_pixelv_custom(QPoint(x, y), fill_color);
      }
    }
  }
  return frame;
}

QImage Project::new_empty_image() const {
  QImage img(_size, get_image_format());
  // A QImage made from a size alone has undefined pixels, so they must be filled.
  img.fill(Qt::transparent);
  return img;
}

QImage::Format Project::get_image_format() const {
  // Indexed projects and mode numbers outside Qt's formats use RGBA8888, so the cast below only
  // ever gets a number from Qt's range.
  if (is_indexed() || _color_mode <= QImage::Format_Invalid || _color_mode >= QImage::NImageFormats) {
    return QImage::Format_RGBA8888;
  }
  return QImage::Format(_color_mode);
}

// Null when the current frame or layer points nowhere, so callers have to check.
std::shared_ptr<BaseCel> Project::get_current_cel() const {
  if (current_frame < 0 || current_frame >= frames.size()) return nullptr;
  const auto& cels = frames[current_frame]->cels;
  if (current_layer < 0 || current_layer >= cels.size()) return nullptr;
  return cels[current_layer];
}

// Must be called after the selection map is altered: has_selection is a stored copy that
// can_pixel_get_drawn() relies on. It is updated first, so the listeners below see the new state.
void Project::selection_map_changed() {
  has_selection = selection_map && !selection_map->is_empty();
  SessionContext& session = SessionContext::get();
  if (SelectionInterface* selection = session.selection()) selection->on_selection_map_changed(*this);
  session.selection_presence_changed(has_selection);
}

void Project::_select_palette_in_cels(const QString& name) {
  if (!is_indexed()) return;
  QSet<const ImageExtended*> seen;  // linked cels share their image
  for (const auto& cel : get_all_pixel_cels()) {
    const std::shared_ptr<ImageExtended>& image = cel->image();
    if (!image || seen.contains(image.get())) continue;
    seen.insert(image.get());
    image->select_palette(name);
  }
}

void Project::change_project() {
  // The list is assigned to itself for the sake of tags_changed, which makes listeners take up
  // this project's tags.
  set_animation_tags(_animation_tags);
  if (Palettes::instance().current_palette)
    _select_palette_in_cels(Palettes::instance().current_palette->name);
  SessionContext& session = SessionContext::get();
  session.project_brushes_changed(this);
  session.transparent_checker_update_requested();
  selection_map_changed();
}

// A size of -1 means no file is remembered, because the path is empty or names no regular file.
void Project::remember_save_file() {
  const QFileInfo info(save_path);
  save_file_size = !save_path.isEmpty() && info.isFile() ? info.size() : -1;
  save_file_modified = save_file_size < 0 ? QDateTime() : info.lastModified();
}

// Compares size and modification time without reading the contents. With nothing remembered the
// answer is false, so the file counts as changed.
bool Project::is_save_file_unchanged() const {
  if (save_path.isEmpty() || save_file_size < 0) return false;
  const QFileInfo info(save_path);
  return info.isFile() && info.size() == save_file_size && info.lastModified() == save_file_modified;
}

QString Project::window_title() const {
  QString title = _imported_source.isEmpty()
                      ? QString("%1 - Kavlen %2").arg(_name, SessionContext::get().current_version())
                      : QString("%1 (%2) - Kavlen %3")
                            .arg(_imported_source, tr("imported"), SessionContext::get().current_version());
  if (_has_changed) title += "(*)";
  return title;
}

// A negative frame or layer keeps the current one, so change_cel(3, -1) moves to frame 3 on the
// same layer.
void Project::change_cel(int new_frame, int new_layer) {
  if (new_frame < 0) new_frame = current_frame;
  if (new_layer < 0) new_layer = current_layer;
  SessionContext& session = SessionContext::get();
  // Confirmed before the indices move, while they still name the cel being transformed.
  if (SelectionInterface* selection = session.selection()) selection->transform_content_confirm();
  // Fills an empty selection only; otherwise the caller is responsible for the selected cels.
  if (selected_cels.isEmpty()) selected_cels.append(QPoint(new_frame, new_layer));
  current_frame = new_frame;
  current_layer = new_layer;
  // The order depends on the z indices of the new frame's cels, so it is worked out after
  // current_frame is set.
  order_layers();
  session.transparent_checker_update_requested();
  session.cel_switched();
}

// True only for one frame with one plain pixel layer, no tags and no visible pixel. The cheap
// tests run first, and the pixel scan stops at the first one with any alpha.
bool Project::is_empty() const {
  if (frames.size() != 1 || layers.size() != 1 || !_animation_tags.isEmpty()) return false;
  // Reference pictures and vanishing points are work too: opening a file must not replace them.
  if (!reference_images.isEmpty() || !document_reference_images.isEmpty() || !vanishing_points.isEmpty())
    return false;
  if (!qobject_cast<PixelLayer*>(layers.first().get()) || layers.first()->get_layer_type() != 0) return false;
  if (frames.first()->cels.isEmpty()) return false;
  auto* cel = dynamic_cast<PixelCel*>(frames.first()->cels.first().get());
  if (!cel || !cel->image()) return false;
  const QImage& img = cel->image()->image;
  for (int y = 0; y < img.height(); ++y) {
    const uchar* row = img.constScanLine(y);
    for (int x = 0; x < img.width(); ++x) {
      // Reads the fourth byte of each four-byte pixel as alpha; colour left under zero alpha does
      // not count as content.
      if (row[x * 4 + 3] != 0) return false;
    }
  }
  return true;
}

// A pixel must lie on the canvas, inside the tile when tiling is on, and inside the selection when
// there is one. The mask replaces the project's own map for that last test, and is not consulted
// while has_selection is false.
bool Project::can_pixel_get_drawn(QPoint pixel, const SelectionMap* mask) const {
  if (pixel.x() < 0 || pixel.y() < 0 || pixel.x() >= _size.width() || pixel.y() >= _size.height())
    return false;
  if (tiles.mode != Tiles::NONE && !tiles.has_point(pixel)) return false;
  if (has_selection) {
    const SelectionMap* m = mask ? mask : selection_map.get();
    return m && m->is_pixel_selected(pixel, true, _selection_offset);
  }
  return true;
}

// A negative frame stands for the current one. Group and audio cels are passed over, and null
// means that no other cel was found.
std::shared_ptr<BaseCel> Project::find_first_drawable_cel(int frame) const {
  if (frame < 0) frame = current_frame;
  if (frame >= frames.size()) return nullptr;
  for (const auto& cel : frames[frame]->cels) {
    if (!dynamic_cast<GroupCel*>(cel.get()) && !dynamic_cast<AudioCel*>(cel.get())) return cel;
  }
  return nullptr;
}

// Linked cels each appear in the list although they share an image, so a caller that changes
// images must skip repeats, as set_color_mode() does.
QList<std::shared_ptr<PixelCel>> Project::get_all_pixel_cels() const {
  QList<std::shared_ptr<PixelCel>> cels;
  for (const auto& frame : frames) {
    for (const auto& cel : frame->cels) {
      if (auto pixel = std::dynamic_pointer_cast<PixelCel>(cel)) cels.append(pixel);
    }
  }
  return cels;
}

QList<std::shared_ptr<AudioLayer>> Project::get_all_audio_layers(bool only_valid_streams) const {
  QList<std::shared_ptr<AudioLayer>> audio;
  for (const auto& layer : layers) {
    auto a = std::dynamic_pointer_cast<AudioLayer>(layer);
    if (a && (!only_valid_streams || !a->audio().isEmpty())) audio.append(a);
  }
  return audio;
}

void Project::order_layers(int frame) { ordered_layers = layer_order(frame < 0 ? current_frame : frame); }

// Returns positions in layers, lowest key first. A layer without a cel in this frame, or a frame
// out of range, counts as z index 0.
QList<int> Project::layer_order(int frame) const {
  struct Key {
    int layer;
    int key;
    int z;
  };
  QList<Key> keys;
  keys.reserve(layers.size());
  for (int i = 0; i < layers.size(); ++i) {
    int z = 0;
    if (frame >= 0 && frame < frames.size() && i < frames[frame]->cels.size() && frames[frame]->cels[i]) {
      z = frames[frame]->cels[i]->z_index();
    }
    keys.append({i, layers[i]->index + z, z});
  }
  // With indices 0, 1, 2 and z index 1 on layer 0, the keys are 1, 1, 2. The tie goes to the lower
  // z index, so the order is 1, 0, 2 and the raised layer passes its neighbour. Remaining ties
  // keep the layer order, which needs the stable sort.
  std::stable_sort(keys.begin(), keys.end(), [](const Key& a, const Key& b) {
    if (a.key != b.key) return a.key < b.key;
    return a.z < b.z;
  });
  QList<int> order;
  order.reserve(keys.size());
  for (const Key& k : keys) order.append(k.layer);
  return order;
}

void Project::set_reference_image_index(int index) {
  // With three images, 7 becomes 2; with none, the upper bound is itself -1, so the result is -1,
  // which stands for no image.
  reference_index = qBound(-1, index, int(reference_images.size()) - 1);
  emit reference_index_changed(reference_index);
}

// Null for an index out of range, and also for an image object that has been deleted, since the
// list holds QPointers.
QObject* Project::get_reference_image(int index) const {
  if (index < 0 || index >= reference_images.size()) return nullptr;
  return reference_images[index];
}

void Project::reorder_reference_image(int from, int to) {
  // QList::move needs both positions to exist, so a bad index leaves the order as it is.
  if (from < 0 || from >= reference_images.size() || to < 0 || to >= reference_images.size()) return;
  reference_images.move(from, to);
}

// Copies the session's author as it is now; a later change there does not reach this project
// unless this runs again.
void Project::initialize_author_data() {
  const SessionContext::Author author = SessionContext::get().author();
  author_display_name = author.display_name;
  author_real_name = author.real_name;
  author_contact = author.contact;
  author_company = author.company;
}

void Project::clear_author_data() {
  author_display_name.clear();
  author_real_name.clear();
  author_contact.clear();
  author_company.clear();
}
