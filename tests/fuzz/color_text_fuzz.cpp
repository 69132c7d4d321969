// Exercises the colour text readers, which take text from project files.
#include <QString>
#include <cstddef>
#include <cstdint>

#include "Platform/Color.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
  if (auto c = Color::from_document_text(text)) {
    // What was read must be written and read back to the same colour.
    const auto again = Color::from_document_text(c->to_document_text());
    if (!again || !(*again == *c)) __builtin_trap();
  }
  (void)Color::from_html(text);
  return 0;
}
