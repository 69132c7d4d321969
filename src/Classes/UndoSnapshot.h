#pragma once

#include <QHash>
#include <QImage>
#include <QList>
#include <QVariantMap>
#include <memory>

class BaseCel;
class ImageExtended;
class SelectionMap;

// The state of some objects before or after a pixel edit, in the order it was entered: images (a
// cel image, its index image, the selection mask) with their full description, and tilemap cels
// with their own undo record. Images are held as QImage copies, which share the pixels until the
// live image is written, so taking a snapshot copies nothing. The entries keep their objects
// alive; a snapshot lives only until it is registered in an undo action (compressed there).
class UndoSnapshot {
 public:
  // What an entry restores: exactly one of the three objects is set.
  struct Target {
    std::shared_ptr<ImageExtended> image;
    // With `image`: the entry is its index image, not its colour pixels.
    bool indices = false;
    std::shared_ptr<SelectionMap> selection;
    std::shared_ptr<BaseCel> tilemap_cel;

    bool is_image() const { return image || selection; }
    bool operator==(const Target& other) const;
  };

  struct Entry {
    Target target;
    // Image entries: width, height, format and bytes in one; `mipmaps` beside it.
    QImage data;
    bool mipmaps = false;
    // Tilemap cel entries: the cel's own undo record.
    QVariantMap record;
  };

  // Enters `source`'s index image and then its colour pixels, under `key`'s two images (usually
  // key is the source itself; another key records source as that image's future content). An
  // existing entry of the same target keeps its place and takes the new value, so linked cels,
  // which share one image, share one entry.
  void add_image(const std::shared_ptr<ImageExtended>& key, const ImageExtended& source);
  void add_image(const std::shared_ptr<ImageExtended>& key);
  void add_selection_map(const std::shared_ptr<SelectionMap>& key, const SelectionMap& source);
  void add_selection_map(const std::shared_ptr<SelectionMap>& key);
  void add_tilemap_cel(const std::shared_ptr<BaseCel>& cel, const QVariantMap& record);

  const QList<Entry>& entries() const { return _entries; }
  int size() const { return int(_entries.size()); }
  bool is_empty() const { return _entries.isEmpty(); }
  bool contains(const Target& target) const { return _index.contains(_key(target)); }
  // The entry of `target`, or null.
  const Entry* find(const Target& target) const;
  // The tilemap cels that are keys, in order.
  QList<std::shared_ptr<BaseCel>> tilemap_cels() const;
  // Puts the cel images and tilemap cels back as held here, outside any history (a cancelled
  // stroke or fill); selection entries are left. Gives the rectangle of the restored images.
  QRect restore_cels() const;

 private:
  struct _Key {
    const void* object;
    int kind;
    bool operator==(const _Key& other) const { return object == other.object && kind == other.kind; }
  };
  friend size_t qHash(const _Key& key, size_t seed) { return qHashMulti(seed, key.object, key.kind); }
  static _Key _key(const Target& target);
  void _put(Entry entry);

  QList<Entry> _entries;
  QHash<_Key, qsizetype> _index;
};
