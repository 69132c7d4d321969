#pragma once

#include <QImage>
#include <QObject>
#include <QSize>
#include <QString>
#include <QVariantMap>
#include <concepts>
#include <functional>
#include <memory>

class GpuContext;

// A project image that can be re-indexed after a render: its pixels in `image` and
// convert_rgb_to_indexed() snapping them to its palette (a no-op when it is not indexed).
template <class T>
concept ReindexableImage = requires(T& t) {
  { t.image } -> std::same_as<QImage&>;
  t.convert_rgb_to_indexed();
};

// Runs a shader program of the shader dialect over an image in one synchronous offscreen pass
// and writes the result back into the same image object. Main thread only; one call at a time.
//
// Held by std::shared_ptr (no QObject parent). A renderer keeps one shader instance (the shader
// with its parameter values) between calls only when asked to (dest_mat_after_gen false); it is
// then bound to the first shader it rendered until a call releases it.
class ShaderImageEffect : public QObject {
  Q_OBJECT
 public:
  // context: the GPU context to render on; the program's shared one when null.
  explicit ShaderImageEffect(GpuContext* context = nullptr);
  ~ShaderImageEffect() override;

  // Renders `shader` (dialect text, never modified) with `params` over `img` at `size` and puts
  // the result into `img`, which then has the render size and keeps its pixel format.
  // params: name -> bool, number, QVector2D/3D/4D, QPoint(F), Color, QColor, QMatrix2x2/3x3/4x4,
  // QTransform (as mat3), QImage (sampler2D), QList<QImage> (sampler2DArray); unknown names are
  // ignored. Returns false (and leaves `img` exactly as it was) when the shader does not compile
  // or link, when there is no OpenGL or when the render fails; last_error() then says why.
  // `done` is emitted once before the call returns, on success and on failure.
  // respect_indexed is meaningful for project images only (the overload below).
  bool generate_image(QImage& img, const QString& shader, const QVariantMap& params, QSize size,
                      bool respect_indexed = true, bool dest_mat_after_gen = true);

  // The same for a project image; with respect_indexed its colours then snap to its palette.
  template <ReindexableImage ProjectImage>
  bool generate_image(ProjectImage& img, const QString& shader, const QVariantMap& params, QSize size,
                      bool respect_indexed = true, bool dest_mat_after_gen = true) {
    return _generate(img.image, shader, params, size, dest_mat_after_gen, [&img, respect_indexed]() {
      if (respect_indexed) img.convert_rgb_to_indexed();
      if constexpr (requires { img.mark_changed(); }) img.mark_changed();
    });
  }

  // Handle of the cached shader instance; 0 when none is cached.
  quint64 cache_mat_rid() const;
  // The modified shader copy that the cached instance uses; empty when none is cached.
  QString cache_shader() const;
  QString last_error() const { return _last_error; }

  // A parameter value as the renderer binds it: a shared curve (std::shared_ptr<Curve>) becomes its
  // 256-texel curve texture, a shared gradient (std::shared_ptr<Gradient>) its 256 x 1 texture;
  // anything else is returned as it is. So a layer effect can keep the editable shape in its
  // parameters and still render it.
  static QVariant texture_value(const QVariant& value);

  // Reads a shader file (such as ":/shaders/Invert.shader"); empty when it cannot be read.
  static QString load_shader(const QString& path);

 signals:
  void done();

 private:
  struct Instance;
  bool _generate(QImage& img, const QString& shader, const QVariantMap& params, QSize size,
                 bool dest_mat_after_gen, const std::function<void()>& after_render);
  bool _render(QImage& img, const QString& shader, const QVariantMap& params, QSize size);
  bool _fail(const QString& message);

  GpuContext* _context;
  std::unique_ptr<Instance> _instance;
  QString _last_error;
};
