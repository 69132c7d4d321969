// Mounts arbitrary bytes as an extension package: packages come from downloads and drops.
#include <QByteArray>
#include <cstddef>
#include <cstdint>

#include "HandleExtensions/ExtensionResources.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  ExtensionResources resources;
  resources.limits.max_entries = 64;
  resources.limits.max_unpacked = 1 << 16;
  resources.limits.max_manifest = 1 << 12;
  resources.is_builtin = [](const QString& path) { return path.endsWith(QLatin1String(".svg")); };
  const ExtensionResources::MountResult result = resources.mount_buffer(
      QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)), QStringLiteral("x"));
  // A refused package adds nothing; a mounted one only its own folder and tool icons, within the limits.
  if (!result.ok && resources.size() != 0) __builtin_trap();
  if (resources.size() > resources.limits.max_entries) __builtin_trap();
  const auto manifest = resources.file(QStringLiteral("src/Extensions/x/extension.json"));
  if (manifest && manifest->size() > resources.limits.max_manifest) __builtin_trap();
  return 0;
}
