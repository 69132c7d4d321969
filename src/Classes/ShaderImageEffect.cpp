/*
 * Draws an image through a translated shader into an offscreen framebuffer and reads the pixels
 * back into the caller's image. Both public entry points go through _generate(), which runs
 * _render(), drops the cached instance if asked, runs the follow-up step and then emits done().
 * _render() checks sizes, builds or reuses the instance (translation, program and parameter
 * values), sets the uniforms, draws and reads back. A RenderScope owns the textures and
 * framebuffer of one pass, so an early return releases them too. The caller's image is assigned
 * only at the very end, which is why a failure leaves it untouched.
 */
#include "Classes/ShaderImageEffect.h"

#include <QColor>
#include <QFile>
#include <QGenericMatrix>
#include <QMatrix4x4>
#include <QPoint>
#include <QPointF>
#include <QTransform>
#include <QVector2D>
#include <QVector3D>
#include <QVector4D>
#include <array>

#include "Platform/Color.h"
#include "Platform/Curve.h"
#include "Platform/CurveTexture.h"
#include "Platform/GpuContext.h"
#include "Platform/Gradient.h"
#include "Platform/GradientTexture.h"
#include "Platform/ShaderTranslator.h"

namespace {

// Fixed limit for the requested render size, tested before a GPU context is needed. The GPU's own
// limit may be lower and is tested separately in _render(), against the source image as well.
constexpr int MAX_SIDE = 16384;

// How one sampler uniform reads its texture. The fallback holds R, G, B, A bytes and becomes a 1 x
// 1 texture when the parameter has no usable image.
struct SamplerSettings {
  GLint filter = GL_NEAREST;
  GLint wrap = GL_CLAMP_TO_EDGE;
  std::array<uint8_t, 4> fallback = {255, 255, 255, 255};
};

// Hints are applied in their listed order, so the last of two conflicting ones wins: filter_linear
// followed by filter_nearest gives GL_NEAREST. The mipmap variants map to the plain filters
// because only level 0 is ever uploaded, and a mipmap filter would make such a texture incomplete.
SamplerSettings _sampler_settings(const ShaderTranslator::Uniform& u) {
  SamplerSettings s;
  for (const QString& h : u.hints) {
    if (h == u"filter_linear" || h == u"filter_linear_mipmap") s.filter = GL_LINEAR;
    if (h == u"filter_nearest" || h == u"filter_nearest_mipmap") s.filter = GL_NEAREST;
    if (h == u"repeat_enable") s.wrap = GL_REPEAT;
    if (h == u"repeat_disable") s.wrap = GL_CLAMP_TO_EDGE;
    if (h == u"hint_default_black") s.fallback = {0, 0, 0, 255};
    if (h == u"hint_default_transparent") s.fallback = {0, 0, 0, 0};
    if (h == u"hint_default_white") s.fallback = {255, 255, 255, 255};
  }
  return s;
}

// The numbers a parameter value stands for, in GLSL's component (column-major) order.
int _components(const QVariant& v, std::array<double, 16>& c) {
  // Returns how many entries of c were filled, or 0 for a type or list that cannot be used. After
  // a 0 the array may be partly written, as when the third item of a list is not a number, so the
  // caller must test the count first.
  const int type = v.metaType().id();
  if (type == qMetaTypeId<Color>()) {
    const Color k = v.value<Color>();
    c = {k.r, k.g, k.b, k.a};
    return 4;
  }
  switch (type) {
    case QMetaType::Bool:
      c[0] = v.toBool() ? 1.0 : 0.0;
      return 1;
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Float:
    case QMetaType::Double:
      c[0] = v.toDouble();
      return 1;
    case QMetaType::QVector2D: {
      const QVector2D q = v.value<QVector2D>();
      c[0] = q.x(), c[1] = q.y();
      return 2;
    }
    case QMetaType::QVector3D: {
      const QVector3D q = v.value<QVector3D>();
      c[0] = q.x(), c[1] = q.y(), c[2] = q.z();
      return 3;
    }
    case QMetaType::QVector4D: {
      const QVector4D q = v.value<QVector4D>();
      c[0] = q.x(), c[1] = q.y(), c[2] = q.z(), c[3] = q.w();
      return 4;
    }
    case QMetaType::QPoint:
    case QMetaType::QPointF: {
      const QPointF q = v.toPointF();
      c[0] = q.x(), c[1] = q.y();
      return 2;
    }
    case QMetaType::QColor: {
      const QColor q = v.value<QColor>();
      c[0] = q.redF(), c[1] = q.greenF(), c[2] = q.blueF(), c[3] = q.alphaF();
      return 4;
    }
    case QMetaType::QMatrix4x4: {
      const QMatrix4x4 m = v.value<QMatrix4x4>();
      // constData() of Qt's matrix classes is already column-major, so the numbers are copied
      // straight through.
      for (int i = 0; i < 16; ++i) c[i] = m.constData()[i];
      return 16;
    }
    case QMetaType::QTransform: {
      const QTransform t = v.value<QTransform>();
      // QTransform multiplies row vectors, so each of its rows is a column of the GLSL matrix.
      // Listing it row by row therefore gives column-major order, with the translation m31, m32 in
      // the last column.
      c = {t.m11(), t.m12(), t.m13(), t.m21(), t.m22(), t.m23(), t.m31(), t.m32(), t.m33()};
      return 9;
    }
    case QMetaType::QVariantList: {
      const QVariantList list = v.toList();
      // c has room for 16 numbers, the size of a mat4; a longer list is refused rather than cut.
      if (list.size() > 16) return 0;
      for (int i = 0; i < list.size(); ++i) {
        bool ok = false;
        c[i] = list[i].toDouble(&ok);
        if (!ok) return 0;
      }
      return int(list.size());
    }
    default:
      break;
  }
  // The ids of these matrix types are registered at run time, so they cannot be case labels in the
  // switch above.
  if (type == qMetaTypeId<QMatrix3x3>()) {
    const QMatrix3x3 m = v.value<QMatrix3x3>();
    for (int i = 0; i < 9; ++i) c[i] = m.constData()[i];
    return 9;
  }
  if (type == qMetaTypeId<QMatrix2x2>()) {
    const QMatrix2x2 m = v.value<QMatrix2x2>();
    for (int i = 0; i < 4; ++i) c[i] = m.constData()[i];
    return 4;
  }
  return 0;
}

// Components and kind of a GL uniform type: 'f' float, 'i' int or bool, 'u' unsigned, 'm' matrix.
std::pair<int, char> _shape(GLenum type) {
  switch (type) {
    case GL_FLOAT:
      return {1, 'f'};
    case GL_FLOAT_VEC2:
      return {2, 'f'};
    case GL_FLOAT_VEC3:
      return {3, 'f'};
    case GL_FLOAT_VEC4:
      return {4, 'f'};
    case GL_FLOAT_MAT2:
      return {4, 'm'};
    case GL_FLOAT_MAT3:
      return {9, 'm'};
    case GL_FLOAT_MAT4:
      return {16, 'm'};
    case GL_INT:
    // Booleans share the integer kind because GL accepts glUniform*iv for bool uniforms.
    case GL_BOOL:
      return {1, 'i'};
    case GL_INT_VEC2:
    case GL_BOOL_VEC2:
      return {2, 'i'};
    case GL_INT_VEC3:
    case GL_BOOL_VEC3:
      return {3, 'i'};
    case GL_INT_VEC4:
    case GL_BOOL_VEC4:
      return {4, 'i'};
    case GL_UNSIGNED_INT:
      return {1, 'u'};
    case GL_UNSIGNED_INT_VEC2:
      return {2, 'u'};
    case GL_UNSIGNED_INT_VEC3:
      return {3, 'u'};
    case GL_UNSIGNED_INT_VEC4:
      return {4, 'u'};
    default:
      // Types without a case, such as non-square matrices, get a count of 0, which makes _render()
      // warn and leave the uniform at its initial value.
      return {0, 0};
  }
}

// Writes one uniform of the program currently in use, so glUseProgram must come first. Only the
// pointer that matches the type's family is read; the others may be null, as they are for the
// built-in uniforms. The count is always 1, and a type without a case is silently skipped.
void _upload_values(QOpenGLExtraFunctions* f, GLint location, GLenum type, const GLfloat* fv, const GLint* iv,
                    const GLuint* uv) {
  switch (type) {
    case GL_FLOAT:
      f->glUniform1fv(location, 1, fv);
      break;
    case GL_FLOAT_VEC2:
      f->glUniform2fv(location, 1, fv);
      break;
    case GL_FLOAT_VEC3:
      f->glUniform3fv(location, 1, fv);
      break;
    case GL_FLOAT_VEC4:
      f->glUniform4fv(location, 1, fv);
      break;
    case GL_FLOAT_MAT2:
      // GL_FALSE means no transposing: the values arrive in column-major order.
      f->glUniformMatrix2fv(location, 1, GL_FALSE, fv);
      break;
    case GL_FLOAT_MAT3:
      f->glUniformMatrix3fv(location, 1, GL_FALSE, fv);
      break;
    case GL_FLOAT_MAT4:
      f->glUniformMatrix4fv(location, 1, GL_FALSE, fv);
      break;
    case GL_INT:
    case GL_BOOL:
      f->glUniform1iv(location, 1, iv);
      break;
    case GL_INT_VEC2:
    case GL_BOOL_VEC2:
      f->glUniform2iv(location, 1, iv);
      break;
    case GL_INT_VEC3:
    case GL_BOOL_VEC3:
      f->glUniform3iv(location, 1, iv);
      break;
    case GL_INT_VEC4:
    case GL_BOOL_VEC4:
      f->glUniform4iv(location, 1, iv);
      break;
    case GL_UNSIGNED_INT:
      f->glUniform1uiv(location, 1, uv);
      break;
    case GL_UNSIGNED_INT_VEC2:
      f->glUniform2uiv(location, 1, uv);
      break;
    case GL_UNSIGNED_INT_VEC3:
      f->glUniform3uiv(location, 1, uv);
      break;
    case GL_UNSIGNED_INT_VEC4:
      f->glUniform4uiv(location, 1, uv);
      break;
    default:
      break;
  }
}

// Only these two sampler kinds get a texture unit in _render(); any other type takes the numeric
// path there.
bool _is_sampler(GLenum type) { return type == GL_SAMPLER_2D || type == GL_SAMPLER_2D_ARRAY; }

// Accepts an exact QList<QImage> or a variant list made up of images only. One item of another
// type empties the whole result, so layer indices never shift because an item was left out.
QList<QImage> _image_list(const QVariant& v) {
  if (v.canConvert<QList<QImage>>() && v.metaType() == QMetaType::fromType<QList<QImage>>()) {
    return v.value<QList<QImage>>();
  }
  QList<QImage> out;
  if (v.metaType().id() == QMetaType::QVariantList) {
    for (const QVariant& item : v.toList()) {
      if (item.metaType().id() != QMetaType::QImage) return {};
      out.append(item.value<QImage>());
    }
  }
  return out;
}

// One render's GL objects, released however the render ends.
class RenderScope {
 public:
  RenderScope(GpuContext& ctx) : _ctx(ctx), _f(ctx.gl()) {}
  // Needs the GL context still current. The framebuffer is unbound before it goes back to the
  // context, so that its next user does not get one that is still the bound target. The program,
  // vertex array, blending and active unit are also reset, so this pass's state does not carry
  // over into the next one.
  ~RenderScope() {
    if (!_textures.isEmpty()) _f->glDeleteTextures(GLsizei(_textures.size()), _textures.constData());
    _f->glBindVertexArray(0);
    _f->glUseProgram(0);
    _f->glDisable(GL_BLEND);
    _f->glActiveTexture(GL_TEXTURE0);
    if (fbo) {
      fbo->release();
      _ctx.release_framebuffer(std::move(fbo));
    }
  }

  // Uploads to whichever texture unit is active, so the caller selects the unit first. The texture
  // stays bound there for the draw.
  GLuint texture_2d(const QImage& image, const SamplerSettings& s) {
    const QImage rgba = image.convertToFormat(QImage::Format_RGBA8888);
    GLuint id = _new_texture(GL_TEXTURE_2D, s);
    _f->glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, rgba.width(), rgba.height(), 0, GL_RGBA, GL_UNSIGNED_BYTE,
                     rgba.constBits());
    return id;
  }

  // The list must not be empty and its first image must not be null, because that image sets the
  // size of the whole array; _render() checks both.
  GLuint texture_array(const QList<QImage>& layers, const SamplerSettings& s) {
    const QSize size = layers.first().size();
    GLuint id = _new_texture(GL_TEXTURE_2D_ARRAY, s);
    // The null pointer only reserves storage for all layers; the loop below fills them one at a
    // time.
    _f->glTexImage3D(GL_TEXTURE_2D_ARRAY, 0, GL_RGBA8, size.width(), size.height(), GLsizei(layers.size()), 0,
                     GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    for (int i = 0; i < layers.size(); ++i) {
      QImage layer = layers[i].convertToFormat(QImage::Format_RGBA8888);
      // Every layer of an array has one size; other sizes are scaled (nearest) to the first one's.
      if (layer.size() != size) layer = layer.scaled(size, Qt::IgnoreAspectRatio, Qt::FastTransformation);
      _f->glTexSubImage3D(GL_TEXTURE_2D_ARRAY, 0, 0, 0, i, size.width(), size.height(), 1, GL_RGBA,
                          GL_UNSIGNED_BYTE, layer.constBits());
    }
    return id;
  }

  // A single texel gives the same colour at every coordinate, so the shader can sample as usual.
  // The target must match the sampler type, hence the separate 2D and array forms.
  GLuint fallback(GLenum target, const SamplerSettings& s) {
    GLuint id = _new_texture(target, s);
    if (target == GL_TEXTURE_2D) {
      _f->glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, s.fallback.data());
    } else {
      _f->glTexImage3D(GL_TEXTURE_2D_ARRAY, 0, GL_RGBA8, 1, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                       s.fallback.data());
    }
    return id;
  }

  // Set by _render() after construction and owned here until the destructor hands it back to the
  // context.
  std::unique_ptr<QOpenGLFramebufferObject> fbo;

 private:
  GLuint _new_texture(GLenum target, const SamplerSettings& s) {
    GLuint id = 0;
    _f->glGenTextures(1, &id);
    // Recorded at once, so the destructor deletes the texture even if a later step fails.
    _textures.append(id);
    _f->glBindTexture(target, id);
    _f->glTexParameteri(target, GL_TEXTURE_MIN_FILTER, s.filter);
    _f->glTexParameteri(target, GL_TEXTURE_MAG_FILTER, s.filter);
    _f->glTexParameteri(target, GL_TEXTURE_WRAP_S, s.wrap);
    _f->glTexParameteri(target, GL_TEXTURE_WRAP_T, s.wrap);
    // QImage pads its rows to 4 bytes, and RGBA8888 rows are multiples of 4 anyway, so this
    // alignment matches the uploaded data.
    _f->glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    return id;
  }

  GpuContext& _ctx;
  QOpenGLExtraFunctions* _f;
  QList<GLuint> _textures;
};

// Starts at 1 because cache_mat_rid() returns 0 for "no instance". A number is used only after the
// shader has compiled, and is never handed out again for a later instance.
quint64 g_next_instance_id = 1;

}  // namespace

// A shader with its parameter values: the modified shader copy, its translation and program,
// and every value set on it so far (they outlive a call while the instance is cached).
struct ShaderImageEffect::Instance {
  quint64 id = 0;
  QString shader;
  // Kept after compiling because each render needs its uniform declarations, with their sampler
  // hints, and its blend mode.
  ShaderTranslator::Result translation;
  std::shared_ptr<GpuContext::Program> program;
  // Already passed through texture_value(), so a curve or gradient is held here as its image, not
  // as the editable object.
  QVariantMap values;
};

ShaderImageEffect::ShaderImageEffect(GpuContext* context)
    : _context(context ? context : &GpuContext::shared()) {}

// Defined here because the unique_ptr member needs the complete Instance type to delete it, and
// the header only declares that type.
ShaderImageEffect::~ShaderImageEffect() = default;

quint64 ShaderImageEffect::cache_mat_rid() const { return _instance ? _instance->id : 0; }

QString ShaderImageEffect::cache_shader() const { return _instance ? _instance->shader : QString(); }

QString ShaderImageEffect::load_shader(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return QString();
  return QString::fromUtf8(file.readAll());
}

bool ShaderImageEffect::generate_image(QImage& img, const QString& shader, const QVariantMap& params,
                                       QSize size, bool respect_indexed, bool dest_mat_after_gen) {
  Q_UNUSED(respect_indexed);  // a plain image has no palette to snap to
  // The empty function means no follow-up step; _generate() tests for it before calling.
  return _generate(img, shader, params, size, dest_mat_after_gen, {});
}

// Always returns false, so that a failing step can store, log and return in one statement.
bool ShaderImageEffect::_fail(const QString& message) {
  _last_error = message;
  qWarning().noquote() << "ShaderImageEffect:" << message;
  return false;
}

// The order matters: the follow-up step runs before done(), so a listener sees the image already
// snapped to its palette. It is skipped on failure, while done() is not. The instance is dropped
// after a failed render too if the caller asked for that.
bool ShaderImageEffect::_generate(QImage& img, const QString& shader, const QVariantMap& params, QSize size,
                                  bool dest_mat_after_gen, const std::function<void()>& after_render) {
  _last_error.clear();
  const bool ok = _render(img, shader, params, size);
  if (dest_mat_after_gen) _instance.reset();
  if (ok && after_render) after_render();
  emit done();
  return ok;
}

// Every failure returns before the assignment to img near the end. While an instance is cached,
// the shader argument is not read at all; only the parameters and the size take effect.
bool ShaderImageEffect::_render(QImage& img, const QString& shader, const QVariantMap& params, QSize size) {
  if (size.width() < 1 || size.height() < 1 || size.width() > MAX_SIDE || size.height() > MAX_SIDE) {
    return _fail(QStringLiteral("the render size %1 x %2 is not valid").arg(size.width()).arg(size.height()));
  }
  if (img.isNull()) return _fail(QStringLiteral("the image is empty"));
  GpuContext& ctx = *_context;
  if (!ctx.make_current()) {
    // The context has printed its reason once; every call still reports the failure.
    _last_error = QStringLiteral("no OpenGL: ") + ctx.unavailable_reason();
    return false;
  }
  QOpenGLExtraFunctions* f = ctx.gl();
  // Clears errors left by earlier GL calls, since the check after the readback would otherwise
  // blame this render for them.
  while (f->glGetError() != GL_NO_ERROR) {
  }

  // A side of 1 renders at 2 over the image cut (or padded with transparency) to 2 on that side.
  const bool pad_w = size.width() == 1;
  // Example: a 1 x 5 image rendered at 1 x 5 becomes a 2 x 5 source with a transparent second
  // column, is drawn at 2 x 5, and loses its second column again at the end.
  const bool pad_h = size.height() == 1;
  const QSize render(pad_w ? 2 : size.width(), pad_h ? 2 : size.height());
  // Converted first, so that the padding is transparent whatever the image's format.
  QImage source = img.convertToFormat(QImage::Format_RGBA8888);
  if (pad_w || pad_h) {
    source = source.copy(0, 0, pad_w ? 2 : source.width(), pad_h ? 2 : source.height());
  }
  // The source is tested as well as the target because their sizes are independent: a large image
  // may be rendered at a small size.
  const int max_side = ctx.max_texture_size();
  if (render.width() > max_side || render.height() > max_side || source.width() > max_side ||
      source.height() > max_side) {
    return _fail(QStringLiteral("the image is larger than the GPU's textures (%1)").arg(max_side));
  }

  if (!_instance) {
    // Built in a local pointer and moved into the member only after translation and compilation
    // succeed, so a broken shader never leaves a half-made instance in the cache.
    auto instance = std::make_unique<Instance>();
    instance->shader = ShaderTranslator::replace_render_mode(shader, QStringLiteral("unshaded"),
                                                             QStringLiteral("unshaded, blend_premul_alpha"));
    instance->translation = ShaderTranslator::translate(instance->shader);
    if (!instance->translation.ok) {
      return _fail(QStringLiteral("the shader is not valid: ") + instance->translation.error);
    }
    instance->program = ctx.program(ShaderTranslator::vertex_source(), instance->translation.fragment);
    if (!instance->program->ok()) {
      return _fail(QStringLiteral("the shader does not compile:\n") + instance->program->error);
    }
    instance->id = g_next_instance_id++;
    _instance = std::move(instance);
  }
  // Values are merged, not replaced: with a cached instance, a parameter missing from this call
  // keeps the value of an earlier one. Passing an invalid value overwrites the old one and so
  // brings back the uniform's initial value or the sampler's fallback.
  for (auto it = params.constBegin(); it != params.constEnd(); ++it)
    _instance->values.insert(it.key(), texture_value(it.value()));

  const GpuContext::Program& program = *_instance->program;
  // Declared after make_current() and before the first GL object is made, so each return from here
  // on cleans up through its destructor.
  RenderScope scope(ctx);
  scope.fbo = ctx.acquire_framebuffer(render);
  if (!scope.fbo)
    return _fail(QStringLiteral("no render target of %1 x %2").arg(render.width()).arg(render.height()));
  scope.fbo->bind();
  f->glViewport(0, 0, render.width(), render.height());
  // Scissor and depth tests left on by other drawing could discard pixels, and the scissor would
  // also limit the clear below.
  f->glDisable(GL_SCISSOR_TEST);
  f->glDisable(GL_DEPTH_TEST);
  f->glClearColor(0, 0, 0, 0);
  f->glClear(GL_COLOR_BUFFER_BIT);
  f->glUseProgram(program.id);

  // The program may be shared with other instances: start from the initial values each time.
  for (const GpuContext::Uniform& u : program.uniforms) {
    if (!_is_sampler(u.type))
      _upload_values(f, u.location, u.type, u.initial_f.data(), u.initial_i.data(), u.initial_u.data());
  }
  // Sets a uniform that the renderer supplies itself, if the linked program still has it. Only
  // float types work here, because the integer pointers are null.
  auto set_builtin = [&](const char* name, std::initializer_list<GLfloat> v) {
    auto it = program.uniforms.constFind(QString::fromLatin1(name));
    if (it == program.uniforms.constEnd()) return;
    std::array<GLfloat, 16> fv{};
    std::copy(v.begin(), v.end(), fv.begin());
    _upload_values(f, it->location, it->type, fv.data(), nullptr, nullptr);
  };
  // Texel size follows the source, not the target: a 64-pixel-wide image rendered at 128 gives
  // 1/64. For a padded side it is 1/2.
  set_builtin(ShaderTranslator::TEXTURE_PIXEL_SIZE_UNIFORM, {1.0f / source.width(), 1.0f / source.height()});
  set_builtin(ShaderTranslator::RENDER_SIZE_UNIFORM, {GLfloat(render.width()), GLfloat(render.height())});
  set_builtin(ShaderTranslator::TIME_UNIFORM, {ctx.time()});

  f->glActiveTexture(GL_TEXTURE0);
  // Unit 0 is reserved for the source image, which is read with nearest filtering and clamped
  // edges.
  scope.texture_2d(source, SamplerSettings{});
  if (auto it = program.uniforms.constFind(QString::fromLatin1(ShaderTranslator::TEXTURE_UNIFORM));
      it != program.uniforms.constEnd()) {
    f->glUniform1i(it->location, 0);
  }

  // Parameters of the dialect's uniforms; textures take units from 1 on.
  GLint unit = 1;
  // Walks the declarations because they carry the hints, and looks each one up by name in the
  // linked program for its location and GL type.
  for (const ShaderTranslator::Uniform& declared : _instance->translation.uniforms) {
    auto it = program.uniforms.constFind(declared.name);
    if (it == program.uniforms.constEnd()) continue;  // unused, so optimised away
    const GpuContext::Uniform& u = *it;
    const QVariant value = _instance->values.value(declared.name);
    if (_is_sampler(u.type)) {
      const SamplerSettings settings = _sampler_settings(declared);
      f->glActiveTexture(GL_TEXTURE0 + unit);
      bool bound = false;
      if (u.type == GL_SAMPLER_2D && value.metaType().id() == QMetaType::QImage) {
        const QImage image = value.value<QImage>();
        if (!image.isNull() && image.width() <= max_side && image.height() <= max_side) {
          scope.texture_2d(image, settings);
          bound = true;
        }
      } else if (u.type == GL_SAMPLER_2D_ARRAY && value.isValid()) {
        const QList<QImage> layers = _image_list(value);
        if (!layers.isEmpty() && !layers.first().isNull() && layers.first().width() <= max_side &&
            layers.first().height() <= max_side && layers.size() <= 2048) {
          scope.texture_array(layers, settings);
          bound = true;
        }
      }
      // An unset sampler takes its fallback silently. A value that was set but is of the wrong
      // type, null or too large also logs a warning, and the render still goes on.
      if (!bound) {
        if (value.isValid())
          qWarning().noquote() << "ShaderImageEffect: parameter" << declared.name
                               << "is not a usable texture";
        scope.fallback(u.type == GL_SAMPLER_2D ? GL_TEXTURE_2D : GL_TEXTURE_2D_ARRAY, settings);
      }
      f->glUniform1i(u.location, unit);
      // Advances for fallbacks too, so each sampler has its own unit and a 2D and an array sampler
      // never share one.
      ++unit;
      continue;
    }
    if (!value.isValid()) continue;
    std::array<double, 16> c{};
    const int n = _components(value, c);
    const auto [want, kind] = _shape(u.type);
    // Matrices need the exact count, so a QTransform (9) does not fit a mat4 (16). Vectors are
    // lenient: a Color given to a vec3 loses its alpha, and a QVector2D given to a vec4 leaves the
    // last two components at 0. A misfit only warns and keeps the initial value.
    if (n == 0 || want == 0 || (kind == 'm' && n != want)) {
      qWarning().noquote() << "ShaderImageEffect: parameter" << declared.name
                           << "does not fit its uniform type" << declared.type;
      continue;
    }
    std::array<GLfloat, 16> fv{};
    std::array<GLint, 4> iv{};
    std::array<GLuint, 4> uv{};
    for (int i = 0; i < std::min(n, want); ++i) {
      fv[i] = GLfloat(c[i]);
      // The integer arrays hold 4 entries, the most an integer uniform takes, while a matrix runs
      // this loop up to 16 times.
      if (i < 4) {
        const bool is_bool =
            u.type == GL_BOOL || u.type == GL_BOOL_VEC2 || u.type == GL_BOOL_VEC3 || u.type == GL_BOOL_VEC4;
        // Any non-zero number is true for a bool, so 0.5 gives 1, where plain truncation would
        // give 0. An int uniform does truncate: 2.7 becomes 2.
        iv[i] = is_bool ? GLint(c[i] != 0.0) : GLint(c[i]);
        // Converting a negative double to an unsigned integer is undefined in C++, so negatives
        // become 0.
        uv[i] = c[i] > 0 ? GLuint(c[i]) : 0;
      }
    }
    _upload_values(f, u.location, u.type, fv.data(), iv.data(), uv.data());
  }
  f->glActiveTexture(GL_TEXTURE0);

  using B = ShaderTranslator::BlendMode;
  const B blend = _instance->translation.blend;
  if (blend == B::Disabled) {
    f->glDisable(GL_BLEND);
  } else {
    f->glEnable(GL_BLEND);
    f->glBlendEquation(blend == B::Sub ? GL_FUNC_REVERSE_SUBTRACT : GL_FUNC_ADD);
    switch (blend) {
      case B::Mix:
        // Over the cleared target this multiplies colour by alpha: an output of (1, 0, 0, 0.5) is
        // stored as (0.5, 0, 0, 0.5).
        f->glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
        break;
      case B::Add:
      case B::Sub:
        f->glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE, GL_SRC_ALPHA, GL_ONE);
        break;
      case B::Mul:
        f->glBlendFuncSeparate(GL_DST_COLOR, GL_ZERO, GL_DST_ALPHA, GL_ZERO);
        break;
      case B::PremulAlpha:
      case B::Disabled:
        // Over a target cleared to 0 this stores the shader's output unchanged, since the
        // destination term is 0: (1, 0, 0, 0.5) stays (1, 0, 0, 0.5). Disabled never gets here;
        // its label only completes the switch.
        f->glBlendFuncSeparate(GL_ONE, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
        break;
    }
  }
  // A core profile context refuses to draw without a bound vertex array. The four strip vertices
  // form two triangles.
  f->glBindVertexArray(ctx.vertex_array());
  f->glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);

  QImage result(render, QImage::Format_RGBA8888);
  if (result.isNull()) return _fail(QStringLiteral("out of memory for the rendered image"));
  // Rows of 4-byte pixels are already multiples of 4, so GL writes them exactly where QImage
  // expects its scan lines.
  f->glPixelStorei(GL_PACK_ALIGNMENT, 4);
  f->glReadPixels(0, 0, render.width(), render.height(), GL_RGBA, GL_UNSIGNED_BYTE, result.bits());
  // One check covers all GL calls since the errors were cleared at the start. The code is printed
  // in hexadecimal, so GL_INVALID_OPERATION reads 0x502.
  if (const GLenum error = f->glGetError(); error != GL_NO_ERROR) {
    return _fail(QStringLiteral("the render failed (OpenGL error 0x%1)").arg(error, 0, 16));
  }
  // GL rows run bottom-up.
  result = std::move(result).mirrored(false, true);

  QImage out = result.format() == img.format() ? result : result.convertToFormat(img.format());
  // Cuts off the extra column or row only after the flip, when row 0 is the top one; before it,
  // the cut would keep the wrong row.
  if (pad_w || pad_h) out = out.copy(0, 0, out.width() - (pad_w ? 1 : 0), out.height() - (pad_h ? 1 : 0));
  img = out;
  return true;
}

// The type must match exactly. A null curve or gradient pointer gives an invalid variant, which
// _render() treats as a parameter that was not set.
QVariant ShaderImageEffect::texture_value(const QVariant& value) {
  if (value.metaType() == QMetaType::fromType<std::shared_ptr<Curve>>()) {
    if (const auto curve = value.value<std::shared_ptr<Curve>>()) return CurveTexture(curve, 256).get_image();
    return QVariant();
  }
  if (value.metaType() == QMetaType::fromType<std::shared_ptr<Gradient>>()) {
    if (const auto gradient = value.value<std::shared_ptr<Gradient>>())
      return GradientTexture(gradient, 256, 1).get_image();
    return QVariant();
  }
  return value;
}
