// Exercises the gradient preset reader, which takes files from the per-user "gradients" folder.
#include <QByteArray>
#include <QJsonDocument>
#include <cstddef>
#include <cstdint>

#include "Platform/Gradient.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const QJsonDocument doc =
      QJsonDocument::fromJson(QByteArray::fromRawData(reinterpret_cast<const char*>(data), qsizetype(size)));
  if (!doc.isObject()) return 0;
  const auto g = Gradient::from_preset_record(doc.object());
  if (g->get_point_count() > Gradient::kMaxPresetStops) __builtin_trap();
  (void)g->sample(0.5);
  // What was read must be written and read back to the same gradient.
  const auto again = Gradient::from_preset_record(g->to_preset_record());
  if (again->get_offsets() != g->get_offsets() || again->get_colors() != g->get_colors() ||
      again->get_interpolation_mode() != g->get_interpolation_mode() ||
      again->get_interpolation_color_space() != g->get_interpolation_color_space())
    __builtin_trap();
  return 0;
}
