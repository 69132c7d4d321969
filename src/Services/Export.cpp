/*
 * Exports the processed images of a project as stills, animations or videos, or through an
 * extension's own exporter. export_processed_images checks the target, builds the paths, asks
 * about overwriting, scales copies and then picks a writer. GIF and APNG jobs go to
 * export_animated, which normally writes on a worker thread; the other writers block the caller.
 * The worker has its own copy of the job and reports progress through an atomic counter and a
 * queued signal, while `_animated` describes the open run on the main side. That run is closed by
 * _finish_animated_export, reached from the watcher's signal or from wait_for_animated_export,
 * whichever comes first.
 */
#include "Services/Export.h"

#include <QDebug>
#include <QDir>
#include <QEventLoop>
#include <QFileInfo>
#include <QMetaMethod>
#include <QSaveFile>
#include <QtConcurrent/QtConcurrentRun>
#include <algorithm>

#include "Classes/AnimationExporters/Ffmpeg.h"
#include "Classes/AnimationTag.h"
#include "Classes/FileFormats.h"
#include "Classes/Layers/BaseLayer.h"
#include "Classes/Project.h"
#include "Classes/ProjectFileReader.h"
#include "Classes/ProjectFileWriter.h"
#include "Classes/StillImageExporter.h"
#include "Platform/BrowserBridge.h"
#include "Platform/ZipArchive.h"
#include "Services/Global.h"

// Writers receive the format as a plain number in the job. This stops the build if the still
// formats are renumbered in one of the two enums only.
static_assert(int(Export::PNG) == StillImageExporter::PNG && int(Export::WEBP) == StillImageExporter::WEBP &&
              int(Export::JPEG) == StillImageExporter::JPEG && int(Export::EXR) == StillImageExporter::EXR);

namespace {

const char* const kFileExistsAlert =
    QT_TRANSLATE_NOOP("Export", "The following files already exist. Do you wish to overwrite them?\n%1");

// Pads but never cuts: 7 with 4 digits gives "0007", and 12345 stays "12345".
QString padded(int number, int digits) { return QString::number(number).rightJustified(digits, '0'); }

// The tag's name as a folder and file-name part: ASCII letters, digits and "_" only.
QString tag_folder_name(const QString& name) {
  // Other characters are dropped, not replaced: "Walk Left!" becomes "WalkLeft", and a name
  // without any allowed character becomes empty.
  QString out;
  for (const QChar c : name) {
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_') out.append(c);
  }
  return out;
}

// A QPointer turns null when the project is deleted, which can happen while a run is still
// writing.
QPointer<Project> project_pointer(Project* project) { return QPointer<Project>(project); }

// False for a null object too, so callers can pass an optional dialog straight in. The dialog
// needs no common base class, only the slots it wants to be called on.
bool has_method(QObject* object, const char* signature) {
  return object && object->metaObject()->indexOfMethod(QMetaObject::normalizedSignature(signature)) >= 0;
}

}  // namespace

Export& Export::instance() {
  static Export service;
  return service;
}

Export::Export() {
  qRegisterMetaType<ProcessedImage>();
  // Relies on the built-in formats being numbered without gaps from PNG to WEBM.
  for (int f = PNG; f <= WEBM; ++f) image_exports.append(f);
  spritesheet_exports = {PNG, WEBP, JPEG, EXR};
  // Membership here also decides how files are made: is_single_file_format reads this list, and
  // such a format puts all images into one file.
  animated_formats = {GIF, APNG, MP4, AVI, OGV, MKV, WEBM};
  ffmpeg_formats = {MP4, AVI, OGV, MKV, WEBM};
  connect(&gif_export_thread, &QFutureWatcherBase::finished, this, &Export::_finish_animated_export);
  // Emitted on the worker; the slot runs on the main thread.
  connect(this, &Export::_frame_written, this, &Export::_on_frame_written, Qt::QueuedConnection);
  // The program ends only after a running export has written its file.
  if (QCoreApplication::instance()) {
    connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, this,
            [this] { wait_for_animated_export(); });
  }
}

// The wait keeps the members alive that the worker still uses, since its frame callback emits a
// signal of this object.
Export::~Export() {
  // Too late for the success steps; the file is still finished.
  if (_animated) gif_export_thread.waitForFinished();
}

bool Export::is_ffmpeg_installed() const { return Ffmpeg::is_installed(Ffmpeg::program()); }

// The dialog call is skipped when there is no matching slot; the signal goes out in either case,
// so other listeners follow the progress without a dialog.
void Export::_toggle_progress_popup(QObject* export_dialog, bool open) {
  if (has_method(export_dialog, "toggle_export_progress_popup(bool)"))
    QMetaObject::invokeMethod(export_dialog, "toggle_export_progress_popup", Q_ARG(bool, open));
  emit export_progress_popup_toggled(open);
}

void Export::_increase_export_progress(QObject* export_dialog) {
  // Adding a rounded fraction many times can end slightly above 100, hence the cap.
  export_progress = std::min(100.0, export_progress + export_progress_fraction);
  if (has_method(export_dialog, "set_export_progress_bar(double)"))
    QMetaObject::invokeMethod(export_dialog, "set_export_progress_bar", Q_ARG(double, export_progress));
  emit export_progress_changed(export_progress);
}

void Export::_on_frame_written(int run) {
  // A late frame of an earlier run does not move the bar of the next one.
  if (_animated && _animated->run == run) _catch_up_progress();
}

void Export::_catch_up_progress() {
  // Draws the frames that are written but not yet shown: with 3 written and 1 shown it advances
  // two steps, and the signals still queued for them then find nothing to do. `_animated` is
  // tested on each turn because the dialog slots called from here could end the run.
  while (_animated && _animated->shown < _animated->written->load()) {
    ++_animated->shown;
    _increase_export_progress(_animated->export_dialog);
  }
}

void Export::export_animated(ExportJob job, std::shared_ptr<FileExporter> writer, QObject* export_dialog,
                             bool content_uri, bool bookkeeping) {
  // Closes an earlier run, with its success steps, before its state is overwritten below.
  wait_for_animated_export();
  const int run = ++_run_counter;
  // Eight images give steps of 12.5 percent; an empty job gets one full step instead of a division
  // by zero.
  export_progress_fraction = job.images.isEmpty() ? 100.0 : 100.0 / double(job.images.size());
  export_progress = 0.0;
  // Shared between the run and the worker's callback, so the counter outlives whichever of them
  // goes first.
  auto written = std::make_shared<std::atomic<int>>(0);
  _animated = AnimatedRun{
      run, project_pointer(job.project), export_dialog, job.paths, content_uri, bookkeeping, written, 0};
  if (has_method(export_dialog, "set_export_progress_bar(double)"))
    QMetaObject::invokeMethod(export_dialog, "set_export_progress_bar", Q_ARG(double, 0.0));
  emit export_progress_changed(0.0);
  _toggle_progress_popup(export_dialog, true);
  // The worker gets its own copy of the images and never touches the project or the interface.
  job.project = nullptr;
  // Runs on the worker. The counter goes up before the signal is sent, so the slot finds the frame
  // already counted.
  job.frame_done = [this, run, written] {
    written->fetch_add(1);
    emit _frame_written(run);
  };
  // The error text travels back with the result, because the popup for it is opened on the main
  // thread.
  const auto write = [job = std::move(job), writer = std::move(writer)] {
    QString error;
    const bool ok = writer->write(job, &error);
    return std::make_pair(ok, error);
  };
  // The page's download bridge lives on the main thread.
  if (BrowserBridge::instance().is_active()) {
    // Here the job is written before this call returns. Wrapping the result in a ready future lets
    // the run end through the same watcher signal as a threaded one.
    gif_export_thread.setFuture(QtFuture::makeReadyFuture(write()));
    return;
  }
  gif_export_thread.setFuture(QtConcurrent::run(write));
}

void Export::_finish_animated_export() {
  // The future, not the watcher: the watcher learns of the end only through an event.
  if (!_animated || !gif_export_thread.future().isFinished()) return;
  // Frame signals may still be waiting in the event queue, so the bar is brought up to date before
  // the popup closes.
  _catch_up_progress();
  // The run is copied and cleared before any dialog or signal is reached: their handlers may start
  // a new export, which fills `_animated` again. A later watcher signal for this run then finds it
  // closed.
  const AnimatedRun finished = *_animated;
  _animated.reset();
  const auto [ok, error] = gif_export_thread.future().result();
  // Kept in a member because wait_for_animated_export needs the result after the run itself has
  // been cleared.
  _last_animated_result = ok;
  _toggle_progress_popup(finished.export_dialog, false);
  if (!ok) {
    Global::instance().popup_error(error.isEmpty() ? tr("File failed to save.") : error);
  } else if (finished.project && finished.bookkeeping) {
    // Skipped when the project was deleted during the run or when the format belongs to an
    // extension.
    _export_succeeded(finished.project, finished.paths, finished.content_uri);
  }
  emit animated_export_finished(ok);
}

bool Export::wait_for_animated_export() {
  if (!_animated) return true;
  // Blocks without processing events, so the watcher's signal cannot arrive meanwhile; the
  // finishing step is called directly instead. Without an open run the answer is true.
  gif_export_thread.waitForFinished();
  _finish_animated_export();
  return _last_animated_result;
}

// The position in this list is the format id, used for lookups in both directions, so it must keep
// the order of the enum and of the descriptions below.
const QStringList& Export::file_format_extensions() {
  static const QStringList extensions{".png", ".webp", ".jpg", ".exr", ".gif", ".apng",
                                      ".mp4", ".avi",  ".ogv", ".mkv", ".webm"};
  return extensions;
}

namespace {
const QStringList& file_format_descriptions() {
  static const QStringList descriptions{"PNG Image", "WebP Image",     "JPG Image",    "EXR Image",
                                        "GIF Image", "APNG Image",     "MPEG-4 Video", "AVI Video",
                                        "OGV Video", "Matroska Video", "WebM Video"};
  return descriptions;
}
}  // namespace

int Export::get_file_format_from_extension(const QString& extension) {
  // "GIF", "gif" and ".gif" all become ".gif" and give index 4. Built-in extensions win over
  // custom ones, and an unknown extension falls back to PNG.
  QString ext = extension.toLower();
  if (!ext.startsWith('.')) ext.prepend('.');
  const int index = int(file_format_extensions().indexOf(ext));
  if (index >= 0) return index;
  const Export& ex = instance();
  for (auto it = ex.custom_exporter_generators.cbegin(); it != ex.custom_exporter_generators.cend(); ++it) {
    // Only the dot of the requested extension is filled in, so a custom format is found only if it
    // was registered with its dot.
    if (it.value().second.toLower() == ext) return it.key();
  }
  return PNG;
}

QString Export::file_format_string(int id) const {
  if (id >= 0 && id < file_format_extensions().size()) return file_format_extensions()[id];
  // An unknown id yields a default pair and so an empty extension.
  return custom_exporter_generators.value(id).second;
}

QString Export::file_format_description(int id) const {
  if (id >= 0 && id < file_format_descriptions().size()) return file_format_descriptions()[id];
  const QString name = custom_file_formats.key(id);
  if (name.isEmpty()) return {};
  QStringList words = name.split('_', Qt::SkipEmptyParts);
  // "MY_FORMAT" becomes "My Format".
  for (QString& word : words) word = word.left(1).toUpper() + word.mid(1).toLower();
  return words.join(' ');
}

int Export::add_custom_file_format(const QString& format_name, const QString& extension,
                                   QObject* exporter_generator, int tab, bool is_animated) {
  int id = CUSTOM_FORMATS_START;
  // Takes the first free id from the start value up, so the id of a removed format is given out
  // again.
  const QList<int> taken = custom_file_formats.values();
  while (taken.contains(id)) ++id;
  if (!custom_file_formats.contains(format_name)) custom_file_formats.insert(format_name, id);
  if (!custom_exporter_generators.contains(id))
    custom_exporter_generators.insert(id, {exporter_generator, extension});
  if (is_animated && !animated_formats.contains(id)) animated_formats.append(id);
  // A tab value other than IMAGE and SPRITESHEET puts the format into both lists.
  if (tab != SPRITESHEET && !image_exports.contains(id)) image_exports.append(id);
  if (tab != IMAGE && !spritesheet_exports.contains(id)) spritesheet_exports.append(id);
  return id;
}

void Export::remove_custom_file_format(int id) {
  const QStringList names = custom_file_formats.keys(id);
  if (names.isEmpty()) return;
  custom_file_formats.remove(names.first());
  custom_exporter_generators.remove(id);
  animated_formats.removeAll(id);
  image_exports.removeAll(id);
  spritesheet_exports.removeAll(id);
}

bool Export::is_single_file_format(const Project* project) const {
  return project && animated_formats.contains(project->file_format);
}

QString Export::direction_name(AnimationDirection direction) {
  switch (direction) {
    case BACKWARDS:
      return QStringLiteral("BACKWARDS");
    case PING_PONG:
      return QStringLiteral("PING_PONG");
    case FORWARD:
      break;
  }
  // Reached by FORWARD and by any value outside the enum.
  return QStringLiteral("FORWARD");
}

bool Export::is_valid_file_name(const QString& name) {
  // Leading or trailing white space is refused, not trimmed away. The name is checked with
  // "{name}" still in it, which passes since braces are allowed.
  if (name.isEmpty() || name.trimmed() != name) return false;
  // "." and ".." name folders; more dots alone make a hidden file of nothing.
  if (std::all_of(name.begin(), name.end(), [](QChar c) { return c == '.'; })) return false;
  static const QString forbidden = QStringLiteral(":/\\?*\"|%<>");
  return std::none_of(name.begin(), name.end(),
                      [](QChar c) { return c == QChar(0) || forbidden.contains(c); });
}

// An empty separator is accepted, and so is a single dot; two dots in a row are not, because the
// separator becomes part of a path.
bool Export::is_valid_separator(const QString& separator) {
  return !separator.contains('/') && !separator.contains('\\') && !separator.contains(QChar(0)) &&
         !separator.contains(QStringLiteral(".."));
}

bool Export::_is_inside_folder(const QString& path, const QString& folder) {
  // Both paths are made absolute and cleaned before they are compared. The added slash matters:
  // for the folder /out, the path /out2/a.png shares the beginning but is refused, and so is
  // /out/../a.png, which cleans to /a.png.
  const QString root = QDir::cleanPath(QDir(folder).absolutePath());
  const QString clean = QDir::cleanPath(QDir(folder).absoluteFilePath(path));
  if (path.contains(QChar(0)) || !clean.startsWith(root + '/')) return false;
  // The file's own name must be one whole name, not a folder of the export folder.
  const QString name = QFileInfo(clean).fileName();
  return !name.isEmpty() && name != QLatin1String(".") && name != QLatin1String("..");
}

QVariantList Export::_get_processed_image_tag_name_and_start_id(const Project* project,
                                                                int processed_image_id) const {
  if (!project) return {};
  for (const auto& tag : project->animation_tags()) {
    // Where tags overlap, the first one in the project's list counts. No match gives an empty
    // list, which callers test for.
    if (tag->has_frame(processed_image_id)) return {tag->name, tag->from};
  }
  return {};
}

QString Export::_create_export_path(bool multifile, Project* project, int frame, int layer,
                                    int actual_frame_index) const {
  const int digits = number_of_digits;
  const QString& s = separator_character;
  // Names from the project become file names: reduced to safe base names.
  QString base = project->file_name;
  base.replace(QStringLiteral("{name}"), Project::safe_base_name(project->name()));
  QString layer_part;
  QString extras;
  if (multifile) {
    if (layer >= 0 && layer < project->layers.size()) {
      layer_part = '(' + Project::safe_base_name(project->layers[layer]->name()) + QStringLiteral(") ");
    }
    // File name "{name}", project "hero", separator "_" and 4 digits give "hero_0003.png" for
    // frame 3. With the layer "Body" it is "hero(Body) _0003.png".
    extras = layer_part + s + padded(current_tab == SPRITESHEET ? layer : frame, digits);
  }
  const QString extension = file_format_string(project->file_format);
  const QString folder = project->export_directory_path;
  const QVariantList tag = _get_processed_image_tag_name_and_start_id(project, actual_frame_index);
  // The tag is looked up by the frame's own index in the project, not by its position in the
  // export. Numbers then restart in each tag: with a start of 5, index 4 gets 0001 and index 5
  // gets 0002.
  if (!tag.isEmpty()) {
    const QString tag_name = tag_folder_name(tag[0].toString());
    if (include_tag_in_filename) {
      // The layer part stays, so the layers of one frame keep apart.
      extras = layer_part + s + tag_name + s + padded(actual_frame_index - tag[1].toInt() + 2, digits);
    }
    if (new_dir_for_each_frame_tag)
      return QDir(QDir(folder).filePath(tag_name)).filePath(base + extras + extension);
  }
  return QDir(folder).filePath(base + extras + extension);
}

QList<ProcessedImage> Export::_scale_processed_images() const {
  QList<ProcessedImage> scaled = processed_images;
  if (resize == 100) return scaled;
  for (ProcessedImage& p : scaled) {
    // The product is computed in 64 bits so that it cannot overflow an int. The division rounds
    // down, 15 pixels at 50 percent give 7, and a side never falls below 1.
    const int w = std::max(1, int(qint64(p.image.width()) * resize / 100));
    const int h = std::max(1, int(qint64(p.image.height()) * resize / 100));
    p.image = ImageOps::resize(ImageOps::convert(p.image, QImage::Format_RGBA8888), w, h, interpolation);
  }
  return scaled;
}

void Export::_path_alert(QObject* dialog, int path_or_name) {
  static const char* const texts[] = {QT_TR_NOOP("Directory path is not valid!"),
                                      QT_TR_NOOP("File name is not valid!"),
                                      QT_TR_NOOP("Directory path and file name are not valid!")};
  // 0 means the folder, 1 the name and 2 both. The clamp keeps the index inside the table for
  // other values.
  const QString text = tr(texts[std::clamp(path_or_name, 0, 2)]);
  if (has_method(dialog, "open_path_validation_alert_popup(int)")) {
    QMetaObject::invokeMethod(dialog, "open_path_validation_alert_popup", Q_ARG(int, path_or_name));
  } else {
    // The shared error dialog, which a run without a window also prints.
    Global::instance().popup_error(text);
  }
}

bool Export::_ask_overwrite(QObject* dialog, const QStringList& existing) {
  // Without a dialog that can both ask and answer, overwriting counts as accepted; waiting would
  // have no end.
  if (!has_method(dialog, "open_file_exists_alert_popup(QString)") ||
      !has_method(dialog, "resume_export_function()")) {
    return true;
  }
  QPointer<QObject> alive = dialog;
  QEventLoop loop;
  _resume_loop = &loop;
  _resumed = false;
  // The answer comes in two parts: this signal says that there is one, and stop_export, cleared
  // below before the question opens, says whether it was a refusal.
  const auto resumed = connect(dialog, SIGNAL(resume_export_function()), this, SLOT(_on_resume_export()));
  // A dialog that goes away without an answer counts as Cancel Export.
  const auto gone = connect(dialog, &QObject::destroyed, &loop, &QEventLoop::quit);
  stop_export = false;
  QMetaObject::invokeMethod(dialog, "open_file_exists_alert_popup",
                            Q_ARG(QString, tr(kFileExistsAlert).arg(existing.join('\n'))));
  // The answer may come at once or after any number of events.
  if (!_resumed) loop.exec();
  // The loop is a local variable, so the member must not keep pointing at it after the return.
  _resume_loop = nullptr;
  disconnect(resumed);
  disconnect(gone);
  return alive && _resumed && !stop_export;
}

void Export::_on_resume_export() {
  _resumed = true;
  if (_resume_loop) _resume_loop->quit();
}

// `error` is written without a null check, so callers must pass a valid pointer.
bool Export::_write_json(Project* project, QString* error) {
  QString name = Project::safe_base_name(project->name());
  if (name.isEmpty()) name = QStringLiteral("untitled");
  const QByteArray json = Project::document_to_json(project->serialize());
  const QString file_name = name + QStringLiteral(".json");
  if (BrowserBridge::instance().is_active()) {
    BrowserBridge::instance().download_buffer(json, file_name, QStringLiteral("application/json"));
    return true;
  }
  // QSaveFile writes to a temporary file and replaces the target in commit(), so a failed write
  // leaves an earlier JSON file as it was.
  QSaveFile file(QDir(project->export_directory_path).filePath(file_name));
  if (!file.open(QIODevice::WriteOnly)) {
    *error = tr("File failed to save. Error code %1 (%2)")
                 .arg(ProjectFileReader::ERR_FILE_CANT_OPEN)
                 .arg(file.errorString());
    return false;
  }
  // A short write counts as a failure as well, for example on a full disk.
  if (file.write(json) != json.size() || !file.commit()) {
    *error = tr("File failed to save. Error code %1 (%2)")
                 .arg(ProjectFileWriter::ERR_FILE_CANT_WRITE)
                 .arg(file.errorString());
    file.cancelWriting();
    return false;
  }
  return true;
}

// For GIF and APNG true means only that the run was started; its outcome comes with
// animated_export_finished or from wait_for_animated_export. For the other built-in formats true
// means that the writer reported success.
bool Export::export_processed_images(bool ignore_overwrites, QObject* export_dialog, Project* project) {
  if (!project) return false;
  Global& g = Global::instance();
  // 1. The folder and the name.
  const QString folder = project->export_directory_path;
  // A content URI is not a file system path, so the folder, name and overwrite checks do not apply
  // to it.
  const bool content_uri = folder.startsWith(QStringLiteral("content://"));
  const bool dir_ok = content_uri || (!folder.isEmpty() && QFileInfo(folder).isDir());
  const bool name_ok =
      content_uri || (is_valid_file_name(project->file_name) && is_valid_separator(separator_character));
  if (!dir_ok || !name_ok) {
    // At least one check failed here: only the folder gives 0, only the name gives 1, both give 2.
    _path_alert(export_dialog, !dir_ok && name_ok ? 0 : dir_ok ? 1 : 2);
    return false;
  }
  if (processed_images.isEmpty()) {
    g.popup_error(tr("There is nothing to export."));
    return false;
  }
  // 2. and 3. The paths.
  const bool single_file = is_single_file_format(project);
  // A lone image gets no number in its name, and an animated format has one file whatever the
  // number of images.
  const bool multiple_files = !single_file && processed_images.size() > 1;
  const int layer_count = std::max(1, int(project->layers.size()));
  QStringList paths;
  QStringList existing;
  for (int i = 0; i < processed_images.size(); ++i) {
    stop_export = false;
    int frame = i + 1;
    int layer = -1;
    if (split_layers) {
      // Split images are expected frame by frame with all layers of each: with 3 layers, image 4
      // is frame 2, layer 1. Frames count from 1, layers from 0.
      frame = i / layer_count + 1;
      layer = i % layer_count;
    }
    const QString path =
        _create_export_path(multiple_files, project, frame, layer, processed_images[i].frame_index);
    // Whatever the name, the separator and the tags make, the file stays in the export folder.
    if (!content_uri && !_is_inside_folder(path, folder)) {
      _path_alert(export_dialog, 1);
      return false;
    }
    if (new_dir_for_each_frame_tag && !content_uri) {
      const QString dir = QFileInfo(path).absolutePath();
      if (!QFileInfo(dir).isDir()) QDir().mkpath(dir);
    }
    // Existing files are collected first, so the user gets one question for the whole export.
    if (!ignore_overwrites && QFileInfo::exists(path)) existing.append(path);
    paths.append(path);
    if (single_file) break;
  }
  // 4. The overwrite question.
  if (!existing.isEmpty() && !_ask_overwrite(export_dialog, existing)) return false;
  // 5. Scaling, on copies.
  const QList<ProcessedImage> images = _scale_processed_images();
  // All images are checked before the first file is written, the JSON copy included.
  for (const ProcessedImage& p : images) {
    if (p.image.isNull()) {
      g.popup_error(
          tr("The scaled images would be larger than %1 pixels on a side.").arg(ImageOps::MAX_SIDE));
      return false;
    }
  }
  // 6. The JSON copy, into the chosen folder.
  if (export_json) {
    QString error;
    if (!_write_json(project, &error)) {
      g.popup_error(error);
      return false;
    }
  }
  // The paths already carry the extension of the project's format. A later change of job.format
  // alters the data written, not the file names.
  ExportJob job;
  job.project = project;
  job.paths = paths;
  job.save_quality = save_quality;
  job.format = project->file_format;
  for (const ProcessedImage& p : images) {
    // Images and durations are parallel lists: entry i of one belongs to entry i of the other.
    job.images.append(p.image);
    job.durations.append(p.duration);
  }
  // 7. An extension's own exporter.
  const bool custom = custom_exporter_generators.contains(project->file_format);
  if (custom) {
    QObject* exporter = custom_exporter_generators.value(project->file_format).first;
    if (has_method(exporter, "override_export(QVariantMap)")) {
      // Its script objects live on the main thread: it runs here once a running export ended.
      wait_for_animated_export();
      QVariantList list;
      for (const ProcessedImage& p : images) list.append(QVariant::fromValue(p));
      QVariantMap details{{QStringLiteral("processed_images"), list},
                          {QStringLiteral("export_dialog"), QVariant::fromValue(export_dialog)},
                          {QStringLiteral("export_paths"), paths},
                          {QStringLiteral("project"), QVariant::fromValue<QObject*>(project)}};
      // Stays false if the call fails, so an exporter that could not be run counts as a failed
      // export.
      bool result = false;
      QMetaObject::invokeMethod(exporter, "override_export", Q_RETURN_ARG(bool, result),
                                Q_ARG(QVariantMap, details));
      return result;
    }
    // Without one: animated formats as GIF data, still ones as PNG, never success with nothing written.
    job.format = single_file ? int(GIF) : int(PNG);
  }
  // 8. and 9. The writer of the format.
  const std::shared_ptr<FileExporter> writer = FileFormats::instance().exporter_for(job.format);
  if (!writer) {
    g.popup_error(tr("%1 export is not available in this build.").arg(file_format_description(job.format)));
    return false;
  }
  if (job.format == GIF || job.format == APNG) {
    // The success steps follow once the worker has written the file.
    export_animated(std::move(job), writer, export_dialog, content_uri, !custom);
    return true;
  }
  QString error;
  if (!writer->write(job, &error)) {
    // The hint about FFMPEG is used only when the writer gave no message of its own.
    if (is_using_ffmpeg(job.format) && error.isEmpty()) {
      error = tr("Video failed to export. Ensure that FFMPEG is installed correctly.");
    }
    g.popup_error(error.isEmpty() ? tr("File failed to save.") : error);
    return false;
  }
  if (custom) return true;
  _export_succeeded(project, paths, content_uri);
  return true;
}

// Shared by the direct writers and the finished worker run, so both leave the project in the same
// state. `paths` must not be empty, because its first entry gives the folder.
void Export::_export_succeeded(Project* project, const QStringList& paths, bool content_uri) {
  Global& g = Global::instance();
  // 10. The bookkeeping.
  g.notification_label(QStringLiteral("File(s) exported"));
  project->was_exported = true;
  emit export_menu_text_changed((project->export_overwrite ? tr("Overwrite") : tr("Export")) + ' ' +
                                project->file_name + file_format_string(project->file_format));
  // Re-exports into per-tag folders start again from the chosen folder, so folders never nest.
  if (!new_dir_for_each_frame_tag && !content_uri) {
    project->export_directory_path = QFileInfo(paths.first()).absolutePath();
  }
  g.config_cache.set_value(QStringLiteral("data"), QStringLiteral("current_dir"),
                           project->export_directory_path);
}

bool Export::external_export(Project* project) {
  if (!project) return false;
  cache_blended_frames(project);
  process_data(project);
  // Existing files are overwritten without a question here. A failed start returns false at once,
  // without waiting.
  const bool started = export_processed_images(true, Global::instance().export_dialog.object(), project);
  // The command line ends only when the file is written; its exit code is the worker's result.
  return started && wait_for_animated_export();
}

// Restores the options and drops the cached images, so process_data has to run again before the
// next export. The format lists and registered extensions stay, and a running export goes on with
// its own copy of the images.
void Export::reset_settings() {
  current_tab = IMAGE;
  frame_current_tag = ALL_FRAMES;
  export_layers = VISIBLE_LAYERS;
  direction = FORWARD;
  split_layers = false;
  sheet_layers_as_separate_files = false;
  trim_images = false;
  erase_unselected_area = false;
  orientation = COLUMNS;
  lines_count = 1;
  number_of_frames = 1;
  // At 100 percent _scale_processed_images returns the images untouched.
  resize = 100;
  interpolation = ImageOps::Interpolation::NEAREST;
  save_quality = 0.75;
  export_json = false;
  include_tag_in_filename = false;
  new_dir_for_each_frame_tag = false;
  number_of_digits = 4;
  separator_character = QStringLiteral("_");
  stop_export = false;
  blended_frames.clear();
  processed_images.clear();
}
