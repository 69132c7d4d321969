#pragma once

#include <QHash>
#include <QObject>
#include <QStringList>
#include <optional>

class BrushesTarget;
class PatternsTarget;

// Loads the brushes and patterns of the data folders ("Brushes" and "Patterns" of each) at
// start-up. Folders are given in priority order; for brushes the first folder wins per name,
// patterns are all loaded. Missing folders and files that are no image are skipped silently.
class Import : public QObject {
  Q_OBJECT

 public:
  static Import& instance();

  // The PNG files of one "Brushes" folder: those directly in it; per sub-folder the files whose
  // name holds "~" (one random brush each); per sub-folder the others. Bare names, in listing
  // order; sub-folders with no file of a kind are left out of that map.
  struct BrushFiles {
    QStringList top_level;
    QList<QPair<QString, QStringList>> random;
    QList<QPair<QString, QStringList>> plain;
  };

  void import_brushes(const QStringList& priority_ordered_search_path);
  // nullopt when the folder cannot be opened.
  std::optional<BrushFiles> get_brush_files_from_directory(const QString& directory) const;
  void add_randomised_brush(const QStringList& fpaths, const QString& tooltip_name);
  void add_plain_brush(const QString& path, const QString& tooltip_name);
  void import_patterns(const QStringList& priority_ordered_search_path);

  // The brushes and patterns popups; null drops what would go there.
  BrushesTarget* brushes_target = nullptr;
  PatternsTarget* patterns_target = nullptr;

  static bool is_png(const QString& file_name);

 private:
  Import() = default;
};
