// Exercises the shader dialect translator, which reads shader files of users and extensions.
#include <QString>
#include <cstddef>
#include <cstdint>

#include "Platform/ShaderTranslator.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 64 * 1024) return 0;
  const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
  const ShaderTranslator::Result r = ShaderTranslator::translate(text);
  // A failure always names a line of the text; a success always has a body.
  if (!r.ok && (r.error_line < 1 || !r.error.startsWith(QStringLiteral("line ")))) __builtin_trap();
  if (r.ok && !r.fragment.contains(QStringLiteral("#line 1\n"))) __builtin_trap();
  const QString replaced = ShaderTranslator::replace_render_mode(
      text, QStringLiteral("unshaded"), QStringLiteral("unshaded, blend_premul_alpha"));
  if (replaced.count(u'\n') != text.count(u'\n')) __builtin_trap();
  return 0;
}
