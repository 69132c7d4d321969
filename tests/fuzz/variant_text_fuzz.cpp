// Exercises the typed text notation and the settings file reader, which read files from outside.
#include <QString>
#include <cstddef>
#include <cstdint>

#include "Platform/ConfigFile.h"
#include "Platform/VariantText.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));

  const VariantText::Result r = VariantText::parse(text);
  if (r.ok()) {
    // What was read must be written and read back to the same value. NaN never equals itself and
    // Qt compares rectangles and vectors fuzzily, which fails for infinities, so the written text
    // must also be a fixed point: that check is exact for every value.
    bool written_ok = false;
    const QString once = VariantText::to_text(r.value, &written_ok);
    const VariantText::Result again = VariantText::parse(once);
    if (!written_ok || !again.ok()) __builtin_trap();
    if (VariantText::to_text(again.value) != once) __builtin_trap();
    const bool comparable = !once.contains(QLatin1String("nan")) && !once.contains(QLatin1String("inf"));
    if (comparable && !(again.value == r.value)) __builtin_trap();
    if (again.value.metaType() != r.value.metaType()) __builtin_trap();
  } else if (r.line < 1 || r.column < 1 || r.error.isEmpty()) {
    __builtin_trap();
  }

  ConfigFile cfg;
  if (cfg.parse(text)) {
    const QString once = cfg.to_text();
    ConfigFile back;
    if (!back.parse(once)) __builtin_trap();
    if (back.to_text() != once || back.get_sections() != cfg.get_sections()) __builtin_trap();
  } else if (cfg.error_string().isEmpty()) {
    __builtin_trap();
  }
  return 0;
}
