#include "Classes/LayerEffect.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "Classes/SessionContext.h"
#include "Platform/VariantText.h"

namespace {

constexpr qint64 kMaxShaderBytes = 4 * 1024 * 1024;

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
  if (canonical_root.isEmpty() || canonical.isEmpty()) return false;
  return canonical.startsWith(canonical_root + '/');
}

}  // namespace

LayerEffect::LayerEffect(const QString& name_, std::shared_ptr<const Shader> shader_,
                         const QString& category_, const QVariantMap& params_)
    : name(name_), shader(std::move(shader_)), category(category_), params(params_) {}

std::shared_ptr<LayerEffect> LayerEffect::duplicate() const {
  auto copy = std::make_shared<LayerEffect>(name, shader, category, params);
  copy->_shader_path = _shader_path;
  return copy;
}

QVariantMap LayerEffect::serialize() const {
  QVariantMap text_params;
  for (auto it = params.cbegin(); it != params.cend(); ++it)
    text_params[it.key()] = VariantText::to_text(it.value());
  return {{"name", name},
          {"shader_path", shader ? shader->path : _shader_path},
          {"params", text_params},
          {"enabled", enabled}};
}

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
        if (it.value().typeId() != QMetaType::QString) continue;
        const VariantText::Result parsed = VariantText::parse(it.value().toString());
        if (parsed.ok()) {
          params[it.key()] = parsed.value;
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
  if (path.startsWith(":/shaders/")) {
    // Resources have no links; only ".." could leave the folder.
    if (QDir::cleanPath(path).startsWith(":/shaders/")) file_path = QDir::cleanPath(path);
  } else {
    const QString root = user_shaders_dir();
    QString candidate = path;
    if (path.startsWith("user://shaders/")) candidate = QDir(root).filePath(path.mid(15));
    if (QDir::isAbsolutePath(candidate) && inside(root, candidate)) file_path = candidate;
  }
  if (file_path.isEmpty()) {
    qWarning().noquote() << QString("Shader \"%1\" lies outside the shader folders; not loaded.").arg(path);
    return nullptr;
  }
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
