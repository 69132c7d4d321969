/*
 * Answers the scripts' requests about the session's documents. Script values are first resolved to
 * model objects, then checked, then handed to Global, OpenSave or the timeline, and results go
 * back as facades from ScriptValues. Arguments are checked ahead of the change they steer, so a
 * refused call reports through ScriptValues::error and leaves the project list and the document as
 * they were. Cel coordinates are clamped into range, while positions for a new frame or layer are
 * refused when out of range. Cels go out through one cache, so asking twice for a living cel gives
 * the same script object.
 */
#include "Services/ExtensionsApi/ProjectAPI.h"

#include <QJSEngine>
#include <QSet>

#include "Classes/Cels/BaseCel.h"
#include "Classes/Edits/PropertyEdit.h"
#include "Classes/Frame.h"
#include "Classes/ImageExtended.h"
#include "Classes/Layers/BaseLayer.h"
#include "Classes/Layers/PixelLayer.h"
#include "Classes/Project.h"
#include "Classes/ResourceProject.h"
#include "Services/Export.h"
#include "Services/ExtensionsApi/ExtensionApiHandle.h"
#include "Services/ExtensionsApi/ScriptModelHandles.h"
#include "Services/ExtensionsApi/ScriptValues.h"
#include "Services/Global.h"
#include "Services/OpenSave.h"
#include "UI/Timeline/AnimationTimeline.h"

namespace {

// Gives null for a value that is no ProjectHandle as well as for a handle whose project is gone,
// so callers need a single null check for both.
std::shared_ptr<Project> _project_of(const QJSValue& value) {
  auto* handle = qobject_cast<ProjectHandle*>(value.toQObject());
  return handle ? handle->project() : nullptr;
}

// Only a real string is taken: undefined, null and numbers such as 5 become "untitled". An empty
// string is still a string and passes through.
QString _name_or_untitled(const QJSValue& name) {
  return name.isString() ? name.toString() : Global::tr("untitled");
}

// Having either list empty is enough. The callers rely on this before clamping, because std::clamp
// with an upper bound of size - 1 = -1 and a lower bound of 0 is undefined.
bool _is_empty(const Project& project) { return project.frames.isEmpty() || project.layers.isEmpty(); }

}  // namespace

ProjectAPI::ProjectAPI(ExtensionApiHandle* api) : _api(api) {}

// Looks the cel up by address and reuses the stored facade only if it still refers to this very
// cel; otherwise a new facade is made and stored.
QJSValue ProjectAPI::_cel_value(const std::shared_ptr<BaseCel>& cel) {
  if (!cel) return QJSValue(QJSValue::NullValue);
  const auto it = _cels.constFind(cel.get());
  // The same address may hold a newer cel once the old one is gone: the facade says which.
  if (it != _cels.constEnd()) {
    auto* handle = qobject_cast<CelHandle*>(it->toQObject());
    if (handle && handle->cel() == cel) return *it;
  }
  // The limit starts a sweep and is not a cap: entries whose cel is gone are dropped, living ones
  // stay, so the map may remain larger than 4096.
  if (_cels.size() > 4096) {
    _cels.removeIf([](const QHash<const BaseCel*, QJSValue>::iterator& entry) {
      auto* handle = qobject_cast<CelHandle*>(entry.value().toQObject());
      return !handle || !handle->alive();
    });
  }
  const QJSValue value = ScriptValues::cel(*_api->engine(), cel);
  // Inserting under an address that is already a key replaces the outdated facade, so an address
  // has one entry at a time.
  _cels.insert(cel.get(), value);
  return value;
}

QJSValue ProjectAPI::current_project() const {
  return ScriptValues::project(*_api->engine(), Global::instance().current_project_shared());
}

// The project must be in the session's list, not merely alive. A value that is no project and a
// project that isn't listed both end as index -1 and leave the current project as it is.
void ProjectAPI::set_current_project(const QJSValue& value) {
  Global& g = Global::instance();
  const std::shared_ptr<Project> project = _project_of(value);
  const int index = project ? int(g.projects.indexOf(project)) : -1;
  if (index < 0) {
    ScriptValues::error(QStringLiteral("current_project: the project is not open"));
    return;
  }
  g.set_current_project_index(index);
}

// Builds the whole project before appending it to the session, so an early return with null leaves
// no half-made project behind. Undefined or null for size and colour means the default, while a
// value that can't be converted is an error.
QJSValue ProjectAPI::new_project(const QJSValue& frames, const QJSValue& name, const QJSValue& size,
                                 const QJSValue& fill_color, bool is_resource) {
  QJSEngine& engine = *_api->engine();
  // Given frames are copied: a new project never shares another one's cels.
  QList<std::shared_ptr<Frame>> copies;
  if (frames.isArray()) {
    const int n = frames.property(QStringLiteral("length")).toInt();
    for (int i = 0; i < n; ++i) {
      auto* handle = qobject_cast<FrameHandle*>(frames.property(quint32(i)).toQObject());
      const std::shared_ptr<Frame> frame = handle ? handle->frame() : nullptr;
      // One cel per frame matches the single PixelLayer added further down. The first frame that
      // fails ends the call, and the copies made so far are released with the list.
      if (!frame || frame->cels.size() != 1 || !frame->cels[0]) {
        ScriptValues::error(QStringLiteral("new_project: frame %1 is not a frame of exactly one cel").arg(i));
        return QJSValue(QJSValue::NullValue);
      }
      copies.append(std::make_shared<Frame>(QList<std::shared_ptr<BaseCel>>{frame->cels[0]->duplicate_cel()},
                                            frame->duration));
    }
  }
  QString project_name = _name_or_untitled(name);
  // A string can still be unusable as a file name, so the name falls back a second time. No error
  // is reported for that, unlike for a bad size or colour.
  if (!Export::is_valid_file_name(project_name)) project_name = Global::tr("untitled");
  QSize project_size(64, 64);
  if (!size.isUndefined() && !size.isNull()) {
    const std::optional<QSize> given = ScriptValues::to_size(size);
    if (!given) {
      ScriptValues::error(QStringLiteral("new_project: the size is not a size of at most %1 x %1")
                              .arg(ScriptValues::MAX_SIDE));
      return QJSValue(QJSValue::NullValue);
    }
    project_size = *given;
  }
  Color fill = Color::transparent();
  if (!fill_color.isUndefined() && !fill_color.isNull()) {
    const std::optional<Color> given = ScriptValues::to_color(fill_color);
    if (!given) {
      ScriptValues::error(QStringLiteral("new_project: the fill colour is not a colour"));
      return QJSValue(QJSValue::NullValue);
    }
    fill = *given;
  }
  std::shared_ptr<Project> project =
      is_resource ? std::make_shared<ResourceProject>(copies, project_name, project_size)
                  : std::make_shared<Project>(copies, project_name, project_size);
  project->layers.append(std::make_shared<PixelLayer>(project.get()));
  project->fill_color = fill;
  // The blank frame is appended whether or not frames were given, so it follows any copied ones.
  project->frames.append(project->new_empty_frame());
  // Appending does not touch the current project index here; a script that wants to work on the
  // new project assigns it to current_project.
  Global::instance().projects.append(project);
  return ScriptValues::project(engine, project);
}

// Returns the pixel image held by the ImageExtended, not the ImageExtended itself. With from_data
// the pixels are first filled from raw bytes, whose count must match the size and format exactly.
QJSValue ProjectAPI::new_image_extended(int width, int height, bool mipmaps, int format, bool is_indexed,
                                        const QJSValue& from_data) {
  QJSEngine& engine = *_api->engine();
  if (width < 1 || height < 1 || width > ScriptValues::MAX_SIDE || height > ScriptValues::MAX_SIDE) {
    ScriptValues::error(QStringLiteral("new_image_extended: %1 x %2 is not a size from 1 x 1 to %3 x %3")
                            .arg(width)
                            .arg(height)
                            .arg(ScriptValues::MAX_SIDE));
    return QJSValue(QJSValue::NullValue);
  }
  const auto qformat = QImage::Format(format);
  // Scripts pass the format as a plain number, so both ends are checked before qformat is used for
  // anything. Format_Invalid is 0, which rules out zero and negative numbers.
  if (format <= QImage::Format_Invalid || format >= QImage::NImageFormats) {
    ScriptValues::error(QStringLiteral("new_image_extended: unknown pixel format %1").arg(format));
    return QJSValue(QJSValue::NullValue);
  }
  std::shared_ptr<ImageExtended> image =
      ImageExtended::create_custom(width, height, mipmaps, qformat, is_indexed);
  if (!from_data.isUndefined() && !from_data.isNull()) {
    // A value that holds no bytes turns into an empty array, which the size check below refuses.
    const QByteArray bytes = from_data.toVariant().toByteArray();
    const int depth = QImage::toPixelFormat(qformat).bitsPerPixel();
    // Bytes in one row without padding: a width of 3 at 24 bits per pixel gives 3 * 24 / 8 = 9.
    // The widening to qsizetype comes first so that the product isn't computed in int.
    const qsizetype row = qsizetype(width) * depth / 8;
    // Formats whose pixels don't fill whole bytes, such as 1 bit per pixel, can't be described by
    // this row size. They are refused whatever the length, and the message then gives -1 as the
    // needed count.
    if (depth % 8 != 0 || bytes.size() != row * height) {
      ScriptValues::error(QStringLiteral("new_image_extended: the data holds %1 bytes, a %2 x %3 image of "
                                         "this format needs %4")
                              .arg(bytes.size())
                              .arg(width)
                              .arg(height)
                              .arg(depth % 8 != 0 ? -1 : row * height));
      return QJSValue(QJSValue::NullValue);
    }
    QImage raw(width, height, qformat);
    // Copied row by row because QImage aligns its scan lines to 4 bytes: the 9 bytes of the row
    // above sit in a line of 12, so one copy of the whole block would shift every row after the
    // first.
    for (int y = 0; y < height; ++y) memcpy(raw.scanLine(y), bytes.constData() + row * y, size_t(row));
    image->copy_from_custom(raw, is_indexed);
  }
  return ScriptValues::image(engine, image->image);
}

// Starts from an empty frame list and adds no layer here. As long as frames or layers are missing,
// the cel functions of this class treat the project as having no cels.
QJSValue ProjectAPI::new_empty_project(const QJSValue& name, bool is_resource) {
  const QString project_name = _name_or_untitled(name);
  std::shared_ptr<Project> project =
      is_resource ? std::make_shared<ResourceProject>(QList<std::shared_ptr<Frame>>{}, project_name)
                  : std::make_shared<Project>(QList<std::shared_ptr<Frame>>{}, project_name);
  Global::instance().projects.append(project);
  return ScriptValues::project(*_api->engine(), project);
}

// Any project its handle still reaches will do; it need not be in the session's list. Other values
// give null without an error.
QJSValue ProjectAPI::get_project_info(const QJSValue& value) {
  const std::shared_ptr<Project> project = _project_of(value);
  if (!project) return QJSValue(QJSValue::NullValue);
  return ScriptValues::to_script(*_api->engine(), project->serialize());
}

// Pairs are [frame, layer], clamped into the project. With 3 frames and 2 layers, [[9, 0], [2, 0],
// [1, -4]] becomes (2, 0) and (1, 0), and the last one, (1, 0), becomes the current cel.
void ProjectAPI::select_cels(const QJSValue& selected_array) {
  Project* project = Global::instance().current_project();
  if (!project || _is_empty(*project)) {
    ScriptValues::error(QStringLiteral("select_cels: the current project has no cels"));
    return;
  }
  QJSValue array = selected_array;
  // Only a missing argument selects the first cel. Null or another value that is no array counts
  // as zero pairs and falls through to the current cel.
  if (array.isUndefined()) array = _api->engine()->evaluate(QStringLiteral("[[0, 0]]"));
  const int frames = int(project->frames.size());
  const int layers = int(project->layers.size());
  QList<QPoint> selected;
  const int n = array.isArray() ? array.property(QStringLiteral("length")).toInt() : 0;
  for (int i = 0; i < n; ++i) {
    const QJSValue pair = array.property(quint32(i));
    // A malformed pair is skipped without an error, so the valid ones around it still count.
    if (!pair.isArray() || pair.property(QStringLiteral("length")).toInt() != 2) continue;
    if (!pair.property(0).isNumber() || !pair.property(1).isNumber()) continue;
    const QPoint cel(std::clamp(pair.property(0).toInt(), 0, frames - 1),
                     std::clamp(pair.property(1).toInt(), 0, layers - 1));
    // Compared after clamping, because different pairs from the script can land on the same cel.
    if (!selected.contains(cel)) selected.append(cel);
  }
  // Without a valid pair the current cel stays, selected.
  if (selected.isEmpty()) selected.append(QPoint(project->current_frame, project->current_layer));
  project->selected_cels = selected;
  project->change_cel(selected.last().x(), selected.last().y());
}

QJSValue ProjectAPI::get_current_cel() {
  Project* project = Global::instance().current_project();
  if (!project || _is_empty(*project)) return QJSValue(QJSValue::NullValue);
  return _cel_value(project->get_current_cel());
}

// Out-of-range numbers are pulled to the nearest end: frame 7 of a project with 3 frames reads
// frame 2. The project may be any living one, not just the current one.
QJSValue ProjectAPI::get_cel_at(const QJSValue& value, int frame, int layer) {
  const std::shared_ptr<Project> project = _project_of(value);
  if (!project || _is_empty(*project)) return QJSValue(QJSValue::NullValue);
  frame = std::clamp(frame, 0, int(project->frames.size()) - 1);
  layer = std::clamp(layer, 0, int(project->layers.size()) - 1);
  const auto& cels = project->frames[frame]->cels;
  // The clamp uses the number of layers, but the index goes into this frame's own list of cels,
  // which is checked separately.
  if (layer >= cels.size()) return QJSValue(QJSValue::NullValue);
  return _cel_value(cels[layer]);
}

// Works on the current project only. The image is checked first, then the target cel, so nothing
// is replaced unless both fit.
void ProjectAPI::set_pixelcel_image(const QJSValue& value, int frame, int layer) {
  Project* project = Global::instance().current_project();
  if (!project || _is_empty(*project)) {
    ScriptValues::error(QStringLiteral("set_pixelcel_image: the current project has no cels"));
    return;
  }
  const QImage image = ScriptValues::to_image(value);
  if (image.isNull() || image.width() > ScriptValues::MAX_SIDE || image.height() > ScriptValues::MAX_SIDE) {
    ScriptValues::error(
        QStringLiteral("set_pixelcel_image: not an image of at most %1 x %1").arg(ScriptValues::MAX_SIDE));
    return;
  }
  frame = std::clamp(frame, 0, int(project->frames.size()) - 1);
  layer = std::clamp(layer, 0, int(project->layers.size()) - 1);
  const auto& cels = project->frames[frame]->cels;
  const std::shared_ptr<BaseCel> cel = layer < cels.size() ? cels[layer] : nullptr;
  // The message shows the clamped position, which can differ from the one the script passed.
  if (!cel || cel->get_class_name() != QLatin1String("PixelCel")) {
    ScriptValues::error(QStringLiteral("cel at frame %1, layer %2 is not a PixelCel").arg(frame).arg(layer));
    return;
  }
  // The image is brought to RGBA8888 whatever format the script supplied. Note the order of the
  // arguments: layer comes before frame here, the reverse of this function's own.
  OpenSave::instance().open_image_at_cel(image.convertToFormat(QImage::Format_RGBA8888), layer, frame);
}

void ProjectAPI::add_new_frame(int after_frame) {
  Global& g = Global::instance();
  Project* project = g.current_project();
  // Refused rather than clamped, so a wrong position doesn't put a frame somewhere unexpected. A
  // project without frames fails here for every number.
  if (!project || after_frame < 0 || after_frame >= project->frames.size()) {
    ScriptValues::error(QStringLiteral("invalid (after_frame): %1").arg(after_frame));
    return;
  }
  if (!g.animation_timeline) {
    ScriptValues::error(QStringLiteral("add_new_frame: there is no timeline"));
    return;
  }
  // The frame that was current stays current, wherever the new one lands; the add's own switch
  // to the new frame and the switch back reach the views as one cel_switched.
  const std::shared_ptr<Frame> previous = project->frames.value(project->current_frame);
  Global::CelSwitchHold hold;
  // add_frame takes no position, so the place is handed over through current_frame.
  project->current_frame = after_frame;
  g.animation_timeline->add_frame();
  // The earlier frame is found by identity, since its number may have moved: if frame 4 was
  // current and the new frame lands at 2, it is now frame 5.
  const int index = int(project->frames.indexOf(previous));
  if (index >= 0 && index != project->current_frame) project->change_cel(index, -1);
}

// Adds the layer through the timeline's own menu handler, then works out which layer is new, names
// it if a name was given, and returns to the layer that was current. An empty name keeps the one
// the layer was made with.
void ProjectAPI::add_new_layer(int above_layer, const QString& name, int type) {
  Global& g = Global::instance();
  Project* project = g.current_project();
  if (!project || above_layer < 0 || above_layer >= project->layers.size()) {
    ScriptValues::error(QStringLiteral("invalid (above_layer) %1").arg(above_layer));
    return;
  }
  if (type < 0 || type >= 5) {
    ScriptValues::error(QStringLiteral("invalid (type): %1").arg(type));
    return;
  }
  if (!g.animation_timeline) {
    ScriptValues::error(QStringLiteral("add_new_layer: there is no timeline"));
    return;
  }
  const std::shared_ptr<BaseLayer> previous = project->layers.value(project->current_layer);
  // The handler's call yields no layer to work with here, so the layers present beforehand are
  // remembered and the new one is found by comparison.
  const QSet<BaseLayer*> before = [&] {
    QSet<BaseLayer*> set;
    for (const auto& layer : project->layers) set.insert(layer.get());
    return set;
  }();
  // As for frames: one cel_switched for the add and the switch back.
  Global::CelSwitchHold hold;
  project->current_layer = above_layer;
  g.animation_timeline->on_add_layer_list_id_pressed(type);
  std::shared_ptr<BaseLayer> added;
  for (const auto& layer : project->layers) {
    // Without a break, the last new layer in the list is the one taken.
    if (!before.contains(layer.get())) added = layer;
  }
  if (added && !name.isEmpty()) {
    // Part of making the layer: undoing the add takes the named layer away.
    PropertyEdit edit(*project, QStringLiteral("Rename Layer"), Project::LAYER_PROPERTIES);
    // The old name is read before the edit is applied, and both lambdas hold the layer by shared
    // pointer, so the step stays usable after this function ends.
    const QString old = added->name();
    edit.add_step([added, name] { added->set_name(name); }, [added, old] { added->set_name(old); });
    edit.apply_without_history();
  }
  // If no layer appeared, only the current_layer written above has to be put back, with no switch.
  // Otherwise change_cel runs if the earlier layer isn't current, using its index after the
  // insertion.
  const int index = int(project->layers.indexOf(previous));
  if (!added)
    project->current_layer = index >= 0 ? index : project->current_layer;
  else if (index >= 0 && index != project->current_layer)
    project->change_cel(-1, index);
}
