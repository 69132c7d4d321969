/*
 * Holds one picture with its placement and display settings, turns them into a record and back,
 * and draws the result. Painting runs through two caches: shaded() recolours the texture, and a
 * copy scaled for the view is made from that. A revision counter ties them together, since a rerun
 * of the shader raises it and so makes the scaled copies stale. Loading must go through
 * deserialize or create_from_image, which fetch the picture first and then fit it to the canvas.
 */
#include "UI/Canvas/ReferenceImage.h"

#include <QDebug>
#include <QFileInfo>
#include <QPainter>
#include <cmath>
#include <filesystem>

#include "Classes/Project.h"
#include "Platform/StillImageLoader.h"

namespace {

// Leaves *out untouched and returns false when the key is absent, not numeric, infinite or NaN, so
// the caller keeps the value it had.
bool _number(const QVariantMap& record, const char* key, double* out) {
  const auto it = record.constFind(QLatin1String(key));
  if (it == record.constEnd()) return false;
  bool ok = false;
  const double v = it->toDouble(&ok);
  if (!ok || !std::isfinite(v)) return false;
  *out = v;
  return true;
}

// A scaled copy larger than this many view areas is not kept: the picture is drawn directly.
constexpr double kMaxCopyViewAreas = 4.0;

}  // namespace

ReferenceImage::ReferenceImage(QObject* parent) : QObject(parent) {}

ReferenceImage::~ReferenceImage() = default;

void ReferenceImage::change_properties() { emit properties_changed(); }

void ReferenceImage::position_reset() {
  // Without a project a 64 x 64 canvas stands in, which puts the centre at (32, 32).
  const QSize canvas = project ? project->size() : QSize(64, 64);
  position = QPointF(canvas.width() / 2.0, canvas.height() / 2.0);
  rotation = 0.0;
  if (!has_texture()) {
    scale = QPointF(1, 1);
    return;
  }
  // The smaller ratio fits both sides: a 128 x 32 picture on a 64 x 64 canvas has ratios 0.5 and
  // 2, so the scale is 0.5 and it covers 64 x 16.
  const double s =
      std::min(double(canvas.width()) / texture.width(), double(canvas.height()) / texture.height());
  scale = QPointF(s, s);
}

QVariantMap ReferenceImage::serialize() const {
  QVariantMap record;
  record["x"] = position.x();
  record["y"] = position.y();
  record["scale_x"] = scale.x();
  record["scale_y"] = scale.y();
  // Records hold degrees while the field holds radians; deserialize converts back.
  record["rotation_degrees"] = rotation * 180.0 / M_PI;
  record["overlay_color_r"] = double(overlay_color.r);
  record["overlay_color_g"] = double(overlay_color.g);
  record["overlay_color_b"] = double(overlay_color.b);
  record["overlay_color_a"] = double(overlay_color.a);
  record["filter"] = filter;
  record["monochrome"] = monochrome;
  record["color_clamping"] = color_clamping;
  record["image_path"] = image_path;
  return record;
}

void ReferenceImage::deserialize(const QVariantMap& record) {
  overlay_color = Color(1, 1, 1, 0.5f);
  if (record.contains("image_path")) {
    // The path is stored before loading, so a picture that can't be read keeps it and serialize
    // writes it out again.
    image_path = record.value("image_path").toString();
    QString error;
    texture = load_picture(image_path, &error);
    if (texture.isNull() && !image_path.isEmpty())
      qWarning().noquote() << QStringLiteral("Reference image \"%1\" not loaded: %2").arg(image_path, error);
  }
  // Comes after the load because the fit needs the texture's size, and before the keys below so
  // that a missing key keeps the fitted value.
  position_reset();
  double v = 0;
  if (_number(record, "x", &v)) position.setX(v);
  if (_number(record, "y", &v)) position.setY(v);
  if (_number(record, "scale_x", &v)) scale.setX(v);
  if (_number(record, "rotation_degrees", &v)) rotation = v * M_PI / 180.0;
  if (_number(record, "scale_y", &v)) scale.setY(v);
  if (_number(record, "overlay_color_r", &v)) overlay_color.r = float(v);
  if (_number(record, "overlay_color_g", &v)) overlay_color.g = float(v);
  if (_number(record, "overlay_color_b", &v)) overlay_color.b = float(v);
  if (_number(record, "overlay_color_a", &v)) overlay_color.a = float(v);
  if (record.contains("filter")) filter = record.value("filter").toBool();
  if (record.contains("monochrome")) monochrome = record.value("monochrome").toBool();
  if (_number(record, "color_clamping", &v)) color_clamping = std::clamp(v, 0.0, 1.0);
  change_properties();
}

void ReferenceImage::create_from_image(const QImage& image) {
  // The shader reads four bytes per pixel in the order R, G, B, A, so the format is fixed here as
  // it is in load_picture.
  texture = image.isNull() ? QImage() : image.convertToFormat(QImage::Format_RGBA8888);
  image_path.clear();
  position_reset();
}

QImage ReferenceImage::load_picture(const QString& path, QString* error) {
  auto fail = [error](const QString& why) {
    if (error) *error = why;
    return QImage();
  };
  if (path.isEmpty()) return fail(QStringLiteral("no path"));
  if (!QFileInfo(path).isAbsolute()) return fail(QStringLiteral("not an absolute path"));
  // With an error code, is_regular_file reports a failed lookup as false instead of throwing.
  std::error_code ec;
  // Without following the check by a second look: is_regular_file follows links to the target.
  if (!std::filesystem::is_regular_file(std::filesystem::path(path.toStdString()), ec))
    return fail(QStringLiteral("not a regular file"));
  StillImageLoader::Result result = StillImageLoader::load(path);
  if (!result.ok()) return fail(result.error);
  return result.image.convertToFormat(QImage::Format_RGBA8888);
}

// Qt applies the last call first: a point is moved so that the picture's centre is the origin,
// then scaled, rotated and moved to position. For a 10 x 10 picture at (32, 32) with scale 2 and
// no rotation, (0, 0) goes to (-5, -5), (-10, -10) and then (22, 22).
QTransform ReferenceImage::transform() const {
  QTransform t;
  t.translate(position.x(), position.y());
  t.rotateRadians(rotation);
  t.scale(scale.x(), scale.y());
  const QSizeF size = has_texture() ? QSizeF(texture.size()) : QSizeF(0, 0);
  t.translate(-size.width() / 2.0, -size.height() / 2.0);
  return t;
}

QPolygonF ReferenceImage::outline() const {
  const QSizeF size = has_texture() ? QSizeF(texture.size()) : QSizeF(0, 0);
  const QTransform t = transform();
  return QPolygonF({t.map(QPointF(0, 0)), t.map(QPointF(size.width(), 0)),
                    t.map(QPointF(size.width(), size.height())), t.map(QPointF(0, size.height()))});
}

ReferenceImageShader::Parameters ReferenceImage::shader_parameters() const {
  ReferenceImageShader::Parameters p;
  p.monochrome = monochrome;
  // The overlay colour fills both roles; for a monochrome picture the shader takes just the alpha
  // from the tint, so the colour isn't applied twice.
  p.monchrome_color = overlay_color;
  p.clamping = color_clamping;
  p.tint = overlay_color;
  return p;
}

const QImage& ReferenceImage::shaded() {
  const ReferenceImageShader::Parameters p = shader_parameters();
  if (!has_texture()) {
    _shaded = QImage();
    return _shaded;
  }
  // cacheKey changes when the texture is replaced or its pixels are modified, which catches a new
  // picture even with equal parameters.
  if (_shaded_key != texture.cacheKey() || !(p == _shaded_for) || _shaded.isNull()) {
    ReferenceImageShader::shade_into(texture, p, _shaded);
    _shaded_for = p;
    _shaded_key = texture.cacheKey();
    ++_shaded_revision;
    ++_shade_count;
  }
  return _shaded;
}

void ReferenceImage::paint(QPainter& painter, const CanvasOverlay::View& view) {
  const QImage& source = shaded();
  if (source.isNull() || scale.x() == 0.0 || scale.y() == 0.0) return;
  // QTransform products apply the left factor first: picture to canvas, then canvas to view.
  const QTransform placed = transform() * view.canvas_to_view;
  // Screen pixels per picture pixel along the picture's own axes.
  const double sx = std::hypot(placed.m11(), placed.m12());
  const double sy = std::hypot(placed.m21(), placed.m22());
  const double w = source.width() * sx, h = source.height() * sy;
  const double view_area = std::max(1.0, double(view.viewport.width()) * view.viewport.height());
  painter.save();
  painter.setRenderHint(QPainter::SmoothPixmapTransform, filter);
  // Draws straight from the shaded picture when a copy would be under one pixel, too long on a
  // side or too large in area. For an 800 x 600 viewport the area limit is 4 x 480000 = 1920000
  // pixels.
  if (w < 1.0 || h < 1.0 || w > StillImageLoader::MAX_SIDE || h > StillImageLoader::MAX_SIDE ||
      w * h > kMaxCopyViewAreas * view_area) {
    painter.setTransform(placed);
    painter.drawImage(QPointF(0, 0), source);
    painter.restore();
    return;
  }
  // The first paint for a camera index inserts an empty entry, whose null image forces a build.
  Scaled& copy = _scaled[view.camera_index];
  if (copy.image.isNull() || copy.sx != sx || copy.sy != sy || copy.filter != filter ||
      copy.revision != _shaded_revision) {
    copy.image =
        source.scaled(std::max(1, int(std::lround(w))), std::max(1, int(std::lround(h))),
                      Qt::IgnoreAspectRatio, filter ? Qt::SmoothTransformation : Qt::FastTransformation);
    copy.sx = sx;
    copy.sy = sy;
    copy.filter = filter;
    copy.revision = _shaded_revision;
    ++_scaled_builds;
  }
  // The copy's sides are rounded to whole pixels, so this maps it back to the exact picture size
  // before placing it. A picture 100 wide at sx 0.333 gets a copy 33 wide; the factor 100 / 33
  // makes it span 100 picture pixels again. Rotation stays in `placed`, so turning the picture
  // rebuilds nothing.
  const QTransform to_copy = QTransform::fromScale(double(source.width()) / copy.image.width(),
                                                   double(source.height()) / copy.image.height());
  painter.setTransform(to_copy * placed);
  painter.drawImage(QPointF(0, 0), copy.image);
  painter.restore();
}
