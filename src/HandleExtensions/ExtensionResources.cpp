/*
 * Loads packages from a file or a buffer into memory and looks their files up by path. Both mount
 * methods open the archive and end in _mount, which checks and selects entries from the listing,
 * then unpacks the selection into a local table. Only when every read has succeeded is that table
 * merged into _files.
 */
#include "HandleExtensions/ExtensionResources.h"

#include <QFile>

#include "Platform/ZipArchive.h"

ExtensionResources::MountResult ExtensionResources::mount_file(const QString& path,
                                                               const QString& base_name) {
  ZipArchive archive;
  if (!archive.open_file(path)) return {false, archive.error_text()};
  return _mount(archive, base_name);
}

ExtensionResources::MountResult ExtensionResources::mount_buffer(const QByteArray& data,
                                                                 const QString& base_name) {
  ZipArchive archive;
  if (!archive.open_buffer(data)) return {false, archive.error_text()};
  return _mount(archive, base_name);
}

std::optional<QByteArray> ExtensionResources::file(const QString& path) const {
  const auto it = _files.constFind(path);
  if (it == _files.constEnd()) return std::nullopt;
  return *it;
}

bool ExtensionResources::_builtin_exists(const QString& path) {
  return QFile::exists(QStringLiteral(":/") + path);
}

ExtensionResources::MountResult ExtensionResources::_mount(ZipArchive& archive, const QString& base_name) {
  // The name has to be a single folder: "a/b" would make the package's own folder lie inside that
  // of "a".
  if (base_name.isEmpty() || base_name.contains('/') || base_name.contains('\\') ||
      base_name == QLatin1String(".."))
    return {false, QStringLiteral("the package has no usable name")};
  const QList<ZipArchive::Entry>& entries = archive.entries();
  if (entries.size() > limits.max_entries)
    return {false, QStringLiteral("the package holds %1 entries, more than %2")
                       .arg(entries.size())
                       .arg(limits.max_entries)};
  const QString own = EXTENSIONS_ROOT + base_name + '/';
  const QString manifest = own + MANIFEST;
  // The stated sizes bound the whole package before anything is read; each read is bounded again
  // by what is left, so a size that lies cannot go past the limit either.
  qint64 stated = 0;
  QList<qsizetype> taken;
  for (qsizetype i = 0; i < entries.size(); ++i) {
    const ZipArchive::Entry& e = entries[i];
    if (!e.is_safe) return {false, QStringLiteral("the entry \"%1\" leaves the package").arg(e.name)};
    // Subtracting instead of adding keeps a huge stated size from overflowing. With a limit of 256
    // and 200 already stated, an entry of 60 is refused because only 56 are left.
    if (e.size < 0 || e.size > limits.max_unpacked - stated)
      return {false, QStringLiteral("the package unpacks to more than %1 bytes").arg(limits.max_unpacked)};
    // Entries that are skipped below count towards the total as well.
    stated += e.size;
    if (e.name.endsWith('/')) continue;
    if (e.name == manifest && e.size > limits.max_manifest)
      return {false, QStringLiteral("the manifest is larger than %1 bytes").arg(limits.max_manifest)};
    // Entries elsewhere in the package are passed over without an error. The index is kept because
    // read_entry takes one.
    if (e.name.startsWith(own) || (e.name.startsWith(TOOL_ICONS) && !is_builtin(e.name))) taken.append(i);
  }
  QHash<QString, QByteArray> read;
  read.reserve(taken.size());
  qint64 left = limits.max_unpacked;
  for (const qsizetype i : taken) {
    const ZipArchive::Entry& e = entries[i];
    const qint64 bound = e.name == manifest ? qMin(left, limits.max_manifest) : left;
    std::optional<QByteArray> bytes = archive.read_entry(i, bound);
    if (!bytes) return {false, QStringLiteral("%1: %2").arg(e.name, archive.error_text())};
    // The real size is deducted, not the stated one. If a name occurs twice, both reads are
    // charged and the later content stays.
    left -= bytes->size();
    read.insert(e.name, std::move(*bytes));
  }
  for (auto it = read.begin(); it != read.end(); ++it) _files.insert(it.key(), std::move(it.value()));
  return {true, QString()};
}
