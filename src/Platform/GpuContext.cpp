/*
 * Sets up a single offscreen OpenGL context on the first make_current and serves compiled programs
 * and reusable framebuffers from it. Creation is tried once; _tried and _ok remember the outcome,
 * and a failure goes through _fail, which keeps the message for a handler set later. program looks
 * up a hash of both sources and calls _build, which uses _compile for each stage, when nothing is
 * cached. Callers need a successful make_current before they ask for programs or new framebuffers.
 * Programs may outlive the context, so their deleters check the shared _alive flag before touching
 * it.
 */
#include "Platform/GpuContext.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QGuiApplication>
#include <QRegularExpression>
#include <QSurfaceFormat>
#include <QThread>
#include <algorithm>

namespace {

GpuContext* g_shared = nullptr;

// Clearing the pointer makes a later shared() build a new context instead of returning a deleted
// one.
void _release_shared() {
  delete g_shared;
  g_shared = nullptr;
}

// Picks the glGetUniform variant that reads a value in _build. Types matched by neither this nor
// the unsigned test, such as int, bool and samplers, are read as signed integers.
bool _is_float_type(GLenum type) {
  switch (type) {
    case GL_FLOAT:
    case GL_FLOAT_VEC2:
    case GL_FLOAT_VEC3:
    case GL_FLOAT_VEC4:
    case GL_FLOAT_MAT2:
    case GL_FLOAT_MAT3:
    case GL_FLOAT_MAT4:
      return true;
    default:
      return false;
  }
}

bool _is_uint_type(GLenum type) {
  return type == GL_UNSIGNED_INT || type == GL_UNSIGNED_INT_VEC2 || type == GL_UNSIGNED_INT_VEC3 ||
         type == GL_UNSIGNED_INT_VEC4;
}

}  // namespace

GpuContext::GpuContext(bool allow_gl) : _allow_gl(allow_gl) {}

GpuContext::~GpuContext() { _destroy(); }

GpuContext& GpuContext::shared() {
  if (!g_shared) {
    g_shared = new GpuContext(true);
    // The GL objects must go while the platform still exists, not at static destruction.
    if (QCoreApplication::instance()) qAddPostRoutine(_release_shared);
  }
  return *g_shared;
}

// Every failed step of _create ends here. Dropping the context makes gl() return null, and the
// stored message lets set_unavailable_handler report the failure afterwards.
void GpuContext::_fail(const QString& reason) {
  _ok = false;
  _reason = reason;
  _context.reset();
  _surface.reset();
  _message =
      QCoreApplication::translate("GpuContext",
                                  "Shader effects are unavailable: no OpenGL 3.3 context could be made (%1). "
                                  "Images that need a shader are left as they are.")
          .arg(reason);
  qWarning().noquote() << _message;
  if (_unavailable_handler) _unavailable_handler(_message);
}

// A handler set before the first use is called from _fail, one set after a failure is called at
// once. Before any attempt, or after a success, nothing is reported here.
void GpuContext::set_unavailable_handler(std::function<void(const QString&)> handler) {
  _unavailable_handler = std::move(handler);
  if (_tried && !_ok && !_message.isEmpty() && _unavailable_handler) _unavailable_handler(_message);
}

bool GpuContext::_create() {
  // Set before anything can fail, so a failed attempt isn't repeated and the message is printed
  // once.
  _tried = true;
  if (!_allow_gl) {
    _fail(QStringLiteral("OpenGL is disabled"));
    return false;
  }
  if (!qGuiApp) {
    _fail(QStringLiteral("no application object"));
    return false;
  }
  QSurfaceFormat format;
  format.setRenderableType(QSurfaceFormat::OpenGL);
  format.setVersion(3, 3);
  format.setProfile(QSurfaceFormat::CoreProfile);
  _context = std::make_unique<QOpenGLContext>();
  _context->setFormat(format);
  if (!_context->create()) {
    _fail(QStringLiteral("the context could not be created"));
    return false;
  }
  // The requested version is only a wish, so the format really obtained is checked. The pairs
  // compare major first: 3.2 is refused, 4.1 passes, and OpenGL ES is refused whatever its number.
  const QSurfaceFormat got = _context->format();
  if (got.version() < qMakePair(3, 3) || got.renderableType() != QSurfaceFormat::OpenGL) {
    _fail(QStringLiteral("only OpenGL %1.%2 is available").arg(got.majorVersion()).arg(got.minorVersion()));
    return false;
  }
  _surface = std::make_unique<QOffscreenSurface>();
  // The surface uses the obtained format, not the requested one, so that it matches the context
  // that is made current on it.
  _surface->setFormat(got);
  _surface->create();
  if (!_surface->isValid()) {
    _fail(QStringLiteral("no offscreen surface"));
    return false;
  }
  if (!_context->makeCurrent(_surface.get())) {
    _fail(QStringLiteral("the context could not be made current"));
    return false;
  }
  QOpenGLExtraFunctions* f = _context->extraFunctions();
  // GL calls work only from here on, with the context current. _ok is set last, so it implies that
  // the vertex array, the size limit and the clock are ready.
  f->glGenVertexArrays(1, &_vao);
  f->glGetIntegerv(GL_MAX_TEXTURE_SIZE, &_max_texture_size);
  _clock.start();
  _ok = true;
  return true;
}

bool GpuContext::make_current() {
  // The thread is checked before _tried, so a call from another thread can't use up the single
  // creation attempt.
  if (qGuiApp && QThread::currentThread() != qGuiApp->thread()) {
    static bool warned = false;
    if (!warned) {
      warned = true;
      qWarning("GpuContext: OpenGL is used on the main thread only");
    }
    return false;
  }
  // On success _create leaves the context current, so no second makeCurrent is needed.
  if (!_tried) return _create();
  if (!_ok) return false;
  return _context->makeCurrent(_surface.get());
}

void GpuContext::_destroy() {
  // GL objects can be deleted only while their context is current, so the pool and the cache are
  // emptied first. Cached programs need _ok and _alive still true at that point, because their
  // deleters call make_current. Once _alive is false, programs still held elsewhere free just
  // their memory.
  if (_context && _ok && _context->makeCurrent(_surface.get())) {
    _fbo_pool.clear();
    _programs.clear();  // deleters of programs nobody else holds run here, context current
    if (_vao) _context->extraFunctions()->glDeleteVertexArrays(1, &_vao);
    _context->doneCurrent();
  }
  *_alive = false;
  _vao = 0;
  _ok = false;
  _context.reset();
  _surface.reset();
}

QString GpuContext::format_log(const QString& log) {
  static const QRegularExpression mesa(QStringLiteral("^\\s*\\d+:(\\d+)\\(\\d+\\):\\s*(.*)$"));
  static const QRegularExpression paren(QStringLiteral("^\\s*\\d+\\((\\d+)\\)\\s*:\\s*(.*)$"));
  static const QRegularExpression colon(QStringLiteral("^\\s*(?:ERROR|WARNING):\\s*\\d+:(\\d+):\\s*(.*)$"));
  QStringList out;
  for (const QString& raw : log.split(u'\n', Qt::SkipEmptyParts)) {
    QRegularExpressionMatch m = mesa.match(raw);
    if (!m.hasMatch()) m = paren.match(raw);
    if (!m.hasMatch()) m = colon.match(raw);
    // Passing both captures in one arg call replaces them in a single pass, so a percent sign in
    // the driver's text isn't taken for a placeholder.
    out.append(m.hasMatch() ? QStringLiteral("line %1: %2").arg(m.captured(1), m.captured(2))
                            : raw.trimmed());
  }
  return out.join(u'\n');
}

// Returns 0 and fills error when compilation fails; on success error is left alone and the caller
// owns the shader.
GLuint GpuContext::_compile(GLenum stage, const QString& source, QString& error) {
  QOpenGLExtraFunctions* f = gl();
  const GLuint shader = f->glCreateShader(stage);
  const QByteArray text = source.toUtf8();
  const char* data = text.constData();
  // The length counts UTF-8 bytes, which can exceed the number of characters in the source.
  const GLint length = GLint(text.size());
  f->glShaderSource(shader, 1, &data, &length);
  f->glCompileShader(shader);
  GLint ok = 0;
  f->glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
  if (!ok) {
    GLint log_length = 0;
    f->glGetShaderiv(shader, GL_INFO_LOG_LENGTH, &log_length);
    // Some drivers report a log length of 0; one zero byte still gives a terminated string, and
    // the fallback text below keeps error non-empty, which is what ok() tests.
    QByteArray log(std::max(log_length, 1), '\0');
    f->glGetShaderInfoLog(shader, log.size(), nullptr, log.data());
    error = format_log(QString::fromUtf8(log.constData()));
    if (error.isEmpty()) error = QStringLiteral("the shader did not compile");
    f->glDeleteShader(shader);
    return 0;
  }
  return shader;
}

// The result is never null. After a failure id stays 0 and error is set, so the deleter makes no
// GL call for it.
std::shared_ptr<GpuContext::Program> GpuContext::_build(const QString& vertex, const QString& fragment) {
  ++_compile_count;
  QOpenGLExtraFunctions* f = gl();
  std::weak_ptr<bool> alive = _alive;
  GpuContext* self = this;
  // The deleter holds the flag weakly and self as a plain pointer, so self may be used only after
  // the flag has been found alive and true.
  auto program = std::shared_ptr<Program>(new Program, [alive, self](Program* p) {
    if (p->id && !alive.expired() && *alive.lock()) {
      // Whoever drops the last holder may be working on another context: give it back after.
      QOpenGLContext* previous = QOpenGLContext::currentContext();
      QSurface* previous_surface = previous ? previous->surface() : nullptr;
      if (self->make_current()) {
        self->gl()->glDeleteProgram(p->id);
        if (previous && previous != self->_context.get()) previous->makeCurrent(previous_surface);
      }
    }
    delete p;
  });
  QString error;
  const GLuint vs = _compile(GL_VERTEX_SHADER, vertex, error);
  if (!vs) {
    // Only vertex errors carry a stage prefix; fragment errors begin directly with their line
    // number.
    program->error = QStringLiteral("vertex stage: ") + error;
    return program;
  }
  const GLuint fs = _compile(GL_FRAGMENT_SHADER, fragment, error);
  if (!fs) {
    f->glDeleteShader(vs);
    program->error = error;
    return program;
  }
  const GLuint id = f->glCreateProgram();
  f->glAttachShader(id, vs);
  f->glAttachShader(id, fs);
  f->glLinkProgram(id);
  // A linked program keeps its own executable, so both shaders can go right after linking, whether
  // it succeeded or not.
  f->glDetachShader(id, vs);
  f->glDetachShader(id, fs);
  f->glDeleteShader(vs);
  f->glDeleteShader(fs);
  GLint linked = 0;
  f->glGetProgramiv(id, GL_LINK_STATUS, &linked);
  if (!linked) {
    GLint log_length = 0;
    f->glGetProgramiv(id, GL_INFO_LOG_LENGTH, &log_length);
    QByteArray log(std::max(log_length, 1), '\0');
    f->glGetProgramInfoLog(id, log.size(), nullptr, log.data());
    program->error = format_log(QString::fromUtf8(log.constData()));
    if (program->error.isEmpty()) program->error = QStringLiteral("the shader did not link");
    f->glDeleteProgram(id);
    return program;
  }
  program->id = id;
  GLint count = 0;
  f->glGetProgramiv(id, GL_ACTIVE_UNIFORMS, &count);
  // Read straight after linking, before any render sets a value, these are the initial values that
  // a shared program is reset to.
  for (GLint i = 0; i < count; ++i) {
    char name[256];
    GLsizei name_length = 0;
    Uniform u;
    f->glGetActiveUniform(id, GLuint(i), sizeof(name), &name_length, &u.size, &u.type, name);
    u.name = QString::fromUtf8(name, name_length);
    // Arrays are reported with their first element, so "weights[0]" is stored as "weights". The
    // location is still asked for with the full name.
    if (u.name.endsWith(QStringLiteral("[0]"))) u.name.chop(3);
    u.location = f->glGetUniformLocation(id, name);
    // Members of uniform blocks are active but have no location and can't be set singly, so they
    // are skipped.
    if (u.location < 0) continue;
    if (_is_float_type(u.type)) {
      f->glGetUniformfv(id, u.location, u.initial_f.data());
    } else if (_is_uint_type(u.type)) {
      f->glGetUniformuiv(id, u.location, u.initial_u.data());
    } else {
      f->glGetUniformiv(id, u.location, u.initial_i.data());
    }
    program->uniforms.insert(u.name, u);
  }
  return program;
}

std::shared_ptr<GpuContext::Program> GpuContext::program(const QString& vertex, const QString& fragment) {
  QCryptographicHash hash(QCryptographicHash::Sha256);
  hash.addData(vertex.toUtf8());
  // The zero byte separates the sources; without it "ab" + "c" and "a" + "bc" would share a key.
  hash.addData(QByteArrayView("\0", 1));
  hash.addData(fragment.toUtf8());
  const QByteArray key = hash.result();
  auto it = _programs.find(key);
  if (it != _programs.end()) {
    // The counter grows with each request, so the smallest last_use marks the entry unused for
    // longest.
    it->last_use = ++_use_counter;
    return it->program;
  }
  if (_programs.size() >= MAX_CACHED_PROGRAMS) {
    // Drop the least recently used one; whoever still holds it keeps it alive.
    auto oldest = _programs.begin();
    for (auto k = _programs.begin(); k != _programs.end(); ++k) {
      if (k->last_use < oldest->last_use) oldest = k;
    }
    _programs.erase(oldest);
  }
  CachedProgram entry{_build(vertex, fragment), ++_use_counter};
  _programs.insert(key, entry);
  return entry.program;
}

// Only an exact size match is reused, and ownership moves to the caller. A reused buffer isn't
// cleared and still holds earlier drawing. The result is null when a new one turns out invalid.
std::unique_ptr<QOpenGLFramebufferObject> GpuContext::acquire_framebuffer(QSize size) {
  for (auto it = _fbo_pool.begin(); it != _fbo_pool.end(); ++it) {
    if ((*it)->size() == size) {
      std::unique_ptr<QOpenGLFramebufferObject> fbo = std::move(*it);
      _fbo_pool.erase(it);
      return fbo;
    }
  }
  auto fbo = std::make_unique<QOpenGLFramebufferObject>(size, QOpenGLFramebufferObject::NoAttachment,
                                                        GL_TEXTURE_2D, GL_RGBA8);
  if (!fbo->isValid()) return nullptr;
  return fbo;
}

void GpuContext::release_framebuffer(std::unique_ptr<QOpenGLFramebufferObject> fbo) {
  if (!fbo) return;
  _fbo_pool.push_back(std::move(fbo));
  // Buffers are kept in order of release, so the front one has waited longest and is dropped when
  // a ninth arrives.
  if (int(_fbo_pool.size()) > MAX_POOLED_FRAMEBUFFERS) _fbo_pool.erase(_fbo_pool.begin());
}
