/*
 * Finds PNG files in the given folders, decodes them and hands them to the brushes and patterns
 * targets. import_brushes lists every folder first, then walks the listings in priority order and
 * remembers which names are taken; import_patterns does everything in one pass without such a
 * memory. Both go through load_rgba, whose null image means "skip this file". The targets must be
 * set before an import, because nothing is kept for later.
 */
#include "Services/Import.h"

#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QSet>

#include "Platform/ImageOps.h"
#include "Platform/StillImageLoader.h"
#include "Services/ImportTargets.h"

namespace {

QString without_extension(const QString& name) { return QFileInfo(name).completeBaseName(); }

// The folder's entries without "." and "..", in listing order.
std::optional<QFileInfoList> entries(const QString& directory) {
  QDir dir(directory);
  // An empty path has to be refused explicitly, since QDir would take it as the current working
  // directory. nullopt means the folder could not be listed; an empty folder gives an empty list.
  if (directory.isEmpty() || !dir.exists() || !dir.isReadable()) return std::nullopt;
  return dir.entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Unsorted);
}

// Files come from outside: sides are checked before anything is decoded.
QImage load_rgba(const QString& path) {
  const QImage image = StillImageLoader::load(path).image;
  if (image.isNull() || !ImageOps::is_valid_size(image.width(), image.height())) return {};
  return image.convertToFormat(QImage::Format_RGBA8888);
}

}  // namespace

Import& Import::instance() {
  static Import service;
  return service;
}

bool Import::is_png(const QString& file_name) {
  return QFileInfo(file_name).suffix().compare(QLatin1String("png"), Qt::CaseInsensitive) == 0;
}

std::optional<Import::BrushFiles> Import::get_brush_files_from_directory(const QString& directory) const {
  const auto top = entries(directory);
  if (!top) return std::nullopt;
  BrushFiles files;
  QStringList subfolders;
  for (const QFileInfo& info : *top) {
    if (info.isDir()) {
      subfolders.append(info.fileName());
    } else if (is_png(info.fileName())) {
      files.top_level.append(info.fileName());
    }
  }
  for (const QString& sub : std::as_const(subfolders)) {
    const auto inner = entries(QDir(directory).filePath(sub));
    // An unreadable sub-folder is left out, and the rest of the listing still counts.
    if (!inner) continue;
    QStringList random, plain;
    for (const QFileInfo& info : *inner) {
      if (info.isDir() || !is_png(info.fileName())) continue;
      (info.fileName().contains('~') ? random : plain).append(info.fileName());
    }
    // A mixed sub-folder lands in both lists: "Leaf" with "a~1.png", "a~2.png" and "b.png" gives a
    // random entry holding the first two and a plain entry holding "b.png".
    if (!random.isEmpty()) files.random.append({sub, random});
    if (!plain.isEmpty()) files.plain.append({sub, plain});
  }
  return files;
}

void Import::import_brushes(const QStringList& priority_ordered_search_path) {
  // Folders that could not be listed keep their place as nullopt, so that index i below fits both
  // this list and the search path.
  QList<std::optional<BrushFiles>> listings;
  for (const QString& folder : priority_ordered_search_path)
    listings.append(get_brush_files_from_directory(folder));
  // Three separate name spaces: "dot.png" and "Leaf/dot.png" of one folder both load, while
  // "Leaf/dot.png" of a later folder is passed over.
  QSet<QString> taken_files;
  QSet<QString> taken_groups;
  QHash<QString, QSet<QString>> taken_in_subfolder;
  for (int i = 0; i < listings.size(); ++i) {
    if (!listings[i]) continue;
    const QDir folder(priority_ordered_search_path[i]);
    const BrushFiles& files = *listings[i];
    for (const QString& name : files.top_level) {
      if (taken_files.contains(name)) continue;
      add_plain_brush(folder.filePath(name), without_extension(name));
      // Marked whether or not the image loaded, so an undecodable file still hides its namesake in
      // later folders.
      taken_files.insert(name);
    }
    for (const auto& [group, names] : files.random) {
      if (taken_groups.contains(group)) continue;
      QStringList paths;
      for (const QString& name : names) paths.append(folder.filePath(group + '/' + name));
      add_randomised_brush(paths, group);
      // Taken whole from this folder, whether or not its images loaded.
      taken_groups.insert(group);
    }
    for (const auto& [sub, names] : files.plain) {
      // operator[] creates the empty set on first use. The reference stays valid because the loop
      // below does not insert into the hash itself.
      QSet<QString>& taken = taken_in_subfolder[sub];
      for (const QString& name : names) {
        if (taken.contains(name)) continue;
        add_plain_brush(folder.filePath(sub + '/' + name), sub + '/' + without_extension(name));
        taken.insert(name);
      }
    }
  }
}

void Import::add_randomised_brush(const QStringList& fpaths, const QString& tooltip_name) {
  QList<QImage> images;
  for (const QString& path : fpaths) {
    QImage image = load_rgba(path);
    if (!image.isNull()) images.append(image);
  }
  // Files that failed to load are simply missing: of three paths with one bad file, two images go
  // on.
  if (!images.isEmpty() && brushes_target) brushes_target->add_file_brush(images, tooltip_name);
}

void Import::add_plain_brush(const QString& path, const QString& tooltip_name) {
  QImage image = load_rgba(path);
  if (!image.isNull() && brushes_target) brushes_target->add_file_brush({image}, tooltip_name);
}

void Import::import_patterns(const QStringList& priority_ordered_search_path) {
  for (const QString& folder : priority_ordered_search_path) {
    const auto list = entries(folder);
    if (!list) continue;
    for (const QFileInfo& info : *list) {
      if (info.isDir() || !is_png(info.fileName())) continue;
      QImage image = load_rgba(info.filePath());
      if (!image.isNull() && patterns_target) patterns_target->add(image, without_extension(info.fileName()));
    }
  }
}
