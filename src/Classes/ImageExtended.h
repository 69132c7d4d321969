#pragma once

#include <QImage>
#include <QList>
#include <QObject>
#include <QPoint>
#include <QRect>
#include <array>
#include <cstdint>
#include <memory>
#include <optional>

#include "Platform/Color.h"

class Palette;
class UndoSnapshot;

// The image of every raster cel: RGBA pixels (Format_RGBA8888, straight alpha) and, in indexed
// mode, a Grayscale8 index image where 0 is transparent and palette slot i is stored as i + 1.
// In indexed mode the RGBA pixels are always derived from indices and palette. Shared through
// std::shared_ptr so that its identity survives in-place edits; no QObject parent.
class ImageExtended : public QObject {
  Q_OBJECT
 public:
  static constexpr Color TRANSPARENT = Color(0, 0, 0, 0);
  // The one-byte index can address slots 0 to 254 only.
  static constexpr int MAX_INDEXED_SLOTS = 255;

  ImageExtended();
  // Adopts pixels as they are (converted to RGBA8888), not indexed.
  explicit ImageExtended(const QImage& pixels);

  QImage image;
  QImage indices_image;
  bool is_indexed = false;
  bool has_mipmaps = false;
  std::shared_ptr<Palette> current_palette;
  QList<Color> palette;

  int width() const { return image.width(); }
  int height() const { return image.height(); }
  QSize size() const { return image.size(); }
  // Bumped on every change of the pixels, so views re-upload only what changed.
  quint64 revision() const { return _revision; }
  void mark_changed() {
    ++_revision;
    _changed_base = _revision;
    _recent_count = 0;
    _newest_seen = true;
  }
  // A change known to lie inside `rect`: readers that kept something of an earlier revision
  // may redo only this part (changed_since).
  void mark_changed(const QRect& rect);
  // Where the pixels may differ from what they were at revision `since`; nullopt when that is
  // not known (a change without a rectangle came after it). What changed between two asks is
  // kept apart from what came before, recent spans apart and older ones joined in spans that
  // double with age: a reader k asks behind redoes at most about the last 2k spans, not
  // everything since the stroke began.
  std::optional<QRect> changed_since(quint64 since) const;

  static std::shared_ptr<ImageExtended> create_custom(int width, int height, bool mipmaps = false,
                                                      QImage::Format format = QImage::Format_RGBA8888,
                                                      bool is_indexed = false);
  void copy_from_custom(const ImageExtended& other);
  void copy_from_custom(const ImageExtended& other, bool indexed);
  void copy_from_custom(const QImage& other, bool indexed);
  void select_palette(const QString& name = QString(), bool convert_to_rgb = true);
  void update_palette();
  void convert_indexed_to_rgb();
  void convert_rgb_to_indexed();
  // Replaces the pixels by a new size/content (keeps indexed mode) and re-derives the indices.
  void set_image(const QImage& pixels);
  void on_size_changed();
  void resize_indices();
  void set_pixel_custom(int x, int y, const Color& color);
  void set_pixelv_custom(QPoint point, const Color& color, bool index_image_only = false);
  static double color_distance(const Color& c1, const Color& c2);
  // Enters this image's index image and pixels into the snapshot as the content of other_image
  // (index image first). The snapshot keeps its keys alive, so the key is always given; an
  // image's own state goes in with UndoSnapshot::add_image(image).
  void add_data_to_dictionary(UndoSnapshot& dict, const std::shared_ptr<ImageExtended>& other_image) const;

  // CPU kernels of the two whole-image conversions. palette8 holds one RGBA8 colour per slot
  // (byte order R, G, B, A as in memory). Both run by rows on several threads for large images.
  // Index -> RGBA: 0 and values past the palette give transparent.
  static void indices_to_rgba(const QImage& indices, const std::vector<std::array<uint8_t, 4>>& palette8,
                              QImage& rgba);
  // RGBA -> index: transparent (0, 0, 0, 0) gives 0; a colour held by a slot gives the first such
  // slot; otherwise the nearest slot (ties to the lowest, empty slots skipped except slot 0).
  static void rgba_to_indices(const QImage& rgba, const std::vector<std::array<uint8_t, 4>>& palette8,
                              QImage& indices);
  // The slot that an 8-bit colour maps to, by the rule above; -1 for transparent.
  static int slot_for_rgba8(const std::array<uint8_t, 4>& c,
                            const std::vector<std::array<uint8_t, 4>>& palette8);

  const std::vector<std::array<uint8_t, 4>>& palette8() const { return _palette8; }

 private:
  void _connect_palette();
  void _ensure_rgba();
  std::vector<std::array<uint8_t, 4>> _palette8;
  Palette* _connected_palette = nullptr;
  quint64 _revision = 0;
  quint64 _changed_base = 0;
  // Oldest first; entry i covers the revisions after entry i - 1 (after `_changed_base` for
  // the first) up to its own.
  struct Change {
    quint64 revision = 0;
    QRect rect;
    quint32 count = 0;
  };
  static constexpr int RECENT = 16;
  std::array<Change, RECENT + 1> _recent{};
  int _recent_count = 0;
  mutable bool _newest_seen = true;
  void _join_recent(int i);
};
