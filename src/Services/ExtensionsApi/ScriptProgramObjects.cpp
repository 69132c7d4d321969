/*
 * Carries calls made by extension scripts to the program's singletons (Global, Themes, Tools,
 * Palettes and others), the canvas and the drawing algorithms. Arguments arrive as script values,
 * are converted through ScriptValues and checked, and only then reach the service; results go back
 * as plain values, lists or new handles built in the engine of the calling extension. Methods that
 * need only that engine test the guarded `_api` pointer, while many that change program state ask
 * alive() first. Image work follows one path: take the QImage out of the ScriptImage handle, work
 * on it, and put it back with replace().
 */
#include "Services/ExtensionsApi/ScriptProgramObjects.h"

#include <QJSEngine>
#include <QTransform>

#include "Classes/Palette.h"
#include "Classes/Palettes.h"
#include "Classes/Project.h"
#include "Classes/ShaderImageEffect.h"
#include "Services/Export.h"
#include "Services/ExtensionsApi/ExtensionApiHandle.h"
#include "Services/ExtensionsApi/ScriptModelHandles.h"
#include "Services/ExtensionsApi/ScriptValues.h"
#include "Services/ExtensionsApi/ThemeAPI.h"
#include "Services/Global.h"
#include "Services/Import.h"
#include "Services/Model/DrawingAlgos.h"
#include "Services/OpenSave.h"
#include "Themes/Themes.h"
#include "Tools/BaseTool.h"
#include "Tools/Tools.h"
#include "UI/Canvas/Canvas.h"

namespace {

// The calling extension still runs (its handle lives as long as its engine).
bool alive(const QPointer<ExtensionApiHandle>& api) { return api && api->check_alive("call"); }

// Points are copied one by one into values of this engine, so the script can keep or change the
// list without touching the algorithm's result. An empty list gives an array of length 0, not
// null.
QJSValue points_value(QJSEngine& engine, const QList<QPoint>& points) {
  QJSValue out = engine.newArray(quint32(points.size()));
  for (qsizetype i = 0; i < points.size(); ++i)
    out.setProperty(quint32(i), ScriptValues::vector(engine, points[i].x(), points[i].y()));
  return out;
}

// Both limits are included: 1 x MAX_SIDE passes, 0 x 5 and (MAX_SIDE + 1) x 5 do not. Callers test
// it before they start an algorithm or a project edit with the size.
bool side_ok(int width, int height) {
  return width >= 1 && height >= 1 && width <= ScriptValues::MAX_SIDE && height <= ScriptValues::MAX_SIDE;
}

// A rotation in place on an image handle, with the pivot in pixels (default the centre).
template <class Rotate>
void rotate_handle(const QJSValue& value, const QJSValue& pivot_value, Rotate rotate) {
  // toQObject() gives null for a number, a text or a plain object, and qobject_cast gives null for
  // another kind of QObject, so this one test sorts out every wrong argument.
  auto* handle = qobject_cast<ScriptImage*>(value.toQObject());
  if (!handle || handle->image().isNull()) {
    ScriptValues::error(QStringLiteral("rotate: not an image"));
    return;
  }
  // The rotation works on a local RGBA8888 image, whatever format the handle held. The handle
  // keeps its old pixels until replace() below, and holds RGBA8888 afterwards.
  QImage image = handle->image().convertToFormat(QImage::Format_RGBA8888);
  // A pivot that cannot be read as a vector counts as not given. The centre is computed in
  // floating point, so a 5 x 4 image turns about (2.5, 2), between pixels, and not about a rounded
  // (2, 2).
  const QPointF pivot =
      ScriptValues::to_vector(pivot_value).value_or(QPointF(image.width(), image.height()) / 2);
  rotate(image, pivot);
  handle->replace(std::move(image));
}

// Undefined and null mean the current project, which may itself be null when none is open. A value
// that is not a ProjectHandle, or a handle whose project is gone, gives null and does not fall
// back to the current project, so a stale handle never redirects the call to another document. The
// pointer carries no ownership and is meant for use within the call.
Project* project_of(const QJSValue& value) {
  if (value.isUndefined() || value.isNull()) return Global::instance().current_project();
  auto* handle = qobject_cast<ProjectHandle*>(value.toQObject());
  return handle ? handle->project().get() : nullptr;
}

}  // namespace

// --- ScriptGlobal ---

QString ScriptGlobal::current_version() const { return Global::instance().current_version; }

// Passes on the shared pointer, not the raw one used elsewhere in this file, because the handle
// made from it keeps a weak reference and needs the shared owner to make one.
QJSValue ScriptGlobal::current_project() const {
  if (!_api) return QJSValue(QJSValue::NullValue);
  return ScriptValues::project(*_api->engine(), Global::instance().current_project_shared());
}

int ScriptGlobal::current_project_index() const { return Global::instance().current_project_index(); }

// Array positions follow Global's project list. The array is a snapshot: projects opened or closed
// later do not change it, though the handles in it notice when their project goes.
QJSValue ScriptGlobal::projects() const {
  if (!_api) return QJSValue(QJSValue::NullValue);
  QJSEngine& engine = *_api->engine();
  const auto& open = Global::instance().projects;
  QJSValue out = engine.newArray(quint32(open.size()));
  for (qsizetype i = 0; i < open.size(); ++i)
    out.setProperty(quint32(i), ScriptValues::project(engine, open[i]));
  return out;
}

QStringList ScriptGlobal::preference_names() const { return Global::preference_names(); }

// Undefined, not null, marks a name that does not exist, so a script can tell it apart from a
// stored value.
QJSValue ScriptGlobal::get_preference(const QString& name) const {
  if (!_api || !Global::has_preference(name)) return QJSValue(QJSValue::UndefinedValue);
  return ScriptValues::to_script(*_api->engine(), Global::instance().get_preference(name));
}

bool ScriptGlobal::set_preference(const QString& name, const QJSValue& value) {
  if (!alive(_api) || !Global::has_preference(name)) return false;
  // The general conversion comes first and stays in force when the preference is not a colour, or
  // when to_color() cannot read the value. In that last case the unsuitable value still goes to
  // Global::set_preference(), whose answer becomes the result.
  QVariant v = ScriptValues::from_script(value);
  // Colours come from scripts as {r, g, b, a}, lists or texts; the preference takes a Color.
  if (Global::default_preference(name).typeId() == qMetaTypeId<Color>()) {
    const std::optional<Color> c = ScriptValues::to_color(value);
    if (c) v = QVariant::fromValue(*c);
  }
  return Global::instance().set_preference(name, v);
}

QStringList ScriptGlobal::get_available_font_names() const {
  return Global::instance().get_available_font_names();
}

void ScriptGlobal::notification_label(const QString& text) {
  if (alive(_api)) Global::instance().notification_label(text);
}

void ScriptGlobal::popup_error(const QString& text) {
  if (alive(_api)) Global::instance().popup_error(text);
}

void ScriptGlobal::dialog_open(bool open) {
  if (alive(_api)) Global::instance().dialog_open(open);
}

// --- ScriptDrawingAlgos ---

QJSValue ScriptDrawingAlgos::interpolation() const {
  if (!_api) return QJSValue();
  QJSValue out = _api->engine()->newObject();
  // The position in this list is the id a script hands back to resize_image() and scale_project(),
  // which pass it on unchanged: NEAREST is 0, OMNISCALE is 7. Reordering or inserting names
  // changes what existing scripts ask for, and the loop bound must match the number of names.
  const char* names[] = {"NEAREST", "BILINEAR", "CUBIC",     "TRILINEAR",
                         "LANCZOS", "SCALE3X",  "CLEANEDGE", "OMNISCALE"};
  for (int i = 0; i < 8; ++i) out.setProperty(QLatin1String(names[i]), i);
  return out;
}

QJSValue ScriptDrawingAlgos::rotation_algorithm() const {
  if (!_api) return QJSValue();
  QJSValue out = _api->engine()->newObject();
  // Ids are again positions, but in a numbering of its own: CLEANEDGE is 1 here and 6 in
  // Interpolation, so the two sets cannot be mixed. The loop bound has to follow the list.
  const char* names[] = {"ROTXEL_SMEAR", "CLEANEDGE", "OMNISCALE", "NNS", "NN", "ROTXEL", "URD"};
  for (int i = 0; i < 7; ++i) out.setProperty(QLatin1String(names[i]), i);
  return out;
}

QJSValue ScriptDrawingAlgos::get_ellipse_points(const QJSValue& pos, const QJSValue& size) const {
  if (!_api) return QJSValue();
  // An unreadable position falls back to the origin, but an unreadable size becomes 0 x 0, which
  // side_ok() refuses, so the script gets an empty list. Positions are rounded and sizes
  // truncated: position 2.6 becomes 3, size 4.9 becomes 4, and size 0.9 becomes 0 and is refused.
  const QPointF p = ScriptValues::to_vector(pos).value_or(QPointF());
  const QPointF s = ScriptValues::to_vector(size).value_or(QPointF());
  if (!side_ok(int(s.x()), int(s.y()))) return _api->engine()->newArray();
  return points_value(*_api->engine(),
                      DrawingAlgos::get_ellipse_points(p.toPoint(), QSize(int(s.x()), int(s.y()))));
}

QJSValue ScriptDrawingAlgos::get_ellipse_points_filled(const QJSValue& pos, const QJSValue& size,
                                                       int thickness) const {
  if (!_api) return QJSValue();
  const QPointF p = ScriptValues::to_vector(pos).value_or(QPointF());
  const QPointF s = ScriptValues::to_vector(size).value_or(QPointF());
  // The thickness has the same upper limit as a side and must be at least 1. Anything outside
  // gives an empty list without a console line.
  if (!side_ok(int(s.x()), int(s.y())) || thickness < 1 || thickness > ScriptValues::MAX_SIDE)
    return _api->engine()->newArray();
  return points_value(*_api->engine(), DrawingAlgos::get_ellipse_points_filled(
                                           p.toPoint(), QSize(int(s.x()), int(s.y())), thickness));
}

bool ScriptDrawingAlgos::similar_colors(const QJSValue& c1, const QJSValue& c2, double tol) const {
  const std::optional<Color> a = ScriptValues::to_color(c1);
  const std::optional<Color> b = ScriptValues::to_color(c2);
  // If either value is not a colour the answer is false, not an error. The order matters: both
  // optionals are tested before they are dereferenced.
  return a && b && DrawingAlgos::similar_colors(*a, *b, float(tol));
}

QJSValue ScriptDrawingAlgos::scale_3x(const QJSValue& image, double tol) const {
  if (!_api) return QJSValue();
  // The source is not changed; the result goes into a new handle. A null result from the algorithm
  // is turned into a script null, so no handle is made around an empty image.
  const QImage out = DrawingAlgos::scale_3x(ScriptValues::to_image(image), float(tol));
  if (out.isNull()) return QJSValue(QJSValue::NullValue);
  return ScriptValues::image(*_api->engine(), out);
}

QJSValue ScriptDrawingAlgos::resize_image(const QJSValue& image, int width, int height,
                                          int interpolation) const {
  if (!_api) return QJSValue();
  const QImage source = ScriptValues::to_image(image);
  // Tested before the conversion, so the algorithm gets real pixels in RGBA8888 whatever format
  // the script's image had. Width, height and interpolation are not checked here; a refusal by the
  // algorithm shows up as the null image tested below.
  if (source.isNull()) return QJSValue(QJSValue::NullValue);
  const QImage out = DrawingAlgos::resize_image(source.convertToFormat(QImage::Format_RGBA8888), width,
                                                height, interpolation);
  if (out.isNull()) return QJSValue(QJSValue::NullValue);
  return ScriptValues::image(*_api->engine(), out);
}

void ScriptDrawingAlgos::rotxel(const QJSValue& image, double angle, const QJSValue& pivot) const {
  // The lambda binds the angle, so rotate_handle() can do the checks, the default pivot and the
  // write-back for all three rotations, with the algorithm as the only difference.
  rotate_handle(image, pivot, [angle](QImage& i, QPointF p) { DrawingAlgos::rotxel(i, angle, p); });
}

void ScriptDrawingAlgos::nn_rotate(const QJSValue& image, double angle, const QJSValue& pivot) const {
  rotate_handle(image, pivot, [angle](QImage& i, QPointF p) { DrawingAlgos::nn_rotate(i, angle, p); });
}

void ScriptDrawingAlgos::fake_rotsprite(const QJSValue& image, double angle, const QJSValue& pivot) const {
  rotate_handle(image, pivot, [angle](QImage& i, QPointF p) { DrawingAlgos::fake_rotsprite(i, angle, p); });
}

void ScriptDrawingAlgos::generate_isometric_rectangle(const QJSValue& image, bool is_gap_tile) const {
  // A value that is not an image handle is ignored without a console line, unlike in the
  // rotations. The same holds for both hexagonal masks.
  if (auto* handle = qobject_cast<ScriptImage*>(image.toQObject())) {
    QImage mask = handle->image();
    DrawingAlgos::instance().generate_isometric_rectangle(mask, is_gap_tile);
    handle->replace(std::move(mask));
  }
}

void ScriptDrawingAlgos::generate_hexagonal_pointy_top(const QJSValue& image) const {
  if (auto* handle = qobject_cast<ScriptImage*>(image.toQObject())) {
    QImage mask = handle->image();
    DrawingAlgos::generate_hexagonal_pointy_top(mask);
    handle->replace(std::move(mask));
  }
}

void ScriptDrawingAlgos::generate_hexagonal_flat_top(const QJSValue& image) const {
  if (auto* handle = qobject_cast<ScriptImage*>(image.toQObject())) {
    QImage mask = handle->image();
    DrawingAlgos::generate_hexagonal_flat_top(mask);
    handle->replace(std::move(mask));
  }
}

QJSValue ScriptDrawingAlgos::blend_layers(int frame, const QJSValue& project_value) const {
  if (!_api) return QJSValue();
  Project* project = project_of(project_value);
  // The empty check must come before the clamp: with no frames the upper limit would be -1, below
  // the lower one, which std::clamp does not allow.
  if (!project || project->frames.isEmpty()) return QJSValue(QJSValue::NullValue);
  // A frame outside the project is moved to the nearest end, not refused: with 4 frames, 9 becomes
  // 3 and -1 becomes 0.
  frame = std::clamp(frame, 0, int(project->frames.size()) - 1);
  QImage image(project->size(), QImage::Format_RGBA8888);
  // A new QImage has undefined pixels, so it is cleared before the layers are blended over it.
  image.fill(Qt::transparent);
  DrawingAlgos::blend_layers(image, project->frames[frame].get(), QPoint(0, 0), project);
  return ScriptValues::image(*_api->engine(), image);
}

void ScriptDrawingAlgos::center(const QJSValue& indices) {
  if (!alive(_api)) return;
  Project* project = Global::instance().current_project();
  if (!project) return;
  QList<int> list;
  // An argument without a length, such as undefined or a number, gives 0 here, so the loop is
  // skipped and nothing is centred.
  const int n = indices.property(QStringLiteral("length")).toInt();
  for (int i = 0; i < n; ++i) {
    const QJSValue v = indices.property(quint32(i));
    // Entries that are not numbers or not frames of the project are dropped, and the rest still
    // count: with 3 frames, [0, 5, "1", 2] becomes [0, 2]. Duplicates stay in the list.
    if (v.isNumber() && v.toInt() >= 0 && v.toInt() < project->frames.size()) list.append(v.toInt());
  }
  if (!list.isEmpty()) DrawingAlgos::center(list, project);
}

void ScriptDrawingAlgos::scale_project(int width, int height, int interpolation) {
  if (!alive(_api)) return;
  // Refused before the project is touched, so an invalid size leaves the document as it was and
  // prints one console line.
  if (!side_ok(width, height)) {
    ScriptValues::error(QStringLiteral("scale_project: invalid size %1 x %2").arg(width).arg(height));
    return;
  }
  DrawingAlgos::scale_project(width, height, interpolation, Global::instance().current_project());
}

void ScriptDrawingAlgos::crop_to_selection() {
  if (alive(_api)) DrawingAlgos::crop_to_selection(Global::instance().current_project());
}

void ScriptDrawingAlgos::crop_to_content() {
  if (alive(_api)) DrawingAlgos::crop_to_content(Global::instance().current_project());
}

void ScriptDrawingAlgos::resize_canvas(int width, int height, int offset_x, int offset_y) {
  if (!alive(_api)) return;
  if (!side_ok(width, height)) {
    ScriptValues::error(QStringLiteral("resize_canvas: invalid size %1 x %2").arg(width).arg(height));
    return;
  }
  // The offsets are passed on unchecked and may be negative; only the new size is limited.
  DrawingAlgos::resize_canvas(width, height, offset_x, offset_y, Global::instance().current_project());
}

// --- ScriptConfigFile ---

QJSValue ScriptConfigFile::get_value(const QString& section, const QString& key,
                                     const QJSValue& default_value) const {
  // The default goes back as the script's own value, without a round trip through QVariant, both
  // when the key is missing and when there is no engine left to build a result in.
  if (!_api) return default_value;
  const ConfigFile& config = Global::instance().config_cache;
  if (!config.has_section_key(section, key)) return default_value;
  return ScriptValues::to_script(*_api->engine(), config.get_value(section, key));
}

void ScriptConfigFile::set_value(const QString& section, const QString& key, const QJSValue& value) {
  if (!alive(_api)) return;
  // Both names are needed to address an entry. This and the plain-data test run before the cache
  // is touched, so a refused call leaves the old value in place.
  if (section.isEmpty() || key.isEmpty()) {
    ScriptValues::error(QStringLiteral("set_value: empty section or key"));
    return;
  }
  // Only plain data: the settings notation holds no objects.
  if (value.isQObject() || value.isCallable()) {
    ScriptValues::error(QStringLiteral("set_value: %1/%2 is not plain data").arg(section, key));
    return;
  }
  Global::instance().config_cache.set_value(section, key, ScriptValues::from_script(value));
}

// The queries that return a flag or strings need no engine to build their result, so unlike
// get_value() they do not look at `_api`.
bool ScriptConfigFile::has_section(const QString& section) const {
  return Global::instance().config_cache.has_section(section);
}

bool ScriptConfigFile::has_section_key(const QString& section, const QString& key) const {
  return Global::instance().config_cache.has_section_key(section, key);
}

QStringList ScriptConfigFile::get_sections() const { return Global::instance().config_cache.get_sections(); }

QStringList ScriptConfigFile::get_section_keys(const QString& section) const {
  return Global::instance().config_cache.get_section_keys(section);
}

void ScriptConfigFile::erase_section_key(const QString& section, const QString& key) {
  if (alive(_api)) Global::instance().config_cache.erase_section_key(section, key);
}

// --- ScriptCanvas ---

ScriptCanvas::ScriptCanvas(Canvas* canvas) : _canvas(canvas) {}

void ScriptCanvas::queue_redraw() {
  if (_canvas) _canvas->queue_redraw();
}

void ScriptCanvas::queue_redraw_all_layers() {
  if (_canvas) _canvas->queue_redraw_all_layers();
}

void ScriptCanvas::update_texture(int layer, int frame) {
  Project* project = Global::instance().current_project();
  // The layer must be in range, but the frame is tested only against the upper end. That lets the
  // default of -1 through to the canvas: with 4 frames, -1 and 3 pass and 4 does not.
  if (!_canvas || !project || layer < 0 || layer >= project->layers.size() || frame >= project->frames.size())
    return;
  _canvas->update_texture(layer, frame, project);
}

void ScriptCanvas::draw_layers() {
  if (_canvas) _canvas->draw_layers();
}

// --- ScriptShaderImageEffect ---

ScriptShaderImageEffect::ScriptShaderImageEffect() : _effect(std::make_unique<ShaderImageEffect>()) {
  // Passes the renderer's signal on as this facade's own, so scripts can connect to it without
  // seeing the renderer.
  connect(_effect.get(), &ShaderImageEffect::done, this, &ScriptShaderImageEffect::done);
}

// Defined here because the header only forward-declares ShaderImageEffect, and unique_ptr needs
// the complete type to delete it.
ScriptShaderImageEffect::~ScriptShaderImageEffect() = default;

bool ScriptShaderImageEffect::generate_image(const QJSValue& image, const QString& shader,
                                             const QJSValue& params, const QJSValue& size) {
  auto* handle = qobject_cast<ScriptImage*>(image.toQObject());
  if (!handle || handle->image().isNull()) {
    ScriptValues::error(QStringLiteral("generate_image: not an image"));
    return false;
  }
  QSize render = handle->image().size();
  // A missing size means the image's own. A size that is given but unreadable is an error, so a
  // mistake in the script does not quietly render at another size.
  if (!size.isUndefined() && !size.isNull()) {
    const std::optional<QSize> s = ScriptValues::to_size(size);
    if (!s) {
      ScriptValues::error(QStringLiteral("generate_image: invalid size"));
      return false;
    }
    render = *s;
  }
  // Parameters that do not convert to a map give an empty one, and the shader then runs without
  // any.
  QVariantMap values = ScriptValues::from_script(params).toMap();
  // Image handles become the images the renderer samples.
  for (auto it = values.begin(); it != values.end(); ++it) {
    // Values that hold no QObject, such as numbers and lists, give null here and stay as they are.
    // Only image handles are replaced, each by the image it holds at this moment.
    if (auto* sampler = qobject_cast<ScriptImage*>(it->value<QObject*>()))
      *it = QVariant::fromValue(sampler->image());
  }
  QImage pixels = handle->image();
  // The renderer works on the local image, so an early return leaves the handle's pixels as they
  // were.
  if (!_effect->generate_image(pixels, shader, values, render)) return false;
  handle->replace(std::move(pixels));
  return true;
}

QString ScriptShaderImageEffect::last_error() const { return _effect->last_error(); }

// --- ScriptThemes ---

ScriptThemes::ScriptThemes(ExtensionApiHandle* api) : _api(api) {
  Themes& service = Themes::instance();
  connect(&service, &Themes::theme_switched, this, &ScriptThemes::theme_switched);
  // The lambda emits the facade's signal without arguments. Giving `this` as the context ends the
  // connection when the facade is destroyed; otherwise the Themes singleton, which lives on, would
  // call into a deleted object.
  connect(&service, &Themes::theme_added, this, [this] { emit theme_added(); });
  connect(&service, &Themes::theme_removed, this, [this] { emit theme_removed(); });
}

QJSValue ScriptThemes::themes() const {
  if (!_api) return QJSValue(QJSValue::NullValue);
  QJSEngine& engine = *_api->engine();
  const auto& list = Themes::instance().themes;
  QJSValue out = engine.newArray(quint32(list.size()));
  for (qsizetype i = 0; i < list.size(); ++i)
    out.setProperty(quint32(i), engine.newQObject(new ThemeHandle(list[i])));
  return out;
}

int ScriptThemes::theme_index() const { return Themes::instance().theme_index; }

bool ScriptThemes::change_theme(int id) {
  if (!alive(_api)) return false;
  Themes& service = Themes::instance();
  // Valid ids are positions in the list that themes() returns: with 3 themes, 0 to 2. The list can
  // change between two calls, so the test is made against its current size.
  if (id < 0 || id >= service.themes.size()) {
    ScriptValues::error(QStringLiteral("No theme found at index: %1").arg(id));
    return false;
  }
  service.change_theme(id);
  return true;
}

int ScriptThemes::get_font_size() const { return Themes::instance().get_font_size(); }

// --- ScriptImport ---

bool ScriptImport::is_png(const QString& file_name) const { return Import::is_png(file_name); }

// --- ScriptTools ---

QStringList ScriptTools::tool_names() const {
  QStringList out;
  for (const Tools::Tool& tool : Tools::instance().tools) out.append(tool.name);
  return out;
}

QString ScriptTools::get_tool_name(int button) const {
  if (button != Tools::LEFT && button != Tools::RIGHT) return QString();
  Tools::Slot* slot = Tools::instance().get_tool(button);
  // The name is the tool node's objectName(), not the name field that tool_names() lists. A slot
  // without a tool gives an empty string, the same as an unknown button.
  return slot && slot->tool_node ? slot->tool_node->objectName() : QString();
}

bool ScriptTools::assign_tool(const QString& tool_name, int button) {
  if (!alive(_api)) return false;
  Tools& tools = Tools::instance();
  // Name and button are both checked before anything is assigned, and share one console line that
  // shows the two values.
  if (!tools.find_tool(tool_name) || (button != Tools::LEFT && button != Tools::RIGHT)) {
    ScriptValues::error(QStringLiteral("assign_tool: no tool %1 for button %2").arg(tool_name).arg(button));
    return false;
  }
  tools.assign_tool(tool_name, button);
  return true;
}

// --- ScriptExport, ScriptOpenSave ---

QVariantMap ScriptExport::custom_file_formats() const {
  QVariantMap out;
  const QMap<QString, int>& formats = Export::instance().custom_file_formats;
  // Copies the table into a variant map, so a script that changes the result does not change what
  // is registered.
  for (auto it = formats.constBegin(); it != formats.constEnd(); ++it) out.insert(it.key(), it.value());
  return out;
}

QVariantList ScriptOpenSave::custom_import_names() const {
  QVariantList out;
  // Each entry becomes a small map, and the list keeps the order of the service's container.
  for (const auto& [name, id] : OpenSave::instance().custom_import_names)
    out.append(QVariantMap{{QStringLiteral("name"), name}, {QStringLiteral("id"), id}});
  return out;
}

// --- ScriptPalettes ---

QStringList ScriptPalettes::palette_names() const {
  QStringList out;
  // Null entries are skipped, so positions here may differ from those in the service's list. Names
  // are not merged: a palette name found both globally and in the project appears twice.
  for (const auto& palette : Palettes::instance().palettes) {
    if (palette) out.append(palette->name);
  }
  if (Project* project = Global::instance().current_project()) out += project->palettes.keys();
  return out;
}

QString ScriptPalettes::current_palette() const {
  const auto& palette = Palettes::instance().current_palette;
  // No current palette gives an empty string, not an error.
  return palette ? palette->name : QString();
}

bool ScriptPalettes::select_palette(const QString& palette_name) {
  if (!alive(_api)) return false;
  // An unknown name is caught here, so the current palette stays selected and the script gets
  // false.
  if (!Palettes::instance().does_palette_exist(palette_name)) {
    ScriptValues::error(QStringLiteral("select_palette: no palette named %1").arg(palette_name));
    return false;
  }
  Palettes::instance().select_palette(palette_name);
  return true;
}
