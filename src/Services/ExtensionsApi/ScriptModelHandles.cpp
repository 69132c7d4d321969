/*
 * Lets scripts look at projects, frames, layers and cels through small QObject facades. Each
 * getter first takes a shared pointer to its model object, which keeps that object alive for the
 * call, and answers with a neutral value (empty text, 0, -1, false or null) when it is gone. The
 * functions in ScriptValues create the facades, a new one per call, and getters that return other
 * objects go through them.
 */
#include "Services/ExtensionsApi/ScriptModelHandles.h"

#include <QJSEngine>

#include "Classes/Cels/BaseCel.h"
#include "Classes/Frame.h"
#include "Classes/ImageExtended.h"
#include "Classes/Layers/BaseLayer.h"
#include "Classes/Project.h"
#include "Services/ExtensionsApi/ScriptValues.h"
#include "Services/Global.h"

namespace {
// Null for an object that no script engine has wrapped, so getters that build script values check
// it.
QJSEngine* _engine_of(const QObject* object) { return qjsEngine(object); }
}  // namespace

QString ProjectHandle::name() const {
  const auto p = project();
  return p ? p->name() : QString();
}

QJSValue ProjectHandle::get_size() const {
  const auto p = project();
  QJSEngine* engine = _engine_of(this);
  if (!p || !engine) return QJSValue(QJSValue::NullValue);
  return ScriptValues::vector(*engine, p->size().width(), p->size().height());
}

int ProjectHandle::get_frame_count() const {
  const auto p = project();
  return p ? int(p->frames.size()) : 0;
}

int ProjectHandle::get_layer_count() const {
  const auto p = project();
  return p ? int(p->layers.size()) : 0;
}

// -1 tells a missing project apart from frame 0.
int ProjectHandle::get_current_frame() const {
  const auto p = project();
  return p ? p->current_frame : -1;
}

int ProjectHandle::get_current_layer() const {
  const auto p = project();
  return p ? p->current_layer : -1;
}

// An index outside the list gives null instead of being clamped, so a loop that runs too far
// notices it.
QJSValue ProjectHandle::get_frame(int index) const {
  const auto p = project();
  QJSEngine* engine = _engine_of(this);
  if (!p || !engine || index < 0 || index >= p->frames.size()) return QJSValue(QJSValue::NullValue);
  return ScriptValues::frame(*engine, p->frames[index]);
}

QJSValue ProjectHandle::get_layer(int index) const {
  const auto p = project();
  QJSEngine* engine = _engine_of(this);
  if (!p || !engine || index < 0 || index >= p->layers.size()) return QJSValue(QJSValue::NullValue);
  return ScriptValues::layer(*engine, p->layers[index]);
}

// A fresh array of [frame, layer] pairs, in the form ProjectAPI::select_cels accepts. Editing it
// doesn't change the selection.
QJSValue ProjectHandle::get_selected_cels() const {
  const auto p = project();
  QJSEngine* engine = _engine_of(this);
  if (!p || !engine) return QJSValue(QJSValue::NullValue);
  QJSValue out = engine->newArray(quint32(p->selected_cels.size()));
  for (qsizetype i = 0; i < p->selected_cels.size(); ++i) {
    QJSValue pair = engine->newArray(2);
    pair.setProperty(0, p->selected_cels[i].x());
    pair.setProperty(1, p->selected_cels[i].y());
    out.setProperty(quint32(i), pair);
  }
  return out;
}

bool ProjectHandle::has_changed() const {
  const auto p = project();
  return p && p->has_changed();
}

int FrameHandle::get_cel_count() const {
  const auto f = frame();
  return f ? int(f->cels.size()) : 0;
}

// Two calls for the same cel give two facades that are not equal by `===`; is_same compares the
// cels behind them.
QJSValue FrameHandle::get_cel(int index) const {
  const auto f = frame();
  QJSEngine* engine = _engine_of(this);
  if (!f || !engine || index < 0 || index >= f->cels.size()) return QJSValue(QJSValue::NullValue);
  return ScriptValues::cel(*engine, f->cels[index]);
}

double FrameHandle::get_duration() const {
  const auto f = frame();
  return f ? f->duration : 0.0;
}

QString LayerHandle::name() const {
  const auto l = layer();
  return l ? l->name() : QString();
}

QString LayerHandle::get_class_name() const {
  const auto l = layer();
  return l ? QString::fromLatin1(l->metaObject()->className()) : QString();
}

// The layer knows its parent only by plain pointer, while a facade needs the shared one, so the
// project's list is searched for it. Null for a layer without a parent or whose parent isn't in
// that list.
QJSValue LayerHandle::get_parent() const {
  const auto l = layer();
  QJSEngine* engine = _engine_of(this);
  if (!l || !engine || !l->parent || !l->project) return QJSValue(QJSValue::NullValue);
  for (const auto& candidate : l->project->layers) {
    if (candidate.get() == l->parent.data()) return ScriptValues::layer(*engine, candidate);
  }
  return QJSValue(QJSValue::NullValue);
}

QString CelHandle::get_class_name() const {
  const auto c = cel();
  return c ? c->get_class_name() : QString();
}

QJSValue CelHandle::get_image() const {
  const auto c = cel();
  QJSEngine* engine = _engine_of(this);
  if (!c || !engine) return QJSValue(QJSValue::NullValue);
  const std::shared_ptr<ImageExtended> image = c->get_image();
  if (!image) return QJSValue(QJSValue::NullValue);
  return ScriptValues::image(*engine, image->image);
}

// Without the expired check, two facades of deleted cels would compare null with null and count as
// the same cel. A value that is no cel facade gives false.
bool CelHandle::is_same(const QJSValue& other) const {
  auto* handle = qobject_cast<CelHandle*>(other.toQObject());
  return handle && !_cel.expired() && handle->cel() == cel();
}

namespace ScriptValues {

QJSValue project(QJSEngine& engine, const std::shared_ptr<Project>& project) {
  if (!project) return QJSValue(QJSValue::NullValue);
  // The facade has no parent, so the JavaScript engine owns it and deletes it when scripts let go
  // of it. The same holds for the three functions below.
  return engine.newQObject(new ProjectHandle(project));
}

QJSValue frame(QJSEngine& engine, const std::shared_ptr<Frame>& frame) {
  if (!frame) return QJSValue(QJSValue::NullValue);
  return engine.newQObject(new FrameHandle(frame));
}

QJSValue layer(QJSEngine& engine, const std::shared_ptr<BaseLayer>& layer) {
  if (!layer) return QJSValue(QJSValue::NullValue);
  return engine.newQObject(new LayerHandle(layer));
}

QJSValue cel(QJSEngine& engine, const std::shared_ptr<BaseCel>& cel) {
  if (!cel) return QJSValue(QJSValue::NullValue);
  return engine.newQObject(new CelHandle(cel));
}

// Finds the session's own shared pointer for a plain one. Wrapping the plain pointer in a new
// shared_ptr would start a second count and delete the project twice. A project that isn't in the
// session's list gives null.
std::shared_ptr<Project> shared_project(Project* project) {
  if (!project) return nullptr;
  for (const auto& candidate : Global::instance().projects) {
    if (candidate.get() == project) return candidate;
  }
  return nullptr;
}

}  // namespace ScriptValues
