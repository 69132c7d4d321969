// Palette files from outside: the palette text, GIMP and JASC palettes, palette images and the
// online list's answer. The first byte chooses the reader so one corpus covers all of them.
#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <QImageReader>
#include <QString>
#include <cstdint>

#include "Classes/Palette.h"
#include "Classes/PaletteImporter.h"

static void check(const std::shared_ptr<Palette>& p) {
  if (!p) return;
  if (p->colors_max != p->width * p->height || p->width < 1 || p->height < 1) __builtin_trap();
  for (const auto& [slot, entry] : p->colors) {
    if (slot != entry.index || slot < 0 || slot >= p->colors_max) __builtin_trap();
  }
  // Whatever was read must write and read back.
  Palette back;
  if (!back.deserialize(p->serialize())) __builtin_trap();
  (void)p->convert_to_image();
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const QByteArray bytes(reinterpret_cast<const char*>(data + 1), qsizetype(size - 1));
  const QString text = QString::fromUtf8(bytes);
  switch (data[0] % 5) {
    case 0: {
      auto p = std::make_shared<Palette>("fuzz");
      if (p->deserialize(text)) check(p);
      break;
    }
    case 1:
      check(PaletteImporter::import_gpl("fuzz.gpl", text));
      break;
    case 2:
      check(PaletteImporter::import_pal_palette("fuzz.pal", text));
      break;
    case 3: {
      QBuffer buffer;
      buffer.setData(bytes);
      QImageReader reader(&buffer);
      const QSize s = reader.size();
      if (s.isValid() && (s.width() > 1024 || s.height() > 1024)) break;
      check(PaletteImporter::import_image_palette("fuzz.png", reader.read()));
      break;
    }
    default: {
      QString name, author;
      QList<Color> colors;
      if (PaletteImporter::parse_lospec_palette(bytes, &name, &author, &colors))
        check(PaletteImporter::fill_imported_palette_with_colors(name, colors, author));
      break;
    }
  }
  return 0;
}
