// Palette files and the online palette list (the import half of Palettes).
#include <QDebug>
#include <QFile>
#include <QFileInfo>

#include "Classes/FileFormats.h"
#include "Classes/Palettes.h"
#include "Classes/Project.h"
#include "Classes/SessionContext.h"
#include "Platform/ConfigFile.h"
#include "Platform/StillImageLoader.h"

namespace {

// On failure the text is left untouched and the caller's palette stays null, which leads to the
// error popup. The read is capped by the same limit as the size test, so a file that grows between
// the two is still not read beyond it.
bool _read_text(const QString& path, QString* text) {
  QFile file(path);
  if (file.size() > PaletteImporter::MAX_TEXT_FILE_BYTES || !file.open(QIODevice::ReadOnly)) return false;
  *text = QString::fromUtf8(file.read(PaletteImporter::MAX_TEXT_FILE_BYTES));
  return true;
}

// The loader refuses oversized images before any pixel is decoded.
QImage _read_image(const QString& path) { return StillImageLoader::load(path).image; }

}  // namespace

// Each reader leaves the palette null when it fails, so an unknown extension, a missing file and
// bad contents all end in the same popup.
void Palettes::import_palette_from_path(const QString& path, bool make_copy, bool is_initialising) {
  SessionContext& session = SessionContext::get();
  const QString base_name = PaletteImporter::file_base_name(path);
  // A file whose base name is already taken is skipped without a message, before it is opened.
  if (does_palette_exist(base_name)) return;

  std::shared_ptr<Palette> palette;
  const QFileInfo info(path);
  if (info.exists() && info.isFile()) {
    const QString ext = info.suffix().toLower();
    QString text;
    if (FileFormats::SUPPORTED_IMAGE_TYPES.contains(ext)) {
      const QImage image = _read_image(path);
      if (!image.isNull()) palette = PaletteImporter::import_image_palette(path, image);
    } else if (ext == "gpl") {
      if (_read_text(path, &text)) palette = PaletteImporter::import_gpl(path, text);
    } else if (ext == "pal") {
      if (_read_text(path, &text)) palette = PaletteImporter::import_pal_palette(path, text);
    } else if (ext == "json") {
      if (_read_text(path, &text)) {
        palette = std::make_shared<Palette>(base_name);
        palette->path = path;
        // A failed parse drops the object, so a half-filled palette is never registered.
        if (!palette->deserialize(text)) palette.reset();
      }
    }
  }
  if (!palette) {
    session.popup_error(tr("Can't load file '%1'.\nThis is not a valid palette file.").arg(path));
    return;
  }
  // The first test covered the file's base name, but the reader may have given the palette another
  // name. Without this step a clash would replace the entry already registered under it.
  if (does_palette_exist(palette->name)) palette->set_name(get_valid_name(palette->name));
  // The copy is written after the renaming, so it carries the final name.
  if (make_copy) _write_copy(palette);
  _set_global(palette->name, palette);

  // While initialising, only the palette remembered in the settings is selected and no import
  // signal is sent; at other times every import is announced and selected.
  if (is_initialising) {
    const QString last =
        session.config_cache()
            .get_value(QStringLiteral("data"), QStringLiteral("last_palette"), DEFAULT_PALETTE_NAME)
            .toString();
    if (palette->name == last) select_palette(palette->name);
  } else {
    emit new_palette_imported();
    select_palette(palette->name);
  }
}

// Returns an empty QUrl when no usable address can be built, which the caller treats as a failed
// request. A base ending in "//" loses both slashes, so the joined path has a single one.
QUrl Palettes::lospec_request_url(const QString& palette_name) const {
  QString base =
      SessionContext::get()
          .config_cache()
          .get_value(QStringLiteral("palettes"), QStringLiteral("lospec_api_url"), DEFAULT_LOSPEC_URL)
          .toString();
  while (base.endsWith('/')) base.chop(1);
  const QUrl url(base + "/palette-list/" + palette_name + ".json");
  // The base is a setting and can hold anything, so a file scheme or a missing host is refused
  // here.
  const QString scheme = url.scheme().toLower();
  if (!url.isValid() || (scheme != "http" && scheme != "https") || url.host().isEmpty()) return QUrl();
  return url;
}

void Palettes::import_lospec_palette(const QString& url) {
  // Keeps the part after "://"; a link without that separator gives an empty name.
  QString name = url.section(QStringLiteral("://"), 1, 1);
  qInfo().noquote() << "Importing palette:" + name;
  // The name comes from a link: it may only name a palette, never steer the request elsewhere.
  const QUrl request = PaletteImporter::is_valid_lospec_name(name) ? lospec_request_url(name) : QUrl();
  // An unusable name or address, an absent downloader and a downloader that returns false share
  // one message. The order matters, as the downloader is called only once it is known to exist.
  // The callback keeps its own copy of the name for use after this method has returned.
  if (request.isEmpty() || !palette_downloader ||
      !palette_downloader(request,
                          [this, name](const Download& d) { _on_lospec_palette_downloaded(d, name); })) {
    qCritical().noquote() << QString("Failed to request palette: %1").arg(name);
  }
}

void Palettes::_on_lospec_palette_downloaded(const Download& download, const QString& palette_name) {
  if (!download.success || download.response_code != 200) {
    qCritical().noquote() << QString("Palette download failed: %1").arg(download.response_code);
    return;
  }
  QString name, author;
  QList<Color> colors;
  if (!PaletteImporter::parse_lospec_palette(download.body, &name, &author, &colors)) {
    qCritical().noquote() << "Palette download failed";
    return;
  }
  // The requested name stands in when the reply carries none.
  if (name.isEmpty()) name = palette_name;
  auto palette = PaletteImporter::fill_imported_palette_with_colors(name, colors, author);
  // A clash is resolved before saving, so the saved palette, the table entry and the selection use
  // one name.
  if (does_palette_exist(palette->name)) palette->set_name(get_valid_name(palette->name));
  save_palette(palette);
  _set_global(palette->name, palette);
  select_palette(palette->name);
  emit new_palette_created();
}
