#pragma once

#include <QImage>
#include <QList>
#include <QRect>
#include <QSize>
#include <QString>
#include <memory>

class Project;

// Turns one decoded still image into project content: new projects (whole, or a sprite sheet cut
// by a grid or by rectangles) and the edits of an existing project (a sprite-sheet layer, a
// replaced cel, a new frame, a new layer). Each edit is one named undo action; when the canvas
// must grow first, that is its own "Scale" action, recorded before. Imported content sits at the
// top left. Indices are counted from 0; out of range ones are refused with a console message and
// change nothing. New projects are returned unopened: the session puts them into a tab.
class TileSetCustom;

class ImageImporter {
 public:
  // The grid's cells, row by row: columns and rows clamped to the image's pixels, cell sides
  // rounded down (a remainder at the right and bottom is dropped).
  static QList<QRect> grid_cells(QSize image_size, int columns, int rows);
  // The file name of `path` with percent escapes decoded, with its extension.
  static QString decoded_file_name(const QString& path);

  static std::shared_ptr<Project> new_project(const QString& path, const QImage& image);
  // A grid whose cells are all skipped as empty gives one transparent frame.
  static std::shared_ptr<Project> spritesheet_project(const QString& path, const QImage& image, int horiz,
                                                      int vert, bool detect_empty = true);
  // No rectangles: the whole image, frame_size its size.
  static std::shared_ptr<Project> spritesheet_project_smart(const QString& path, const QImage& image,
                                                            const QList<QRect>& sliced_rects,
                                                            QSize frame_size);

  // "Add Spritesheet Layer".
  static bool spritesheet_layer(Project& project, const QImage& image, const QString& file_name,
                                int horizontal, int vertical, int start_frame, bool detect_empty = true);
  static bool spritesheet_layer_smart(Project& project, const QImage& image, const QString& file_name,
                                      const QList<QRect>& sliced_rects, int start_frame, QSize frame_size);
  // "Replaced Cel"; refused (before any growth) when the target is no pixel cel.
  static bool image_at_cel(Project& project, const QImage& image, int layer_index = 0, int frame_index = 0);
  // "Add Frame", or without undo a plain append (a project being built).
  static bool image_as_new_frame(Project& project, const QImage& image, int layer_index = 0,
                                 bool undo = true);
  // "Add Layer".
  static bool image_as_new_layer(Project& project, const QImage& image, const QString& file_name,
                                 int frame_index = 0);

  // A tileset from the grid's cells (tile size the cell size), named after the file, appended to
  // the project's tilesets with its empty tile 0; every cell a tile used 0 times, fully
  // transparent cells skipped unless detect_empty. No undo action.
  static std::shared_ptr<TileSetCustom> open_image_as_tileset(const QString& path, const QImage& image, int horiz,
                                                              int vert, int tile_shape, int tile_offset_axis,
                                                              Project& project, bool detect_empty = true);
  // The same with the rectangles centred in boxes of tile_size; none: the whole image, one tile.
  static std::shared_ptr<TileSetCustom> open_image_as_tileset_smart(const QString& path, const QImage& image,
                                                                    const QList<QRect>& sliced_rects,
                                                                    QSize tile_size, int tile_shape,
                                                                    int tile_offset_axis, Project& project);

  // Enlarges the canvas to at least `needed` (top left kept) as its own "Scale" action.
  static void grow_canvas(Project& project, QSize needed);

 private:
  static bool _spritesheet_layer(Project& project, const QImage& image, const QString& file_name,
                                 const QList<QRect>& rects, int start_frame, QSize box, bool centred);
};
