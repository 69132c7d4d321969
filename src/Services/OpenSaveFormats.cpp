// The open dispatcher: its table of readers in FileFormats, the image routing, the import
// option registry and the openers of sounds, fonts, shaders and palettes.
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFont>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QUrl>
#include <new>

#include "Classes/Cels/BaseCel.h"
#include "Classes/Edits/PropertyEdit.h"
#include "Classes/Edits/StructureEdit.h"
#include "Classes/Frame.h"
#include "Classes/ImageImporter.h"
#include "Classes/Layers/AudioLayer.h"
#include "Classes/Layers/GroupLayer.h"
#include "Classes/Palettes.h"
#include "Classes/Project.h"
#include "Classes/ProjectFileReader.h"
#include "Classes/SoftwareParsers/AsepriteParser.h"
#include "Classes/SoftwareParsers/KritaParser.h"
#include "Classes/SoftwareParsers/PhotoshopParser.h"
#include "Platform/ShaderTranslator.h"
#include "Platform/StillImageLoader.h"
#include "Services/Global.h"
#include "Services/OpenSave.h"

namespace {

// The name used in messages and for copies; it comes from ImageImporter, as in
// set_new_imported_tab, so both files name a source the same way.
QString _decoded(const QString& path) { return ImageImporter::decoded_file_name(path); }

// A reader of the table that hands the path to one operation and takes the file.
class _Taker : public FileReader {
 public:
  // The operation returns nothing, so read() answers done whatever came of it. The chain ends
  // here, and a failure shows only if the operation reports it itself.
  explicit _Taker(std::function<void(const QString&)> take) : _take(std::move(take)) {}
  ReadResult read(const ReadRequest& request) override {
    _take(request.path);
    return ReadResult::done();
  }

 private:
  std::function<void(const QString&)> _take;
};

// An opener that makes its project itself; when it makes none, the file is either not its own
// (the next reader is asked) or ends in "Can't load file".
class _Opener : public FileReader {
 public:
  // final decides what a false from open means. With false the answer is NOT_MINE and the next
  // reader is asked; with true the file ends in a failure. video marks openers that go through
  // handle_loading_video, the one operation a user can cancel.
  _Opener(std::function<bool(const QString&)> open, bool final, bool video = false)
      : _open(std::move(open)), _final(final), _video(video) {}
  ReadResult read(const ReadRequest& request) override {
    if (_open(request.path)) return ReadResult::done();
    // Non-final openers stay silent here, because a later reader may still take the file.
    if (!_final) return ReadResult::not_mine();
    // The user stopped it: nothing to report.
    if (_video && OpenSave::instance().last_video_cancelled()) return ReadResult::failed(QString());
    return ReadResult::failed(OpenSave::tr("Can't load file '%1'.").arg(_decoded(request.path)));
  }

 private:
  std::function<bool(const QString&)> _open;
  bool _final;
  bool _video;
};

// The head of the fallback chain: animated PNG files, whatever their extension.
class _AnimatedPngReader : public FileReader {
 public:
  // Decides by content and not by extension, so it has to pass on quickly whatever is not an
  // animated PNG. NOT_MINE leaves the file to the still-image loader that follows.
  ReadResult read(const ReadRequest& request) override {
    if (!QFileInfo(request.path).isFile()) return ReadResult::not_mine();
    const OpenSave::AimgAnswer answer = OpenSave::read_animated_png(request.path);
    if (!answer.is_animated_png) return ReadResult::not_mine();
    // A damaged file that kept its first frames says what it lost.
    if (!answer.error.isEmpty()) qWarning().noquote() << answer.error;
    // The reason has already gone to the console above, so the failure carries no text. It is
    // still a failure and not NOT_MINE, so the still-image loader does not get the file.
    if (answer.frames.isEmpty()) return ReadResult::failed(QString());
    OpenSave::instance().handle_loading_aimg(request.path, answer.frames);
    return ReadResult::done();
  }
};

// The end of the fallback chain for pictures: Qt's image plugins, OpenEXR, Radiance.
class _StillImageReader : public FileReader {
 public:
  // A decoding failure is only a debug line and NOT_MINE, never an error: the video reader
  // registered after this one may still open the file.
  ReadResult read(const ReadRequest& request) override {
    if (!QFileInfo(request.path).isFile()) return ReadResult::not_mine();
    const StillImageLoader::Result loaded = StillImageLoader::load(request.path);
    if (!loaded.ok()) {
      qDebug().noquote() << "Not a still image:" << request.path << loaded.error;
      return ReadResult::not_mine();
    }
    // The image goes back undecided; whether it becomes a new project or goes to the import dialog
    // is settled after the read, by the image routing.
    return ReadResult::of(loaded.image);
  }
};

// A decoded image as a project of its own.
class _NewProjectImageReader : public ImageReader {
 public:
  // NOT_MINE when no project could be made, so open_image_as_new_tab goes on to its next image
  // reader.
  ReadResult read_image(const QString& path, const QImage& image) override {
    auto project = ImageImporter::new_project(path, image);
    return project ? ReadResult::of(project) : ReadResult::not_mine();
  }
};

}  // namespace

QString OpenSave::shaders_directory() const {
  return SHADERS_DIRECTORY.isEmpty() ? QDir(Global::user_data_dir()).filePath(QStringLiteral("shaders"))
                                     : SHADERS_DIRECTORY;
}

// Runs its body once; the flag is set first, so a repeated call cannot add a second set of
// readers. The lambdas capture this, which stays valid because there is one OpenSave for the whole
// run. An empty extension list puts a reader in the fallback chain.
void OpenSave::register_formats() {
  if (_formats_registered) return;
  _formats_registered = true;
  FileFormats& formats = FileFormats::instance();
  formats.add_builtin_image_reader(std::make_shared<_NewProjectImageReader>());
  // The fallback chain (built-ins are asked in the order registered, after any other reader): an
  // animated PNG first, so that only still pictures reach the image loader.
  formats.add_builtin_reader(std::make_shared<_AnimatedPngReader>(), {});
  formats.add_builtin_reader(std::make_shared<_StillImageReader>(), {});
  // Third in the fallback chain and final: a file that is neither an animated PNG nor a still
  // image ends here, with an error unless the user cancelled.
  formats.add_builtin_reader(
      std::make_shared<_Opener>([this](const QString& path) { return handle_loading_video(path); }, true,
                                true),
      {});
  // A GIF that the decoder refuses goes on to the video route...
  formats.add_builtin_reader(
      std::make_shared<_Opener>([this](const QString& path) { return open_gif_file(path); }, false), {"gif"});
  // ... and one that is no video either is refused with the error dialog, not in silence.
  formats.add_builtin_reader(
      std::make_shared<_Opener>([this](const QString& path) { return handle_loading_video(path); }, true,
                                true),
      {"gif"});
  formats.add_builtin_reader(
      std::make_shared<_Opener>([this](const QString& path) { return open_ora_file(path); }, true), {"ora"});
  formats.add_builtin_reader(
      std::make_shared<_Opener>([this](const QString& path) { return open_piskel_file(path); }, true),
      {"piskel"});

  formats.add_builtin_reader(std::make_shared<AsepriteFileReader>(), {"ase", "aseprite"});
  formats.add_builtin_reader(std::make_shared<PhotoshopFileReader>(), {"psd"});
  formats.add_builtin_reader(std::make_shared<KritaFileReader>(), {"kra"});
  // A lambda without this: palettes go straight to the Palettes singleton and leave the open
  // projects alone.
  formats.add_builtin_reader(std::make_shared<_Taker>([](const QString& path) {
                               Palettes::instance().import_palette_from_path(path, true);
                             }),
                             {"gpl", "pal", "json"});
  // install_extension is looked up when a file is opened, not at registration, so the extension
  // manager may set it after register_formats has run.
  formats.add_builtin_reader(std::make_shared<_Taker>([this](const QString& path) {
                               if (install_extension) {
                                 install_extension(path);
                               } else {
                                 qWarning().noquote() << "No extension manager to install" << path;
                               }
                             }),
                             {"zip"});
  formats.add_builtin_reader(std::make_shared<_Taker>([this](const QString& path) {
                               QFile file(path);
                               if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) return;
                               // Only a shader that translates is copied: the effects must be able to load
                               // it.
                               if (!ShaderTranslator::translate(QString::fromUtf8(file.readAll())).ok) return;
                               // Stays empty when nothing was copied, and then shader_copied is
                               // not emitted. The signal carries the path of the copy, not of the
                               // file the user opened.
                               QString copied;
                               _copy_into(path, shaders_directory(), &copied);
                               if (!copied.isEmpty()) emit shader_copied(copied);
                             }),
                             {"shader"});
  formats.add_builtin_reader(std::make_shared<_Taker>([this](const QString& path) { open_audio_file(path); }),
                             {"mp3", "wav"});
  // The font is loaded first, so a file that gives no usable font is not copied. A failed copy
  // does not stop the font from being listed for this run.
  formats.add_builtin_reader(std::make_shared<_Taker>([this](const QString& path) {
                               const std::optional<QFont> font = open_font_file(path);
                               if (!font) return;
                               // _copy_into does not create its folder, so it has to exist before
                               // the call.
                               QDir().mkpath(Global::FONTS_DIR_PATH());
                               QString copied;
                               _copy_into(path, Global::FONTS_DIR_PATH(), &copied);
                               Global::instance().loaded_fonts.append(*font);
                             }),
                             FONT_FILE_EXTENSIONS);
}

// Copies source into an existing folder and replaces a file of the same name there. *copied is
// written only on success, so callers pass in an empty string and test it afterwards.
void OpenSave::_copy_into(const QString& source, const QString& folder, QString* copied) {
  // The name comes from outside: it may not leave the folder.
  const QString name = Project::safe_base_name(_decoded(source));
  if (name.isEmpty()) return;
  const QString target = QDir(folder).filePath(name);
  // A file opened from the target folder itself is already in place. Without this check the remove
  // below would delete the source before it could be copied.
  if (QFileInfo(target) == QFileInfo(source)) {
    *copied = target;
    return;
  }
  // QFile::copy refuses to overwrite, so an earlier copy has to go first.
  QFile::remove(target);
  if (QFile::copy(source, target)) {
    *copied = target;
  } else {
    qWarning().noquote() << "Could not copy" << source << "to" << target;
  }
}

// Asks the readers in turn until one answers something other than NOT_MINE; a failure ends the
// search just as a success does. The path has forward slashes from here on, for the readers and
// for the messages.
bool OpenSave::handle_loading_file(const QString& path, bool force_import_dialog_on_images) {
  QString clean = path;
  clean.replace('\\', '/');
  const std::shared_ptr<Project> current = Global::instance().current_project_shared();
  // Only an untouched current project is offered for filling; with any other, into is null. The
  // same pointer later tells _open_read_result whether a reader reused that project or made a new
  // one.
  const ReadRequest request{clean, current && current->is_empty() ? current : nullptr,
                            force_import_dialog_on_images};
  for (const auto& reader : FileFormats::instance().readers_for(QFileInfo(clean).suffix())) {
    ReadResult result;
    // A huge or damaged file can exhaust memory inside a reader. That counts as a failure of this
    // file, so the application goes on and no further reader is tried.
    try {
      result = reader->read(request);
    } catch (const std::bad_alloc&) {
      result = ReadResult::failed(tr("File failed to open. Error code %1 (%2)")
                                      .arg(ProjectFileReader::ERR_FILE_CORRUPT)
                                      .arg(ProjectFileReader::out_of_memory_text()));
    }
    if (result.status == ReadResult::Status::NOT_MINE) continue;
    _open_read_result(result, request.into, clean, false, request.force_import_dialog_on_images);
    return result.status == ReadResult::Status::OK;
  }
  // Reached only when each reader asked said NOT_MINE, or when there were none.
  Global::instance().popup_error(tr("Can't load file '%1'.").arg(_decoded(clean)));
  return false;
}

// With one empty project the image opens directly; with one edited project, or two tabs of any
// kind, it goes to the dialog. Without a dialog installed it opens directly even when the dialog
// was forced. A null image is ignored.
void OpenSave::handle_loading_image(const QString& path, const QImage& image, bool force_import_dialog) {
  if (image.isNull()) return;
  const Global& g = Global::instance();
  const Project* current = g.current_project();
  const bool untouched = g.projects.size() <= 1 && (!current || current->is_empty());
  if ((untouched && !force_import_dialog) || !show_import_dialog) {
    open_image_as_new_tab(path, image);
    return;
  }
  show_import_dialog(path, image);
}

// Registers the name and the scene under one id, which is also the handle for
// remove_import_option.
int OpenSave::add_import_option(const QString& import_name, const QVariant& import_scene) {
  QStringList in_use = BUILT_IN_IMPORT_NAMES;
  for (const auto& [name, id] : std::as_const(custom_import_names)) in_use.append(name);
  QString unique = import_name;
  // The bound is enough: with k names in use, the plain name and the suffixes _1 to _k give k + 1
  // candidates, so one is free. A second "BRUSH" becomes "BRUSH_1", a third "BRUSH_2".
  for (int n = 1; in_use.contains(unique) && n <= in_use.size(); ++n)
    unique = QString("%1_%2").arg(import_name).arg(n);
  // Takes the lowest free id from 11 up, so removed ids are used again: with 11, 12 and 13 taken
  // and 12 removed, the next option gets 12.
  int id = int(BUILT_IN_IMPORT_NAMES.size());
  while (custom_importer_scenes.contains(id)) ++id;
  custom_import_names.append({unique, id});
  custom_importer_scenes.insert(id, import_scene);
  return id;
}

// Both containers have to drop the id together, since add_import_option checks names in one and
// ids in the other. An unknown id changes nothing.
void OpenSave::remove_import_option(int id) {
  custom_import_names.removeIf([id](const QPair<QString, int>& entry) { return entry.second == id; });
  custom_importer_scenes.remove(id);
}

// Returns without a message when the extension is another one, no project is open, the file cannot
// be read or the probe refuses the bytes. These checks come before the first change to the
// project.
void OpenSave::open_audio_file(const QString& path) {
  const QString extension = QFileInfo(path).suffix().toLower();
  if (extension != QLatin1String("mp3") && extension != QLatin1String("wav")) return;
  Project* project = Global::instance().current_project();
  if (!project) return;
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return;
  const QByteArray bytes = file.readAll();
  if (!AudioLayer::probe_audio(bytes)) return;
  for (const auto& layer : project->get_all_audio_layers(false)) {
    // The first layer without sound takes the file, and no layer is added; layers that already
    // have sound are never overwritten.
    if (!layer->audio().isEmpty()) continue;
    // Not an undo action, but the project file stores the sound.
    PropertyEdit edit(*project, QString(), Project::LAYER_PROPERTIES);
    // The undo half is empty because the edit is applied without history.
    edit.add_step([layer, bytes] { layer->set_audio(bytes); }, [] {});
    edit.apply_without_history();
    return;
  }
  auto layer = std::make_shared<AudioLayer>(project, QFileInfo(_decoded(path)).completeBaseName());
  layer->set_audio(bytes);
  QList<std::shared_ptr<BaseCel>> cels;
  // A new layer needs one cel for each frame: a project with 3 frames gets 3 empty cels, passed to
  // add_layers together with the layer and its index.
  for (int f = 0; f < project->frames.size(); ++f) {
    auto cel = layer->new_empty_cel();
    cel->project = project;
    cels.append(cel);
  }
  // Above the current layer, or inside it when it is a group.
  const int current = qBound(0, project->current_layer, int(project->layers.size()) - 1);
  int at = int(project->layers.size());
  if (!project->layers.isEmpty()) {
    BaseLayer* current_layer = project->layers[current].get();
    if (qobject_cast<GroupLayer*>(current_layer)) {
      // The new layer takes the group's index and pushes the group up by one, so it lies directly
      // below its parent in the list. With the group at 2, the layer goes to 2 and the group to 3.
      at = current;
      layer->parent = current_layer;
    } else {
      at = current + 1;
      layer->parent = current_layer->parent;
    }
  }
  // Read before the edit runs, so that undo can return to the cel selected until now.
  const int old_frame = project->current_frame, old_layer = project->current_layer;
  StructureEdit edit(*project, tr("Add Layer"));
  edit.add_layers({layer}, {at}, {cels});
  edit.add_step([project, at] { project->change_cel(-1, at); },
                [project, old_frame, old_layer] { project->change_cel(old_frame, old_layer); });
  edit.commit();
}

// Registers the font with Qt for this run and returns its first family; a file holding several
// families yields just that one.
std::optional<QFont> OpenSave::open_font_file(const QString& path) {
  const QString extension = QFileInfo(path).suffix().toLower();
  // Qt has no bitmap fonts: "fnt" and "font" give no font data.
  if (extension == QLatin1String("fnt") || extension == QLatin1String("font")) return std::nullopt;
  // The font database needs a QGuiApplication; without this check a run with only a core
  // application would fail inside Qt.
  if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance())) return std::nullopt;
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
  const int id = QFontDatabase::addApplicationFontFromData(file.readAll());
  // A negative id means that Qt refused the data; the empty family list then leads to nullopt.
  const QStringList families = id >= 0 ? QFontDatabase::applicationFontFamilies(id) : QStringList();
  if (families.isEmpty()) return std::nullopt;
  return QFont(families.first());
}
