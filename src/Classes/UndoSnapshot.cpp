/*
 * Collects the contents of images, selection masks and tilemap cels in an ordered list and can
 * write images and tilemap cels back. The add methods build entries and pass them to _put, which
 * keeps one entry per target through a hash from object and kind to list position. Entries are
 * appended or replaced in place, never removed, so the stored positions stay valid.
 */
#include "Classes/UndoSnapshot.h"

#include "Classes/Cels/BaseCel.h"
#include "Classes/Cels/TileMapCelInterface.h"
#include "Classes/ImageExtended.h"
#include "Classes/SelectionMap.h"
#include "Platform/UndoRedo.h"

bool UndoSnapshot::Target::operator==(const Target& other) const {
  return image == other.image && indices == other.indices && selection == other.selection &&
         tilemap_cel == other.tilemap_cel;
}

// The kind keeps the colour pixels (0) and the index image (1) of one object apart, as both have
// the same address. The address can serve as a key because the entry's shared pointer keeps the
// object alive. A target with no object gives a null key, which _put drops.
UndoSnapshot::_Key UndoSnapshot::_key(const Target& target) {
  if (target.image) return {target.image.get(), target.indices ? 1 : 0};
  if (target.selection) return {target.selection.get(), 2};
  return {target.tilemap_cel.get(), 3};
}

void UndoSnapshot::_put(Entry entry) {
  const _Key key = _key(entry.target);
  if (!key.object) return;
  const auto found = _index.constFind(key);
  if (found != _index.constEnd()) {
    _entries[*found] = std::move(entry);
    return;
  }
  // The size is read before the append, so it is the position the new entry will take.
  _index.insert(key, _entries.size());
  _entries.append(std::move(entry));
}

void UndoSnapshot::add_image(const std::shared_ptr<ImageExtended>& key, const ImageExtended& source) {
  if (!key) return;
  Entry indices;
  indices.target.image = key;
  indices.target.indices = true;
  indices.data = source.indices_image;
  _put(std::move(indices));
  Entry colour;
  colour.target.image = key;
  colour.data = source.image;
  colour.mipmaps = source.has_mipmaps;
  _put(std::move(colour));
}

void UndoSnapshot::add_image(const std::shared_ptr<ImageExtended>& key) {
  if (key) add_image(key, *key);
}

void UndoSnapshot::add_selection_map(const std::shared_ptr<SelectionMap>& key, const SelectionMap& source) {
  if (!key) return;
  Entry entry;
  entry.target.selection = key;
  entry.data = source.image();
  _put(std::move(entry));
}

void UndoSnapshot::add_selection_map(const std::shared_ptr<SelectionMap>& key) {
  if (key) add_selection_map(key, *key);
}

void UndoSnapshot::add_tilemap_cel(const std::shared_ptr<BaseCel>& cel, const QVariantMap& record) {
  if (!cel) return;
  Entry entry;
  entry.target.tilemap_cel = cel;
  entry.record = record;
  _put(std::move(entry));
}

// The result points into the entry list, so a later add can invalidate it.
const UndoSnapshot::Entry* UndoSnapshot::find(const Target& target) const {
  const auto found = _index.constFind(_key(target));
  return found == _index.constEnd() ? nullptr : &_entries[*found];
}

QList<std::shared_ptr<BaseCel>> UndoSnapshot::tilemap_cels() const {
  QList<std::shared_ptr<BaseCel>> cels;
  for (const Entry& entry : _entries) {
    if (entry.target.tilemap_cel) cels.append(entry.target.tilemap_cel);
  }
  return cels;
}

QRect UndoSnapshot::restore_cels() const {
  QRect restored;
  for (const Entry& entry : _entries) {
    if (entry.target.image) {
      ImageExtended& image = *entry.target.image;
      if (entry.target.indices)
        image.indices_image = entry.data;
      else
        image.image = entry.data;
      image.mark_changed();
      // Each rectangle starts at (0, 0), so restoring a 64x32 and a 16x48 image gives 64x48.
      restored |= entry.data.rect();
    } else if (auto* tilemap = dynamic_cast<TileMapCelInterface*>(entry.target.tilemap_cel.get())) {
      // The cel restores only through an action's steps: run one that is never kept.
      UndoRedo scratch;
      // The cel adds its steps to the action opened here, so its call has to stand between create
      // and commit.
      scratch.create_action(QStringLiteral("Cancel"));
      tilemap->deserialize_undo_data(entry.record, scratch, false);
      scratch.commit_action(true);
    }
  }
  return restored;
}
