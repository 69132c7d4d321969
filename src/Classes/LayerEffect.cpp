/*
 * Holds a layer effect's shader and parameters, and turns them into a record for the project file
 * and back. On saving, each parameter passes through texture_to_data and then VariantText; on
 * loading, the steps run in reverse through texture_from_data. Shader text enters only through
 * load_shader, which limits where a file may lie, its extension and its size. A path that fails to
 * load stays in _shader_path, from where serialize and duplicate carry it on.
 */
#include "Classes/LayerEffect.h"

#include <QBuffer>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QJsonObject>

#include "Classes/SessionContext.h"
#include "Platform/Curve.h"
#include "Platform/Gradient.h"
#include "Platform/VariantText.h"

namespace {

// 4 MiB, or 4194304 bytes; a file of exactly that size is still read.
constexpr qint64 kMaxShaderBytes = 4 * 1024 * 1024;

// Every failure gives an empty string, and so does an empty file; load_shader treats them alike
// and loads nothing.
QString read_text(const QString& file_path) {
  QFile file(file_path);
  if (!file.open(QIODevice::ReadOnly)) return QString();
  if (file.size() > kMaxShaderBytes) {
    qWarning().noquote() << QString("Shader \"%1\" is too large; not loaded.").arg(file_path);
    return QString();
  }
  return QString::fromUtf8(file.readAll());
}

// True when `path` names a file inside `root` once both are made canonical (links resolved).
bool inside(const QString& root, const QString& path) {
  const QString canonical_root = QFileInfo(root).canonicalFilePath();
  const QString canonical = QFileInfo(path).canonicalFilePath();
  // canonicalFilePath is empty for a path that does not exist, so a missing file or folder counts
  // as outside.
  if (canonical_root.isEmpty() || canonical.isEmpty()) return false;
  // The added slash keeps sibling folders out: with the root "/u/shaders", the file
  // "/u/shaders2/a.shader" would otherwise match.
  return canonical.startsWith(canonical_root + '/');
}

// Longest width or height accepted for a stored image; checked for each side separately.
constexpr int kMaxTextureSide = 16384;
const QString kTextureKind = QStringLiteral("texture_kind");

// Texture parameters as plain data the typed notation holds: curve points, gradient stops,
// image bytes as base64 PNG text. Other values stay as they are.
QVariant texture_to_data(const QVariant& value) {
  if (value.metaType() == QMetaType::fromType<std::shared_ptr<Curve>>()) {
    const auto curve = value.value<std::shared_ptr<Curve>>();
    QVariantList points;
    if (curve) {
      // Four numbers per point: x, y, left tangent, right tangent. texture_from_data reads them by
      // position, so the order is part of the file format. A null curve gives an empty list.
      for (const Curve::Point& p : curve->points())
        points << QVariant(QVariantList{p.pos.x(), p.pos.y(), p.left_tangent, p.right_tangent});
    }
    return QVariantMap{{kTextureKind, "curve"}, {"points", points}};
  }
  if (value.metaType() == QMetaType::fromType<std::shared_ptr<Gradient>>()) {
    const auto gradient = value.value<std::shared_ptr<Gradient>>();
    return QVariantMap{{kTextureKind, "gradient"},
                       {"record", gradient ? gradient->to_preset_record().toVariantMap() : QVariantMap()}};
  }
  if (value.metaType().id() == QMetaType::QImage) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    value.value<QImage>().save(&buffer, "PNG");
    return QVariantMap{{kTextureKind, "image"}, {"png", QString::fromLatin1(bytes.toBase64())}};
  }
  return value;
}

// The reverse of texture_to_data; an unreadable texture record becomes an invalid value.
QVariant texture_from_data(const QVariant& value, const QString& effect, const QString& name) {
  if (value.typeId() != QMetaType::QVariantMap) return value;
  const QVariantMap record = value.toMap();
  // A dictionary without the marker key is an ordinary parameter value and passes through
  // unchanged.
  if (!record.contains(kTextureKind)) return value;
  const QString kind = record.value(kTextureKind).toString();
  if (kind == QLatin1String("curve")) {
    auto curve = std::make_shared<Curve>();
    for (const QVariant& entry : record.value("points").toList()) {
      const QVariantList p = entry.toList();
      // A point without exactly four values is dropped, and the rest of the curve is kept.
      if (p.size() != 4) continue;
      curve->add_point(QPointF(p[0].toDouble(), p[1].toDouble()), p[2].toDouble(), p[3].toDouble());
    }
    return QVariant::fromValue(curve);
  }
  if (kind == QLatin1String("gradient")) {
    // A gradient that cannot be rebuilt falls through to the warning at the end, as a bad image
    // and an unknown kind do.
    if (auto gradient =
            Gradient::from_preset_record(QJsonObject::fromVariantMap(record.value("record").toMap())))
      return QVariant::fromValue(gradient);
  } else if (kind == QLatin1String("image")) {
    const QByteArray bytes = QByteArray::fromBase64(record.value("png").toString().toLatin1());
    QBuffer buffer;
    buffer.setData(bytes);
    QImageReader reader(&buffer, "PNG");
    // The size comes from the PNG header, so an oversized image is refused before its pixels are
    // decoded.
    const QSize size = reader.size();
    if (size.isValid() && size.width() <= kMaxTextureSide && size.height() <= kMaxTextureSide) {
      const QImage image = reader.read();
      // Whatever pixel format the PNG had, the parameter holds RGBA8888.
      if (!image.isNull()) return image.convertToFormat(QImage::Format_RGBA8888);
    }
  }
  qWarning().noquote() << QString("Effect \"%1\": texture \"%2\" cannot be read.").arg(effect, name);
  return QVariant();
}

}  // namespace

LayerEffect::LayerEffect(const QString& name_, std::shared_ptr<const Shader> shader_,
                         const QString& category_, const QVariantMap& params_)
    : name(name_), shader(std::move(shader_)), category(category_), params(params_) {}

// The enabled flag is not carried over: a copy of a disabled effect starts enabled.
std::shared_ptr<LayerEffect> LayerEffect::duplicate() const {
  auto copy = std::make_shared<LayerEffect>(name, shader, category, params);
  // Curves and gradients are shared objects: the copy gets its own, so editing one effect never
  // changes the other.
  for (auto it = copy->params.begin(); it != copy->params.end(); ++it) {
    if (it->metaType() == QMetaType::fromType<std::shared_ptr<Curve>>()) {
      if (const auto curve = it->value<std::shared_ptr<Curve>>())
        *it = QVariant::fromValue(curve->duplicate());
    } else if (it->metaType() == QMetaType::fromType<std::shared_ptr<Gradient>>()) {
      if (const auto gradient = it->value<std::shared_ptr<Gradient>>())
        *it = QVariant::fromValue(gradient->duplicate());
    }
  }
  // The constructor does not take this path. Without the line, a copy of an effect whose shader
  // did not load would be saved with no path.
  copy->_shader_path = _shader_path;
  return copy;
}

QVariantMap LayerEffect::serialize() const {
  QVariantMap text_params;
  for (auto it = params.cbegin(); it != params.cend(); ++it)
    text_params[it.key()] = VariantText::to_text(texture_to_data(it.value()));
  return {{"name", name},
          {"shader_path", shader ? shader->path : _shader_path},
          {"params", text_params},
          {"enabled", enabled}};
}

// Keys missing from the record leave their fields as they are. A dictionary of parameters is
// merged into params entry by entry, while the single-text form replaces the whole map.
void LayerEffect::deserialize(const QVariantMap& record) {
  if (record.contains("name")) name = record.value("name").toString();
  if (record.contains("shader_path")) {
    _shader_path = record.value("shader_path").toString();
    shader = load_shader(_shader_path);
  }
  if (record.contains("params")) {
    const QVariant saved = record.value("params");
    if (saved.typeId() == QMetaType::QVariantMap) {
      const QVariantMap entries = saved.toMap();
      for (auto it = entries.cbegin(); it != entries.cend(); ++it) {
        // Values that are not text are skipped without a warning.
        if (it.value().typeId() != QMetaType::QString) continue;
        const VariantText::Result parsed = VariantText::parse(it.value().toString());
        if (parsed.ok()) {
          const QVariant value = texture_from_data(parsed.value, name, it.key());
          // An unreadable texture leaves any earlier value of this parameter in place;
          // texture_from_data has already printed the warning.
          if (value.isValid()) params[it.key()] = value;
        } else {
          qWarning().noquote() << QString("Effect \"%1\": parameter \"%2\" cannot be read: %3")
                                      .arg(name, it.key(), parsed.error_text());
        }
      }
    } else if (saved.typeId() == QMetaType::QString) {
      // Older files store the whole dictionary as one text.
      const VariantText::Result parsed = VariantText::parse(saved.toString());
      if (parsed.ok() && parsed.value.typeId() == QMetaType::QVariantMap) {
        params = parsed.value.toMap();
      } else {
        qWarning().noquote() << QString("Effect \"%1\": its parameters cannot be read.").arg(name);
      }
    }
  }
  if (record.contains("enabled")) enabled = record.value("enabled").toBool();
}

QString LayerEffect::user_shaders_dir() {
  return QDir(SessionContext::get().user_data_dir()).filePath("shaders");
}

std::shared_ptr<const LayerEffect::Shader> LayerEffect::load_shader(const QString& path) {
  if (path.isEmpty()) return nullptr;
  QString file_path;
  // For example ":/shaders/../x.shader" passes this test, but cleans to ":/x.shader" and fails the
  // next one, so file_path stays empty.
  if (path.startsWith(":/shaders/")) {
    // Resources have no links; only ".." could leave the folder.
    if (QDir::cleanPath(path).startsWith(":/shaders/")) file_path = QDir::cleanPath(path);
  } else {
    const QString root = user_shaders_dir();
    QString candidate = path;
    if (path.startsWith("user://shaders/")) candidate = QDir(root).filePath(path.mid(15));
    // A relative path is refused here. inside follows links and "..", so neither can lead out of
    // the folder.
    if (QDir::isAbsolutePath(candidate) && inside(root, candidate)) file_path = candidate;
  }
  if (file_path.isEmpty()) {
    qWarning().noquote() << QString("Shader \"%1\" lies outside the shader folders; not loaded.").arg(path);
    return nullptr;
  }
  // Only the part after the last dot counts, in any letter case: "Blur.SHADER" passes.
  if (QFileInfo(file_path).suffix().toLower() != "shader") {
    qWarning().noquote() << QString("\"%1\" is not a shader file; not loaded.").arg(path);
    return nullptr;
  }
  const QString code = read_text(file_path);
  if (code.isEmpty()) {
    qWarning().noquote() << QString("Shader \"%1\" cannot be read.").arg(path);
    return nullptr;
  }
  return std::make_shared<const Shader>(Shader{path, code});
}
