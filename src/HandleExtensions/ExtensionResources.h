#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>
#include <functional>
#include <optional>

class ZipArchive;

// The contents of mounted packages, held in memory for the rest of the run: nothing is unpacked
// to disk. A package gives only its own folder "src/Extensions/<base name>/" and tool icons under
// "assets/graphics/tools/" that shadow no built-in file. A later mount lies over an earlier one.
// Packages come from outside: an unsafe entry name or a size above the limits refuses the whole
// package, and a refused package adds nothing.
class ExtensionResources {
 public:
  struct Limits {
    qsizetype max_entries = 10000;
    qint64 max_unpacked = qint64(256) << 20;
    qint64 max_manifest = qint64(1) << 20;
  };
  struct MountResult {
    bool ok = false;
    QString error;
  };

  static inline const QString EXTENSIONS_ROOT = QStringLiteral("src/Extensions/");
  static inline const QString TOOL_ICONS = QStringLiteral("assets/graphics/tools/");
  static inline const QString MANIFEST = QStringLiteral("extension.json");

  MountResult mount_file(const QString& path, const QString& base_name);
  MountResult mount_buffer(const QByteArray& data, const QString& base_name);

  std::optional<QByteArray> file(const QString& path) const;
  bool contains(const QString& path) const { return _files.contains(path); }
  qsizetype size() const { return _files.size(); }

  Limits limits;
  // Whether a built-in file holds this resource path; tool icons never shadow one.
  std::function<bool(const QString& path)> is_builtin = [](const QString& path) {
    return _builtin_exists(path);
  };

 private:
  MountResult _mount(ZipArchive& archive, const QString& base_name);
  static bool _builtin_exists(const QString& path);

  QHash<QString, QByteArray> _files;
};
