// Exercises the reading of shader parameters, which runs over shader files of users.
#include <QString>
#include <cstddef>
#include <cstdint>

#include "Classes/ShaderLoader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 64 * 1024) return 0;
  const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
  const ShaderLoader::Parsed parsed = ShaderLoader::parse(text);
  for (const ShaderLoader::UniformLine& u : parsed.uniforms) {
    // Every parameter comes from a line that starts with the keyword.
    if (u.name.isEmpty() && u.type.isEmpty()) continue;
    ShaderLoader::range_hint(u.hint, u.type == QStringLiteral("int"));
    ShaderLoader::vec2_initial(u.initial_text);
    ShaderLoader::color_initial(u.initial_text);
    ShaderLoader::mat3_initial(u.initial_text);
    ShaderLoader::option_items(u.override_text);
  }
  return 0;
}
