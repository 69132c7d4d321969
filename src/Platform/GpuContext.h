#pragma once

#include <QElapsedTimer>
#include <QHash>
#include <QList>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLExtraFunctions>
#include <QOpenGLFramebufferObject>
#include <QSize>
#include <QString>
#include <array>
#include <functional>
#include <memory>
#include <vector>

// The one offscreen OpenGL 3.3 core context of the program, for shader programs that are
// resources. Made on first use, on the main thread only; it is never tied to a window, so a
// render never touches the screen. Where no context can be made, the first use prints one
// message and every use reports failure, so callers leave their images as they were.
class GpuContext {
 public:
  // An active uniform of a linked program, with the value the link gave it (its initial value),
  // so that a program shared by several users can be reset before each render.
  struct Uniform {
    QString name;
    GLenum type = 0;
    GLint size = 0;
    GLint location = -1;
    std::array<GLfloat, 16> initial_f{};
    std::array<GLint, 4> initial_i{};
    std::array<GLuint, 4> initial_u{};
  };

  struct Program {
    GLuint id = 0;
    QHash<QString, Uniform> uniforms;
    QString error;  // non-empty when compiling or linking failed
    bool ok() const { return error.isEmpty(); }
  };

  // allow_gl false makes a context that behaves as on a machine without OpenGL.
  explicit GpuContext(bool allow_gl = true);
  ~GpuContext();
  GpuContext(const GpuContext&) = delete;
  GpuContext& operator=(const GpuContext&) = delete;

  // The context of the whole program; released when the application object goes.
  static GpuContext& shared();

  // Creates the context on first use and makes it current; false when there is no OpenGL (the
  // reason is printed once) or when called off the main thread.
  bool make_current();
  QString unavailable_reason() const { return _reason; }
  // Lets the interface show the unavailability as a notification too: `handler` is called once
  // with the user-visible message when the context cannot be made, at once if that happened.
  void set_unavailable_handler(std::function<void(const QString&)> handler);
  QOpenGLExtraFunctions* gl() { return _context ? _context->extraFunctions() : nullptr; }

  // The linked program of these sources, compiled once per distinct pair and cached by the hash
  // of the sources. A failed build is cached as well, with the compiler's message in `error`.
  // The context must be current. Never null.
  std::shared_ptr<Program> program(const QString& vertex, const QString& fragment);
  int compile_count() const { return _compile_count; }
  int cached_program_count() const { return int(_programs.size()); }
  static constexpr int MAX_CACHED_PROGRAMS = 64;

  // A framebuffer with one RGBA8 colour texture of this size, taken from the pool when one is free.
  std::unique_ptr<QOpenGLFramebufferObject> acquire_framebuffer(QSize size);
  void release_framebuffer(std::unique_ptr<QOpenGLFramebufferObject> fbo);
  int pooled_framebuffer_count() const { return int(_fbo_pool.size()); }
  static constexpr int MAX_POOLED_FRAMEBUFFERS = 8;

  // Rewrites a driver's compile log so that each message starts with "line N:".
  static QString format_log(const QString& log);

  // An empty vertex array object: the core profile needs one bound to draw.
  GLuint vertex_array() const { return _vao; }
  // Seconds since the context was made (the shaders' TIME).
  float time() const { return _clock.isValid() ? float(_clock.elapsed()) / 1000.0f : 0.0f; }
  GLint max_texture_size() const { return _max_texture_size; }

 private:
  bool _create();
  std::shared_ptr<Program> _build(const QString& vertex, const QString& fragment);
  GLuint _compile(GLenum stage, const QString& source, QString& error);
  void _fail(const QString& reason);
  void _destroy();

  bool _allow_gl;
  bool _tried = false;
  bool _ok = false;
  QString _reason;
  QString _message;
  std::function<void(const QString&)> _unavailable_handler;
  std::unique_ptr<QOffscreenSurface> _surface;
  std::unique_ptr<QOpenGLContext> _context;
  GLuint _vao = 0;
  GLint _max_texture_size = 0;
  QElapsedTimer _clock;
  // Programs handed out may outlive the context; their deleters check this first.
  std::shared_ptr<bool> _alive = std::make_shared<bool>(true);
  int _compile_count = 0;
  quint64 _use_counter = 0;
  struct CachedProgram {
    std::shared_ptr<Program> program;
    quint64 last_use = 0;
  };
  QHash<QByteArray, CachedProgram> _programs;
  std::vector<std::unique_ptr<QOpenGLFramebufferObject>> _fbo_pool;
};
